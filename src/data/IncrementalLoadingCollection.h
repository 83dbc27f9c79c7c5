#pragma once

#include "ListFailureState.h"
#include "ObservableCollection.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <optional>

namespace Veltora::Data {

// One page handed over by a subclass.
template<class T>
struct IncrementalLoadingResult
{
    IncrementalLoadingResult() = default;
    explicit IncrementalLoadingResult(ItemList<T> items) : Items(std::move(items)) {}
    ItemList<T> Items;
    quint32 itemsPerPage = 0;
};

// A list that loads its next page when the view asks for more. QML ListView and GridView
// drive it through canFetchMore/fetchMore; C++ callers await LoadMoreItemsAsync.
//
// Every step runs on the interface thread; a page is applied in order: the cached items
// (first page only), LoadingStarted, the request, the page's items, LoadingCompleted.
// Loads never overlap: canFetchMore is false while one runs, and a call that comes
// anyway returns 0 at once.
class IncrementalLoadingCollectionBase : public ObservableCollectionBase
{
    Q_OBJECT
    Q_PROPERTY(bool HasMoreItems READ HasMoreItems NOTIFY HasMoreItemsChanged)
    Q_PROPERTY(quint32 CurrentPage READ CurrentPage NOTIFY CurrentPageChanged)
    Q_PROPERTY(bool IsLoading READ IsLoading NOTIFY IsLoadingChanged)
public:
    explicit IncrementalLoadingCollectionBase(QObject *parent = nullptr);
    ~IncrementalLoadingCollectionBase() override;

    bool HasMoreItems() const { return HasMoreItemsOverride(); }
    quint32 CurrentPage() const { return m_currentPage; }
    bool IsLoading() const { return m_loading; }
    // Why the last load brought nothing (None when it brought its page or the list ended),
    // and which page that was.
    LoadFailure LastFailure() const { return m_lastFailure; }
    quint32 FailedPage() const { return m_failedPage; }
    // A page loader says why its page did not come; the first reason of a load counts.
    void noteFailure(LoadFailure failure);

    // Loads one page; yields the number of items it added.
    QCoro::Task<quint32> LoadMoreItemsAsync(quint32 count);

    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // Releases what the subclass holds; later pages yield nothing.
    virtual void Dispose() {}

    // The number of items a view's fetchMore asks for.
    static constexpr quint32 FetchCount = 20;

signals:
    void LoadingStarted(quint32 PageSize);
    void LoadingCompleted(quint32 ItemsCount);
    void HasMoreItemsChanged();
    void CurrentPageChanged();
    void IsLoadingChanged();

protected:
    virtual bool HasMoreItemsOverride() const = 0;
    // The items to show before the first page; nullopt when there are none.
    virtual std::optional<QList<QSharedPointer<QObject>>> cachedObjects() const = 0;
    // One page; nullopt when the page yields no result (offline, refused, failed).
    virtual QCoro::Task<std::optional<QList<QSharedPointer<QObject>>>> loadPageObjects(quint32 page) = 0;
    // Where a failed page is logged.
    virtual QString logSource() const;

private:
    void DisposeCurrentPage();
    void setLoading(bool on);

    quint32 m_currentPage = 0;
    bool m_loading = false;
    bool m_cachedShown = false;
    LoadFailure m_lastFailure = LoadFailure::None;
    LoadFailure m_pendingFailure = LoadFailure::None;
    quint32 m_failedPage = 0;
};

// The typed layer the concrete collections derive from.
template<class T>
class IncrementalLoadingCollection : public IncrementalLoadingCollectionBase
{
public:
    using Item = QSharedPointer<T>;

    explicit IncrementalLoadingCollection(QObject *parent = nullptr) : IncrementalLoadingCollectionBase(parent) {}

    Item at(int index) const { return objectAt(index).template staticCast<T>(); }
    ItemList<T> items() const
    {
        ItemList<T> out;
        for (const auto &o : objects())
            out.append(o.template staticCast<T>());
        return out;
    }

protected:
    virtual std::optional<ItemList<T>> CachedItemOverride() const = 0;
    virtual QCoro::Task<std::optional<IncrementalLoadingResult<T>>> LoadPageItemsAsync(quint32 currentPage) = 0;

private:
    std::optional<QList<QSharedPointer<QObject>>> cachedObjects() const final
    {
        auto cached = CachedItemOverride();
        if (!cached)
            return std::nullopt;
        return toObjects(*cached);
    }

    QCoro::Task<std::optional<QList<QSharedPointer<QObject>>>> loadPageObjects(quint32 page) final
    {
        auto result = co_await LoadPageItemsAsync(page);
        if (!result)
            co_return std::nullopt;
        co_return toObjects(result->Items);
    }

    static QList<QSharedPointer<QObject>> toObjects(const ItemList<T> &list)
    {
        QList<QSharedPointer<QObject>> out;
        out.reserve(list.size());
        for (const auto &i : list)
            out.append(i.template staticCast<QObject>());
        return out;
    }
};

} // namespace Veltora::Data
