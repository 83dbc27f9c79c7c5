#pragma once

#include "BindableBase.h"

namespace Veltora::Data {

// Base of the view records.
class BindableSchemaBase : public BindableBase
{
    Q_OBJECT
    Q_PROPERTY(QString Id READ Id WRITE setId)
public:
    explicit BindableSchemaBase(QObject *parent = nullptr);

    // The stored identifier, or a fresh random one at every read when none was set.
    QString Id() const;
    void setId(const QString &id) { m_id = id; }

private:
    QString m_id;
};

} // namespace Veltora::Data
