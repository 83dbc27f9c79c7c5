#pragma once

#include "background-task/ChannelRecord.h"
#include "platform/FormEncoder.h"

#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>

namespace Veltora::Push {

// The application's push channel: opened through the push agent (a UnifiedPush connector),
// registered with the site's server so that it sends toasts about replies, unregistered at
// sign-out, and a toast that arrives while the application runs refreshes the counters.
class PushNotifications : public QObject
{
    Q_OBJECT
public:
    static PushNotifications &Current();

    QCoro::Task<> InitializePushNotificationChannelIfNeeded();
    // Builds the request from the state of the moment and returns once it is under way. Requests
    // go out one after the other in the order of the calls; the callback runs after its own,
    // answered, failed or timed out.
    void UpdateRegisterDevice(bool unreg, std::function<void()> callback);
    // Sign-out: unregisters (without waiting for the answer) and withdraws the reply notifications.
    // An unregistration the server did not answer is kept and sent again at the next start,
    // when the connection returns and before any other registration, until the server answers.
    void EnsureCloseChannel();
    // Sends the unregistrations still waiting, then registers a signed-in user whose
    // registration waited for them.
    void ResendPendingUnregistrations();
    // A toast (its XML) arrived while the application runs.
    void HttpNotificationChannel_PushNotificationReceived(const QString &content);

    bool isInitialized() const { return _initialized; }
    // Whether a channel with an address is open in this run.
    bool hasChannel() const { return m_channelOpen; }

    // The registration form as sent (for tests and for the one place that builds it).
    static Platform::FormFields registrationFields(const QString &uid, const QString &did, bool setrep,
                                                   const QString &channelUri, bool unreg, const QDateTime &now);
    // ISO 8601 with the local offset, "2026-12-27T18:00:00+01:00".
    static QString expirationText(const QDateTime &now);

    void resetForTests();
    // The requests' time-out (60 seconds unless a test shortens it).
    void setRequestTimeoutForTests(std::chrono::milliseconds timeout) { m_timeout = timeout; }

signals:
    // A reply toast (action "gotocomment") arrived while the application runs.
    void ReplyToastReceived();
    // Every queued registration request is done.
    void RegistrationsIdle();

private slots:
    void onPushMessage(const QDBusMessage &message);
    void onEndpointChanged(const QDBusMessage &message);

private:
    using Entry = BackgroundTaskComponent::ChannelRecord::Entry;
    enum class Kind { Register, Unregister, Resend };
    struct Pending
    {
        Kind kind = Kind::Register;
        Platform::FormFields fields;  // empty: nothing to send
        Entry entry;                  // the user and channel address it is about
        std::function<void()> callback;
    };
    explicit PushNotifications(QObject *parent = nullptr);
    void subscribe();
    void registerIfUserChanged();
    void enqueue(Pending pending);
    QCoro::Task<> drain();
    // Sends every unregistration still waiting; true when none is left.
    QCoro::Task<bool> sendPending();
    Platform::FormFields unregistrationFields(const Entry &entry) const;

    bool _initialized = false;
    bool m_channelOpen = false;
    bool m_subscribed = false;
    bool m_draining = false;
    int m_generation = 0;  // a reset for tests ends the requests of before
    QString m_lastRegisteredUser;  // the user of the last registration sent, "" after a sign-out
    QList<Pending> m_queue;
    std::chrono::milliseconds m_timeout;
};

} // namespace Veltora::Push
