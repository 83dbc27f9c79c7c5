/*
 * Fills the page's command bars and carries out what their buttons start. In the pivot layout one
 * bar, m_cb3, holds the buttons of the item being shown; in the wide layout m_cb and m_cb1 are
 * filled together. The actions read the selected article or the comment list from the page's
 * models when they run, not when the bar is built. The coroutines can outlive the page, so they
 * hold guarded pointers and test them after a wait before using the page again. The favourite
 * button is later found by its position, so it has to stay the first primary command.
 */
#include "ArticleDetail.h"

#include "ArticleTexts.h"
#include "Views/PageAddress.h"
#include "Views/PageHelpers.h"
#include "data/AppGlobals.h"
#include "data/Network.h"
#include "data/UserInfo.h"
#include "data/Utility.h"
#include "framework/ListViewExtensions.h"
#include "platform/MessageDialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

// The command bars and the article's actions: favourite, share, browser, link, refresh, and the
// first and last comment.

namespace Veltora::Views {

namespace {
constexpr int kAddFavoriteGlyph = 0xE0A5;
constexpr int kRemoveFavoriteGlyph = 0xE007;

void prepareBar(Platform::CommandBar *bar)
{
    // The qualifier matters: a plain prepareBar(bar) here would call this function again without
    // end.
    PageHelpers::prepareBar(bar);
    bar->clearSecondaryCommands();
}

// "0" (and anything that is no number, or none) means: not in the favourites.
bool inFavorites(const Data::NewsSchema *article)
{
    bool ok = false;
    // Blanks around the number are tolerated: " 1 " counts as a favourite, while "0", an empty
    // string and a null article do not.
    const int n = article ? article->InFavs().trimmed().toInt(&ok) : 0;
    return ok && n != 0;
}

void showFavoriteState(Platform::AppBarButton *button, bool favourite)
{
    button->setGlyph(favourite ? kRemoveFavoriteGlyph : kAddFavoriteGlyph);
    button->setLabel(favourite ? ArticleTexts::RemoveFavoriteLabel : ArticleTexts::AddFavoriteLabel);
}
} // namespace

// The pivot has two items, 0 for the article and 1 for the comments; with any other index m_cb3 is
// left as it is.
void ArticleDetail::SetupAppBars()
{
    if (_ispivot) {
        if (m_pivotIndex == 0)
            SetupArticleAppBar(m_cb3);
        else if (m_pivotIndex == 1)
            SetupCommentsAppBar(m_cb3);
        return;
    }
    SetupArticleAppBar(m_cb);
    SetupCommentsAppBar(m_cb1);
}

void ArticleDetail::SetupArticleAppBar(Platform::CommandBar *bar)
{
    prepareBar(bar);
    Data::NewsSchema *article = m_postModels->PostModel()->SelectedItem();
    // The bar is rebuilt from new buttons: no click handler is ever attached twice.
    auto *favorite = new Platform::AppBarButton;
    showFavoriteState(favorite, inFavorites(article));
    // Without an article or a signed-in user the button is hidden but still added, so it keeps the
    // first place that favoriteButton() relies on.
    favorite->setVisible(article && Data::AppGlobals::Current().CurrentUser().has_value());
    // A rebuild can happen while a favourite request is running; the new button must then start
    // disabled like the one it replaces.
    favorite->setIsEnabled(!m_favoriteRunning);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    connect(favorite, &Platform::AppBarButton::Click, this, [this] { FavoriteArticle(); });
    bar->addPrimaryCommand(favorite);

    auto *share = new Platform::AppBarButton(0xE72D, ArticleTexts::ShareLabel);
    connect(share, &Platform::AppBarButton::Click, this, &ArticleDetail::ShareArticle);
    bar->addPrimaryCommand(share);
    auto *browser = new Platform::AppBarButton(0xE774, ArticleTexts::BrowserLabel);
    connect(browser, &Platform::AppBarButton::Click, this, &ArticleDetail::OpenArticleInBrowser);
    bar->addPrimaryCommand(browser);
    auto *link = new Platform::AppBarButton(0xE71B, ArticleTexts::LinkLabel);
    connect(link, &Platform::AppBarButton::Click, this, &ArticleDetail::CopyArticleLink);
    bar->addPrimaryCommand(link);
    auto *refresh = new Platform::AppBarButton(0xE72C, ArticleTexts::RefreshLabel);
    connect(refresh, &Platform::AppBarButton::Click, this, [this] { RefreshArticle(); });
    bar->addPrimaryCommand(refresh);
}

void ArticleDetail::SetupCommentsAppBar(Platform::CommandBar *bar)
{
    prepareBar(bar);
    auto *first = new Platform::AppBarButton(0xE74A, ArticleTexts::FirstCommentLabel);
    connect(first, &Platform::AppBarButton::Click, this, [this] { ToFirstComment(); });
    bar->addPrimaryCommand(first);
    auto *last = new Platform::AppBarButton(0xE74A, ArticleTexts::LastCommentLabel);
    // Both buttons share one glyph; half a turn makes this one point the opposite way.
    last->setGlyphRotation(180);
    connect(last, &Platform::AppBarButton::Click, this, [this] { ToLastComment(); });
    bar->addPrimaryCommand(last);
    auto *refresh = new Platform::AppBarButton(0xE72C, ArticleTexts::RefreshLabel);
    connect(refresh, &Platform::AppBarButton::Click, this, [this] { RefreshComments(); });
    bar->addPrimaryCommand(refresh);
}

Platform::AppBarButton *ArticleDetail::favoriteButton() const
{
    // The article's bar: cb in the wide layout; cb3 only while it shows the article's buttons.
    Platform::CommandBar *bar = _ispivot ? (m_pivotIndex == 0 ? m_cb3 : nullptr) : m_cb;
    if (!bar || bar->PrimaryCommands().isEmpty())
        return nullptr;
    return bar->PrimaryCommands().first();
}

// The strings are taken by value so that they live in the coroutine's frame while the dialog is
// open; references to a caller's temporaries could dangle by then.
QCoro::Task<> ArticleDetail::showNotice(QString content, QString title)
{
    Platform::MessageDialog dialog(content, title);
    dialog.Commands.append({QStringLiteral("OK"), 0});
    co_await dialog.ShowAsync();
}

// Toggles the favourite state on the server first and changes the article and the button only
// after a result of 1. With InFavs "0" it sends "add", then stores "1" and shows the remove label;
// with "1" it sends "remove" and stores "0".
QCoro::Task<> ArticleDetail::FavoriteArticle()
{
    QPointer<ArticleDetail> self(this);
    if (!Data::Network::isConnected()) {
        co_await showNotice(ArticleTexts::NoInternetText);
        co_return;
    }
    QPointer<Data::NewsSchema> article(m_postModels->PostModel()->SelectedItem());
    if (!article || m_favoriteRunning)
        co_return;
    // Fixed before the request, so the update afterwards matches what was sent even if InFavs
    // changes during the wait.
    const bool adding = !inFavorites(article);
    QPointer<ArticleViewModel> postModel(m_postModels->PostModel());
    postModel->setProgressBarVisibility(Data::Visibility::Visible);
    // One request at a time: the button waits for the answer.
    m_favoriteRunning = true;
    if (Platform::AppBarButton *button = favoriteButton())
        button->setIsEnabled(false);
    const QString pid = article->PID();
    const QString type = adding ? QStringLiteral("add") : QStringLiteral("remove");
    const QString category = QStringLiteral("main");
    const int result = co_await Data::ProcessFavorites::StartFavorite(pid, type, category);
    if (!self)
        co_return;
    m_favoriteRunning = false;
    // Looked up again after the wait, because a layout change or a refresh may have replaced the
    // button or given the bar to the comments.
    Platform::AppBarButton *button = favoriteButton();
    if (button)
        button->setIsEnabled(true);
    // Results other than 0 to 3 end without a notice.
    if (result == 1) {
        if (article)
            article->setInFavs(adding ? QStringLiteral("1") : QStringLiteral("0"));
        if (button)
            showFavoriteState(button, adding);
    } else if (result == 3) {
        co_await showNotice(ArticleTexts::FavoriteSignInText);
    } else if (result == 0 || result == 2) {
        co_await showNotice(ArticleTexts::FavoriteErrorText);
    }
    // Reached only after a notice is closed, by which time the page may be gone; hence the guarded
    // model pointer and no member access.
    if (postModel)
        postModel->setProgressBarVisibility(Data::Visibility::Collapsed);
}

QString ArticleDetail::SharedNoticeText()
{
    return QStringLiteral("заголовок и ссылка на новость скопированы в буфер обмена");
}

void ArticleDetail::ShareArticle()
{
    // No share sheet on the desktop: the title and the link go to the clipboard.
    const Data::NewsSchema *article = m_postModels->PostModel()->SelectedItem();
    if (!article)
        return;
    auto *mime = new QMimeData;
    mime->setText(article->Title() + QLatin1Char('\n') + article->PermaLink());
    const QUrl link(article->PermaLink());
    // A relative or malformed link is still copied as text but not offered as a URL.
    if (link.isValid() && !link.isRelative())
        mime->setUrls({link});
    // The clipboard takes ownership of the mime object, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
    m_popup->setPopUpText(SharedNoticeText());
    m_popup->Show();
}

void ArticleDetail::OpenArticleInBrowser()
{
    if (const Data::NewsSchema *article = m_postModels->PostModel()->SelectedItem())
        Data::Utility::OpenUrl(article->PermaLink());
}

void ArticleDetail::CopyArticleLink()
{
    const Data::NewsSchema *article = m_postModels->PostModel()->SelectedItem();
    if (!article)
        return;
    QGuiApplication::clipboard()->setText(article->PermaLink());
    m_popup->setPopUpText(ArticleTexts::ArticleLinkCopiedText);
    m_popup->Show();
}

QCoro::Task<> ArticleDetail::RefreshArticle()
{
    QPointer<ArticleDetail> self(this);
    QPointer<ArticleViewModel> postModel(m_postModels->PostModel());
    postModel->setProgressBarVisibility(Data::Visibility::Visible);
    if (isContentId(_pid)) {
        SetPostURL();
        co_await loadAndShow(1, true);
        if (!self)
            co_return;
        // An empty list leaves the current selection untouched.
        const auto items = m_postModels->PostModel()->ItemsList();
        if (!items.isEmpty())
            m_postModels->PostModel()->setSelectedItem(items.first().data());
        // The article's bar shows the state of the article now shown (cb3 only while it holds it).
        if (!_ispivot)
            SetupArticleAppBar(m_cb);
        else if (m_pivotIndex == 0)
            SetupArticleAppBar(m_cb3);
    }
    if (postModel)
        postModel->setProgressBarVisibility(Data::Visibility::Collapsed);
}

// Reloads the comments and brings the reader back to the same comment by its id, since indexes
// shift when comments come or go. If the first visible row was 4 and its comment is at 6 after the
// reload, the list scrolls to 6.
QCoro::Task<> ArticleDetail::RefreshComments()
{
    QPointer<ArticleDetail> self(this);
    QPointer<ArticleViewModel> postModel(m_postModels->PostModel());
    QPointer<QQuickItem> list(_commentsList);
    postModel->setProgressBarVisibility(Data::Visibility::Visible);
    QPointer<QQuickItem> viewer(list ? Controls::ListViewExtensions::scrollViewer(list) : nullptr);
    int position = -1;
    QString remembered;
    bool touchOff = false;
    if (list && list->isVisible()) {
        position = Controls::ListViewExtensions::GetFirstVisibleIndex(list);
        const auto comments = m_postModels->CommentsModel()->CommentsList();
        if (position >= 0 && position < comments.size() && comments.at(position)) {
            remembered = comments.at(position)->ComID();
            // Dragging is blocked during the reload only when there is a place further down to
            // return to.
            if (position > 0 && viewer) {
                viewer->setProperty("interactive", false);
                touchOff = true;
            }
        }
    }
    try {
        if (isContentId(_pid)) {
            SetCommentsURL();
            co_await loadAndShow(2, true);
            if (self && list && list->isVisible() && !remembered.isNull()) {
                // A reader at the very top stays at the top, even if another comment now comes
                // first.
                if (position == 0) {
                    Controls::ListViewExtensions::SetVerticalOffset(list, 0, false);
                } else {
                    const auto comments = m_postModels->CommentsModel()->CommentsList();
                    int index = -1;
                    for (int i = 0; i < comments.size(); ++i)
                        if (comments.at(i) && comments.at(i)->ComID() == remembered) {
                            index = i;
                            break;
                        }
                    // When the remembered comment is no longer in the list, no scrolling is done.
                    if (index >= 0) {
                        const QVariant row(index);
                        co_await Controls::ListViewExtensions::ScrollIntoViewAsync(list, row);
                    }
                }
            }
        }
    } catch (...) {
        // The reading position is lost at worst; the touch input comes back below.
    }
    // Runs after success and after an exception alike, and only if this call switched the input
    // off.
    if (touchOff && viewer)
        viewer->setProperty("interactive", true);
    if (postModel)
        postModel->setProgressBarVisibility(Data::Visibility::Collapsed);
}

QCoro::Task<> ArticleDetail::scrollToComment(int index)
{
    QPointer<QQuickItem> list(_commentsList);
    if (!list || index < 0)
        co_return;
    // A named local stays in the coroutine's frame until the scroll has finished.
    const QVariant row(index);
    co_await Controls::ListViewExtensions::ScrollIntoViewAsync(list, row);
}

QCoro::Task<> ArticleDetail::ToFirstComment()
{
    if (m_postModels->CommentsModel()->CommentsList().isEmpty())
        co_return;
    co_await scrollToComment(0);
}

QCoro::Task<> ArticleDetail::ToLastComment()
{
    // The last comment loaded so far, not the article's last on the server.
    const int count = int(m_postModels->CommentsModel()->CommentsList().size());
    if (count == 0)
        co_return;
    // Indexes start at 0, so with 12 comments loaded the target is row 11.
    co_await scrollToComment(count - 1);
}

} // namespace Veltora::Views
