/*
 * Announces a changed property through the general PropertyChanged signal and then through the
 * class's own "<name>Changed" signal, found in its meta-object. OnPropertyChanged emits regardless
 * of listeners, while announce, the path SetProperty takes, first checks that someone is
 * connected.
 */
#include "BindableBase.h"

#include <QByteArray>
#include <QHash>
#include <QMetaMethod>
#include <QMetaObject>

namespace Veltora::Data {

BindableBase::BindableBase(QObject *parent) : QObject(parent) {}

BindableBase::~BindableBase() = default;

namespace {
// The parameterless "<name>Changed" signals of a class, by <name>.
const QHash<QByteArray, int> &changeSignals(const QMetaObject *mo)
{
    // One table per thread needs no lock, and each class is scanned once in it. A later insert may
    // move the entries, so use the returned reference at once.
    thread_local QHash<const QMetaObject *, QHash<QByteArray, int>> byClass;
    auto it = byClass.constFind(mo);
    if (it != byClass.constEnd())
        return *it;
    QHash<QByteArray, int> signalsByName;
    for (int i = 0; i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        const QByteArray name = m.name();
        if (m.methodType() != QMetaMethod::Signal || m.parameterCount() != 0 || !name.endsWith("Changed"))
            continue;
        // The most derived class's signal wins, as indexOfSignal finds it.
        signalsByName.insert(name.chopped(7), mo->indexOfSignal(name + "()"));
    }
    return *byClass.insert(mo, signalsByName);
}
} // namespace

void BindableBase::OnPropertyChanged(const QString &propertyName)
{
    const QByteArray name = propertyName.toLatin1();
    emit PropertyChanged(propertyName);
    const int index = changeSignals(metaObject()).value(name, -1);
    if (index >= 0)
        metaObject()->method(index).invoke(this, Qt::DirectConnection);
}

void BindableBase::announce(const char *propertyName)
{
    static const QMetaMethod changed = QMetaMethod::fromSignal(&BindableBase::PropertyChanged);
    if (isSignalConnected(changed))
        emit PropertyChanged(QString::fromLatin1(propertyName));
    // The bytes are not copied, which suffices for a lookup within this call.
    const QByteArray name = QByteArray::fromRawData(propertyName, qsizetype(qstrlen(propertyName)));
    const int index = changeSignals(metaObject()).value(name, -1);
    if (index < 0)
        return;
    const QMetaMethod signal = metaObject()->method(index);
    if (isSignalConnected(signal))
        signal.invoke(this, Qt::DirectConnection);
}

} // namespace Veltora::Data
