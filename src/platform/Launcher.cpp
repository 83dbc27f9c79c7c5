/*
 * Opens addresses through a replaceable handler, or through QDesktopServices when none is set; a
 * mutex guards the handler that both methods share.
 */
#include "Launcher.h"

#include <QDesktopServices>
#include <QMutex>
#include <QMutexLocker>

namespace Veltora::Platform {

namespace {
QMutex g_mutex;
std::function<bool(const QUrl &)> g_handler;
} // namespace

QCoro::Task<bool> Launcher::LaunchUriAsync(const QUrl &uri)
{
    std::function<bool(const QUrl &)> handler;
    {
        // Copied under the lock but called after its release, so a handler may itself call
        // setHandlerForTests without a deadlock.
        QMutexLocker lock(&g_mutex);
        handler = g_handler;
    }
    if (!uri.isValid() || uri.isEmpty())
        co_return false;
    if (handler)
        co_return handler(uri);
    co_return QDesktopServices::openUrl(uri);
}

void Launcher::setHandlerForTests(std::function<bool(const QUrl &)> handler)
{
    QMutexLocker lock(&g_mutex);
    g_handler = std::move(handler);
}

} // namespace Veltora::Platform
