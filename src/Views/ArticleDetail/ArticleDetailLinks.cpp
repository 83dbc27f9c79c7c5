#include "ArticleDetail.h"

#include "ArticleTexts.h"
#include "Controls/FUtils.h"
#include "Views/PageAddress.h"
#include "Views/PageHelpers.h"
#include "data/AppLogs.h"
#include "data/NavigationServices.h"
#include "data/Utility.h"
#include "framework/ListViewExtensions.h"
#include "framework/Utils.h"
#include "html/LinkPolicy.h"
#include "platform/Launcher.h"
#include "platform/ServerAddress.h"

// Pictures into the viewer, the article's links, and the jumps between a reply and the comment
// it answers.

namespace Veltora::Views {

void ArticleDetail::PostContent_ImageTapped(const QString &url)
{
    const Data::NewsSchema *article = m_postModels->PostModel()->SelectedItem();
    PageHelpers::openViewer(Item(), article ? article->Content() : QString(), url,
                            article ? article->Photos() : QList<Data::Photo>());
}

void ArticleDetail::CommentImageTapped(QObject *comment, const QString &url)
{
    // The viewer offers the tapped comment's pictures, not the article's.
    const auto *record = qobject_cast<Data::CommentsSchema *>(comment);
    PageHelpers::openViewer(Item(), record ? record->ComContent() : QString(), url,
                            record ? record->Photos() : QList<Data::Photo>());
}

// Hosts must be equal as a whole: a subdomain of the site counts as another site, and so does an
// address without a host.
bool ArticleDetail::isSiteLink(const QUrl &url)
{
    const QUrl site(Platform::serverBase());
    // The host itself, ignoring case: "evil.example/?site.host" is not the site.
    return !url.host().isEmpty() && url.host().compare(site.host(), Qt::CaseInsensitive) == 0;
}

void ArticleDetail::HTMLViewer_LinkClick(const QString &address)
{
    followLink(address);
}

QCoro::Task<> ArticleDetail::followLink(QString address)
{
    const std::optional<QUrl> target = Html::LinkPolicy::Resolve(address);
    if (!target)
        co_return;
    if (!isSiteLink(*target)) {
        // Another site: the browser, without asking the server.
        const QUrl outside = *target;
        co_await Platform::Launcher::LaunchUriAsync(outside);
        co_return;
    }
    // A second tap while one link is being resolved is ignored.
    if (link)
        co_return;
    link = true;
    QPointer<ArticleDetail> self(this);
    QPointer<ArticleViewModel> postModel(m_postModels->PostModel());
    postModel->setProgressBarVisibility(Data::Visibility::Visible);
    const QString resolved = target->toString();
    const std::optional<Controls::UrlInfo> info = co_await Controls::FUtils::GetLink(resolved);
    // The reader went on while the server looked the link up: the link's page is gone, and
    // so is the reason to open anything.
    if (!self)
        co_return;
    if (postModel)
        postModel->setProgressBarVisibility(Data::Visibility::Collapsed);
    link = false;
    Data::PostNavigation navigation;
    if (info && info->success == 1 && !info->post_id.isEmpty()) {
        if (info->type == QLatin1String("post"))
            navigation.PostID = info->post_id;
        else if (info->type == QLatin1String("comment") && !info->comment_id.isEmpty()) {
            navigation.PostID = info->post_id;
            navigation.CommentID = info->comment_id;
        }
    }
    if (navigation.PostID.isEmpty()) {
        const QUrl page = *target;
        co_await Platform::Launcher::LaunchUriAsync(page);
        co_return;
    }
    const QString pageType = QStringLiteral("ArticleDetail");
    const QVariant parameter = QVariant::fromValue(navigation);
    co_await Controls::Utils::NavigateAsync(pageType, parameter);
}

// Returns the position in the loaded list or -1. An empty id is refused up front, so a comment
// without a parent does not match an entry whose id is empty.
int ArticleDetail::commentIndex(const QString &cid) const
{
    if (cid.isEmpty())
        return -1;
    const auto comments = m_postModels->CommentsModel()->CommentsList();
    for (int i = 0; i < comments.size(); ++i)
        if (comments.at(i) && comments.at(i)->ComID() == cid)
            return int(i);
    return -1;
}

// Takes the -1 of commentIndex as it is and gives null for it. Look the comment up again after a
// wait, since a reload may have replaced the list.
Data::CommentsSchema *ArticleDetail::commentAt(int index) const
{
    const auto comments = m_postModels->CommentsModel()->CommentsList();
    return index >= 0 && index < comments.size() ? comments.at(index).data() : nullptr;
}

void ArticleDetail::logMarkFailure(const QString &cid, const QString &failure)
{
    Data::AppLogs::WriteError(QStringLiteral("GoToParentComment"),
                              QStringLiteral("Set Child ComID: ") + cid + QStringLiteral("\r\n") + failure);
}

// Marks the parent before scrolling, so goToChildComment can lead back; coming from a second reply
// overwrites the first one's mark. A parent that is not loaded gives -1, which marks nothing and
// is passed on to scrollToComment.
QCoro::Task<> ArticleDetail::goToParentComment(QObject *sender)
{
    QPointer<Data::CommentsSchema> comment(qobject_cast<Data::CommentsSchema *>(sender));
    if (!comment)
        co_return;
    const int parent = commentIndex(comment->ComParent());
    try {
        // The parent leads back to this reply.
        if (Data::CommentsSchema *target = commentAt(parent))
            target->setComChild(comment->ComID());
    } catch (const std::exception &e) {
        logMarkFailure(comment->ComID(), QString::fromUtf8(e.what()));
    }
    co_await scrollToComment(parent);
}

// The mark is used up by one jump. child is copied beforehand because the comment itself may be
// gone after the scroll; the mark's holder is then found by that value.
QCoro::Task<> ArticleDetail::goToChildComment(QObject *sender)
{
    QPointer<ArticleDetail> self(this);
    QPointer<Data::CommentsSchema> comment(qobject_cast<Data::CommentsSchema *>(sender));
    if (!comment)
        co_return;
    const QString child = comment->ComChild();
    const int index = commentIndex(child);
    if (index < 0)
        co_return;
    co_await scrollToComment(index);
    if (!self)
        co_return;
    try {
        // The mark goes from the first comment that holds it.
        for (const auto &c : m_postModels->CommentsModel()->CommentsList())
            if (c && c->ComChild() == child) {
                c->setComChild(QString());
                break;
            }
    } catch (const std::exception &e) {
        logMarkFailure(comment ? comment->ComID() : QString(), QString::fromUtf8(e.what()));
    }
}

void ArticleDetail::CopyCommentLink(const QString &cid)
{
    // Only a loaded comment's plain number goes into the link.
    if (!isContentId(cid) || commentIndex(cid) < 0)
        return;
    PageHelpers::copyCommentLink(cid);
    m_popup->setPopUpText(ArticleTexts::CommentLinkCopiedText);
    m_popup->Show();
}

} // namespace Veltora::Views
