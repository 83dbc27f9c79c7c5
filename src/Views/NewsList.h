/*
 * Declares the page shared by the feed and the favourites, along with the item layout it computes.
 * The base holds the view model, the bar and the list controls, all children of the page, and
 * offers them to the markup as constant properties. The layout properties share one change signal,
 * sent after each recalculation. Derived pages vary it through List_Loaded and stopsOnToast, and
 * each publishes its view model through a static pointer of its own.
 */
#pragma once

#include "NewsListViewModel.h"
#include "Controls/GoToTopButton/GoToTopButton.h"
#include "Controls/PullToRefresh/PullToRefreshListView.h"
#include "platform/CommandBar.h"
#include "platform/Page.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <optional>

namespace Veltora::Views {

// How the grid sizes its items for a window width.
struct ItemLayout
{
    // Empty until the first GridView_SizeChanged, as the sizes are zero until then.
    QString containerStyle;  // "GridViewItemBig" or "GridViewItemSmall1"
    double itemWidth = 0;
    double itemHeight = 0;
    // The phone layouts below a width of 900 replace the left and right margins with -10 and 0;
    // the rest keep these defaults.
    double marginLeft = 12, marginTop = 0, marginRight = 2, marginBottom = 0;
};

// The feed and favourites pages are twins: this is the page they share.
class ArticleListPage : public Platform::Page
{
    Q_OBJECT
    Q_PROPERTY(QObject *ViewModel READ viewModelObject CONSTANT)
    Q_PROPERTY(QObject *cb READ commandBarObject CONSTANT)
    Q_PROPERTY(QObject *GoToTop READ goToTopObject CONSTANT)
    Q_PROPERTY(QObject *MainPostsListControl READ pullObject CONSTANT)
    Q_PROPERTY(QString ItemContainerStyle READ ItemContainerStyle NOTIFY LayoutChanged)
    Q_PROPERTY(double ItemWidth READ ItemWidth NOTIFY LayoutChanged)
    Q_PROPERTY(double ItemHeight READ ItemHeight NOTIFY LayoutChanged)
    Q_PROPERTY(double GridMarginLeft READ GridMarginLeft NOTIFY LayoutChanged)
    Q_PROPERTY(double GridMarginRight READ GridMarginRight NOTIFY LayoutChanged)
public:
    ArticleListPage(const QString &pageType, const QUrl &markup, QObject *parent = nullptr);

    NewsListViewModel *ViewModel() const { return m_viewModel; }
    Platform::CommandBar *cb() const { return m_cb; }
    Controls::PullToRefreshGridView *MainPostsListControl() const { return m_pull; }
    bool initialized() const { return _initialized; }
    QString url() const { return _url; }

    // Static and free of page state, so a layout can be computed without building a page.
    static ItemLayout computeItemLayout(double windowWidth, bool phone, double visibleWidth, const QString &currentStyle);

    void OnNavigatedTo(const Platform::NavigationEventArgs &args) override;

    void SetupAppBar();
    QCoro::Task<> RefreshMain();
    // Does not look at the connection itself; each caller here checks it first, because refreshing
    // offline would empty the list.
    void RefreshCall();

    // Virtual so the feed page can add its offline notice after the shared work.
    Q_INVOKABLE virtual void List_Loaded();
    Q_INVOKABLE void GridView_RefreshCommand();
    Q_INVOKABLE void OnItemSelectionChanged(QObject *item);
    Q_INVOKABLE void GridView_SizeChanged(double windowWidth);
    Q_INVOKABLE void OneBlock_PointerEntered(QQuickItem *canvasBlock);
    Q_INVOKABLE void OneBlock_PointerExited(QQuickItem *canvasBlock);

    QString ItemContainerStyle() const { return m_layout.containerStyle; }
    double ItemWidth() const { return m_layout.itemWidth; }
    double ItemHeight() const { return m_layout.itemHeight; }
    double GridMarginLeft() const { return m_layout.marginLeft; }
    double GridMarginRight() const { return m_layout.marginRight; }

signals:
    void LayoutChanged();

protected:
    // The feed page does nothing while the application is brought up by a toast.
    virtual bool stopsOnToast() const { return false; }
    QCoro::Task<> navigatedTo(Platform::NavigationEventArgs args);
    QQuickItem *mainPostsList() const;
    void OnItemCreated(QQuickItem *item) override;

    NewsListViewModel *m_viewModel;
    Platform::CommandBar *m_cb;
    Controls::GoToTopButton *m_goToTop;
    Controls::PullToRefreshGridView *m_pull;
    // The address, category and cache key each keep their last value when a navigation brings an
    // empty one.
    QString _url;
    QString _category;
    QString _cacheKey;
    // Set once, before the first load is awaited, and not reset here, so the first load starts
    // once for each page object.
    bool _initialized = false;
    // Its containerStyle is fed into the next calculation as the current style.
    ItemLayout m_layout;

private:
    QObject *viewModelObject() const { return m_viewModel; }
    QObject *commandBarObject() const { return m_cb; }
    QObject *goToTopObject() const { return m_goToTop; }
    QObject *pullObject() const { return m_pull; }
};

// The feed page. It remembers the first visible item so that the list can be scrolled back to it
// after the screen turns.
class NewsList : public ArticleListPage
{
    Q_OBJECT
public:
    explicit NewsList(QObject *parent = nullptr);
    ~NewsList() override;

    // Follows the most recently built feed page, and is null before there is one or after its
    // model is destroyed.
    static inline QPointer<Views::NewsListViewModel> NewsListViewModel;

    void List_Loaded() override;
    Q_INVOKABLE void _postsviewer_ViewChanged(bool isIntermediate);
    void _displayInformation_OrientationChanged();
    std::optional<int> tempIndex() const { return _tempindex; }

protected:
    bool stopsOnToast() const override { return true; }

private:
    // True until the offline notice has been shown; it belongs to the page object, so a new page
    // can show it again.
    bool first = true;
    // Empty until a scroll has settled.
    std::optional<int> _tempindex;
};

// The favourites page. It keeps the default stopsOnToast, so it loads even while the application
// is brought up by a toast.
class FavoritesList : public ArticleListPage
{
    Q_OBJECT
public:
    explicit FavoritesList(QObject *parent = nullptr);

    // Separate from the feed's pointer of the same name, so both models can be reached side by
    // side.
    static inline QPointer<Views::NewsListViewModel> NewsListViewModel;
};

} // namespace Veltora::Views
