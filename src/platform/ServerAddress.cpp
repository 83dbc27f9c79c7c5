/*
 * Picks the site's base address from the test override, the environment variable or the build
 * setting, in that order, and joins paths to it. The choice is made anew on each call.
 */
#include "ServerAddress.h"

#include "BuildConfig.h"

#include <QMutex>
#include <QMutexLocker>

namespace Veltora::Platform {

namespace {
QMutex g_mutex;
QString g_testBase;

QString withoutTrailingSlash(QString s)
{
    s = s.trimmed();
    while (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}
} // namespace

QString serverBase()
{
    {
        QMutexLocker lock(&g_mutex);
        if (!g_testBase.isEmpty())
            return g_testBase;
    }
    const QString env = withoutTrailingSlash(qEnvironmentVariable("VELTORA_SERVER_URL"));
    // A value of only spaces or slashes is trimmed to nothing and counts as unset.
    if (!env.isEmpty())
        return env;
    return withoutTrailingSlash(QString::fromUtf8(BuildConfig::ServerUrl));
}

void setServerBaseForTests(const QString &base)
{
    QMutexLocker lock(&g_mutex);
    g_testBase = withoutTrailingSlash(base);
}

QUrl serverUrl(const QString &pathAndQuery)
{
    QString path = pathAndQuery;
    // The base ends without a slash, so "a/b" becomes "/a/b"; an empty path gives the bare base.
    if (!path.isEmpty() && !path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    return QUrl(serverBase() + path);
}

} // namespace Veltora::Platform
