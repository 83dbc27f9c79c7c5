/*
 * Writes a D-Bus service file through which the session bus can start the push agent on demand,
 * and removes it again. The path is kept only once the file has been opened and written, so ok()
 * and the destructor both go by m_path.
 */
#include "AgentServiceFile.h"

#include <QFile>
#include <QFileInfo>

namespace Veltora::Test {

namespace {
QString servicesDir() { return qEnvironmentVariable("VELTORA_TEST_BUS_SERVICES"); }
} // namespace

bool AgentServiceFile::available()
{
    return !servicesDir().isEmpty() && QFileInfo(servicesDir()).isDir();
}

AgentServiceFile::AgentServiceFile(const QString &agentPath, const QMap<QString, QString> &environment)
{
    if (!available() || !QFileInfo(agentPath).isExecutable())
        return;
    // The variables are passed through env, ahead of the program: A set to 1 gives "/usr/bin/env
    // A=1" and then the agent's path.
    QString exec = QStringLiteral("/usr/bin/env");
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        exec += QLatin1Char(' ') + it.key() + QLatin1Char('=') + it.value();
    exec += QLatin1Char(' ') + agentPath;
    const QString path = servicesDir() + QStringLiteral("/org.veltora.Veltora.PushAgent.service");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write("[D-BUS Service]\nName=org.veltora.Veltora.PushAgent\nExec=" + exec.toUtf8() + "\n");
    file.close();
    m_path = path;
}

AgentServiceFile::~AgentServiceFile()
{
    if (!m_path.isEmpty())
        QFile::remove(m_path);
}

} // namespace Veltora::Test
