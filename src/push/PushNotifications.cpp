/*
 * Opens the push channel through a D-Bus call to the agent and turns changes of user or address
 * into form posts to the server. UpdateRegisterDevice copies the state of the moment into an
 * entry, enqueue appends it, and a single drain coroutine sends the entries in turn. An
 * unregistration is also written to ChannelRecord before it is sent, so that a later start, a
 * returning connection or the next registration can send it again. After each wait the coroutines
 * check that the object still exists, and the senders also that m_generation has not moved, before
 * they touch a member.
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
#include "platform/ConnectionStatus.h"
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
using BackgroundTaskComponent::ChannelRecord;

namespace {

// In milliseconds. When it runs out, the D-Bus call ends with an error reply, which takes the same
// path as a refusal.
constexpr int OpenTimeoutMs = 30000;

QString name(const char *s) { return QString::fromLatin1(s); }
QString word(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace

PushNotifications &PushNotifications::Current()
{
    // Not deleted here, so no static destructor runs for it at exit, when the application object
    // is already gone.
    static PushNotifications *instance = new PushNotifications;
    return *instance;
}

PushNotifications::PushNotifications(QObject *parent) : QObject(parent), m_timeout(Data::ServerCalls::FormTimeout)
{
    // The connection came back: what the server has not answered goes out again.
    connect(&Platform::ConnectionStatus::watcher(), &Platform::ConnectionWatcher::changed, this, [this] {
        if (!Data::Network::isConnected())
            return;
        ChannelRecord record;
        record.refresh();
        if (!record.pendingUnregistrations().isEmpty())
            ResendPendingUnregistrations();
    });
}

// Raising m_generation is what stops a drain or sendPending that is waiting for an answer: it sees
// the changed number when it resumes and returns without touching the new state. m_subscribed
// keeps its value, because the D-Bus connections outlast the reset.
void PushNotifications::resetForTests()
{
    _initialized = false;
    m_channelOpen = false;
    m_lastRegisteredUser.clear();
    m_timeout = Data::ServerCalls::FormTimeout;
    m_queue.clear();
    m_draining = false;
    ++m_generation;
}

QString PushNotifications::expirationText(const QDateTime &now)
{
    const QDateTime local = now.toLocalTime();
    const int offset = local.offsetFromUtc();
    // The sign is written separately, so hours and minutes are taken from the absolute offset. An
    // offset of -12600 seconds gives 210 minutes, 210 / 60 = 3 and 210 % 60 = 30, hence "-03:30";
    // a zero offset gives "+00:00".
    const int minutes = std::abs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
           + QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Serves registration and unregistration alike; only unreg tells them apart. The expiration
// carries the offset valid on the later day, so it can differ from today's when the clocks change
// in between.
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

// A failed opening leaves _initialized false, so the next call tries again. A reply with an empty
// address counts as initialized, with no channel open.
QCoro::Task<> PushNotifications::InitializePushNotificationChannelIfNeeded()
{
    if (_initialized) {
        // A user who signed in after the channel was opened is registered too.
        registerIfUserChanged();
        co_return;
    }
    {
        // What an earlier run could not get answered goes first; it needs no open channel.
        ChannelRecord record;
        record.refresh();
        if (!record.pendingUnregistrations().isEmpty())
            ResendPendingUnregistrations();
    }
    QPointer<PushNotifications> self(this);
    const QDBusMessage call = QDBusMessage::createMethodCall(name(Bus::AgentService), name(Bus::AgentPath),
                                                             name(Bus::AgentInterface), QStringLiteral("OpenChannel"));
    auto pending = QDBusConnection::sessionBus().asyncCall(call, OpenTimeoutMs);
    const QDBusMessage reply = co_await pending;
    if (!self)
        co_return;
    // Errors arrive as a message of another type, not as an exception, and a reply without
    // arguments holds no address to read.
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
        if (uri != globals.ChannelURI()) {
            // Stored first, because UpdateRegisterDevice reads the address from the globals. A new
            // address is registered even for the user registered last; an unchanged one only when
            // the user differs.
            globals.setChannelURI(uri);
            UpdateRegisterDevice(false, {});
        } else {
            registerIfUserChanged();
        }
    }
    _initialized = true;
}

// m_lastRegisteredUser is set when a request is built, not when it is answered, so repeated calls
// do not queue the same registration twice. With "7" registered last, a sign-in as "9" sends one,
// and after a sign-out the empty value lets "7" through again.
void PushNotifications::registerIfUserChanged()
{
    const auto &user = Data::AppGlobals::Current().CurrentUser();
    if (m_channelOpen && user && !user->ID.isEmpty() && user->ID != m_lastRegisteredUser)
        UpdateRegisterDevice(false, {});
}

void PushNotifications::subscribe()
{
    // Initialization runs again after EnsureCloseChannel, while the connections made the first
    // time are still in place.
    if (m_subscribed)
        return;
    // With the agent's name as sender: only its current owner is heard.
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A slot that takes a QDBusMessage is called whatever the signal's arguments are, so both
    // handlers check for an empty list themselves.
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
    pending.kind = unreg ? Kind::Unregister : Kind::Register;
    pending.callback = std::move(callback);
    // Holds copies, since another user may have signed in by the time the entry reaches the head
    // of the queue.
    pending.entry = {uid, uri, globals.SetRep()};
    ChannelRecord record;
    record.refresh();
    if (unreg) {
        if (const auto registered = record.registered(); registered && registered->uid == uid) {
            // The address the server has, also when this run never opened the channel.
            if (pending.entry.channelUri.isEmpty())
                pending.entry.channelUri = registered->channelUri;
            // From now on no notification offers a reply as this user.
            record.clearRegistered();
        }
        // Kept until the server answers, so that it never goes on sending this user's replies here.
        record.addPendingUnregistration(pending.entry);
        m_lastRegisteredUser.clear();
    } else if (!uid.isEmpty() && !uri.isEmpty()) {
        // This registration replaces an unregistration of the same user and address.
        record.removePendingUnregistration(pending.entry);
    }
    // If one of these is missing, the fields stay empty but the entry is still queued, so its
    // callback runs in its turn. An unregistration that cannot go now stays in the record.
    if (!uid.isEmpty() && !pending.entry.channelUri.isEmpty() && Data::Network::isConnected()) {
        pending.fields = registrationFields(uid, globals.DeviceID(), globals.SetRep(), pending.entry.channelUri, unreg,
                                            QDateTime::currentDateTime());
        if (!unreg)
            m_lastRegisteredUser = uid;
    }
    enqueue(std::move(pending));
}

// Queues only a marker. drain reads the record when the marker's turn comes, so unregistrations
// added meanwhile go out too, and none overlaps a registration under way.
void PushNotifications::ResendPendingUnregistrations()
{
    Pending pending;
    pending.kind = Kind::Resend;
    enqueue(std::move(pending));
}

// A running drain picks the new entry up in its loop. Otherwise drain runs at once up to its first
// wait, so an entry with nothing to send may have its callback called before this returns.
void PushNotifications::enqueue(Pending pending)
{
    m_queue.append(std::move(pending));
    if (!m_draining)
        drain();
}

// User, address and setrep come from the stored entry, because the user it names may no longer be
// signed in.
Platform::FormFields PushNotifications::unregistrationFields(const Entry &entry) const
{
    return registrationFields(entry.uid, Data::AppGlobals::Current().DeviceID(), entry.setrep, entry.channelUri, true,
                              QDateTime::currentDateTime());
}

QCoro::Task<bool> PushNotifications::sendPending()
{
    QPointer<PushNotifications> self(this);
    const int generation = m_generation;
    ChannelRecord record;
    record.refresh();
    // The loop goes over this copy, as answered entries are removed from the record on the way.
    const QList<Entry> waiting = record.pendingUnregistrations();
    if (waiting.isEmpty())
        co_return true;
    if (!Data::Network::isConnected())
        co_return false;
    bool answered = true;
    const QUrl url = Platform::serverUrl(QStringLiteral("/client/main/add_channeluri.php"));
    for (const Entry &entry : waiting) {
        const Platform::HttpResponse reply = co_await Platform::Http::postForm(url, unregistrationFields(entry), m_timeout);
        // self is tested first: m_generation belongs to the object and cannot be read once it is
        // gone.
        if (!self || m_generation != generation)
            co_return false;
        if (reply.isOk()) {
            record.removePendingUnregistration(entry);
        } else {
            // One failure does not stop the others. If the second of three is refused, the first
            // and third still leave the record and the result is false.
            answered = false;
            Data::AppLogs::WriteError(QStringLiteral("Failed to UpdateRegisterDevice"),
                                      reply.transportOk() ? QStringLiteral("Status %1").arg(reply.status)
                                                          : reply.failureText());
        }
    }
    co_return answered;
}

QCoro::Task<> PushNotifications::drain()
{
    QPointer<PushNotifications> self(this);
    const int generation = m_generation;
    // Whoever finds this true must return without clearing m_draining, since after a reset another
    // drain may already be running.
    auto gone = [&] { return !self || m_generation != generation; };
    m_draining = true;
    while (!m_queue.isEmpty()) {
        Pending next = m_queue.takeFirst();
        if (next.kind == Kind::Resend || (next.kind == Kind::Register && !next.fields.isEmpty())) {
            // Before any registration, the unregistrations the server has not answered.
            const bool clear = co_await sendPending();
            if (gone())
                co_return;
            // A registration queued from here is only appended, because m_draining is set, and
            // this same loop sends it later.
            if (next.kind == Kind::Resend) {
                if (clear)
                    registerIfUserChanged();
            } else if (!clear) {
                // Two users on one channel would each be sent the other's replies: this one waits.
                Data::AppLogs::WriteError(QStringLiteral("Failed to UpdateRegisterDevice"),
                                          QStringLiteral("An earlier unregistration is not answered yet"));
                // Emptied so that the user is registered later. If "7" left unanswered and "9"
                // signed in, the registration of "9" is dropped here; once a resend gets "7"
                // answered, registerIfUserChanged sends "9". The comparison spares the value when
                // a later call has already set another user.
                if (m_lastRegisteredUser == next.entry.uid)
                    m_lastRegisteredUser.clear();
                // Skips the post below, while the callback still runs.
                next.fields.clear();
            }
        }
        if (!next.fields.isEmpty()) {
            const QUrl url = Platform::serverUrl(QStringLiteral("/client/main/add_channeluri.php"));
            const Platform::HttpResponse reply = co_await Platform::Http::postForm(url, next.fields, m_timeout);
            if (gone())
                co_return;
            // What the server answers means nothing to the client; that it answered does.
            if (!reply.transportOk())
                Data::AppLogs::WriteError(QStringLiteral("Failed to UpdateRegisterDevice"), reply.failureText());
            ChannelRecord record;
            // An answer that came through but is not ok changes nothing in the record, so an
            // unregistration stays there to be sent again.
            if (reply.isOk()) {
                if (next.kind == Kind::Register)
                    record.setRegistered(next.entry);
                else
                    record.removePendingUnregistration(next.entry);
            } else if (next.kind == Kind::Register && m_lastRegisteredUser == next.entry.uid) {
                // Sent again at the next opening.
                m_lastRegisteredUser.clear();
            }
        }
        // The callback may reset or delete this object, hence the check after it. Requests it
        // makes are appended and handled by this loop.
        if (next.callback)
            next.callback();
        if (gone())
            co_return;
    }
    // Cleared before the signal, so that a slot which queues a request starts a new drain.
    m_draining = false;
    emit RegistrationsIdle();
}

void PushNotifications::EnsureCloseChannel()
{
    // Needs the user still signed in: UpdateRegisterDevice takes the user from the globals and
    // sends nothing without one.
    UpdateRegisterDevice(true, {});
    _initialized = false;
    m_lastRegisteredUser.clear();
    // Nobody answers a reply as the user who just left; a stopped agent shows none anyway.
    QDBusMessage call = QDBusMessage::createMethodCall(name(Bus::AgentService), name(Bus::AgentPath),
                                                       name(Bus::AgentInterface),
                                                       QStringLiteral("WithdrawReplyNotifications"));
    // Otherwise the bus could start a stopped agent just to deliver this call.
    call.setAutoStartService(false);
    QDBusConnection::sessionBus().asyncCall(call, OpenTimeoutMs);
}

void PushNotifications::HttpNotificationChannel_PushNotificationReceived(const QString &content)
{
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
    if (uri.isEmpty()) {
        // The distributor dropped the channel; the agent kept its registration as an
        // unregistration, which goes to the site now.
        m_channelOpen = false;
        m_lastRegisteredUser.clear();
        globals.setChannelURI(uri);
        // With m_channelOpen already false, the registerIfUserChanged that follows the resend does
        // not register anyone on the dropped address.
        ResendPendingUnregistrations();
        return;
    }
    // An address already known, such as the one OpenChannel returned, causes no second
    // registration.
    if (uri == globals.ChannelURI())
        return;
    globals.setChannelURI(uri);
    m_channelOpen = true;
    UpdateRegisterDevice(false, {});
}

} // namespace Veltora::Push
