#pragma once

#include "DesktopNotifications.h"
#include "ToastNotificationBackgroundTask.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QCoro/QCoroTask>

namespace Veltora::BackgroundTaskComponent {

class ConnectorAdaptor;
class ControlAdaptor;

// The push agent: the UnifiedPush connector of the application, the one that shows the reply
// notifications, and the background task that posts a reply typed into one. It runs without
// the interface and says when it has nothing left to wait for.
class PushAgent : public QObject
{
    Q_OBJECT
public:
    explicit PushAgent(QDBusConnection bus, QObject *parent = nullptr);
    ~PushAgent() override;

    // Exports the objects and takes the agent's name; false when the name is taken.
    bool start();
    void setIdleTimeout(int ms) { m_idle.setInterval(ms); }
    // The application started for a default action when it is not running ("veltora" beside
    // this executable unless set).
    void setApplicationExecutable(const QString &path) { m_appExecutable = path; }

    QString endpoint() const { return m_endpoint; }
    DesktopNotifications &notifications() { return m_notifications; }

    // Called by the adaptors with the caller's unique name.
    void openChannel(QDBusMessage request);
    void withdrawReplyNotifications();
    void newEndpoint(const QString &sender, const QString &token, const QString &endpoint);
    void message(const QString &sender, const QString &token, const QByteArray &content);
    void unregistered(const QString &sender, const QString &token);

    // The texts of the notification about a reply that did not go out.
    static QString failureSummary();

signals:
    void idle();
    void endpointArrived();
    void replyFinished(Veltora::BackgroundTaskComponent::ReplyOutcome outcome);

private:
    QCoro::Task<> openChannelTask(QDBusMessage request);
    QCoro::Task<> showToast(QByteArray content);
    QCoro::Task<> sendReply(QString launch, QString text, QString user);
    QCoro::Task<> openApplication(QString launch);
    bool fromDistributor(const QString &sender, const QString &token) const;
    QString token();
    void busy();
    void done();
    void checkIdle();

    QDBusConnection m_bus;
    ConnectorAdaptor *m_connector = nullptr;
    ControlAdaptor *m_control = nullptr;
    DesktopNotifications m_notifications;
    QString m_distributor;  // well-known name registered with
    QString m_endpoint;
    QString m_appExecutable;
    int m_busy = 0;
    QTimer m_idle;
};

} // namespace Veltora::BackgroundTaskComponent
