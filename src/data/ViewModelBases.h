#pragma once

#include "BindableBase.h"
#include "CommentsSchema.h"
#include "DataSources.h"
#include "ListFailureState.h"
#include "NewsSchema.h"
#include "ObservableCollection.h"
#include "PagingCollections.h"
#include "ViewTypes.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <memory>
#include <type_traits>

namespace Veltora::Data {

// What a list view model shows.
enum class KindOfDataLoaded { Empty = 0, FromCache = 1, FromDataSource = 2 };

// The loading policy both list view models share (in ViewModelBases.cpp).
struct ListLoading;

// The loading policy of the article lists and of the article page:
//  - the first load shows the list cached under CacheKey, then (online) a paged
//    collection that starts with the cached items and replaces them with the first page;
//  - the first page with items is written to the cache under CacheKey (memory and file);
//  - a refresh installs a fresh collection that starts from the first page;
//  - a single item loads through the data source (CreateDataSource of the page's model).
// QML binds Items (a list model; delegates read `model.item`), SelectedItem and the
// visibilities.
class ArticleBaseObject : public BindableBase
{
    Q_OBJECT
    Q_PROPERTY(Veltora::Data::Visibility StatusVisibility READ StatusVisibility WRITE setStatusVisibility NOTIFY StatusVisibilityChanged)
    Q_PROPERTY(Veltora::Data::Visibility ProgressBarVisibility READ ProgressBarVisibility WRITE setProgressBarVisibility NOTIFY ProgressBarVisibilityChanged)
    Q_PROPERTY(bool IsRefreshing READ IsRefreshing WRITE setIsRefreshing NOTIFY IsRefreshingChanged)
    Q_PROPERTY(bool ProgressRingActive READ ProgressRingActive WRITE setProgressRingActive NOTIFY ProgressRingActiveChanged)
    Q_PROPERTY(Veltora::Data::ObservableCollectionBase *Items READ Items NOTIFY ItemsChanged)
    Q_PROPERTY(Veltora::Data::ListFailureState *LoadFailure READ LoadFailure CONSTANT)
    Q_PROPERTY(QObject *SelectedItem READ selectedItemObject WRITE setSelectedItemObject NOTIFY SelectedItemChanged)
    Q_PROPERTY(bool IsItemSelected READ IsItemSelected NOTIFY SelectedItemChanged)
    Q_PROPERTY(QObject *NavigationItem READ navigationItemObject WRITE setNavigationItemObject NOTIFY NavigationItemChanged)
    Q_PROPERTY(QString URL READ URL WRITE SetURL)
    Q_PROPERTY(QString CacheKey READ CacheKey WRITE setCacheKey)
    Q_PROPERTY(QString Category READ Category WRITE setCategory)
public:
    explicit ArticleBaseObject(QObject *parent = nullptr);
    ~ArticleBaseObject() override;

    Visibility StatusVisibility() const { return m_statusVisibility; }
    void setStatusVisibility(Visibility v) { SetProperty(m_statusVisibility, v, "StatusVisibility"); }
    Visibility ProgressBarVisibility() const { return m_progressBarVisibility; }
    void setProgressBarVisibility(Visibility v) { SetProperty(m_progressBarVisibility, v, "ProgressBarVisibility"); }
    bool IsRefreshing() const { return m_isRefreshing; }
    void setIsRefreshing(bool v) { SetProperty(m_isRefreshing, v, "IsRefreshing"); }
    bool ProgressRingActive() const { return m_progressRingActive; }
    void setProgressRingActive(bool v) { SetProperty(m_progressRingActive, v, "ProgressRingActive"); }

    // The shown list: a plain list (cached, single item) or the paged collection.
    ObservableCollectionBase *Items() const { return m_items; }
    ItemList<NewsSchema> ItemsList() const;
    // Shows the given list (the model takes it over).
    void setItems(ObservableCollectionBase *items);
    // What the page shows when the list's pages fail.
    ListFailureState *LoadFailure() const { return m_loadFailure; }

    NewsSchema *SelectedItem() const { return m_selectedItem; }
    void setSelectedItem(NewsSchema *item);
    bool IsItemSelected() const { return !m_selectedItem.isNull(); }

