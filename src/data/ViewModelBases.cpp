#include "ViewModelBases.h"

#include "AppCache.h"
#include "Network.h"

namespace Veltora::Data {

namespace {
// A collection that is no longer shown goes once the views have let go of it.
void retire(ObservableCollectionBase *old, QObject *owner)
{
    // Null when the first list is shown, or when the previous one was already deleted and the
    // QPointer cleared itself.
    if (!old)
        return;
    // Disconnecting first keeps anything emitted during Dispose, or by a load still running, from
    // moving the owner's progress bar or writing its cache.
    QObject::disconnect(old, nullptr, owner, nullptr);
    if (auto *paging = qobject_cast<IncrementalLoadingCollectionBase *>(old))
        paging->Dispose();
    // A list that has since been given another parent is left to that parent.
    if (old->parent() == owner)
        old->deleteLater();
}

template<class T>
ObservableCollection<T> *plainList(const ItemList<T> &items, QObject *owner)
{
    return new ObservableCollection<T>(items, owner);
}

// Shows next in place of the list in slot; the old list goes once the change is announced.
// The failure state follows the list shown. A refresh still waiting for its first page is
// dropped: the list shown now is newer.
void showList(QPointer<ObservableCollectionBase> &slot, QPointer<IncrementalLoadingCollectionBase> &pending,
              ObservableCollectionBase *next, BindableBase *owner, const QString &property, ListFailureState *failure)
{
    if (pending && pending != next)
        retire(pending, owner);
    pending = nullptr;
    if (slot == next)
        return;
    failure->watch(qobject_cast<IncrementalLoadingCollectionBase *>(next));
    if (next && next->parent() != owner)
        next->setParent(owner);
    ObservableCollectionBase *old = slot;
    slot = next;
    owner->OnPropertyChanged(property);
    retire(old, owner);
}

// Gives a typed copy of the list, empty when none is shown. The cast is unchecked, so the list
// must hold only T records.
template<class T>
ItemList<T> itemsOf(const ObservableCollectionBase *list)
{
    ItemList<T> out;
    if (!list)
        return out;
    for (const auto &o : list->objects())
        out.append(o.template staticCast<T>());
    return out;
}
} // namespace

struct ListLoading
{
    // The first load (LoadItems): the copy cached under CacheKey is shown at once; online, a paged
    // collection that starts from that copy follows.
    template<class T, class Model>
    static QCoro::Task<> LoadItems(Model *model, bool isNetworkAvailable, bool addcache,
                                   void (Model::*show)(ObservableCollectionBase *))
    {
        // The model can be destroyed while the coroutine waits, so it is checked through this
        // pointer after the co_await before it is touched again.
        QPointer<Model> self(model);
        // Stored on the model because the handler set up in wire reads it when a page arrives,
        // usually after this coroutine has ended.
        model->m_addCache = addcache;
        std::optional<ItemList<T>> cached;
        // Only a model that has shown nothing yet reads the cache. For example, with 20 cached
        // items and a network, the state goes Empty, FromCache, FromDataSource: the 20 items
        // appear as a plain list, then a collection seeded with the same 20 replaces it.
        if (model->m_kindOfDataLoaded == KindOfDataLoaded::Empty) {
            auto fromCache = co_await AppCache::GetItemsAsync<T>(model->m_cacheKey);
            if (!self)
                co_return;
            if (fromCache) {
                cached = fromCache;
                model->m_kindOfDataLoaded = KindOfDataLoaded::FromCache;
                (model->*show)(plainList(*cached, model));
            }
        }
        // A list that already came from the server stays; no collection is needed then.
        if (isNetworkAvailable && model->m_kindOfDataLoaded != KindOfDataLoaded::FromDataSource) {
            // The state is set before the list is shown, so a handler of the change signal reads
            // the new value.
            model->m_kindOfDataLoaded = KindOfDataLoaded::FromDataSource;
            (model->*show)(model->newCollection(cached));
        }
        if (!isNetworkAvailable) {
            // The bar starts out visible and no collection will report completion here, so it has
            // to be hidden by hand.
            model->setProgressBarVisibility(Visibility::Collapsed);
            // Nothing is asked of the server: the page says so (and that a saved copy shows).
            if (model->m_kindOfDataLoaded != KindOfDataLoaded::FromDataSource)
                model->m_loadFailure->showOffline(cached.has_value() && !cached->isEmpty());
        }
    }

