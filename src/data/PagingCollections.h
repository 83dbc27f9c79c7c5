#pragma once

#include "CommentsSchema.h"
#include "IncrementalLoadingCollection.h"
#include "NewsSchema.h"

#include <QString>

#include <chrono>
#include <optional>

namespace Veltora::Data {

// The paging requests' time-out: the classes' RequestTimeout, or what a test set (zero
// restores it).
std::chrono::milliseconds pagingTimeout(std::chrono::milliseconds standard);
void setPagingTimeoutForTests(std::chrono::milliseconds timeout);

// The article lists (feed, a category, favourites), fetched 20 items a page by
// "&offset=" (and "&category=" when one is set) appended to the list's address.
// A page without items ends the paging.
class NewsCollection : public IncrementalLoadingCollection<NewsSchema>
{
    Q_OBJECT
public:
    static constexpr int POSTS_PER_PAGE = 20;
    static constexpr std::chrono::milliseconds RequestTimeout{30000};

    NewsCollection(QString url, QString category, const std::optional<ItemList<NewsSchema>> &cacheditems,
                   QObject *parent = nullptr);
    ~NewsCollection() override;

    void Dispose() override;

    // The address of a page (1 = first).
    QString PageAddress(quint32 currentPage) const;

protected:
    bool HasMoreItemsOverride() const override { return _hasmoreitems; }
    std::optional<ItemList<NewsSchema>> CachedItemOverride() const override { return _cacheditems; }
    QCoro::Task<std::optional<IncrementalLoadingResult<NewsSchema>>> LoadPageItemsAsync(quint32 currentPage) override;
    QString logSource() const override;

private:
    QString _category;
    QString _url;
    std::optional<ItemList<NewsSchema>> _cacheditems;
    bool _hasmoreitems = true;
    bool _disposed = false;
};

// The comment lists (an article's comments, the comment stream, the replies), fetched by
// "&offset=" and "&limit=" (the page size; -1 when none was given, then the offset steps by 20).
class CommentsCollection : public IncrementalLoadingCollection<CommentsSchema>
{
    Q_OBJECT
public:
    static constexpr int POSTS_PER_PAGE = 20;
    static constexpr std::chrono::milliseconds RequestTimeout{30000};

    CommentsCollection(QString url, const std::optional<ItemList<CommentsSchema>> &cacheditems, int perpage,
                       QObject *parent = nullptr);
    ~CommentsCollection() override;

    void Dispose() override;

    QString PageAddress(quint32 currentPage) const;
    int PerPage() const { return _perpage; }

protected:
    bool HasMoreItemsOverride() const override { return _hasmoreitems; }
    std::optional<ItemList<CommentsSchema>> CachedItemOverride() const override { return _cacheditems; }
    QCoro::Task<std::optional<IncrementalLoadingResult<CommentsSchema>>> LoadPageItemsAsync(quint32 currentPage) override;
    QString logSource() const override;

private:
    int _perpage = -1;
    QString _url;
    std::optional<ItemList<CommentsSchema>> _cacheditems;
    bool _hasmoreitems = true;
    bool _disposed = false;
};

} // namespace Veltora::Data
