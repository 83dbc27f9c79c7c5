/*
 * Runs the article grid shared by the feed and favourites pages. Navigation takes the address,
 * category and cache key from the parameter, starts the first load once, and binds the page only
 * after that load. Refreshes from the button, the pull gesture or the failure line check the
 * connection and then meet in RefreshCall. Window width is turned into item sizes by a static
 * function whose result the markup reads through properties. The feed page adds a one-time offline
 * notice and returns to its scroll position when the screen turns.
 */
#include "NewsList.h"

#include "PageAddress.h"
#include "PageHelpers.h"

#include "App.h"
#include "data/AppGlobals.h"
#include "data/NavigationServices.h"
#include "data/Network.h"
#include "framework/Extensions.h"
#include "framework/ListViewExtensions.h"
#include "platform/MessageDialog.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QScreen>
#include <cmath>

namespace Veltora::Views {

namespace {

const QString refreshOffline = QStringLiteral("Нет подключения к интернету для подгрузки новостей");

// Takes the text by value, since the coroutine outlives the call when a caller does not await it.
QCoro::Task<> showNotice(QString text)
{
    Platform::MessageDialog dialog(text);
    dialog.Commands.append({QStringLiteral("OK"), 0});
    co_await dialog.ShowAsync();
}
} // namespace

ArticleListPage::ArticleListPage(const QString &pageType, const QUrl &markup, QObject *parent)
    : Page(pageType, markup, parent), m_viewModel(new Views::NewsListViewModel(this)), m_cb(new Platform::CommandBar(this)),
      m_goToTop(new Controls::GoToTopButton(this)), m_pull(new Controls::PullToRefreshGridView(this))
{
    setNavigationCacheMode(Platform::NavigationCacheMode::Required);
    // Not virtual, so unlike the comment pages' version it can run from the base constructor.
    SetupAppBar();
    connect(m_pull, &Controls::PullToRefreshListView::RefreshRequested, this, &ArticleListPage::GridView_RefreshCommand);
    // The failure line's button, when there is no page to ask again: the refresh button's path.
    connect(m_viewModel->ArticleModel()->LoadFailure(), &Data::ListFailureState::RetryRequested, this,
            [this] { RefreshMain(); });
}

void ArticleListPage::SetupAppBar()
{
    PageHelpers::prepareBar(m_cb);
    m_cb->setVisible(true);
    auto *refresh = new Platform::AppBarButton(0xE72C, QStringLiteral("Обновить"));
    connect(refresh, &Platform::AppBarButton::Click, this, [this] { RefreshMain(); });
    m_cb->addPrimaryCommand(refresh);
}

QQuickItem *ArticleListPage::mainPostsList() const
{
    return findElement(QStringLiteral("MainPostsList"));
}

void ArticleListPage::OnItemCreated(QQuickItem *item)
{
    Q_UNUSED(item);
}

void ArticleListPage::OnNavigatedTo(const Platform::NavigationEventArgs &args)
{
    // Starts the work without waiting; navigatedTo takes its own copy of args, which stays valid
    // after this call returns.
    navigatedTo(args);
}

QCoro::Task<> ArticleListPage::navigatedTo(Platform::NavigationEventArgs args)
{
    // Stops before _initialized is set, so a later navigation still does the first load.
    if (stopsOnToast() && App::FromToast)
        co_return;
    m_goToTop->setUiElement(mainPostsList());
    // Going back to a bound page keeps its address and list. If the first load had not finished,
    // there is no data context yet and the code goes on to the checks below.
    if (DataContext() && args.NavigationMode == Platform::NavigationMode::Back)
        co_return;
    bool reload = false;
    if (args.Parameter.canConvert<Data::PageConfig>()) {
        const auto config = args.Parameter.value<Data::PageConfig>();
        reload = config.Reload == Data::DoReload::Yes;
        if (!config.URL.isEmpty())
            _url = config.URL;
        if (!config.Category.isEmpty())
            _category = config.Category;
        // The list's cache key lets the last list show first, and offline.
        if (!config.CacheKey.isEmpty())
            _cacheKey = config.CacheKey;
    }
    // Uses the address and category just taken over. A page that has not loaded yet skips this and
    // loads below.
    if (reload && _initialized && Data::Network::isConnected())
        RefreshCall();
    if (_initialized)
        co_return;
    // Set before the wait, so a second navigation during the load does not start another.
    _initialized = true;
    // Source and cache key must both be in place before LoadData.
    m_viewModel->ArticleModel()->SetData(siteAddress(_url), _category);
    m_viewModel->ArticleModel()->setCacheKey(_cacheKey);
    // The page may be destroyed while the load is pending; the check after it keeps the data
    // context from being set on a dead object.
    QPointer<ArticleListPage> self(this);
    co_await m_viewModel->LoadData(Data::Network::isConnected());
    // The grid takes the list once the first load has settled: online the cached list is
    // replaced by the paging one at once, and building cards for it first would be wasted.
    if (self)
        setDataContext(m_viewModel);
}

QCoro::Task<> ArticleListPage::RefreshMain()
{
    if (!Data::Network::isConnected()) {
        co_await showNotice(refreshOffline);
        co_return;
    }
    RefreshCall();
}

void ArticleListPage::RefreshCall()
{
    // Sets the source again because a navigation may have changed the address or category since
    // the last load.
    m_viewModel->ArticleModel()->SetData(siteAddress(_url), _category);
    m_viewModel->ArticleModel()->RefreshItems();
}

void ArticleListPage::GridView_RefreshCommand()
{
    // Offline a refresh would only empty the list: keep it and say why nothing changes.
    if (!Data::Network::isConnected()) {
        showNotice(refreshOffline);
        return;
    }
    RefreshCall();
}

void ArticleListPage::List_Loaded()
{
    m_goToTop->setUiElement(nullptr);
    m_goToTop->setUiElement(mainPostsList());
}

// A null item opens nothing but still clears the selection.
void ArticleListPage::OnItemSelectionChanged(QObject *item)
{
    // The binding opens the article; the selection is cleared so the same item can be chosen again.
    if (item)
        m_viewModel->ArticleModel()->setProperty("NavigationItem", QVariant::fromValue(item));
    m_viewModel->ArticleModel()->setProperty("SelectedItem", QVariant::fromValue<QObject *>(nullptr));
}

// Depends only on its arguments. The lower bounds 600, 900 and 1400 belong to the wider band, and
// from 900 up a phone is laid out like any other device.
ItemLayout ArticleListPage::computeItemLayout(double w, bool phone, double v, const QString &currentStyle)
{
    ItemLayout layout;
    layout.containerStyle = currentStyle;
    const QString big = QStringLiteral("GridViewItemBig");
    const QString small = QStringLiteral("GridViewItemSmall1");
    if (w >= 1400) {
        layout.containerStyle = big;
        // Four items to a row: a width of 1400 gives (1400 - 62) * 0.25 = 334.5.
        layout.itemWidth = (w - 14 - 48) * 0.25;
        layout.itemHeight = 260;
    } else if (w >= 900) {
        layout.containerStyle = big;
        // Three to a row: a width of 962 gives 900 / 3 = 300.
        layout.itemWidth = (w - 14 - 48) / 3;
        layout.itemHeight = 260;
    } else if (w >= 600) {
        if (phone) {
            if (currentStyle != small)
                layout.containerStyle = small;
            // Two to a row: a visible width of 700.6 is floored to 700, and (700 + 10) * 0.5 =
            // 355. The 10 added matches the left margin of -10.
            layout.itemWidth = (std::floor(v) + 10) * 0.5;
            layout.marginLeft = -10;
            layout.marginRight = 0;
        } else {
            layout.containerStyle = big;
            layout.itemWidth = (w - 14) * 0.5;
        }
        layout.itemHeight = 260;
    } else {
        if (phone) {
            if (currentStyle != small)
                layout.containerStyle = small;
            layout.itemWidth = std::floor(v) + 10;
            layout.marginLeft = -10;
            layout.marginRight = 0;
        } else {
            layout.containerStyle = big;
            // The 14 equals the default side margins, 12 + 2.
            layout.itemWidth = w - 14;
        }
        // Keeps 16:9: off the phone a window 590 wide gives 576 by 324.
        layout.itemHeight = layout.itemWidth * 9 / 16;
    }
    return layout;
}

void ArticleListPage::GridView_SizeChanged(double windowWidth)
{
    const bool phone = Data::AppGlobals::Current().IsMobile();
    // The window width also serves as the visible width, and the previous style is passed back in.
    m_layout = computeItemLayout(windowWidth, phone, windowWidth, m_layout.containerStyle);
    emit LayoutChanged();
}

void ArticleListPage::OneBlock_PointerEntered(QQuickItem *canvasBlock)
{
    if (canvasBlock)
        canvasBlock->setOpacity(0.1);
}

void ArticleListPage::OneBlock_PointerExited(QQuickItem *canvasBlock)
{
    if (canvasBlock)
        canvasBlock->setOpacity(0.3);
}

NewsList::NewsList(QObject *parent)
    : ArticleListPage(QStringLiteral("NewsList"), QUrl(QStringLiteral("qrc:/Views/NewsList.qml")), parent)
{
    NewsListViewModel = m_viewModel;
    // There may be no primary screen, in which case turning is not followed.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        connect(screen, &QScreen::orientationChanged, this, &NewsList::_displayInformation_OrientationChanged);
}

NewsList::~NewsList() = default;

void NewsList::List_Loaded()
{
    ArticleListPage::List_Loaded();
    // The flag drops only when the notice is shown, so loading online first leaves it ready for a
    // later offline load.
    if (!Data::Network::isConnected() && first) {
        first = false;
        showNotice(QStringLiteral("Нет подключения к интернету"));
    }
}

void NewsList::_postsviewer_ViewChanged(bool isIntermediate)
{
    // Positions in the middle of a scroll are skipped; only the settled one is kept for the
    // orientation handler.
    if (isIntermediate)
        return;
    _tempindex = Controls::ListViewExtensions::GetFirstVisibleIndex(mainPostsList());
}

void NewsList::_displayInformation_OrientationChanged()
{
    // No index yet, or a negative one, means there is no position to return to.
    if (_tempindex && *_tempindex >= 0)
        Controls::ListViewExtensions::ScrollIntoViewAsync(mainPostsList(), *_tempindex);
}

FavoritesList::FavoritesList(QObject *parent)
    : ArticleListPage(QStringLiteral("FavoritesList"), QUrl(QStringLiteral("qrc:/Views/FavoritesList.qml")), parent)
{
    NewsListViewModel = m_viewModel;
}

} // namespace Veltora::Views
