/*
 * Posts notifications over D-Bus and turns the server's answers into Qt signals. show() asks what
 * the server can do, shapes the call to that, and keeps the returned id in m_open together with
 * the server's unique name in m_owner. The signal handlers pass each message through fromServer(),
 * which checks it against both, before they act on the entry. A click, a reply or a closing
 * removes the entry, and openCountChanged lets the holder notice when nothing is waiting any more.
 */
#include "DesktopNotifications.h"

#include "PushProtocol.h"

#include <QCoroDBusPendingCall>
#include <QDBusConnectionInterface>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QPointer>

namespace Veltora::BackgroundTaskComponent {

namespace {

// In milliseconds; a call that is not answered in time ends with an error message, which is
// handled like a missing server.
constexpr int CallTimeoutMs = 10000;

QDBusMessage serverCall(const char *method)
{
    return QDBusMessage::createMethodCall(QString::fromLatin1(Bus::NotificationsService),
                                          QString::fromLatin1(Bus::NotificationsPath),
                                          QString::fromLatin1(Bus::NotificationsInterface), QString::fromLatin1(method));
}

} // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(bus)
{
    // Any sender: the owner is checked here, so that a stand-in emitting the same names is seen and refused.
    const QString path = QString::fromLatin1(Bus::NotificationsPath);
    const QString iface = QString::fromLatin1(Bus::NotificationsInterface);
    // The slots take the whole QDBusMessage because fromServer() needs the sender's unique name,
    // which the plain signal arguments do not carry.
    m_bus.connect(QString(), path, iface, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(QDBusMessage)));
    m_bus.connect(QString(), path, iface, QStringLiteral("NotificationReplied"), this, SLOT(onReplied(QDBusMessage)));
    m_bus.connect(QString(), path, iface, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(QDBusMessage)));
    // Fires when the name is gained, lost or passed on; the ids kept so far belong to the earlier
    // owner.
    auto *watcher = new QDBusServiceWatcher(QString::fromLatin1(Bus::NotificationsService), m_bus,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &DesktopNotifications::onOwnerChanged);
}

QString DesktopNotifications::replyPlaceholder() { return QStringLiteral("Ваш ответ"); }
QString DesktopNotifications::replyButton() { return QStringLiteral("Ответить"); }

// A failed call gives the same empty list as a server without capabilities, so show() goes on with
// plain text and no reply box.
QCoro::Task<QStringList> DesktopNotifications::capabilities()
{
    auto pending = m_bus.asyncCall(serverCall("GetCapabilities"), CallTimeoutMs);
    const QDBusMessage reply = co_await pending;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return QStringList();
    co_return reply.arguments().constFirst().toStringList();
}

// Taken by value: the coroutine outlives the caller's expression, and a reference could dangle
// after the first co_await.
QCoro::Task<uint> DesktopNotifications::show(Notification notification)
{
    QPointer<DesktopNotifications> self(this);
    const QStringList caps = co_await capabilities();
    if (!self)
        co_return 0u;
    const bool withReply = notification.replyBox && caps.contains(QStringLiteral("inline-reply"));
    // Written back because this copy goes into m_open: onReplied() and closeReplyNotifications()
    // must see whether a box was really offered.
    notification.replyBox = withReply;
    QStringList actions;
    // The list alternates key and label, so entries must be added in pairs.
    if (!notification.launch.isEmpty())
        actions << QStringLiteral("default") << QStringLiteral("Открыть");
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("veltora"));
    if (withReply) {
        actions << QStringLiteral("inline-reply") << replyButton();
        hints.insert(QStringLiteral("x-kde-reply-placeholder-text"), replyPlaceholder());
        hints.insert(QStringLiteral("x-kde-reply-submit-button-text"), replyButton());
    }
    // Escaped only for a server that renders markup, where a less-than sign in the text would
    // start a tag; elsewhere the user would see the escape itself.
    const QString body = caps.contains(QStringLiteral("body-markup")) ? notification.body.toHtmlEscaped()
                                                                       : notification.body;
    QDBusMessage call = serverCall("Notify");
    // The order and the exact integer types follow the Notify signature. The 0 asks for a new
    // notification instead of replacing one, and -1 leaves the display time to the server.
    call << QStringLiteral("Veltora") << uint(0) << QStringLiteral("veltora") << notification.summary << body << actions
         << hints << int(-1);
    auto pending = m_bus.asyncCall(call, CallTimeoutMs);
    const QDBusMessage reply = co_await pending;
    if (!self || reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return 0u;
    const uint id = reply.arguments().constFirst().toUInt();
    if (id == 0)
        co_return 0u;
    // Also taken for the first notification, when m_owner is still empty.
    if (reply.service() != m_owner) {
        // Another server now: the ids of the former one mean nothing.
        m_owner = reply.service();
        m_open.clear();
    }
    // Only notifications that can still call back are waited for.
    if (!notification.launch.isEmpty() || withReply) {
        m_open.insert(id, notification);
        emit openCountChanged();
    }
    co_return id;
}

