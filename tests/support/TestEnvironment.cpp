/*
 * Points the platform layer's process-wide settings at one State object in the constructor and
 * detaches them again in the destructor. Because those settings are global, two environments alive
 * at once would overwrite each other, and the first one destroyed would unhook the survivor. Data
 * comes back through the launcher handler, which appends each address to the list that
 * launchedUris() copies out.
 */
#include "TestEnvironment.h"

#include "NetworkThreads.h"

#include "platform/AppData.h"
#include "platform/ConnectionStatus.h"
#include "platform/CredentialStore.h"
#include "platform/DeviceInfo.h"
#include "platform/Launcher.h"
#include "platform/MemoryCredentialStore.h"
#include "platform/ServerAddress.h"

#include <QMutex>
#include <QMutexLocker>

namespace Veltora::Test {

struct TestEnvironment::State
{
    QTemporaryDir dir;
    std::shared_ptr<Platform::MemoryCredentialStore> credentials = std::make_shared<Platform::MemoryCredentialStore>();
    // Guards launched, which the handler may append to from another thread; mutable so that the
    // const launchedUris() can lock it.
    mutable QMutex mutex;
    QStringList launched;
};

TestEnvironment::TestEnvironment(const QString &serverBase)
    : d(std::make_unique<State>())
{
    settleNetworkThreadsAtExit();
    Platform::AppData::setRootForTests(d->dir.path());
    Platform::setServerBaseForTests(serverBase);
    Platform::ConnectionStatus::setForTests(std::optional<Platform::ConnectivityLevel>(Platform::ConnectivityLevel::InternetAccess));
    Platform::CredentialStore::setInstance(d->credentials);
    Platform::DeviceInfo::clearOverridesForTests();
    // The handler holds this bare pointer, so it must be replaced before d is freed; the
    // destructor does that first.
    State *state = d.get();
    Platform::Launcher::setHandlerForTests([state](const QUrl &url) {
        QMutexLocker lock(&state->mutex);
        state->launched.append(url.toString());
        return true;
    });
}

TestEnvironment::~TestEnvironment()
{
    Platform::Launcher::setHandlerForTests({});
    Platform::DeviceInfo::clearOverridesForTests();
    Platform::CredentialStore::setInstance(nullptr);
    Platform::ConnectionStatus::setForTests(std::nullopt);
    Platform::setServerBaseForTests(QString());
    // The folder is about to go; point everything at a scratch folder of the
    // process rather than back at the user's own files.
    static QTemporaryDir afterwards;
    Platform::AppData::setRootForTests(afterwards.path());
}

QString TestEnvironment::root() const
{
    return d->dir.path();
}

Platform::MemoryCredentialStore &TestEnvironment::credentials()
{
    return *d->credentials;
}

void TestEnvironment::setServerBase(const QString &base)
{
    Platform::setServerBaseForTests(base);
}

QStringList TestEnvironment::launchedUris() const
{
    QMutexLocker lock(&d->mutex);
    return d->launched;
}

} // namespace Veltora::Test
