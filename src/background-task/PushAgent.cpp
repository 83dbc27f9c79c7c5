/*
 * Links a push distributor, the application and the desktop's notification server over D-Bus.
 * Calls attributed to the distributor are acted on only after fromDistributor() has matched sender
 * and token; a push then becomes a notification, whose reply goes to sendReply() and whose click
 * goes to openApplication(). The waiting work runs in coroutines framed by busy() and done(). Once
 * none is running and no notification is open, a timer counts down to the idle() signal. The token
 * and the distributor's name are kept in the local settings, so a newly started process can
 * recognise its distributor.
 */
#include "PushAgent.h"

#include "AgentAdaptors.h"
#include "ChannelRecord.h"
#include "PushProtocol.h"
#include "ToastPayload.h"
#include "platform/AppData.h"

#include <QCoreApplication>
#include <QCoroDBusPendingCall>
#include <QCoroSignal>
#include <QDBusConnectionInterface>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDBusVariant>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>

namespace Veltora::BackgroundTaskComponent {

namespace {

constexpr int CallTimeoutMs = 10000;
// How long to wait for an address after a successful registration. With the call timeout above,
// openChannelTask() can take about 25 seconds to answer, so its caller must allow for more.
constexpr std::chrono::milliseconds EndpointWait{15000};
const QString TokenKey = QStringLiteral("PushToken");
const QString DistributorKey = QStringLiteral("PushDistributor");

QString name(const char *s) { return QString::fromLatin1(s); }

} // namespace

PushAgent::PushAgent(QDBusConnection bus, QObject *parent)
    : QObject(parent), m_bus(bus), m_notifications(bus)
{
    m_connector = new ConnectorAdaptor(this);
    m_control = new ControlAdaptor(this);
    m_idle.setSingleShot(true);
    m_idle.setInterval(10000);
    // The conditions are tested again when the timer fires, so idle() is not emitted while
    // something is pending.
    connect(&m_idle, &QTimer::timeout, this, [this] {
        if (m_busy == 0 && m_notifications.openCount() == 0)
            emit idle();
    });
    connect(&m_notifications, &DesktopNotifications::openCountChanged, this, &PushAgent::checkIdle);
    connect(&m_notifications, &DesktopNotifications::replied, this,
            [this](uint, const QString &launch, const QString &text, const QString &user) {
                sendReply(launch, text, user);
            });
    connect(&m_notifications, &DesktopNotifications::defaultActionInvoked, this,
            [this](uint, const QString &launch) { openApplication(launch); });
    // Restored here so that a process started by the distributor's own call can accept it without
    // a previous openChannel().
    const QVariant stored = Platform::AppData::localSettings().value(DistributorKey);
    m_distributor = stored.isValid() ? stored.toString() : QString();
}

PushAgent::~PushAgent()
{
    m_bus.unregisterObject(name(Bus::ConnectorPath));
    m_bus.unregisterObject(name(Bus::AgentPath));
    m_bus.unregisterService(name(Bus::AgentService));
}

bool PushAgent::start()
{
    // Only members marked Q_SCRIPTABLE are exported, so an unmarked slot or signal stays off the
    // bus.
    const auto flags = QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals;
    if (!m_bus.registerObject(name(Bus::ConnectorPath), m_connector, flags)
        || !m_bus.registerObject(name(Bus::AgentPath), m_control, flags))
        return false;
    // The name comes last: once it is owned, callers can reach the process, and the objects must
    // already be there to answer.
    if (!m_bus.registerService(name(Bus::AgentService)))
        return false;
    // Starts the countdown even if no call ever arrives.
    checkIdle();
    return true;
}

QString PushAgent::failureSummary() { return QStringLiteral("Ответ не отправлен"); }

// Made once and then reused, because fromDistributor() compares against the stored value; a new
// token would make calls with the old one fail.
QString PushAgent::token()
{
    auto &settings = Platform::AppData::localSettings();
    const QVariant stored = settings.value(TokenKey);
    if (stored.isValid() && !stored.toString().isEmpty())
        return stored.toString();
    QString made;
    auto *random = QRandomGenerator::system();
    // Four 64-bit numbers give 64 hex digits. The padding keeps the length fixed: 255 becomes
    // fourteen zeros followed by ff.
    for (int i = 0; i < 4; ++i)
        made += QString::number(random->generate64(), 16).rightJustified(16, QLatin1Char('0'));
    settings.setValue(TokenKey, made);
    return made;
}

// A counter and not a flag, since several coroutines can overlap. Each call needs one done() on
// every path where the agent still exists, or the process never becomes idle.
void PushAgent::busy()
{
    ++m_busy;
    m_idle.stop();
}

void PushAgent::done()
{
    --m_busy;
    checkIdle();
}

void PushAgent::checkIdle()
{
    // Starting a running timer restarts it, so the full ten seconds count from the latest change.
    if (m_busy == 0 && m_notifications.openCount() == 0)
        m_idle.start();
    else
        m_idle.stop();
}

// Needs a known distributor, the stored token, and a sender that owns the distributor's name now.
// The sender is a unique bus name, so the well-known name must be resolved before comparing.
bool PushAgent::fromDistributor(const QString &sender, const QString &tokenGiven) const
{
    if (m_distributor.isEmpty() || tokenGiven.isEmpty())
        return false;
    const QVariant stored = Platform::AppData::localSettings().value(TokenKey);
    if (!stored.isValid() || stored.toString() != tokenGiven)
        return false;
    const QDBusReply<QString> owner = m_bus.interface()->serviceOwner(m_distributor);
    return owner.isValid() && owner.value() == sender;
}

void PushAgent::openChannel(QDBusMessage request)
{
    // The returned task is dropped on purpose: a QCoro task starts at once and keeps running
    // without it.
    openChannelTask(std::move(request));
}

QCoro::Task<> PushAgent::openChannelTask(QDBusMessage request)
{
    QPointer<PushAgent> self(this);
    busy();
    QString found;
    // Lists the names owned at this moment, so a distributor that is installed but not running is
    // not found.
    const QDBusReply<QStringList> names = m_bus.interface()->registeredServiceNames();
    if (names.isValid()) {
        QStringList distributors;
        for (const QString &n : names.value())
            if (n.startsWith(name(Bus::DistributorPrefix)))
                distributors << n;
        // Sorted so that "the first" does not depend on the order in which the bus lists names.
        distributors.sort();
        // The one asked for, else the one used before, else the first.
        const QString wanted = qEnvironmentVariable("VELTORA_PUSH_DISTRIBUTOR");
        // With A and B running and nothing asked for, a remembered B is kept, while a remembered C
        // gives A. An empty list leaves found empty, and registration is skipped.
        if (distributors.contains(wanted))
            found = wanted;
        else
            found = distributors.contains(m_distributor) ? m_distributor : distributors.value(0);
    }
    bool registered = false;
    if (!found.isEmpty()) {
        if (found != m_distributor) {
            // The old address belongs to the former distributor; clearing it makes the code below
            // wait for a new one.
            m_endpoint.clear();
            // Must be set before Register is sent: the endpoint may arrive before the reply does,
            // and fromDistributor() would refuse it under the old name.
            m_distributor = found;
            Platform::AppData::localSettings().setValue(DistributorKey, found);
        }
        QDBusMessage call = QDBusMessage::createMethodCall(found, name(Bus::DistributorPath),
                                                           name(Bus::DistributorInterface), QStringLiteral("Register"));
        call << name(Bus::AgentService) << token() << QStringLiteral("Veltora");
        auto pending = m_bus.asyncCall(call, CallTimeoutMs);
        const QDBusMessage reply = co_await pending;
        if (!self)
            co_return;
        registered = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                     && reply.arguments().constFirst().toString() == QLatin1String("REGISTRATION_SUCCEEDED");
        // The endpoint can already have arrived during the co_await above; waiting for the signal
        // then would only run into the timeout.
        if (registered && m_endpoint.isEmpty()) {
            // On a timeout m_endpoint is still empty, and the caller is told there is no channel.
            auto arrived = qCoro(this, &PushAgent::endpointArrived, EndpointWait);
            co_await arrived;
            if (!self)
                co_return;
        }
    }
    // Sent after failures too, so the caller need not wait for its own timeout.
    m_bus.send(request.createReply(registered ? m_endpoint : QString(QLatin1String(""))));
    done();
}

void PushAgent::withdrawReplyNotifications()
{
    m_notifications.closeReplyNotifications();
}

void PushAgent::newEndpoint(const QString &sender, const QString &tokenGiven, const QString &endpoint)
{
    if (!fromDistributor(sender, tokenGiven))
        return;
    const bool changed = endpoint != m_endpoint;
    // Stored before the signals, because openChannelTask() resumes on endpointArrived and reads
    // it.
    m_endpoint = endpoint;
    if (changed)
        emit m_control->EndpointChanged(endpoint);
    emit endpointArrived();
}

void PushAgent::unregistered(const QString &sender, const QString &tokenGiven)
{
    if (!fromDistributor(sender, tokenGiven))
        return;
    // The site still sends to the dropped address: the application tells it, now when it runs,
    // else at its next start. Also when this process never had the address (started for this call).
    ChannelRecord().registrationDropped();
    // Comes after the record is written, so an application reacting to the signal can already find
    // the pending unregistration. The empty address also makes the next openChannelTask() wait for
    // a new one.
    m_endpoint.clear();
    emit m_control->EndpointChanged(QString(QLatin1String("")));
}

void PushAgent::message(const QString &sender, const QString &tokenGiven, const QByteArray &content)
{
    if (!fromDistributor(sender, tokenGiven))
        return;
    showToast(content);
}

QCoro::Task<> PushAgent::showToast(QByteArray content)
{
    // Content that cannot be parsed ends here, before busy(), so no done() is owed.
    const auto payload = ToastPayload::parse(content);
    if (!payload)
        co_return;
    QPointer<PushAgent> self(this);
    busy();
    emit m_control->PushNotificationReceived(QString::fromUtf8(content));
    DesktopNotifications::Notification n;
    const QString title = payload->shownTitle();
    n.summary = title.isEmpty() ? QStringLiteral("Veltora") : title;
    n.body = payload->shownBody();
    // Only ids of the pages' form go on towards an address or a command line.
    if (const auto target = ReplyTarget::fromLaunch(payload->launch)) {
        // Rebuilt from the parsed target and not copied from the payload. Without a valid target
        // launch stays empty, and the notification has neither a click action nor a reply box.
        n.launch = target->launch();
        // A reply goes out as the stored user: only while the site sends this channel that user's replies.
        auto &settings = Platform::AppData::localSettings();
        // The application is a separate process that shares these settings, so its latest sign-in
        // or registration must be read first.
        settings.sync();
        const QVariant stored = settings.value(QStringLiteral("UserID"));
        const QString userid = stored.isValid() ? stored.toString() : QString();
        const auto registered = ChannelRecord(settings).registered();
        // If user 7 is stored but the channel is registered for user 9, no box is offered, since
        // the reply would go out under the wrong account.
        if (!userid.isEmpty() && registered && registered->uid == userid) {
            n.replyBox = true;
            n.user = userid;
        }
    }
    co_await m_notifications.show(n);
    // By now show() has counted an interactive notification as open, so done() does not start the
    // countdown under it.
    if (self)
        done();
}

QCoro::Task<> PushAgent::sendReply(QString launch, QString text, QString user)
{
    QPointer<PushAgent> self(this);
    busy();
    // Uses the user remembered when the notification was posted, not whoever is stored by the time
    // of the reply.
    const ReplyOutcome outcome = co_await ToastNotificationBackgroundTask::Run(launch, text, user);
    if (!self)
        co_return;
    // Having nothing to send counts as finished and needs no notice. The failure notice offers no
    // reply box, only the click that opens the comment.
    if (outcome != ReplyOutcome::Sent && outcome != ReplyOutcome::NothingToSend) {
        // Never lost silently: the text comes back in a notification that opens the comment.
        DesktopNotifications::Notification n;
        n.summary = failureSummary();
        n.body = text;
        n.launch = launch;
        co_await m_notifications.show(n);
        if (!self)
            co_return;
    }
    // Emitted before done(), so the listeners run while the agent still counts as busy.
    emit replyFinished(outcome);
    done();
}

QCoro::Task<> PushAgent::openApplication(QString launch)
{
    QPointer<PushAgent> self(this);
    busy();
    // A running application is asked over D-Bus; otherwise a new one is started with the same
    // launch text as an argument.
    const QDBusReply<bool> running = m_bus.interface()->isServiceRegistered(name(Bus::AppService));
    if (running.isValid() && running.value()) {
        QDBusMessage call = QDBusMessage::createMethodCall(name(Bus::AppService), name(Bus::AppPath),
                                                           name(Bus::AppInterface), QStringLiteral("ActivateAction"));
        // ActivateAction expects the action's name, a list of parameters and a map of platform
        // data, which is empty here.
        call << name(Bus::ToastAction) << QVariantList{QVariant::fromValue(QDBusVariant(launch))} << QVariantMap();
        auto pending = m_bus.asyncCall(call, CallTimeoutMs);
        // Waiting keeps the agent from becoming idle before the call has ended.
        co_await pending;
        if (!self)
            co_return;
    } else {
        QString program = m_appExecutable;
        if (program.isEmpty())
            program = QCoreApplication::applicationDirPath() + QStringLiteral("/veltora");
        // Detached, so the application goes on after the agent ends. The arguments are passed as a
        // list, so launch needs no shell quoting.
        QProcess::startDetached(program, {QStringLiteral("--toast-activation=") + launch});
    }
    done();
}

} // namespace Veltora::BackgroundTaskComponent
