/*
 * Sends form requests for the data layer and turns a transport failure into a log line and an
 * empty result. Callers test the connection first, then post, then judge the status themselves,
 * since an error status still counts as a reply here.
 */
#include "ServerCalls.h"

#include "AppLogs.h"
#include "Network.h"
#include "platform/ServerAddress.h"

namespace Veltora::Data {

namespace {
std::chrono::milliseconds g_formTimeout{0};
}

std::chrono::milliseconds ServerCalls::formTimeout()
{
    // Worked out per request: an override of 250 ms gives 250 ms, while zero or a negative value
    // gives the standard 60000 ms.
    return g_formTimeout.count() > 0 ? g_formTimeout : FormTimeout;
}

void ServerCalls::setFormTimeoutForTests(std::chrono::milliseconds timeout)
{
    g_formTimeout = timeout;
}

bool ServerCalls::checkConnection(const QString &source)
{
    if (Network::isConnected())
        return true;
    AppLogs::WriteLog(source, QStringLiteral("No network connection"), QStringLiteral("Error"));
    return false;
}

QCoro::Task<std::optional<Platform::HttpResponse>> ServerCalls::postForm(QString path, Platform::FormFields fields,
                                                                        QString source)
{
    const QUrl url = Platform::serverUrl(path);
    Platform::HttpResponse reply = co_await Platform::Http::postForm(url, std::move(fields), formTimeout());
    if (!reply.transportOk()) {
        AppLogs::WriteError(source, reply.failureText());
        co_return std::nullopt;
    }
    co_return reply;
}

} // namespace Veltora::Data
