/*
 * Turns the reachability Qt reports into a connectivity level, with nullopt for no connection, and
 * announces changes through one shared watcher. A level set by a test goes before the system's
 * report.
 */
#include "ConnectionStatus.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkInformation>

namespace Veltora::Platform {

namespace {
QMutex g_mutex;
// The outer optional tells whether an override is active, the inner one is the level it gives. An
// outer value holding nullopt therefore simulates being offline.
std::optional<std::optional<ConnectivityLevel>> g_override;

QNetworkInformation *backend()
{
    // Loaded once; where no plugin loads (containers, minimal systems) there is
    // nothing to ask and the machine counts as connected.
    static QNetworkInformation *info = []() -> QNetworkInformation * {
        // The result is kept even when null, so the first call has to come after the application
        // object exists.
        if (!QCoreApplication::instance())
            return nullptr;
        if (!QNetworkInformation::loadDefaultBackend())
            return nullptr;
        QNetworkInformation *loaded = QNetworkInformation::instance();
        QObject::connect(loaded, &QNetworkInformation::reachabilityChanged, &ConnectionStatus::watcher(),
                         &ConnectionWatcher::changed);
        return loaded;
    }();
    return info;
}
} // namespace

std::optional<ConnectivityLevel> ConnectionStatus::internetProfileLevel()
{
    {
        QMutexLocker lock(&g_mutex);
        if (g_override)
            return *g_override;
    }
    QNetworkInformation *info = backend();
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability))
        return ConnectivityLevel::InternetAccess;
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Unknown:
        return ConnectivityLevel::InternetAccess;
    case QNetworkInformation::Reachability::Disconnected:
        return std::nullopt;
    case QNetworkInformation::Reachability::Local:
        return ConnectivityLevel::LocalAccess;
    case QNetworkInformation::Reachability::Site:
        return ConnectivityLevel::ConstrainedInternetAccess;
    case QNetworkInformation::Reachability::Online:
        break;
    }
    // Only Online gets this far; behind a captive portal it is lowered to constrained access.
    if (info->supports(QNetworkInformation::Feature::CaptivePortal) && info->isBehindCaptivePortal())
        return ConnectivityLevel::ConstrainedInternetAccess;
    return ConnectivityLevel::InternetAccess;
}

void ConnectionStatus::setForTests(std::optional<std::optional<ConnectivityLevel>> level)
{
    {
        QMutexLocker lock(&g_mutex);
        if (g_override == level)
            return;
        g_override = level;
    }
    // Emitted without the lock, since a directly connected slot may call internetProfileLevel,
    // which takes the same mutex.
    emit watcher().changed();
}

ConnectionWatcher &ConnectionStatus::watcher()
{
    // The backend call is queued because backend() itself calls watcher(); a direct call would
    // re-enter this static while it is still being initialised. It therefore needs a running event
    // loop.
    static ConnectionWatcher *instance = [] {
        auto *w = new ConnectionWatcher;
        // The platform's reports come through the backend, loaded here at the latest.
        QMetaObject::invokeMethod(w, [] { backend(); }, Qt::QueuedConnection);
        return w;
    }();
    return *instance;
}

} // namespace Veltora::Platform
