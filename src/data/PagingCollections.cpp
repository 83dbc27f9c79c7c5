#include "PagingCollections.h"

#include "AppLogs.h"
#include "FeedReaders.h"
#include "Network.h"
#include "platform/Http.h"

#include <QPointer>
#include <QUrl>

namespace Veltora::Data {

using Platform::Http;
using Platform::HttpResponse;

namespace {
// Zero means no override, so pagingTimeout() returns the caller's standard value.
std::chrono::milliseconds g_pagingTimeout{0};
}

std::chrono::milliseconds pagingTimeout(std::chrono::milliseconds standard)
{
    return g_pagingTimeout.count() > 0 ? g_pagingTimeout : standard;
}

void setPagingTimeoutForTests(std::chrono::milliseconds timeout)
{
    g_pagingTimeout = timeout;
}

namespace {
bool isSuccessStatus(int status)
{
    return status >= 200 && status <= 299;
}

// One page as the reader reads it (empty: the list has ended), or nothing when the page
// could not be fetched or read (logged under source unless the owner went meanwhile).
template<class T, class Reader>
QCoro::Task<std::optional<ItemList<T>>> fetchPage(QPointer<QObject> owner, QUrl address,
                                                  std::chrono::milliseconds timeout, QString source)
{
    const HttpResponse reply = co_await Http::get(address, timeout);
    if (!owner)
        co_return std::nullopt;
    // The list page says why nothing came.
    auto note = [&owner](LoadFailure failure) {
        if (auto *collection = qobject_cast<IncrementalLoadingCollectionBase *>(owner.data()))
            collection->noteFailure(failure);
    };
    if (!reply.transportOk()) {
        AppLogs::WriteError(source, reply.failureText());
        note(reply.timedOut ? LoadFailure::Timeout
             : Network::isConnected() ? LoadFailure::Connection
                                      : LoadFailure::Offline);
        co_return std::nullopt;
    }
    // A refused page brings nothing; the next page load asks again.
    if (!isSuccessStatus(reply.status)) {
        note(LoadFailure::Server);
        co_return std::nullopt;
    }
    Reader reader;
    auto items = reader.LoadFeed(reply.body);
    if (!items) {
        AppLogs::WriteError(source, QStringLiteral("Unreadable reply: ") + Json::lastError());
        note(LoadFailure::Server);
    }
    co_return items;
}

// A copy of the list: later changes to the caller's list do not reach the collection.
template<class T>
std::optional<ItemList<T>> copyOf(const std::optional<ItemList<T>> &items)
{
    if (!items)
        return std::nullopt;
    // Only the list is copied; its shared pointers still refer to the same records, so an edit to
    // a record shows in both.
    return ItemList<T>(*items);
}
} // namespace

// ---- NewsCollection ----

NewsCollection::NewsCollection(QString url, QString category, const std::optional<ItemList<NewsSchema>> &cacheditems,
                               QObject *parent)
    : IncrementalLoadingCollection<NewsSchema>(parent)
    , _category(std::move(category))
    , _url(std::move(url))
    , _cacheditems(copyOf(cacheditems))
{
}

NewsCollection::~NewsCollection() = default;

void NewsCollection::Dispose()
{
    // Tested only when a page load starts: later loads return at once, but a request already under
    // way runs to its end.
    _disposed = true;
}

QString NewsCollection::logSource() const
{
    return QStringLiteral("NewsCollection.LoadPageItemsAsync");
}

QString NewsCollection::PageAddress(quint32 currentPage) const
{
    // Pages count from 1, so page 1 has offset 0 and page 3 skips two full pages. Page 0 must not
    // be passed, as the unsigned subtraction would wrap.
    const quint32 offset = (currentPage - 1) * quint32(POSTS_PER_PAGE);
    // Joined with "&", so the base address must already contain its "?" and a first parameter.
    QString address = _url + QStringLiteral("&offset=") + QString::number(offset);
    if (!_category.isEmpty())
        address += QStringLiteral("&category=") + _category;
    return address;
}

QCoro::Task<std::optional<IncrementalLoadingResult<NewsSchema>>> NewsCollection::LoadPageItemsAsync(quint32 currentPage)
{
    if (_disposed)
        co_return std::nullopt;
    if (!Network::isConnected()) {
        noteFailure(LoadFailure::Offline);
        co_return std::nullopt;
    }
    QPointer<NewsCollection> self(this);
    // Named arguments: GCC 12 mis-destroys temporaries inside a co_await expression.
    const QPointer<QObject> owner(this);
    const QUrl address(PageAddress(currentPage));
    const QString source = logSource();
    auto items = co_await fetchPage<NewsSchema, NewsReader>(owner, address, pagingTimeout(RequestTimeout), source);
    if (!self || !items)
        co_return std::nullopt;
    if (items->isEmpty()) {
        _hasmoreitems = false;
        co_return std::nullopt;
    }
    co_return IncrementalLoadingResult<NewsSchema>(std::move(*items));
}

// ---- CommentsCollection ----

CommentsCollection::CommentsCollection(QString url, const std::optional<ItemList<CommentsSchema>> &cacheditems,
                                       int perpage, QObject *parent)
    : IncrementalLoadingCollection<CommentsSchema>(parent)
    , _perpage(perpage)
    , _url(std::move(url))
    , _cacheditems(copyOf(cacheditems))
{
}

CommentsCollection::~CommentsCollection() = default;

void CommentsCollection::Dispose()
{
    _disposed = true;
}

QString CommentsCollection::logSource() const
{
    return QStringLiteral("CommentsCollection.LoadPageItemsAsync");
}

QString CommentsCollection::PageAddress(quint32 currentPage) const
{
    // With -1 the offset advances by the standard page size, while the address still says
    // limit=-1. With 10 per page, page 3 asks for offset=20 and limit=10.
    const qint64 step = _perpage == -1 ? POSTS_PER_PAGE : _perpage;
    const qint64 offset = qint64(currentPage - 1) * step;
    return _url + QStringLiteral("&offset=") + QString::number(offset) + QStringLiteral("&limit=")
        + QString::number(_perpage);
}

QCoro::Task<std::optional<IncrementalLoadingResult<CommentsSchema>>>
CommentsCollection::LoadPageItemsAsync(quint32 currentPage)
{
    if (_disposed)
        co_return std::nullopt;
    if (!Network::isConnected()) {
        noteFailure(LoadFailure::Offline);
        co_return std::nullopt;
    }
    QPointer<CommentsCollection> self(this);
    const QPointer<QObject> owner(this);
    const QUrl address(PageAddress(currentPage));
    const QString source = logSource();
    auto items = co_await fetchPage<CommentsSchema, CommentsReader>(owner, address, pagingTimeout(RequestTimeout), source);
    if (!self || !items)
        co_return std::nullopt;
    if (items->isEmpty()) {
        _hasmoreitems = false;
        co_return std::nullopt;
    }
    co_return IncrementalLoadingResult<CommentsSchema>(std::move(*items));
}

} // namespace Veltora::Data
