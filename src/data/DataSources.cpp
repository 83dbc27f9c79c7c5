#include "DataSources.h"

#include "AppLogs.h"
#include "FeedReaders.h"
#include "platform/Http.h"

namespace Veltora::Data {

using Platform::Http;

void logDataSourceFailure(const QString &source, const QString &error)
{
    AppLogs::WriteError(source, error);
}

QCoro::Task<DownloadResult> DownloadAsync(QUrl url)
{
    DownloadResult out;
    if (!url.isValid() || url.scheme().isEmpty()) {
        out.error = QStringLiteral("Invalid address");
        co_return out;
    }
    const auto reply = co_await Http::get(url, DataSourceTimeout);
    if (reply.timedOut) {
        out.error = QStringLiteral("Time-out");
    } else if (!reply.transportOk()) {
        out.error = reply.errorText.isEmpty() ? QStringLiteral("No reply") : reply.errorText;
    } else if (reply.status < 200 || reply.status > 299) {
        out.error = QStringLiteral("Status ") + QString::number(reply.status);
    } else {
        out.text = reply.body;
    }
    co_return out;
}

NewsDataProvider::NewsDataProvider(const QString &url) : _uri(url) {}

QCoro::Task<ProviderResult<NewsSchema>> NewsDataProvider::Load()
{
    ProviderResult<NewsSchema> out;
    const DownloadResult download = co_await DownloadAsync(_uri);
    if (!download.text) {
        out.error = download.error;
        co_return out;
    }
    NewsReader reader;
    out.items = reader.LoadFeed(*download.text);
    if (!out.items)
        out.error = QStringLiteral("Unreadable reply: ") + Json::lastError();
    co_return out;
}

CommentsDataProvider::CommentsDataProvider(const QString &url) : _uri(url) {}

QCoro::Task<ProviderResult<CommentsSchema>> CommentsDataProvider::Load()
{
    ProviderResult<CommentsSchema> out;
    const DownloadResult download = co_await DownloadAsync(_uri);
    if (!download.text) {
        out.error = download.error;
        co_return out;
    }
    CommentsReader reader;
    out.items = reader.LoadFeed(*download.text);
    if (!out.items)
        out.error = QStringLiteral("Unreadable reply: ") + Json::lastError();
    co_return out;
}

} // namespace Veltora::Data