void DesktopNotifications::close(uint id)
{
    // An id that is not open is ignored, so no call goes out for one this object does not track.
    if (!m_open.remove(id))
        return;
    QDBusMessage call = serverCall("CloseNotification");
    call << id;
    // A server that is not running shows nothing, so it must not be started just to close
    // something.
    call.setAutoStartService(false);
    m_bus.asyncCall(call, CallTimeoutMs);
    emit openCountChanged();
}

void DesktopNotifications::closeReplyNotifications()
{
    // The ids are collected first because close() removes from m_open, which would invalidate the
    // iterator.
    QList<uint> ids;
    for (auto it = m_open.cbegin(); it != m_open.cend(); ++it)
        if (it->replyBox)
            ids << it.key();
    for (uint id : ids)
        close(id);
}

// True only for an open notification of the current server. Use *id only after true, since it may
// be set on a false result too.
bool DesktopNotifications::fromServer(const QDBusMessage &message, uint *id) const
{
    if (m_owner.isEmpty() || message.service() != m_owner || message.arguments().isEmpty())
        return false;
    // Asks the bus again, blocking for the answer, because m_owner may be outdated until the
    // watcher's signal arrives. The cheap tests above spare this call for most foreign messages.
    const QDBusReply<QString> owner = m_bus.interface()->serviceOwner(QString::fromLatin1(Bus::NotificationsService));
    if (!owner.isValid() || owner.value() != m_owner)
        return false;
    const QVariant first = message.arguments().constFirst();
    // Checked before converting, since toUInt() would also accept a text such as "5".
    if (first.metaType() != QMetaType::fromType<uint>())
        return false;
    *id = first.toUInt();
    return m_open.contains(*id);
}

void DesktopNotifications::onActionInvoked(const QDBusMessage &message)
{
    uint id = 0;
    if (!fromServer(message, &id) || message.arguments().size() < 2)
        return;
    if (message.arguments().at(1).toString() != QLatin1String("default"))
        return;
    // Read before the removal, after which the entry is gone. A closing signal that follows then
    // finds no open id and is ignored.
    const QString launch = m_open.value(id).launch;
    m_open.remove(id);
    emit openCountChanged();
    if (!launch.isEmpty())
        emit defaultActionInvoked(id, launch);
}

void DesktopNotifications::onReplied(const QDBusMessage &message)
{
    uint id = 0;
    if (!fromServer(message, &id) || message.arguments().size() < 2)
        return;
    // A copy, because the entry is removed before its launch and user are passed on.
    const Notification n = m_open.value(id);
    if (!n.replyBox)
        return;
    // One answer per notification.
    m_open.remove(id);
    emit openCountChanged();
    emit replied(id, n.launch, message.arguments().at(1).toString(), n.user);
}

void DesktopNotifications::onClosed(const QDBusMessage &message)
{
    uint id = 0;
    if (!fromServer(message, &id))
        return;
    m_open.remove(id);
    emit openCountChanged();
}

void DesktopNotifications::onOwnerChanged()
{
    // Cleared even when nothing is open: until the next successful show(), fromServer() then
    // refuses all messages.
    m_owner.clear();
    if (m_open.isEmpty())
        return;
    m_open.clear();
    emit openCountChanged();
}

} // namespace Veltora::BackgroundTaskComponent
