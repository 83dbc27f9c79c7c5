// veltora-push-agent: started by the session bus when the application, the push distributor
// or a notification needs it; ends once it has nothing left to wait for.
#include "background-task/PushAgent.h"

#include <QCoreApplication>
#include <QDBusConnection>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The same settings and credential store as the application.
    QCoreApplication::setApplicationName(QStringLiteral("veltora"));
    QCoreApplication::setOrganizationName(QStringLiteral("veltora"));

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        fprintf(stderr, "veltora-push-agent: no session bus\n");
        return 1;
    }
    Veltora::BackgroundTaskComponent::PushAgent agent(bus);
    bool ok = false;
    const int idleMs = qEnvironmentVariableIntValue("VELTORA_PUSH_AGENT_IDLE_MS", &ok);
    if (ok && idleMs > 0)
        agent.setIdleTimeout(idleMs);
    if (qEnvironmentVariableIsSet("VELTORA_APP_EXECUTABLE"))
        agent.setApplicationExecutable(qEnvironmentVariable("VELTORA_APP_EXECUTABLE"));
    // Another agent runs already: it does the work.
    if (!agent.start())
        return 0;
    QObject::connect(&agent, &Veltora::BackgroundTaskComponent::PushAgent::idle, &app, &QCoreApplication::quit);
    return QCoreApplication::exec();
}
