#pragma once

#include "CredentialStore.h"

#include <chrono>

namespace Veltora::Platform {

// QtKeychain over the Secret Service, insecure fallback off: where no secure
// store answers, Retrieve gives nothing and Add reports false. Add writes to the
// default collection, or where there is none to write to, to the session collection
// (kept until the user's session ends).
class KeychainCredentialStore : public CredentialStore
{
public:
    explicit KeychainCredentialStore(std::chrono::milliseconds timeout = std::chrono::seconds(60));

    QCoro::Task<bool> Add(QString resource, QString userName, QString password) override;
    QCoro::Task<std::optional<QString>> Retrieve(QString resource, QString userName) override;
    QCoro::Task<bool> Remove(QString resource, QString userName) override;

private:
    std::chrono::milliseconds m_timeout;
};

} // namespace Veltora::Platform
