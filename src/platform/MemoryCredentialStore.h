#pragma once

#include "CredentialStore.h"

#include <QHash>
#include <QMutex>

namespace Veltora::Platform {

// In-memory store for tests; setAvailable(false) behaves like a machine with no
// secure store (Add false, Retrieve nothing).
class MemoryCredentialStore : public CredentialStore
{
public:
    QCoro::Task<bool> Add(QString resource, QString userName, QString password) override;
    QCoro::Task<std::optional<QString>> Retrieve(QString resource, QString userName) override;
    QCoro::Task<bool> Remove(QString resource, QString userName) override;

    void setAvailable(bool available);
    int count() const;
    bool contains(const QString &resource, const QString &userName) const;
    std::optional<QString> peek(const QString &resource, const QString &userName) const;
    void clear();

private:
    mutable QMutex m_mutex;
    QHash<QString, QString> m_entries; // resource + '\n' + user -> password
    bool m_available = true;
};

} // namespace Veltora::Platform
