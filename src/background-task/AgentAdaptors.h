#pragma once

#include <QByteArray>
#include <QDBusContext>
#include <QObject>
#include <QString>

namespace Veltora::BackgroundTaskComponent {

class PushAgent;

// org.unifiedpush.Connector1: what the distributor calls.
class ConnectorAdaptor : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.unifiedpush.Connector1")
public:
    explicit ConnectorAdaptor(PushAgent *agent);

public Q_SLOTS:
    Q_SCRIPTABLE void NewEndpoint(const QString &token, const QString &endpoint);
    Q_SCRIPTABLE void Message(const QString &token, const QByteArray &message, const QString &id);
    Q_SCRIPTABLE void Unregistered(const QString &token);

private:
    PushAgent *m_agent;
};

// org.veltora.Veltora.PushAgent1: what the application calls and listens to.
class ControlAdaptor : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.veltora.Veltora.PushAgent1")
public:
    explicit ControlAdaptor(PushAgent *agent);

public Q_SLOTS:
    // The channel's address, "" when there is none (no distributor, refused, no answer).
    Q_SCRIPTABLE QString OpenChannel();
    // Closes the notifications with a reply box (sign-out).
    Q_SCRIPTABLE void WithdrawReplyNotifications();

Q_SIGNALS:
    // A toast arrived (its XML); a running application refreshes its counters.
    Q_SCRIPTABLE void PushNotificationReceived(const QString &content);
    Q_SCRIPTABLE void EndpointChanged(const QString &endpoint);

private:
    bool callerIsSameUser() const;
    PushAgent *m_agent;
};

} // namespace Veltora::BackgroundTaskComponent
