/*
 * Plays the notification server on a private session bus connection. Calls from a client arrive at
 * the scriptable slots, which record them and answer at once; the emit methods go the other way
 * and build the D-Bus signals by hand through send. Ids come from one counter, so a test can take
 * an id from a recorded call and use it to fake the user's reaction.
 */
#include "TestNotificationServer.h"

#include <QDBusMessage>
#include <QUuid>

namespace Veltora::Test {

namespace {
const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
} // namespace

bool TestNotificationServer::Shown::hasAction(const QString &key) const
{
    // Actions alternate key and label, so only even positions are compared. For open, Open, reply,
    // Reply the keys are at 0 and 2; a last key without a label is ignored.
    for (int i = 0; i + 1 < actions.size(); i += 2)
        if (actions.at(i) == key)
            return true;
    return false;
}

// The random connection name gives each instance its own bus connection, apart from the one shared
// by the rest of the process. Registration fails if another server already owns the name, and m_ok
// then stays false.
TestNotificationServer::TestNotificationServer(QStringList capabilities, QObject *parent)
    : QObject(parent),
      m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                          QStringLiteral("test-notifications-") + QUuid::createUuid().toString())),
      m_caps(std::move(capabilities))
{
    m_ok = m_bus.isConnected() && m_bus.registerObject(Path, this, QDBusConnection::ExportScriptableSlots)
           && m_bus.registerService(Service);
}

TestNotificationServer::~TestNotificationServer()
{
    m_bus.unregisterService(Service);
    m_bus.unregisterObject(Path);
    QDBusConnection::disconnectFromBus(m_bus.name());
}

QStringList TestNotificationServer::GetCapabilities() { return m_caps; }

uint TestNotificationServer::Notify(const QString &appName, uint replacesId, const QString &appIcon,
                                    const QString &summary, const QString &body, const QStringList &actions,
                                    const QVariantMap &hints, int expireTimeout)
{
    Q_UNUSED(replacesId);
    Q_UNUSED(appIcon);
    Q_UNUSED(expireTimeout);
    Shown s;
    // A replacement is recorded like a new notification: three calls give ids 1, 2 and 3 whatever
    // replacesId says.
    s.id = m_nextId++;
    s.appName = appName;
    s.summary = summary;
    s.body = body;
    s.actions = actions;
    s.hints = hints;
    m_shown.append(s);
    emit notified(s.id);
    return s.id;
}

void TestNotificationServer::CloseNotification(uint id)
{
    m_closedByClient.append(id);
    // Reason 3 is the specification's code for a notification closed by a CloseNotification call.
    emitClosed(id, 3);
}

QString TestNotificationServer::GetServerInformation(QString &vendor, QString &version, QString &specVersion)
{
    // Qt sends the return value first and then the reference parameters, which gives the reply
    // order name, vendor, version, specification version.
    vendor = QStringLiteral("Veltora tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("test-notifications");
}

void TestNotificationServer::send(const char *signal, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createSignal(Path, Service, QString::fromLatin1(signal));
    message.setArguments(arguments);
    m_bus.send(message);
}

void TestNotificationServer::emitReplied(uint id, const QString &text)
{
    // The id must travel as an unsigned D-Bus integer, so it is wrapped as uint.
    send("NotificationReplied", {QVariant::fromValue(id), text});
}

void TestNotificationServer::emitAction(uint id, const QString &key)
{
    send("ActionInvoked", {QVariant::fromValue(id), key});
}

void TestNotificationServer::emitClosed(uint id, uint reason)
{
    send("NotificationClosed", {QVariant::fromValue(id), QVariant::fromValue(reason)});
}

} // namespace Veltora::Test
