#include "ServerCalls.h"

#include "AppLogs.h"
#include "Network.h"
#include "platform/ServerAddress.h"

namespace Veltora::Data {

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
    Platform::HttpResponse reply = co_await Platform::Http::postForm(url, std::move(fields), FormTimeout);
    if (!reply.transportOk()) {
        AppLogs::WriteError(source, reply.failureText());
        co_return std::nullopt;
    }
    co_return reply;
}

} // namespace Veltora::Data
