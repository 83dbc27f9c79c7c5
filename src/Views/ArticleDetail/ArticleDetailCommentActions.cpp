/*
 * Carries comment actions from a click to the server and back into the page. A send copies the
 * typed text into _commentText, lets the picture upload add addresses to it, then posts it as a
 * new comment or, when _editid is set, as an edit. Accepted sends and edits end in commentSent,
 * which empties the form and reloads the list; failed ones end in commentFailed, which keeps the
 * text. The page can close during a co_await, so QPointer guards are checked before its members
 * are used again.
 */
#include "ArticleDetail.h"

#include "ArticleTexts.h"
#include "CommentServer.h"
#include "data/AppGlobals.h"
#include "data/AppLogs.h"
#include "data/DeviceTypeHelper.h"
#include "data/Network.h"
#include "platform/MessageDialog.h"

// Sending, editing, rating and deleting comments, and the picture upload before a send.

namespace Veltora::Views {

// The progress bar spans the upload and the post. Without a signed-in user it is taken down again
// and nothing is sent.
QCoro::Task<> ArticleDetail::SendComment()
{
    QPointer<ArticleDetail> self(this);
    QPointer<ArticleViewModel> postModel(m_postModels->PostModel());
    postModel->setProgressBarVisibility(Data::Visibility::Visible);
    if (!Data::AppGlobals::Current().CurrentUser()) {
        postModel->setProgressBarVisibility(Data::Visibility::Collapsed);
        co_return;
    }
    // A working copy: UploadFile adds picture addresses to _commentText while the text in the box
    // stays as typed, so a retry does not start from text that already holds addresses.
    _commentText = m_postModels->CommentText();
    // At 0.5 CheckSendButtonOpacity answers no, so a further click on the dimmed button is
    // ignored.
    setSendButtonOpacity(0.5);
    bool uploaded = true;
    if (m_postModels->SelectedPhotos() && !m_postModels->SelectedPhotos()->isEmpty()) {
        uploaded = co_await UploadFile();
        if (!self)
            co_return;
    }
    if (uploaded) {
        // Named first: GCC 12 frees temporaries of a co_await expression too early.
        const QString text = _commentText;
        if (_editid.isEmpty()) {
            const QString pid = _pid;
            const QString replyto = _replytoid;
            co_await SendComment(pid, text, replyto);
        } else {
            const QString cid = _editid;
            co_await EditComment(text, cid);
        }
    } else {
        // Nothing typed or attached is lost: the user can send again.
        SetupSendButton(m_postModels->CommentText());
    }
    if (postModel)
        postModel->setProgressBarVisibility(Data::Visibility::Collapsed);
}

// Posts a new comment. Empty text or a missing user ends the call quietly, with no request and no
// signal.
QCoro::Task<> ArticleDetail::SendComment(QString pid, QString text, QString replyto)
{
    if (text.isEmpty())
        co_return;
    const auto user = Data::AppGlobals::Current().CurrentUser();
    if (!user)
        co_return;
    QPointer<ArticleDetail> self(this);
    const auto fields = CommentServer::newCommentFields(*user, pid, text, replyto, Data::DeviceTypeHelper::GetDeviceTypeString());
    const QString path = CommentServer::AddPath;
    const QString source = QStringLiteral("SendComment");
    const CommentServer::Answer answer = co_await CommentServer::post(path, fields, source);
    if (!self)
        co_return;
    if (answer.succeeded())
        commentSent(answer.response);
    else
        commentFailed(answer.response);
}

// Shared by edits and votes. An empty result means that the page closed during the request, so
// callers must not touch a member then; a failed answer is still returned as a value.
QCoro::Task<std::optional<CommentServer::Answer>> ArticleDetail::postShowingProgress(QString path,
                                                                                    Platform::FormFields fields,
                                                                                    QString source)
{
    QPointer<ArticleDetail> self(this);
    QPointer<ArticleViewModel> postModel(m_postModels->PostModel());
    postModel->setProgressBarVisibility(Data::Visibility::Visible);
    const CommentServer::Answer answer = co_await CommentServer::post(path, fields, source);
    if (postModel)
        postModel->setProgressBarVisibility(Data::Visibility::Collapsed);
    if (!self)
        co_return std::nullopt;
    co_return answer;
}

QCoro::Task<> ArticleDetail::EditComment(QString text, QString cid)
{
    if (text.isEmpty())
        co_return;
    const auto user = Data::AppGlobals::Current().CurrentUser();
    if (!user)
        co_return;
    const auto fields = CommentServer::editFields(*user, cid, text);
    const QString path = CommentServer::EditPath;
    const QString source = QStringLiteral("EditComment");
    const auto answer = co_await postShowingProgress(path, fields, source);
    if (answer && answer->succeeded())
        commentSent(answer->response);
    else if (answer)
        commentFailed(answer->response);
}

// Makes _commentText ready for posting. On false it is left as it was, and the user gets a notice
// unless the page closed or there was no user or picture list to begin with.
QCoro::Task<bool> ArticleDetail::UploadFile()
{
    QPointer<ArticleDetail> self(this);
    QPointer<PostViewModels> models(m_postModels);
    const auto user = Data::AppGlobals::Current().CurrentUser();
    if (!user || !models->SelectedPhotos())
        co_return false;
    models->setUploadProgressValue(0);
    models->setUploadProgressVisibility(Data::Visibility::Visible);
    // Pictures already uploaded by a send that failed later are not sent again.
    const auto attached = models->SelectedPhotos()->items();
    // Both lists run in step, so result.urls.at(i) belongs to pendingItems.at(i). With three
    // pictures of which the first is already uploaded, they hold the second and third, and urls 0
    // and 1 are stored under those two.
    QList<CommentServer::Picture> pending;
    QList<Data::PictureItem *> pendingItems;
    for (const auto &picture : attached) {
        if (!m_uploadedAddresses.contains(picture.data())) {
            pending.append({picture->ImageStream, picture->Name});
            pendingItems.append(picture.data());
        }
    }
    // Starts as Uploaded so that a retry with nothing left to upload skips the request and still
    // gets its addresses added.
    CommentServer::UploadOutcome outcome = CommentServer::UploadOutcome::Uploaded;
    if (!pending.isEmpty()) {
        const QString userid = user->ID;
        auto progress = [self](qint64 sent, qint64 total) {
            if (!self)
                return;
            if (const auto length = CommentServer::progressLength(sent, total, self->_windowWidth))
                self->m_postModels->setUploadProgressValue(*length);
        };
        const CommentServer::UploadResult result = co_await CommentServer::upload(pending, userid, progress);
        if (!self)
            co_return false;
        outcome = result.outcome;
        if (outcome == CommentServer::UploadOutcome::Uploaded)
            for (int i = 0; i < pendingItems.size(); ++i)
                m_uploadedAddresses.insert(pendingItems.at(i), result.urls.at(i));
    }
    bool ok = outcome == CommentServer::UploadOutcome::Uploaded;
    if (ok) {
        // Built from attached, not pending, so the addresses keep the order of the attached
        // pictures.
        QStringList urls;
        for (const auto &picture : attached)
            urls.append(m_uploadedAddresses.value(picture.data()));
        _commentText = CommentServer::withAddresses(_commentText, urls);
    }
    if (models)
        models->setUploadProgressVisibility(Data::Visibility::Collapsed);
    if (outcome == CommentServer::UploadOutcome::ErrorAnswer)
        co_await showNotice(ArticleTexts::UploadErrorAnswerText);
    else if (!ok)
        co_await showNotice(ArticleTexts::UploadFailedText);
    co_return ok && self;
}

// Does not wait: a QCoro task begins at once and carries on after its handle is dropped.
void ArticleDetail::commentSent(Data::CommentResponse response)
{
    afterCommentSent(response);
}

// The result tells whether the page still exists, not whether loading worked, so a caller must
// stop on false before using members.
QCoro::Task<bool> ArticleDetail::reloadComments()
{
    // Only an article with a usable id has comments to reload.
    if (!CommentServer::isPositiveNumber(_pid))
        co_return true;
    QPointer<ArticleDetail> self(this);
    QPointer<ArticleViewModel> postModel(m_postModels->PostModel());
    postModel->setProgressBarVisibility(Data::Visibility::Visible);
    SetCommentsURL();
    co_await loadAndShow(2, true);
    if (postModel)
        postModel->setProgressBarVisibility(Data::Visibility::Collapsed);
    co_return bool(self);
}

// UnfocusCommentForm has to run here because it clears the reply and edit ids; otherwise the next
// send would go to the old target.
QCoro::Task<> ArticleDetail::afterCommentSent(Data::CommentResponse response)
{
    QPointer<ArticleDetail> self(this);
    m_postModels->setCommentText(QString(""));
    UnfocusCommentForm();
    // The pictures went out with the comment.
    m_uploadedAddresses.clear();
    // The address map is emptied before the pictures are released: its keys are bare pointers, and
    // a later picture could get the same memory address.
    if (m_postModels->SelectedPhotos())
        m_postModels->SelectedPhotos()->clear();
    try {
        const bool stillHere = co_await reloadComments();
        if (!stillHere)
            co_return;
        co_await scrollToComment(commentIndex(response.cid));
    } catch (const std::exception &e) {
        Data::AppLogs::WriteError(QStringLiteral("commentSent"), QStringLiteral("response.cid = ") + response.cid
                                                                     + QStringLiteral("\r\n") + QString::fromUtf8(e.what()));
    }
    // Also reached after a caught reload error: the server has accepted the comment, so the result
    // stays true.
    if (self)
        emit CommentSendFinished(true);
}

void ArticleDetail::commentFailed(Data::CommentResponse response)
{
    afterCommentFailed(response);
}

// Also ends failed votes and unanswered deletes, so CommentSendFinished(false) can follow those
// too. Focus and button are restored before the dialog, since the page may close while it is
// shown.
QCoro::Task<> ArticleDetail::afterCommentFailed(Data::CommentResponse response)
{
    QPointer<ArticleDetail> self(this);
    if (!m_postModels->CommentText().isEmpty())
        focusCurrentBox(false);
    // Just a non-empty text: it brings the opacity to 1.0 whatever the box holds.
    SetupSendButton(QStringLiteral("x"));
    Platform::MessageDialog dialog(CommentServer::failureMessage(response.msg), ArticleTexts::FailureTitle);
    co_await dialog.ShowAsync();
    if (self)
        emit CommentSendFinished(false);
}

void ArticleDetail::RateUp_Click(QObject *sender)
{
    rateClicked(sender, QStringLiteral("add"));
}

void ArticleDetail::RateDown_Click(QObject *sender)
{
    rateClicked(sender, QStringLiteral("subtract"));
}

// The comment's own state is checked before the sign-in, so those notices need no user. comment is
// a bare pointer and is not used after a co_await.
QCoro::Task<> ArticleDetail::rateClicked(QObject *sender, QString action)
{
    // The reply target stays: a vote while answering does not turn the answer into a new comment.
    const auto *comment = qobject_cast<Data::CommentsSchema *>(sender);
    if (!comment)
        co_return;
    if (comment->ComVoted() == 1) {
        co_await showNotice(ArticleTexts::AlreadyVotedText);
        co_return;
    }
    if (comment->ComVoted() == 2) {
        co_await showNotice(ArticleTexts::OwnCommentVoteText);
        co_return;
    }
    if (Data::AppGlobals::Current().CurrentUser()) {
        RateComment(comment->ComID(), action);
        co_return;
    }
    co_await showNotice(ArticleTexts::VoteSignInText, ArticleTexts::VoteSignInTitle);
}

QCoro::Task<> ArticleDetail::RateComment(QString cid, QString action)
{
    const auto user = Data::AppGlobals::Current().CurrentUser();
    if (!user)
        co_return;
    const auto fields = CommentServer::rateFields(*user, cid, action);
    const QString path = CommentServer::RatePath;
    const QString source = QStringLiteral("RateComment");
    const auto answer = co_await postShowingProgress(path, fields, source);
    if (answer && answer->succeeded())
        rateSent(answer->response, action);
    else if (answer)
        commentFailed(answer->response);
}

// Updates the loaded comment in place instead of reloading the list. It is looked up by the
// answered id because the list may have changed during the request; an unknown id changes nothing.
// A CR of 5 becomes 6 for add and 4 for subtract, and ComVoted 1 makes rateClicked refuse another
// vote.
void ArticleDetail::rateSent(const Data::CommentResponse &response, const QString &action)
{
    try {
        if (!CommentServer::isPositiveNumber(_pid))
            return;
        Data::CommentsSchema *comment = commentAt(commentIndex(response.cid));
        if (!comment)
            return;
        if (action == QLatin1String("add")) {
            comment->setCR(comment->CR() + 1);
            comment->setComVoted(1);
        } else if (action == QLatin1String("subtract")) {
            comment->setCR(comment->CR() - 1);
            comment->setComVoted(1);
        }
    } catch (const std::exception &e) {
        Data::AppLogs::WriteError(QStringLiteral("rateSent"), QStringLiteral("response.cid = ") + response.cid
                                                                  + QStringLiteral("\r\n") + QString::fromUtf8(e.what()));
    }
}

void ArticleDetail::DeleteComment(QObject *sender)
{
    const auto *comment = qobject_cast<Data::CommentsSchema *>(sender);
    if (comment)
        deleteClicked(comment->ComID());
}

// The position is taken before the request, since the deleted id cannot be looked up after the
// reload. Position 4 gives 3, the first comment gives -1 and an unknown id gives -2; DeleteComment
// scrolls only from 0 up.
QCoro::Task<> ArticleDetail::deleteClicked(QString cid)
{
    QPointer<ArticleViewModel> postModel(m_postModels->PostModel());
    postModel->setProgressBarVisibility(Data::Visibility::Visible);
    const int position = commentIndex(cid);
    co_await DeleteComment(cid, position - 1);
    if (postModel)
        postModel->setProgressBarVisibility(Data::Visibility::Collapsed);
}

// Without a signed-in moderator and a connection the call ends with no request and no notice.
// previndex is a position in the list as it stood before the deletion.
QCoro::Task<> ArticleDetail::DeleteComment(QString cid, int previndex)
{
    const auto user = Data::AppGlobals::Current().CurrentUser();
    if (!user || user->UserType != Data::UserType::Moderator || !Data::Network::isConnected())
        co_return;
    QPointer<ArticleDetail> self(this);
    const auto fields = CommentServer::deleteFields(*user, cid);
    const QString path = CommentServer::DeletePath;
    const QString source = QStringLiteral("DeleteComment");
    const CommentServer::Answer answer = co_await CommentServer::post(path, fields, source);
    if (!self)
        co_return;
    // No answer and a refusal part ways: commentFailed also restores the send button and emits
    // CommentSendFinished, while a nonzero code just shows a message.
    if (!answer.received) {
        commentFailed(answer.response);
        co_return;
    }
    if (answer.response.code != 0) {
        Platform::MessageDialog dialog(CommentServer::failureMessage(answer.response.msg));
        co_await dialog.ShowAsync();
        co_return;
    }
    try {
        const bool stillHere = co_await reloadComments();
        if (!stillHere)
            co_return;
        // The comment that stood just before the deleted one.
        if (previndex >= 0)
            co_await scrollToComment(previndex);
    } catch (const std::exception &e) {
        Data::AppLogs::WriteError(QStringLiteral("DeleteComment"), QStringLiteral("response.cid = ") + answer.response.cid
                                                                       + QStringLiteral("\r\n") + QString::fromUtf8(e.what()));
    }
}

} // namespace Veltora::Views
