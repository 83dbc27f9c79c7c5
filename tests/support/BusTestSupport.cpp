/*
 * Waits for bus activity with the event loop running, so that objects in the same thread can
 * answer meanwhile.
 */
#include "BusTestSupport.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QSignalSpy>
#include <QUuid>

namespace Veltora::Test {

QDBusMessage callAndWait(QDBusConnection bus, const QDBusMessage &call, int timeoutMs)
{
    QDBusPendingCallWatcher watcher(bus.asyncCall(call, timeoutMs));
    // A finished call would not signal again. The extra second lets the call's own time-out come
    // first and supply the error reply.
    if (!watcher.isFinished()) {
        QSignalSpy done(&watcher, &QDBusPendingCallWatcher::finished);
        done.wait(timeoutMs + 1000);
    }
    return watcher.reply();
}

bool waitForNameOwner(QDBusConnection bus, const QString &name, bool owned, int timeoutMs)
{
    QDBusServiceWatcher watcher(name, bus, QDBusServiceWatcher::WatchForOwnerChange);
    QSignalSpy changed(&watcher, &QDBusServiceWatcher::serviceOwnerChanged);
    auto isOwned = [&] {
        const QDBusReply<bool> reply = bus.interface()->isServiceRegistered(name);
        return reply.isValid() && reply.value();
    };
    QDeadlineTimer deadline(timeoutMs);
    // The watcher exists before the first query, so a change just after a query still ends the
    // wait.
    while (isOwned() != owned) {
        if (deadline.hasExpired())
            return false;
        changed.wait(int(std::max<qint64>(1, deadline.remainingTime())));
    }
    return true;
}

// connectToBus() returns the existing connection for a known name; the UUID makes each one new.
QDBusConnection privateSessionConnection(const QString &purpose)
{
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                         purpose + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::WithoutBraces));
}

} // namespace Veltora::Test
