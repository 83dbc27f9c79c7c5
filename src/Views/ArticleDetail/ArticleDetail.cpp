#include "ArticleDetail.h"

#include "App.h"
#include "MainPage.h"
#include "Controls/ImageViewer/ImageViewer.h"
#include "Views/PageAddress.h"
#include "Views/PageHelpers.h"
#include "data/AppGlobals.h"
#include "data/NavigationServices.h"
#include "data/UserInfo.h"
#include "framework/ListViewExtensions.h"
#include "framework/WindowBounds.h"
#include "html/PostItem.h"
#include "html/ScrollableTextBlock.h"
#include "platform/Dispatcher.h"
#include "platform/ServerAddress.h"

#include <QMetaMethod>
#include <QTimer>

#include <memory>

namespace Veltora::Views {

// The limit itself counts as wide, since only widths strictly below NarrowBelow are narrow.
// Container names must match the object names in the markup, because applyPlacement looks them up.
ArticleDetail::Placement ArticleDetail::placementFor(double windowWidth)
{
    Placement p;
    p.narrow = windowWidth < NarrowBelow;
    if (p.narrow) {
        p.commentsMargin = {0, 0, -12, 5};
        p.commentsContainer = QStringLiteral("CommentGridPivot");
        p.postMargin = {0, 0, -12, 0};
        p.postContainer = QStringLiteral("PostContainerPivot");
    } else {
        p.commentsMargin = {12, 0, 0, 3};
        p.commentsContainer = QStringLiteral("CommentGrid");
        p.postMargin = {12, 0, 0, 0};
        p.postContainer = QStringLiteral("PostContainer");
    }
    return p;
}

// The article address already carries a query and the comments address does not. SetPostURL
// therefore appends with "&", while SetCommentsURL starts with "?".
ArticleDetail::ArticleDetail(QObject *parent)
    : Page(QStringLiteral("ArticleDetail"), QUrl(QStringLiteral("qrc:/Views/ArticleDetail/ArticleDetail.qml")), parent),
      _curl(Platform::serverBase() + QStringLiteral("/client/main/get_comments.php")),
      _purl(Platform::serverBase() + QStringLiteral("/client/main/get_all.php?isuwp=1")),
      m_postModels(new PostViewModels(this)), m_cb(new Platform::CommandBar(this)), m_cb1(new Platform::CommandBar(this)),
      m_cb3(new Platform::CommandBar(this)), m_popup(new Controls::SimplePopup(this))
{
    _commentText = QString(""); // the form starts empty, not null
    PostModels = m_postModels;
    // Gives Page_SizeCanged a real layout to compare with even before the markup exists.
    m_narrowShown = placementFor(Controls::WindowBounds::current().width()).narrow;
}

ArticleDetail::~ArticleDetail()
{
    // The moved items belong to the markup; they go with it.
    releaseItem();
}

// The elements can be looked up only now that the markup exists, so the first placement happens
// here and not in the constructor.
void ArticleDetail::OnItemCreated(QQuickItem *item)
{
    Q_UNUSED(item);
    _commentsList = findElement(QStringLiteral("CommentsList"));
    _postItem = findElement(QStringLiteral("PostContent"));
    if (auto *post = qobject_cast<Html::PostItem *>(_postItem.data()))
        connect(post, &Html::PostItem::PostLoaded, this, &ArticleDetail::postItem_PostLoaded);
    applyPlacement(placementFor(Controls::WindowBounds::current().width()));
}

void ArticleDetail::applyPlacement(const Placement &placement)
{
    m_narrowShown = placement.narrow;
    // Moving the item keeps what it has already loaded. Only the visual parent changes, not the
    // owner. If the container is not found the item stays where it is but still takes the new
    // margins.
    const auto place = [this](QQuickItem *moved, const QString &containerName, const Data::Thickness &margin) {
        if (!moved)
            return;
        if (QQuickItem *container = findElement(containerName))
            moved->setParentItem(container);
        moved->setProperty("marginLeft", margin.Left);
        moved->setProperty("marginTop", margin.Top);
        moved->setProperty("marginRight", margin.Right);
        moved->setProperty("marginBottom", margin.Bottom);
    };
    place(_commentsList, placement.commentsContainer, placement.commentsMargin);
    place(_postItem, placement.postContainer, placement.postMargin);
    emit LayoutChanged();
}

void ArticleDetail::Page_SizeCanged(double width, double height)
{
    _windowWidth = width;
    // While the picture viewer covers the page only the viewer is resized. m_narrowShown stays
    // untouched, so a limit crossed meanwhile is noticed at the next size change after the viewer
    // closes.
    if (PageHelpers::viewerOpen()) {
        QMetaObject::invokeMethod(App::RootPage->IV(), "SetViewerSize", Q_ARG(double, width), Q_ARG(double, height));
        return;
    }
    // Only crossing the limit moves anything; other size changes end at the comparison below.
    const bool narrow = width < NarrowBelow;
    if (narrow == m_narrowShown)
        return;
    _ispivot = narrow;
    applyPlacement(placementFor(width));
    // Only the bars wait for the dispatcher; the next size change finds the layout switched.
    QPointer<ArticleDetail> self(this);
    // The posted call can run after the page is destroyed, hence the QPointer in place of a plain
    // this.
    Platform::Dispatcher::post([self] {
        if (self)
            self->SetupAppBars();
    });
}

// Only 0 and 1 exist, and 1 is the comments side. A -1 from a view without a current entry is
// ignored and leaves the last index standing.
void ArticleDetail::setPivotIndex(int index)
{
    if (index < 0 || index > 1 || index == m_pivotIndex)
        return;
    m_pivotIndex = index;
    emit PivotIndexChanged();
}

// In the narrow layout the bars are set up again even when the index was already current, because
// navigatedTo may have set it beforehand.
void ArticleDetail::PivotContainer_SelectionChanged(int index)
{
    setPivotIndex(index);
    if (_ispivot)
        SetupAppBars();
}

void ArticleDetail::Comments_SelectionChanged()
{
    // A tapped comment never stays selected.
    if (_commentsList)
        _commentsList->setProperty("currentIndex", -1);
}

// Compares the class by name; a null sender or one of another class does nothing.
void ArticleDetail::MoreMenuTap(QObject *sender)
{
    if (sender && sender->inherits("Veltora::Controls::MoreButton"))
        QMetaObject::invokeMethod(sender, "ShowAttachedFlyout");
}

void ArticleDetail::ErrorArticle_Click()
{
    RefreshArticle();
}

void ArticleDetail::ErrorComments_Click()
{
    RefreshComments();
}

// An empty argument means "leave that part as it is": (nullopt, true) marks the comments as failed
// and keeps the article's flag. The signal is emitted once, after both flags are set, and not at
// all when neither changed.
void ArticleDetail::setLoadState(std::optional<bool> articleFailed, std::optional<bool> commentsFailed)
{
    const bool article = articleFailed.value_or(m_articleFailed);
    const bool comments = commentsFailed.value_or(m_commentsFailed);
    if (article == m_articleFailed && comments == m_commentsFailed)
        return;
    m_articleFailed = article;
    m_commentsFailed = comments;
    emit LoadStateChanged();
}

void ArticleDetail::keepCommentInView(int index)
{
    // The comments grow as their texts and pictures arrive; until the reader moves the list (or
    // a few seconds passed) the target is brought back to the top whenever the content changed.
    QPointer<QQuickItem> viewer(Controls::ListViewExtensions::scrollViewer(_commentsList));
    if (!viewer)
        return;
    // The timer is a child of the page and also the context of its own connection, so neither it
    // nor the lambda outlives the page.
    auto *timer = new QTimer(this);
    // The height and the tick count are shared pointers because the lambda's captures are
    // constant, yet both values must carry over from tick to tick.
    auto lastHeight = std::make_shared<double>(viewer->property("contentHeight").toDouble());
    auto ticks = std::make_shared<int>(0);
    connect(timer, &QTimer::timeout, timer, [timer, viewer, index, lastHeight, ticks] {
        // Ends the watch when the list is gone, when the reader scrolls, or at the first tick
        // beyond KeepInViewTicks. The count rises on every tick that gets this far, whether or not
        // the height changed.
        if (!viewer || viewer->property("moving").toBool() || ++*ticks > KeepInViewTicks) {
            timer->deleteLater();
            return;
        }
        const double height = viewer->property("contentHeight").toDouble();
        // Unchanged content needs no repositioning, so a list that has settled is left alone.
        if (height == *lastHeight)
            return;
        *lastHeight = height;
        QMetaObject::invokeMethod(viewer, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 0));
    });
    timer->start(KeepInViewStepMs);
}

