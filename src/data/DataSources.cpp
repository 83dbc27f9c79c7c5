#include "DataSources.h"

#include "AppLogs.h"
#include "FeedReaders.h"
#include "Network.h"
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
        out.failure = LoadFailure::Connection;
        co_return out;
    }
    const auto reply = co_await Http::get(url, DataSourceTimeout);
    if (!reply.transportOk()) {
        out.error = reply.failureText();
        // No reply while the system reports no connection: that is the reason to give.
        out.failure = reply.timedOut ? LoadFailure::Timeout
            : reply.tooLarge         ? LoadFailure::Server
            : Network::isConnected() ? LoadFailure::Connection
                                     : LoadFailure::Offline;
    } else if (reply.status < 200 || reply.status > 299) {
        out.error = QStringLiteral("Status ") + QString::number(reply.status);
        out.failure = LoadFailure::Server;
    } else {
        out.text = reply.body;
    }
    co_return out;
}

namespace {
// A provider's load: the download read by the list's reader.
template<class T, class Reader>
QCoro::Task<ProviderResult<T>> loadList(QUrl uri)
{
    ProviderResult<T> out;
    const DownloadResult download = co_await DownloadAsync(uri);
    if (!download.text) {
        out.error = download.error;
        out.failure = download.failure;
        co_return out;
    }
    Reader reader;
    out.items = reader.LoadFeed(*download.text);
    if (!out.items) {
        out.error = QStringLiteral("Unreadable reply: ") + Json::lastError();
        out.failure = LoadFailure::Server;
    }
    co_return out;
}
} // namespace

NewsDataProvider::NewsDataProvider(const QString &url) : _uri(url) {}

QCoro::Task<ProviderResult<NewsSchema>> NewsDataProvider::Load()
{
    return loadList<NewsSchema, NewsReader>(_uri);
}

CommentsDataProvider::CommentsDataProvider(const QString &url) : _uri(url) {}

QCoro::Task<ProviderResult<CommentsSchema>> CommentsDataProvider::Load()
{
    return loadList<CommentsSchema, CommentsReader>(_uri);
}

} // namespace Veltora::Data