    // A new collection drives the progress bar; its first page with items becomes the
    // cached copy of the list.
    template<class T, class Model>
    static void wire(Model *model, IncrementalLoadingCollection<T> *collection)
    {
        // With the model as receiver, these connections end when either side is destroyed, and
        // retire can cut them all in one call.
        QObject::connect(collection, &IncrementalLoadingCollectionBase::LoadingStarted, model, &Model::LoadStarted);
        QObject::connect(collection, &IncrementalLoadingCollectionBase::LoadingCompleted, model,
                         &Model::LoadCompleted);
        QPointer<IncrementalLoadingCollection<T>> weak(collection);
        QObject::connect(collection, &IncrementalLoadingCollectionBase::LoadingCompleted, model,
                         [model, weak](quint32 added) {
                             // With 20 items added and CurrentPage() at 1 the list is stored; at
                             // page 2 it is not. An empty first page leaves the earlier copy in
                             // the cache.
                             if (weak && model->m_addCache && added > 0 && weak->CurrentPage() == 1)
                                 AppCache::AddItemsAsync<T>(model->m_cacheKey, weak->items(), true);
                         });
    }

    // A refresh (RefreshItems) with a new collection that starts from the first page. Over a
    // list the reader sees, that list stays until the first page is there: the collection
    // loads it unseen and is shown once it came (also when the list has ended); a failed
    // first page, or no connection, leaves the list and says so over it.
    template<class Model>
    static void Refresh(Model *model, IncrementalLoadingCollectionBase *collection,
                        const QPointer<ObservableCollectionBase> &shown, void (Model::*show)(ObservableCollectionBase *))
    {
        model->m_kindOfDataLoaded = KindOfDataLoaded::FromDataSource;
        if (!shown || shown->count() == 0) {
            (model->*show)(collection);
            return;
        }
        if (model->m_pendingRefresh)
            retire(model->m_pendingRefresh, model);
        if (!Network::isConnected()) {
            model->m_pendingRefresh = nullptr;
            retire(collection, model);
            model->m_loadFailure->showRefreshFailed(LoadFailure::Offline);
            return;
        }
        model->m_pendingRefresh = collection;
        QPointer<IncrementalLoadingCollectionBase> weak(collection);
        QObject::connect(collection, &IncrementalLoadingCollectionBase::LoadingCompleted, model, [model, weak, show] {
            if (!weak || model->m_pendingRefresh != weak)
                return;
            const LoadFailure failure = weak->LastFailure();
            if (failure == LoadFailure::None) {
                (model->*show)(weak.data());
                return;
            }
            model->m_pendingRefresh = nullptr;
            retire(weak, model);
            model->m_loadFailure->showRefreshFailed(failure);
        });
        collection->LoadMoreItemsAsync(IncrementalLoadingCollectionBase::FetchCount); // runs on
    }