// Each path of navigatedTo that ends with the page still alive comes through here; the paths that
// find it destroyed return without the signal.
void ArticleDetail::finishNavigation()
{
    m_navigationDone = true;
    emit NavigationDone();
}

// An empty list returns false and leaves the selection as it was.
bool ArticleDetail::selectFirstArticle()
{
    const auto items = m_postModels->PostModel()->ItemsList();
    if (items.isEmpty())
        return false;
    m_postModels->PostModel()->setSelectedItem(items.first().data());
    return true;
}

// With _pid 12 and a user whose ID is 7 the address ends in "get_all.php?isuwp=1&postid=12&uid=7";
// without a user the uid part is left out. The id is joined in unescaped, so navigatedTo checks it
// with isContentId first.
void ArticleDetail::SetPostURL()
{
    QString url = _purl + QStringLiteral("&postid=") + _pid;
    if (const auto &user = Data::AppGlobals::Current().CurrentUser())
        url += QStringLiteral("&uid=") + user->ID;
    m_postModels->PostModel()->SetURL(url);
}

void ArticleDetail::SetCommentsURL()
{
    QString url = _curl + QStringLiteral("?pid=") + _pid;
    if (const auto &user = Data::AppGlobals::Current().CurrentUser())
        url += QStringLiteral("&uid=") + user->ID;
    m_postModels->CommentsModel()->SetURL(url);
}