    // Setting an item selects it and opens it (NavigateToSelectedItem); it then reads none.
    NewsSchema *NavigationItem() const { return m_navigationItem; }
    void setNavigationItem(NewsSchema *item);

    QString URL() const { return m_url; }
    // Also hands the address to the data source.
    void SetURL(const QString &url);
    QString CacheKey() const { return m_cacheKey; }
    void setCacheKey(const QString &key) { m_cacheKey = key; }
    QString Category() const { return m_category; }
    void setCategory(const QString &category) { m_category = category; }
    void SetData(const QString &url, const QString &category);

    KindOfDataLoaded kindOfDataLoaded() const { return m_kindOfDataLoaded; }
    std::shared_ptr<IDataSource<NewsSchema>> DataSource();

    QCoro::Task<> LoadItems(bool isNetworkAvailable, bool addcache);
    void RefreshItems();
    QCoro::Task<> LoadItem(bool dorefresh);
    QCoro::Task<> LoadSearches(bool isNetworkAvailable);
    QCoro::Task<> Refresh();

    // The selection, else the first item shown, else none.
    NewsSchema *GetCurrentItem() const;

    // The paged collection shown, if the list shown is one.
    NewsCollection *pagingCollection() const { return qobject_cast<NewsCollection *>(m_items.data()); }

signals:
    void StatusVisibilityChanged();
    void ProgressBarVisibilityChanged();
    void IsRefreshingChanged();
    void ProgressRingActiveChanged();
    void ItemsChanged();
    void SelectedItemChanged();
    void NavigationItemChanged();

protected:
    virtual void NavigateToSelectedItem(NewsSchema *selecteditem) = 0;
    virtual std::shared_ptr<IDataSource<NewsSchema>> CreateDataSource() = 0;

private:
    friend struct ListLoading;

    QObject *selectedItemObject() const { return m_selectedItem.data(); }
    void setSelectedItemObject(QObject *o) { setSelectedItem(qobject_cast<NewsSchema *>(o)); }
    QObject *navigationItemObject() const { return m_navigationItem.data(); }
    void setNavigationItemObject(QObject *o) { setNavigationItem(qobject_cast<NewsSchema *>(o)); }

    NewsCollection *newCollection(const std::optional<ItemList<NewsSchema>> &cached);
    void LoadStarted();
    void LoadCompleted();
    ObservableCollectionBase *shownList() const { return m_items; }

    Visibility m_statusVisibility = Visibility::Collapsed;
    Visibility m_progressBarVisibility = Visibility::Visible;
    bool m_isRefreshing = false;
    bool m_progressRingActive = false;
    QPointer<ObservableCollectionBase> m_items;
    // A refresh's collection loading its first page while the list before it still shows.
    QPointer<IncrementalLoadingCollectionBase> m_pendingRefresh;
    ListFailureState *m_loadFailure;
    QPointer<NewsSchema> m_navigationItem;
    QPointer<NewsSchema> m_selectedItem;
    std::shared_ptr<IDataSource<NewsSchema>> _dataSource;
    QString m_url;
    QString m_cacheKey;
    QString m_category;
    KindOfDataLoaded m_kindOfDataLoaded = KindOfDataLoaded::Empty;
    bool m_addCache = false;
};

// The typed name the page view models derive from (the lists of articles are NewsSchema).
template<class T>
class ArticleBase : public ArticleBaseObject
{
    static_assert(std::is_same_v<T, NewsSchema>, "article lists hold NewsSchema records");

public:
    using ArticleBaseObject::ArticleBaseObject;
};

// The same policy for comment lists, with a page size in place of the category.
class CommentsBaseObject : public BindableBase
{
    Q_OBJECT
    Q_PROPERTY(Veltora::Data::Visibility StatusVisibility READ StatusVisibility WRITE setStatusVisibility NOTIFY StatusVisibilityChanged)
    Q_PROPERTY(Veltora::Data::Visibility ProgressBarVisibility READ ProgressBarVisibility WRITE setProgressBarVisibility NOTIFY ProgressBarVisibilityChanged)
    Q_PROPERTY(bool IsRefreshing READ IsRefreshing WRITE setIsRefreshing NOTIFY IsRefreshingChanged)
    Q_PROPERTY(bool ProgressRingActive READ ProgressRingActive WRITE setProgressRingActive NOTIFY ProgressRingActiveChanged)
    Q_PROPERTY(Veltora::Data::ObservableCollectionBase *Comments READ Comments NOTIFY CommentsChanged)
    Q_PROPERTY(Veltora::Data::ListFailureState *LoadFailure READ LoadFailure CONSTANT)
    Q_PROPERTY(QString URL READ URL WRITE SetURL)
    Q_PROPERTY(QString CacheKey READ CacheKey WRITE setCacheKey)
    Q_PROPERTY(int PerPage READ PerPage WRITE setPerPage)
public:
    explicit CommentsBaseObject(QObject *parent = nullptr);
    ~CommentsBaseObject() override;

