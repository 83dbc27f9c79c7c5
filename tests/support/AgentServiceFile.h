#pragma once

#include <QMap>
#include <QString>

namespace Veltora::Test {

// Makes the push agent of the build activatable on the test run's session bus, with the given
// environment, for as long as the object lives. Needs scripts/test (VELTORA_TEST_BUS_SERVICES).
class AgentServiceFile
{
public:
    AgentServiceFile(const QString &agentPath, const QMap<QString, QString> &environment);
    ~AgentServiceFile();
    AgentServiceFile(const AgentServiceFile &) = delete;
    AgentServiceFile &operator=(const AgentServiceFile &) = delete;

    bool ok() const { return !m_path.isEmpty(); }
    static bool available();

private:
    QString m_path;
};

} // namespace Veltora::Test