// Clears the previous article from view during a load. The null comments also matter to
// loadAndShow, which takes a list that is still null afterwards as a failed load.
void ArticleDetail::ClearData()
{
    m_postModels->PostModel()->setSelectedItem(nullptr);
    m_postModels->CommentsModel()->setComments(nullptr);
}

// The task is not awaited. navigatedTo takes its own copy of the arguments because it continues
// after this reference has ended.
void ArticleDetail::OnNavigatedTo(const Platform::NavigationEventArgs &args)
{
    navigatedTo(args);
}

// Type 0 loads both parts, 1 the article and 2 the comments. With type 2 the article's flag is
// passed as empty both before and after the load, so an article error already showing stays.
QCoro::Task<> ArticleDetail::loadAndShow(int postloadtype, bool dorefresh)
{
    QPointer<ArticleDetail> self(this);
    QPointer<PostViewModels> models(m_postModels);
    const bool article = postloadtype == 0 || postloadtype == 1;
    const bool comments = postloadtype == 0 || postloadtype == 2;
    // The retry buttons hide while their load runs.
    setLoadState(article ? std::optional(false) : std::nullopt, comments ? std::optional(false) : std::nullopt);
    try {
        co_await models->LoadPostComments(postloadtype, dorefresh);
    } catch (...) {
        // The loaders report their own failures; the page offers its retry buttons.
    }
    if (!self || !models)
        co_return;
    // Failed: no article came (an unknown one comes as an empty list), or no comment list at all.
    std::optional<bool> articleFailed;
    // Emptiness is judged differently for the two parts: an article without comments has an empty
    // list and counts as loaded, and only a null list offers a retry.
    std::optional<bool> commentsFailed;
    if (article)
        articleFailed = models->PostModel()->ItemsList().isEmpty();
    if (comments)
        commentsFailed = models->CommentsModel()->Comments() == nullptr;
    setLoadState(articleFailed, commentsFailed);
}