    // One load through the model's data source (LoadItem, LoadPostComments): the list it gives
    // is shown, else the status line. A download that failed over a shown list says so.
    template<class T, class Model>
    static QCoro::Task<> LoadItem(Model *model, bool dorefresh, void (Model::*show)(ObservableCollectionBase *))
    {
        QPointer<Model> self(model);
        model->setProgressBarVisibility(Visibility::Visible);
        auto source = model->DataSource();
        // (A co_await inside ?: miscompiles with GCC 12.)
        std::optional<ItemList<T>> result;
        if (dorefresh)
            result = co_await source->Refresh();
        else
            result = co_await source->LoadData();
        if (!self)
            co_return;
        if (!result) {
            model->setStatusVisibility(Visibility::Visible);
        } else {
            model->setStatusVisibility(Visibility::Collapsed);
            (model->*show)(plainList(*result, model));
        }
        if (source->LastFailure() != LoadFailure::None && model->shownList())
            model->m_loadFailure->showRefreshFailed(source->LastFailure());
        model->setProgressBarVisibility(Visibility::Collapsed);
    }
};

// ---- ArticleBaseObject ----

ArticleBaseObject::ArticleBaseObject(QObject *parent)
    : BindableBase(parent), m_loadFailure(new ListFailureState(this))
{
}

ArticleBaseObject::~ArticleBaseObject() = default;

ItemList<NewsSchema> ArticleBaseObject::ItemsList() const
{
    return itemsOf<NewsSchema>(m_items);
}

void ArticleBaseObject::setItems(ObservableCollectionBase *items)
{
    showList(m_items, m_pendingRefresh, items, this, QStringLiteral("Items"), m_loadFailure);
}

// Selecting the current item again raises no signal. Null clears the selection.
void ArticleBaseObject::setSelectedItem(NewsSchema *item)
{
    if (m_selectedItem == item)
        return;
    m_selectedItem = item;
    OnPropertyChanged(QStringLiteral("SelectedItem"));
}

// Selection comes first, so the page opened already finds the item selected. The item is cleared
// before the signal, so readers see none and the same item can be opened again later. Setting null
// opens nothing and leaves the selection alone.
void ArticleBaseObject::setNavigationItem(NewsSchema *item)
{
    m_navigationItem = item;
    if (!m_navigationItem)
        return;
    setSelectedItem(item);
    NavigateToSelectedItem(m_selectedItem);
    m_navigationItem = nullptr;
    OnPropertyChanged(QStringLiteral("NavigationItem"));
}

void ArticleBaseObject::SetURL(const QString &url)
{
    m_url = url;
    DataSource()->setURL(url);
}

void ArticleBaseObject::SetData(const QString &url, const QString &category)
{
    SetURL(url);
    m_category = category;
}

// Created on first use through a pure virtual method, so neither this nor SetURL may be called
// from this class's constructor.
std::shared_ptr<IDataSource<NewsSchema>> ArticleBaseObject::DataSource()
{
    if (!_dataSource)
        _dataSource = CreateDataSource();
    return _dataSource;
}

// Uses the address and category as they stand now, so SetData belongs before LoadItems or
// RefreshItems.
NewsCollection *ArticleBaseObject::newCollection(const std::optional<ItemList<NewsSchema>> &cached)
{
    auto *collection = new NewsCollection(m_url, m_category, cached, this);
    ListLoading::wire(this, collection);
    return collection;
}

void ArticleBaseObject::LoadStarted()
{
    setProgressBarVisibility(Visibility::Visible);
}

void ArticleBaseObject::LoadCompleted()
{
    setProgressBarVisibility(Visibility::Collapsed);
}

QCoro::Task<> ArticleBaseObject::LoadItems(bool isNetworkAvailable, bool addcache)
{
    return ListLoading::LoadItems<NewsSchema>(this, isNetworkAvailable, addcache, &ArticleBaseObject::setItems);
}

void ArticleBaseObject::RefreshItems()
{
    ListLoading::Refresh(this, newCollection(std::nullopt), m_items, &ArticleBaseObject::setItems);
}

QCoro::Task<> ArticleBaseObject::LoadItem(bool dorefresh)
{
    return ListLoading::LoadItem<NewsSchema>(this, dorefresh, &ArticleBaseObject::setItems);
}

// Offline or on failure the list shown stays as it was, with no change to the progress bar or
// status line.
QCoro::Task<> ArticleBaseObject::LoadSearches(bool isNetworkAvailable)
{
    if (!isNetworkAvailable)
        co_return;
    QPointer<ArticleBaseObject> self(this);
    auto source = DataSource();
    auto result = co_await source->LoadData();
    if (!self || !result)
        co_return;
    m_kindOfDataLoaded = KindOfDataLoaded::FromDataSource;
    setItems(plainList(*result, this));
}

// Completes once the new collection is installed, without waiting for its first page.
QCoro::Task<> ArticleBaseObject::Refresh()
{
    RefreshItems();
    co_return;
}

// A selected item that has been deleted reads as null here, so the first item takes over.
NewsSchema *ArticleBaseObject::GetCurrentItem() const
{
    if (m_selectedItem)
        return m_selectedItem;
    if (m_items && m_items->count() > 0)
        return qobject_cast<NewsSchema *>(m_items->get(0));
    return nullptr;
}

// ---- CommentsBaseObject ----

CommentsBaseObject::CommentsBaseObject(QObject *parent)
    : BindableBase(parent), m_loadFailure(new ListFailureState(this))
{
}

CommentsBaseObject::~CommentsBaseObject() = default;

ItemList<CommentsSchema> CommentsBaseObject::CommentsList() const
{
    return itemsOf<CommentsSchema>(m_comments);
}

void CommentsBaseObject::setComments(ObservableCollectionBase *comments)
{
    showList(m_comments, m_pendingRefresh, comments, this, QStringLiteral("Comments"), m_loadFailure);
}

void CommentsBaseObject::SetURL(const QString &url)
{
    m_url = url;
    DataSource()->setURL(url);
}

void CommentsBaseObject::SetData(const QString &url, int perpage)
{
    SetURL(url);
    m_perpage = perpage;
}

std::shared_ptr<IDataSource<CommentsSchema>> CommentsBaseObject::DataSource()
{
    if (!_dataSource)
        _dataSource = CreateDataSource();
    return _dataSource;
}

// The page size is passed at creation, so set it before loading.
CommentsCollection *CommentsBaseObject::newCollection(const std::optional<ItemList<CommentsSchema>> &cached)
{
    auto *collection = new CommentsCollection(m_url, cached, m_perpage, this);
    ListLoading::wire(this, collection);
    return collection;
}

void CommentsBaseObject::LoadStarted()
{
    setProgressBarVisibility(Visibility::Visible);
}

void CommentsBaseObject::LoadCompleted()
{
    setProgressBarVisibility(Visibility::Collapsed);
}

QCoro::Task<> CommentsBaseObject::LoadItems(bool isNetworkAvailable, bool addcache)
{
    return ListLoading::LoadItems<CommentsSchema>(this, isNetworkAvailable, addcache, &CommentsBaseObject::setComments);
}

void CommentsBaseObject::RefreshItems()
{
    setIsRefreshing(true);
    ListLoading::Refresh(this, newCollection(std::nullopt), m_comments, &CommentsBaseObject::setComments);
}

QCoro::Task<> CommentsBaseObject::LoadPostComments(bool dorefresh)
{
    return ListLoading::LoadItem<CommentsSchema>(this, dorefresh, &CommentsBaseObject::setComments);
}

QCoro::Task<> CommentsBaseObject::RefreshComments(Visibility)
{
    QPointer<CommentsBaseObject> self(this);
    setProgressBarVisibility(Visibility::Visible);
    auto source = DataSource();
    auto result = co_await source->Refresh();
    if (!self)
        co_return;
    if (result)
        setComments(plainList(*result, this));
    if (source->LastFailure() != LoadFailure::None && m_comments)
        m_loadFailure->showRefreshFailed(source->LastFailure());
    setProgressBarVisibility(Visibility::Collapsed);
}

QCoro::Task<> CommentsBaseObject::Refresh(Visibility pbv)
{
    QPointer<CommentsBaseObject> self(this);
    co_await RefreshComments(pbv);
}

} // namespace Veltora::Data
