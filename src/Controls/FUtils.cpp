/*
 * Posts a link to the server as a form field and turns the JSON reply into a record. GetLink runs
 * its checks in a fixed order: connection, link, transport, status, body; the first that fails
 * ends it with no record.
 */
#include "Controls/FUtils.h"

#include "data/AppLogs.h"
#include "data/JsonReader.h"
#include "data/Network.h"
#include "platform/Http.h"
#include "platform/ServerAddress.h"

#include <QUrl>

namespace Veltora::Controls {

QString FUtils::path()
{
    return QStringLiteral("/client/utils/get_link.php");
}

QString FUtils::logSource()
{
    return QStringLiteral("FUtils.GetLink");
}

namespace {
// Zero means no override, since timeout() uses this only when it is positive.
std::chrono::milliseconds g_timeoutOverride{0};
}

std::chrono::milliseconds FUtils::timeout()
{
    if (g_timeoutOverride.count() > 0)
        return g_timeoutOverride;
    // A tapped link waits for this at most before the browser takes over.
    return std::chrono::seconds(15);
}

void FUtils::setTimeoutForTests(std::chrono::milliseconds timeout)
{
    g_timeoutOverride = timeout;
}

// The link is taken by value so that the coroutine owns it while suspended.
QCoro::Task<std::optional<FUtils::UrlInfo>> FUtils::GetLink(QString link)
{
    if (!Data::Network::isConnected()) {
        Data::AppLogs::WriteLog(logSource(), QString::fromLatin1("No network connection"), QString::fromLatin1("Error"));
        co_return std::nullopt;
    }
    // Only a null string stops here; an empty one that is not null is still posted.
    if (link.isNull())
        co_return std::nullopt;

    const QUrl url(Platform::serverBase() + path());
    Platform::FormFields fields;
    fields.append(qMakePair(QString::fromLatin1("url"), link));
    const Platform::HttpResponse reply = co_await Platform::Http::postForm(url, fields, timeout());
    if (!reply.transportOk()) {
        Data::AppLogs::WriteError(logSource(), reply.timedOut ? QString::fromLatin1("The request timed out")
                                                              : reply.errorText);
        co_return std::nullopt;
    }
    // Other statuses end without a log entry, unlike a transport failure or an unreadable body.
    if (reply.status != 200 && reply.status != 304)
        co_return std::nullopt;

    QString error;
    std::optional<UrlInfo> info = Data::Json::read<UrlInfo>(reply.body, &error);
    if (!info) {
        Data::AppLogs::WriteError(logSource(), error.isEmpty() ? QString::fromLatin1("The reply is not a link record")
                                                               : error);
        co_return std::nullopt;
    }
    // A record is returned whatever its success field says; designatesArticleOrComment() is where
    // that field is tested.
    co_return info;
}

} // namespace Veltora::Controls