    Visibility StatusVisibility() const { return m_statusVisibility; }
    void setStatusVisibility(Visibility v) { SetProperty(m_statusVisibility, v, "StatusVisibility"); }
    Visibility ProgressBarVisibility() const { return m_progressBarVisibility; }
    void setProgressBarVisibility(Visibility v) { SetProperty(m_progressBarVisibility, v, "ProgressBarVisibility"); }
    bool IsRefreshing() const { return m_isRefreshing; }
    void setIsRefreshing(bool v) { SetProperty(m_isRefreshing, v, "IsRefreshing"); }
    bool ProgressRingActive() const { return m_progressRingActive; }
    void setProgressRingActive(bool v) { SetProperty(m_progressRingActive, v, "ProgressRingActive"); }

    ObservableCollectionBase *Comments() const { return m_comments; }
    ItemList<CommentsSchema> CommentsList() const;
    // Shows the given list (the model takes it over); a plain list is shown without paging.
    void setComments(ObservableCollectionBase *comments);
    // What the page shows when the list's pages fail.
    ListFailureState *LoadFailure() const { return m_loadFailure; }

    QString URL() const { return m_url; }
    void SetURL(const QString &url);
    QString CacheKey() const { return m_cacheKey; }
    void setCacheKey(const QString &key) { m_cacheKey = key; }
    int PerPage() const { return m_perpage; }
    void setPerPage(int perpage) { m_perpage = perpage; }
    void SetData(const QString &url, int perpage);

    KindOfDataLoaded kindOfDataLoaded() const { return m_kindOfDataLoaded; }
    std::shared_ptr<IDataSource<CommentsSchema>> DataSource();

    QCoro::Task<> LoadItems(bool isNetworkAvailable, bool addcache);
    void RefreshItems();
    QCoro::Task<> LoadPostComments(bool dorefresh);
    QCoro::Task<> RefreshComments(Visibility pbv);
    QCoro::Task<> Refresh(Visibility pbv);

    CommentsCollection *pagingCollection() const { return qobject_cast<CommentsCollection *>(m_comments.data()); }

signals:
    void StatusVisibilityChanged();
    void ProgressBarVisibilityChanged();
    void IsRefreshingChanged();
    void ProgressRingActiveChanged();
    void CommentsChanged();

protected:
    virtual std::shared_ptr<IDataSource<CommentsSchema>> CreateDataSource() = 0;

private:
    friend struct ListLoading;

    CommentsCollection *newCollection(const std::optional<ItemList<CommentsSchema>> &cached);
    void LoadStarted();
    void LoadCompleted();
    ObservableCollectionBase *shownList() const { return m_comments; }

    Visibility m_statusVisibility = Visibility::Collapsed;
    Visibility m_progressBarVisibility = Visibility::Visible;
    bool m_isRefreshing = false;
    bool m_progressRingActive = false;
    QPointer<ObservableCollectionBase> m_comments;
    QPointer<IncrementalLoadingCollectionBase> m_pendingRefresh;
    ListFailureState *m_loadFailure;
    std::shared_ptr<IDataSource<CommentsSchema>> _dataSource;
    QString m_url;
    QString m_cacheKey;
    int m_perpage = -1;
    KindOfDataLoaded m_kindOfDataLoaded = KindOfDataLoaded::Empty;
    bool m_addCache = false;
};

template<class T>
class CommentsBase : public CommentsBaseObject
{
    static_assert(std::is_same_v<T, CommentsSchema>, "comment lists hold CommentsSchema records");

public:
    using CommentsBaseObject::CommentsBaseObject;
};

} // namespace Veltora::Data
