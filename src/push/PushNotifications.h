#pragma once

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
    void EnsureCloseChannel();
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
    struct Pending
    {
        Platform::FormFields fields;  // empty: nothing to send
        std::function<void()> callback;
    };
    explicit PushNotifications(QObject *parent = nullptr);
    void subscribe();
    void registerIfUserChanged();
    QCoro::Task<> drain();

    bool _initialized = false;
    bool m_channelOpen = false;
    bool m_subscribed = false;
    bool m_draining = false;
    QString m_lastRegisteredUser;  // the user of the last registration sent, "" after a sign-out
    QList<Pending> m_queue;
    std::chrono::milliseconds m_timeout;
};

} // namespace Veltora::Push
