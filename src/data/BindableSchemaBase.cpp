/*
 * Supplies record identifiers; with none stored, each read creates a UUID that is not kept.
 */
#include "BindableSchemaBase.h"

#include <QUuid>

namespace Veltora::Data {

BindableSchemaBase::BindableSchemaBase(QObject *parent) : BindableBase(parent) {}

QString BindableSchemaBase::Id() const
{
    if (!m_id.isEmpty())
        return m_id;
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace Veltora::Data
