#include "CredentialStore.h"

#include "KeychainCredentialStore.h"

#include <QMutex>
#include <QMutexLocker>
#include <vector>

namespace Veltora::Platform {

namespace {
QMutex g_mutex;
std::shared_ptr<CredentialStore> g_current;
// Stores replaced while a call on them may still be waiting stay alive.
std::vector<std::shared_ptr<CredentialStore>> g_retired;
} // namespace

QString CredentialStore::applicationResource()
{
    return QStringLiteral("Veltora");
}

CredentialStore &CredentialStore::instance()
{
    QMutexLocker lock(&g_mutex);
    if (!g_current)
        g_current = std::make_shared<KeychainCredentialStore>();
    return *g_current;
}

void CredentialStore::setInstance(std::shared_ptr<CredentialStore> store)
{
    QMutexLocker lock(&g_mutex);
    if (g_current)
        g_retired.push_back(g_current);
    g_current = std::move(store);
}

} // namespace Veltora::Platform
