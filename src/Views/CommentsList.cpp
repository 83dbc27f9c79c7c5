/*
 * Runs a cached page that lists comments. The first navigation hands the model its address and
 * page size, binds the page and awaits the first load; later ones refresh only when the parameter
 * asks for it and there is a connection. The pull gesture and the app bar button both lead to
 * RefreshCall, which sets the source again before reloading. Item handlers receive a record as a
 * plain QObject, cast it, and either open the article page or act in place. Page size, first-load
 * delay and navigation type come from the derived page through virtual methods.
 */
#include "CommentsList.h"

#include "PageAddress.h"
#include "PageHelpers.h"
#include "ArticleDetail/ArticleTexts.h"
#include "data/AppGlobals.h"
#include "data/CommentsSchema.h"
#include "data/Network.h"
#include "framework/Utils.h"
#include "platform/MessageDialog.h"

#include <QCoroTimer>
#include <QTimer>

namespace Veltora::Views {

CommentListPage::CommentListPage(const QString &pageType, const QUrl &markup, QString url, QObject *parent)
    : Page(pageType, markup, parent), m_viewModel(new Views::CommentsListViewModel(this)),
      m_cb(new Platform::CommandBar(this)), m_goToTop(new Controls::GoToTopButton(this)),
      m_pull(new Controls::PullToRefreshListView(this)), m_popup(new Controls::SimplePopup(this)), _url(std::move(url))
{
    // Keeps the page object alive between visits, which is why _initialized has to tell a first
    // visit from a return.
    setNavigationCacheMode(Platform::NavigationCacheMode::Required);
    connect(m_pull, &Controls::PullToRefreshListView::RefreshRequested, this, &CommentListPage::ListView_RefreshCommand);
}

QQuickItem *CommentListPage::commentList() const
{
    return findElement(QStringLiteral("CommentsList"));
}

void CommentListPage::OnNavigatedTo(const Platform::NavigationEventArgs &args)
{
    navigatedTo(args);
}

QCoro::Task<> CommentListPage::navigatedTo(Platform::NavigationEventArgs args)
{
    // The page can be destroyed while this coroutine is suspended; the guarded pointer lets it
    // find out on waking.
    QPointer<CommentListPage> self(this);
    m_goToTop->setUiElement(commentList());
    // Going back to a bound page stops before the parameter is read, so the address and the loaded
    // list stay as they were.
    if (DataContext() && args.NavigationMode == Platform::NavigationMode::Back)
        co_return;
    bool reload = false;
    if (args.Parameter.canConvert<Data::PageConfig>()) {
        const auto config = args.Parameter.value<Data::PageConfig>();
        reload = config.Reload == Data::DoReload::Yes;
        if (!config.URL.isEmpty())
            _url = config.URL;
    }
    // Only a page that has already loaded is refreshed here, with the address just taken over. A
    // first visit goes on to the ordinary load below.
    if (reload && _initialized && Data::Network::isConnected())
        RefreshCall();
    if (_initialized)
        co_return;
    // Set before the first suspension, so another navigation during the delay does not start a
    // second load.
    _initialized = true;
    m_viewModel->CommentsModel()->SetData(siteAddress(_url), perPage());
    setDataContext(m_viewModel);
    if (firstLoadDelayMs() > 0) {
        // The empty list shows meanwhile.
        QTimer delay;
        delay.setSingleShot(true);
        delay.start(firstLoadDelayMs());
        // Control returns to the event loop here, so no member may be touched until self has been
        // checked.
        co_await delay;
        if (!self)
            co_return;
    }
    emit FirstLoadStarted();
    QPointer<Views::CommentsListViewModel> model(m_viewModel);
    // Nothing uses the page after this wait, so no further check of self follows.
    co_await model->LoadData(Data::Network::isConnected());
}

void CommentListPage::OnNavigatingFrom(Platform::NavigatingCancelEventArgs &args)
{
    Q_UNUSED(args);
    PageHelpers::closeOpenViewer();
}

void CommentListPage::RefreshCall()
{
    // Set again on each refresh because navigatedTo may have replaced _url since the last load.
    m_viewModel->CommentsModel()->SetData(siteAddress(_url), perPage());
    m_viewModel->CommentsModel()->RefreshItems();
}

void CommentListPage::List_Loaded()
{
    // Detached first, so the button is given the list afresh even when it is the same element as
    // before.
    m_goToTop->setUiElement(nullptr);
    m_goToTop->setUiElement(commentList());
}

void CommentListPage::ListView_RefreshCommand()
{
    RefreshCall();
}

QCoro::Task<> CommentListPage::openComment(Data::CommentsSchema *comment)
{
    // Only plain ids go into the article page's addresses.
    if (!comment || !isContentId(comment->PostID()))
        co_return;
    // The comment id and the type from openType() tell the article page where to open; GoToPost
    // sets neither and opens the article alone.
    Data::PostNavigation navigation;
    navigation.PostID = comment->PostID();
    navigation.CommentID = comment->ComID();
    navigation.NavType = openType();
    const QString page = QStringLiteral("ArticleDetail");
    const QVariant parameter = QVariant::fromValue(navigation);
    co_await Controls::Utils::NavigateAsync(page, parameter);
}

void CommentListPage::GoToComment(QObject *item)
{
    if (!m_viewModel->CommentsModel()->Comments())
        return;
    // A failed cast gives null, which openComment turns away. The task is not awaited: it starts
    // at once and runs on by itself.
    openComment(qobject_cast<Data::CommentsSchema *>(item));
}

void CommentListPage::GoToPost(QObject *item)
{
    auto *comment = qobject_cast<Data::CommentsSchema *>(item);
    if (!comment || !isContentId(comment->PostID()))
        return;
    Data::PostNavigation navigation;
    navigation.PostID = comment->PostID();
    Controls::Utils::NavigateAsync(QStringLiteral("ArticleDetail"), QVariant::fromValue(navigation));
}

void CommentListPage::CopyCommentLink(const QString &tag)
{
    if (tag.isEmpty())
        return;
    // Only an id found in the loaded list is copied and confirmed; an unknown one does nothing.
    for (const auto &comment : m_viewModel->CommentsModel()->CommentsList()) {
        if (comment && comment->ComID() == tag) {
            PageHelpers::copyCommentLink(comment->ComID());
            m_popup->setPopUpText(ArticleTexts::CommentLinkCopiedText);
            m_popup->Show();
            return;
        }
    }
}

void CommentListPage::CommentImageTapped(QObject *item, const QString &imageUrl)
{
    auto *comment = qobject_cast<Data::CommentsSchema *>(item);
    if (imageUrl.isEmpty() || !comment)
        return;
    QQuickItem *root = findElement(QStringLiteral("LayoutRoot"));
    PageHelpers::openViewer(root ? root : Item(), comment->ComContent(), imageUrl, comment->Photos());
}

// ---- the comment stream

CommentsList::CommentsList(QObject *parent)
    : CommentListPage(QStringLiteral("CommentsList"), QUrl(QStringLiteral("qrc:/Views/CommentsList.qml")),
                      QStringLiteral("/client/main/get_commentlist.php?compage="), parent)
{
    // Lets other code reach the stream's model without the page; the pointer turns null when the
    // model is destroyed.
    CommentsListViewModel = m_viewModel;
    // Called here because SetupAppBar is pure virtual in the base, whose constructor could not
    // reach this override.
    SetupAppBar();
}

void CommentsList::SetupAppBar()
{
    PageHelpers::prepareBar(m_cb);
    m_cb->setVisible(true);
    auto *refresh = new Platform::AppBarButton(0xE72C, QStringLiteral("Обновить"));
    connect(refresh, &Platform::AppBarButton::Click, this, [this] { RefreshComments(); });
    m_cb->addPrimaryCommand(refresh);
}

QCoro::Task<> CommentsList::RefreshComments()
{
    if (Data::Network::isConnected()) {
        RefreshCall();
        co_return;
    }
    Platform::MessageDialog dialog(QStringLiteral("Нет подключения к интернету для подгрузки ответов"));
    dialog.Commands.append({QStringLiteral("OK"), 0});
    co_await dialog.ShowAsync();
}

void CommentsList::GoToComment(QObject *item)
{
    auto *comment = qobject_cast<Data::CommentsSchema *>(item);
    // Anything else, a failed cast included, goes to the base handler, which ends in openComment's
    // null check.
    if (comment && comment->ItemType() == QLatin1String("post")) {
        GoToPost(item);
        return;
    }
    CommentListPage::GoToComment(item);
}

} // namespace Veltora::Views
