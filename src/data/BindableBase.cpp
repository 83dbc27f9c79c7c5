#include "BindableBase.h"

#include <QByteArray>
#include <QMetaMethod>
#include <QMetaObject>

namespace Veltora::Data {

BindableBase::BindableBase(QObject *parent) : QObject(parent) {}

BindableBase::~BindableBase() = default;

void BindableBase::OnPropertyChanged(const QString &propertyName)
{
    emit PropertyChanged(propertyName);
    const QByteArray signature = propertyName.toLatin1() + "Changed()";
    const int index = metaObject()->indexOfSignal(signature.constData());
    if (index >= 0)
        metaObject()->method(index).invoke(this, Qt::DirectConnection);
}

} // namespace Veltora::Data