QCoro::Task<> ArticleDetail::navigatedTo(Platform::NavigationEventArgs args)
{
    QPointer<ArticleDetail> self(this);
    const double width = Controls::WindowBounds::current().width();
    _ispivot = width < NarrowBelow;
    _windowWidth = width;
    if (DataContext() && args.NavigationMode == Platform::NavigationMode::New)
        setDataContext(nullptr);
    m_postModels->PostModel()->setProgressBarVisibility(Data::Visibility::Collapsed);
    setDataContext(m_postModels);
    // A comment's site link shows its progress on the current page's article bar.
    QPointer<PostViewModels> hookModel(m_postModels);
    Html::ScrollableTextBlock::SetLinkProgressHook([hookModel](bool visible) {
        if (hookModel)
            hookModel->PostModel()->setProgressBarVisibility(visible ? Data::Visibility::Visible : Data::Visibility::Collapsed);
    });

    auto *record = qobject_cast<Data::NewsSchema *>(args.Parameter.value<QObject *>());
    if (record) {
        _pid = record->PID();
        m_postModels->PostModel()->setSelectedItem(record);
        if (!isContentId(_pid)) {
            setLoadState(std::nullopt, true);
        } else {
            SetCommentsURL();
            co_await loadAndShow(2, false);
            if (!self)
                co_return;
        }
    } else if (args.Parameter.canConvert<Data::PostNavigation>()) {
        const auto navigation = args.Parameter.value<Data::PostNavigation>();
        if (!navigation.PostID.isEmpty())
            _pid = navigation.PostID;
        // An id that would reach an address or a file name must be a plain number.
        if (!isContentId(_pid)) {
            setLoadState(true, true);
            SetupAppBars();
            finishNavigation();
            co_return;
        }
        if (args.NavigationMode == Platform::NavigationMode::Back) {
            const bool restored = co_await RestoreState();
            if (!self)
                co_return;
            if (restored) {
                // The half the state did not hold is loaded as on a new visit; never a blank page.
                if (!m_postModels->PostModel()->SelectedItem()) {
                    SetPostURL();
                    co_await loadAndShow(1, true);
                    if (!self)
                        co_return;
                    selectFirstArticle();
                    co_await checkFavoriteState();
                    if (!self)
                        co_return;
                }
                if (!m_postModels->CommentsModel()->Comments()) {
                    SetCommentsURL();
                    co_await loadAndShow(2, true);
                    if (!self)
                        co_return;
                }
                SetupAppBars();
                finishNavigation();
                co_return;
            }
        }
        if (isContentId(navigation.CommentID))
            _cid = navigation.CommentID;
        bool bringIntoView = false;
        if (!_cid.isEmpty()) {
            if (navigation.NavType == Data::PostNavigationType::FromReply) {
                const QString cid = _cid;
                const QString noType;
                co_await Data::UserInfo::SendRepliesCount(cid, noType);
                if (!self)
                    co_return;
                co_await Platform::Dispatcher::resumeOnUiThread();
                if (App::RootPage) {
                    QPointer<MainPage> shell(App::RootPage);
                    co_await shell->SetupCounters();
                }
                if (!self)
                    co_return;
            }
            bringIntoView = true;
            if (_ispivot)
                setPivotIndex(1);
        }
        SetPostURL();
        SetCommentsURL();
        ClearData();
        co_await loadAndShow(0, true);
        if (!self)
            co_return;
        selectFirstArticle();
        if (bringIntoView && m_postModels->CommentsModel()->Comments()) {
            const auto comments = m_postModels->CommentsModel()->CommentsList();
            int index = -1;
            for (int i = 0; i < comments.size(); ++i)
                if (comments.at(i) && comments.at(i)->ComID() == _cid) {
                    index = i;
                    break;
                }
            if (index >= 0 && _commentsList) {
                QPointer<QQuickItem> list(_commentsList);
                const QVariant row(index);
                co_await Controls::ListViewExtensions::ScrollIntoViewAsync(list, row);
                if (!self)
                    co_return;
                keepCommentInView(index);
            }
        }
    } else {
        finishNavigation();
        co_return;
    }

    co_await checkFavoriteState();
    if (!self)
        co_return;
    SetupAppBars();
    finishNavigation();
}

QCoro::Task<> ArticleDetail::checkFavoriteState()
{
    QPointer<ArticleDetail> self(this);
    Data::NewsSchema *shown = m_postModels->PostModel()->SelectedItem();
    if (!shown)
        co_return;
    const QString pid = shown->PID();
    const QString type = QStringLiteral("checkid");
    const QString category = QStringLiteral("main");
    QPointer<Data::NewsSchema> article(shown);
    const int state = co_await Data::ProcessFavorites::StartFavorite(pid, type, category);
    if (!self)
        co_return;
    if (article && state == 1)
        article->setInFavs(QStringLiteral("1"));
    else if (article && state == 0)
        article->setInFavs(QStringLiteral("0"));
}

// Only the mode is handed on, by value, because the saving may continue after args is gone.
void ArticleDetail::OnNavigatingFrom(Platform::NavigatingCancelEventArgs &args)
{
    navigatingFrom(args.NavigationMode);
}

QCoro::Task<> ArticleDetail::navigatingFrom(Platform::NavigationMode mode)
{
    // Everything the page must read happens before the first co_await: the page may be gone after it.
    const bool back = mode == Platform::NavigationMode::Back;
    const QString path = stateFilePath(_pid);
    std::optional<QByteArray> state;
    if (!back && !path.isEmpty())
        state = currentState().toJson();
    PageHelpers::closeOpenViewer();
    // The viewer is the page's: it goes with it, out of full screen first, and nothing of it
    // (its gallery, its place as the shell's viewer) outlives the page.
    if (PageHelpers::viewerOpen())
        if (auto *viewer = qobject_cast<Controls::ImageViewer *>(App::RootPage->IV()))
            viewer->Hide({}, true);
    Html::ScrollableTextBlock::SetLinkProgressHook({});
    if (back)
        co_await removeState(path);
    else if (state)
        co_await writeState(path, *state);
}

} // namespace Veltora::Views
