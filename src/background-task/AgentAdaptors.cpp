/*
 * Passes D-Bus calls on to the push agent. Connector calls carry the sender's bus name along with
 * their data, while control calls are first checked to come from the same Unix user.
 */
#include "AgentAdaptors.h"

#include "PushAgent.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <unistd.h>

namespace Veltora::BackgroundTaskComponent {

ConnectorAdaptor::ConnectorAdaptor(PushAgent *agent) : QObject(agent), m_agent(agent) {}

void ConnectorAdaptor::NewEndpoint(const QString &token, const QString &endpoint)
{
    m_agent->newEndpoint(message().service(), token, endpoint);
}

void ConnectorAdaptor::Message(const QString &token, const QByteArray &content, const QString &id)
{
    Q_UNUSED(id);
    m_agent->message(message().service(), token, content);
}

void ConnectorAdaptor::Unregistered(const QString &token)
{
    m_agent->unregistered(message().service(), token);
}

ControlAdaptor::ControlAdaptor(PushAgent *agent) : QObject(agent), m_agent(agent) {}

bool ControlAdaptor::callerIsSameUser() const
{
    // Asks the bus for the caller's user id; a failed query, for instance because the caller has
    // left, counts as a different user.
    const QDBusReply<uint> uid = connection().interface()->serviceUid(message().service());
    return uid.isValid() && uid.value() == uint(::getuid());
}

QString ControlAdaptor::OpenChannel()
{
    if (!callerIsSameUser())
        return QString(QLatin1String(""));
    // With a delayed reply Qt does not send the value returned below; the agent gets the message
    // so that the answer can follow later.
    setDelayedReply(true);
    m_agent->openChannel(message());
    return {};
}

void ControlAdaptor::WithdrawReplyNotifications()
{
    if (callerIsSameUser())
        m_agent->withdrawReplyNotifications();
}

} // namespace Veltora::BackgroundTaskComponent
