/*
 * Keeps the server told where this device can be reached for push messages. Opening asks the push
 * agent over D-Bus for an address, subscribes to the agent's signals and, where needed, queues a
 * registration. Registrations and unregistrations pass through m_queue, which a single drain()
 * coroutine empties with one HTTP request at a time. The user, address and device id are read from
 * AppGlobals when a request is queued, so at sign-out the unregistration must be queued while the
 * user is still set.
 */
#include "PushNotifications.h"

#include "background-task/PushProtocol.h"
#include "background-task/ToastPayload.h"
#include "data/AppGlobals.h"
#include "data/AppLogs.h"
#include "data/DeviceTypeHelper.h"
#include "data/Network.h"
#include "data/ServerCalls.h"
#include "data/UserSettings.h"
#include "data/Utility.h"
#include "platform/Activation.h"
#include "platform/DeviceInfo.h"
#include "platform/Http.h"
#include "platform/ServerAddress.h"

#include <QCoroDBusPendingCall>
#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QDateTime>
#include <QPointer>

namespace Veltora::Push {

namespace Bus = BackgroundTaskComponent::Bus;

namespace {

constexpr int OpenTimeoutMs = 30000;

QString name(const char *s) { return QString::fromLatin1(s); }
QString word(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace

PushNotifications &PushNotifications::Current()
{
    static PushNotifications *instance = new PushNotifications;
    return *instance;
}

PushNotifications::PushNotifications(QObject *parent) : QObject(parent), m_timeout(Data::ServerCalls::FormTimeout) {}

void PushNotifications::resetForTests()
{
    // m_subscribed stays as it is, because the bus connections outlive the reset; the queue is not
    // emptied either.
    _initialized = false;
    m_channelOpen = false;
    m_lastRegisteredUser.clear();
    m_timeout = Data::ServerCalls::FormTimeout;
}

QString PushNotifications::expirationText(const QDateTime &now)
{
    const QDateTime local = now.toLocalTime();
    const int offset = local.offsetFromUtc();
    // The sign is written separately, so hours and minutes come from the absolute offset. For
    // -12600 seconds that is 210 minutes, 210 / 60 = 3 and 210 % 60 = 30, hence "-03:30".
    const int minutes = std::abs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
           + QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

Platform::FormFields PushNotifications::registrationFields(const QString &uid, const QString &did, bool setrep,
                                                            const QString &channelUri, bool unreg, const QDateTime &now)
{
    // The endpoint does not expire; the server is told to expect a renewal within 30 days.
    return {
        {QStringLiteral("uid"), uid},
        {QStringLiteral("did"), did},
        {QStringLiteral("appver"), Data::Utility::GetAppVersion()},
        {QStringLiteral("setrep"), word(setrep)},
        {QStringLiteral("channelUri"), channelUri},
        {QStringLiteral("unreg"), word(unreg)},
        {QStringLiteral("isuwp"), QStringLiteral("true")},
        {QStringLiteral("devicetype"), Data::DeviceTypeHelper::GetDeviceTypeString()},
        {QStringLiteral("deviceoem"), Platform::DeviceInfo::systemManufacturer()},
        {QStringLiteral("devicemodel"), Platform::DeviceInfo::systemProductName()},
        {QStringLiteral("expiration"), expirationText(now.addDays(30))},
    };
}

// A failed call leaves _initialized false, so the next call tries again. An empty address counts
// as initialised but brings neither subscription nor registration.
QCoro::Task<> PushNotifications::InitializePushNotificationChannelIfNeeded()
{
    if (_initialized) {
        // A user who signed in after the channel was opened is registered too.
        registerIfUserChanged();
        co_return;
    }
    // The object may be destroyed while the coroutine waits for the agent; after the co_await its
    // members may be touched only if self is still set.
    QPointer<PushNotifications> self(this);
    const QDBusMessage call = QDBusMessage::createMethodCall(name(Bus::AgentService), name(Bus::AgentPath),
                                                             name(Bus::AgentInterface), QStringLiteral("OpenChannel"));
    auto pending = QDBusConnection::sessionBus().asyncCall(call, OpenTimeoutMs);
    const QDBusMessage reply = co_await pending;
    if (!self)
        co_return;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        Data::AppLogs::WriteError(QStringLiteral("Failed to initialize PUSH channel"),
                                  reply.errorName() + QStringLiteral(": ") + reply.errorMessage());
        co_return;
    }
    if (_initialized)
        co_return;  // an overlapping call got there first
    const QString uri = reply.arguments().constFirst().toString();
    m_channelOpen = !uri.isEmpty();
    if (m_channelOpen) {
        subscribe();
        auto &globals = Data::AppGlobals::Current();
        // A new address is registered even for a user already registered with the old one. With a
        // known address m_lastRegisteredUser decides: it starts empty, so the first opening of a
        // run registers a signed-in user again.
        if (uri != globals.ChannelURI()) {
            globals.setChannelURI(uri);
            UpdateRegisterDevice(false, {});
        } else {
            registerIfUserChanged();
        }
    }
    _initialized = true;
}

void PushNotifications::registerIfUserChanged()
{
    const auto &user = Data::AppGlobals::Current().CurrentUser();
    // m_lastRegisteredUser is set when a request is queued, not when it is answered, so repeated
    // calls do not queue the same registration twice.
    if (m_channelOpen && user && !user->ID.isEmpty() && user->ID != m_lastRegisteredUser)
        UpdateRegisterDevice(false, {});
}

void PushNotifications::subscribe()
{
    if (m_subscribed)
        return;
    // With the agent's name as sender: only its current owner is heard.
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.connect(name(Bus::AgentService), name(Bus::AgentPath), name(Bus::AgentInterface),
                QStringLiteral("PushNotificationReceived"), this, SLOT(onPushMessage(QDBusMessage)));
    bus.connect(name(Bus::AgentService), name(Bus::AgentPath), name(Bus::AgentInterface),
                QStringLiteral("EndpointChanged"), this, SLOT(onEndpointChanged(QDBusMessage)));
    m_subscribed = true;
}

void PushNotifications::UpdateRegisterDevice(bool unreg, std::function<void()> callback)
{
    auto &globals = Data::AppGlobals::Current();
    const auto &user = globals.CurrentUser();
    if (!user && !unreg && globals.IsMobile()) {
        // A phone with nobody signed in keeps no channel.
        m_channelOpen = false;
        UpdateRegisterDevice(true, {});
        return;
    }
    if (!user)
        return;
    const QString uid = user->ID;
    const QString uri = globals.ChannelURI();
    if (!uri.isEmpty())
        Data::UserSettings::AddOrUpdateValue(QStringLiteral("channelURI"), uri);
    Pending pending;
    pending.callback = std::move(callback);
    // Without a user id, an address or a network the fields stay empty. The entry is queued all
    // the same, so that its callback runs in turn after the earlier requests.
    if (!uid.isEmpty() && !uri.isEmpty() && Data::Network::isConnected()) {
        pending.fields = registrationFields(uid, globals.DeviceID(), globals.SetRep(), uri, unreg,
                                            QDateTime::currentDateTime());
        m_lastRegisteredUser = unreg ? QString() : uid;
    }
    m_queue.append(std::move(pending));
    // A running drain() picks the new entry up itself; a second one would send two requests at
    // once. The returned task is dropped, but the coroutine runs on.
    if (!m_draining)
        drain();
}

QCoro::Task<> PushNotifications::drain()
{
    QPointer<PushNotifications> self(this);
    m_draining = true;
    while (!m_queue.isEmpty()) {
        const Pending next = m_queue.takeFirst();
        if (!next.fields.isEmpty()) {
            const QUrl url = Platform::serverUrl(QStringLiteral("/client/main/add_channeluri.php"));
            const Platform::HttpResponse reply = co_await Platform::Http::postForm(url, next.fields, m_timeout);
            if (!self)
                co_return;
            // Any answer will do: the server's reply means nothing to the client.
            if (!reply.transportOk())
                Data::AppLogs::WriteError(QStringLiteral("Failed to UpdateRegisterDevice"), reply.failureText());
        }
        // The callback may queue further requests, which this loop then sends, or destroy the
        // object, hence the second check of self.
        if (next.callback)
            next.callback();
        if (!self)
            co_return;
    }
    // Cleared before the signal, so that a slot that queues another request starts a new drain().
    m_draining = false;
    emit RegistrationsIdle();
}

void PushNotifications::EnsureCloseChannel()
{
    // The form takes its own copy of the user id and address here, so clearing the current user
    // afterwards does not alter the request.
    UpdateRegisterDevice(true, {});
    _initialized = false;
    // UpdateRegisterDevice() clears this only when it has something to send. Offline the id would
    // stay, and the same user signing in again would not be registered.
    m_lastRegisteredUser.clear();
    // Nobody answers a reply as the user who just left; a stopped agent shows none anyway.
    QDBusMessage call = QDBusMessage::createMethodCall(name(Bus::AgentService), name(Bus::AgentPath),
                                                       name(Bus::AgentInterface),
                                                       QStringLiteral("WithdrawReplyNotifications"));
    call.setAutoStartService(false);
    QDBusConnection::sessionBus().asyncCall(call, OpenTimeoutMs);
}

void PushNotifications::HttpNotificationChannel_PushNotificationReceived(const QString &content)
{
    // Only the launch arguments matter here; a toast without them, or with another action, is
    // ignored.
    const auto payload = BackgroundTaskComponent::ToastPayload::parse(content.toUtf8());
    if (!payload || payload->launch.isEmpty())
        return;
    const auto action = Platform::ToastArguments::parse(payload->launch).value(QStringLiteral("action"));
    if (action && *action == QLatin1String("gotocomment"))
        emit ReplyToastReceived();
}

void PushNotifications::onPushMessage(const QDBusMessage &message)
{
    if (message.arguments().isEmpty())
        return;
    HttpNotificationChannel_PushNotificationReceived(message.arguments().constFirst().toString());
}

void PushNotifications::onEndpointChanged(const QDBusMessage &message)
{
    if (message.arguments().isEmpty())
        return;
    const QString uri = message.arguments().constFirst().toString();
    auto &globals = Data::AppGlobals::Current();
    if (uri == globals.ChannelURI())
        return;
    globals.setChannelURI(uri);
    // An empty address closes the channel and sends nothing. Otherwise the request is made
    // directly, as registerIfUserChanged() would skip it: the user is the same and only the
    // address is new.
    m_channelOpen = !uri.isEmpty();
    if (m_channelOpen)
        UpdateRegisterDevice(false, {});
}

} // namespace Veltora::Push
