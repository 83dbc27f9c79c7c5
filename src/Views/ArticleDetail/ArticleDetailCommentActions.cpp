/*
 * Posts new comments, edits, votes and deletions through CommentServer and brings the page in line
 * with each answer. A send copies the form into m_running, uploads its pictures, posts the text
 * and notes the outcome in m_running, which also keeps a second send out until it is reset. A
 * successful send, edit or deletion reloads the comment list and scrolls within it, while a vote
 * only changes the comment object in place. The page can be destroyed during a co_await, so the
 * coroutines hold it and its models in QPointers and test those before touching members again.
 * Click handlers start their coroutines without awaiting them.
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

// Runs one press of the send button from start to end: snapshot, upload, then post as a new
// comment or as an edit, depending on whether an edit id was set. Leaving early is only allowed
// before m_running is set or once the page is gone; any other early return would leave m_running
// filled and block every later send.
QCoro::Task<> ArticleDetail::SendComment()
{
    // One send at a time; what the form does meanwhile is for the next one.
    if (m_running)
        co_return;
    QPointer<ArticleDetail> self(this);
    QPointer<ArticleViewModel> postModel(m_postModels->PostModel());
    postModel->setProgressBarVisibility(Data::Visibility::Visible);
    if (!Data::AppGlobals::Current().CurrentUser()) {
        postModel->setProgressBarVisibility(Data::Visibility::Collapsed);
        co_return;
    }
    // Text, target and pictures are taken together, as they are at the press.
    CommentSend send;
    send.text = m_postModels->CommentText();
    send.replyto = _replytoid;
    send.editid = _editid;
    if (m_postModels->SelectedPhotos())
        send.pictures = m_postModels->SelectedPhotos()->items();
    _commentText = send.text;
    setSendButtonOpacity(0.5);
    // This stores a copy, so later changes to the local send do not reach m_running by themselves.
    // From here on clearSent and the outcome work on the copy.
    m_running = send;
    bool uploaded = true;
    // Pictures go up first because the posted text is built from their addresses. A failed upload
    // skips the post and leaves the outcome at Nothing, so the button then follows the form's
    // text.
    if (!send.pictures.isEmpty()) {
        const std::optional<QStringList> urls = co_await UploadFile(send.pictures);
        if (!self)
            co_return;
        uploaded = urls.has_value();
        if (urls) {
            // A picture taken off the form meanwhile is not published; the others keep their order.
            QList<Picture> kept;
            QStringList keptUrls;
            const auto attached = m_postModels->SelectedPhotos()->items();
            for (int i = 0; i < send.pictures.size(); ++i)
                if (attached.contains(send.pictures.at(i))) {
                    kept.append(send.pictures.at(i));
                    keptUrls.append(urls->at(i));
                }
            // With pictures A, B, C and B taken off during the upload, kept becomes A, C and
            // keptUrls the first and third address. m_running needs the same list, since clearSent
            // later takes exactly those pictures off the form. send.text stays as typed, because
            // clearSent compares it with the form; only _commentText gets the addresses.
            send.pictures = kept;
            m_running->pictures = kept;
            _commentText = CommentServer::withAddresses(send.text, keptUrls);
        }
    }
    if (uploaded) {
        // Named first: GCC 12 frees temporaries of a co_await expression too early.
        const QString text = _commentText;
        if (send.editid.isEmpty()) {
            const QString pid = _pid;
            const QString replyto = send.replyto;
            co_await SendComment(pid, text, replyto);
        } else {
            const QString cid = send.editid;
            co_await EditComment(text, cid);
        }
        if (!self)
            co_return;
    }
    // Read before the reset, which destroys the stored outcome. The reset in turn comes before the
    // button is set up, so that isSending() is already false by then.
    const CommentSend::Outcome outcome = m_running->outcome;
    m_running.reset();
    // A failed send can be sent again at once; otherwise the button follows what the form holds now.
    if (outcome == CommentSend::Outcome::Failed)
        setSendButtonOpacity(1.0);
    else
        SetupSendButton(m_postModels->CommentText());
    if (postModel)
        postModel->setProgressBarVisibility(Data::Visibility::Collapsed);
}

// Posts a new comment. Empty text or a missing user returns false without an outcome or a dialog,
// so the caller sees Nothing rather than Failed.
QCoro::Task<bool> ArticleDetail::SendComment(QString pid, QString text, QString replyto)
{
    if (text.isEmpty())
        co_return false;
    const auto user = Data::AppGlobals::Current().CurrentUser();
    if (!user)
        co_return false;
    QPointer<ArticleDetail> self(this);
    const auto fields = CommentServer::newCommentFields(*user, pid, text, replyto, Data::DeviceTypeHelper::GetDeviceTypeString());
    const QString path = CommentServer::AddPath;
    const QString source = QStringLiteral("SendComment");
    const CommentServer::Answer answer = co_await CommentServer::post(path, fields, source);
    if (!self)
        co_return false;
    if (m_running)
        m_running->outcome = answer.succeeded() ? CommentSend::Outcome::Sent : CommentSend::Outcome::Failed;
    // commentSent and commentFailed have to be called while m_running is still set, because the
    // success reaction reads from it what to clear. The success path does not wait for the list to
    // reload, so the next send can start meanwhile. The failure path does wait when the answer was
    // lost, which keeps the send marked as running until that reload ends.
    if (answer.succeeded()) {
        commentSent(answer.response);
        co_return true;
    }
    commentFailed(answer.response);
    co_await reloadAfterLostAnswer(answer);
    co_return false;
}

// Wraps a single post in showing and hiding the progress bar. The bar is hidden before the page is
// tested, because the article model is tracked on its own and may still exist when the page does
// not. An empty result therefore means only that the page is gone; a failed post still returns an
// answer.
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

// The counterpart of the three-argument SendComment for an existing comment, with the same early
// returns and the same handling of the outcome. An empty answer needs no reaction, as there is no
// page left to show one.
QCoro::Task<bool> ArticleDetail::EditComment(QString text, QString cid)
{
    if (text.isEmpty())
        co_return false;
    const auto user = Data::AppGlobals::Current().CurrentUser();
    if (!user)
        co_return false;
    QPointer<ArticleDetail> self(this);
    const auto fields = CommentServer::editFields(*user, cid, text);
    const QString path = CommentServer::EditPath;
    const QString source = QStringLiteral("EditComment");
    const auto answer = co_await postShowingProgress(path, fields, source);
    if (!answer || !self)
        co_return false;
    if (m_running)
        m_running->outcome = answer->succeeded() ? CommentSend::Outcome::Sent : CommentSend::Outcome::Failed;
    if (answer->succeeded()) {
        commentSent(answer->response);
        co_return true;
    }
    commentFailed(answer->response);
    co_await reloadAfterLostAnswer(*answer);
    co_return false;
}

// The answer is taken by reference, so the caller must keep it alive until this task ends; both
// callers hold it in their own coroutine frame and await the call. A failing reload is logged and
// goes no further, so it cannot break off the send that is waiting.
QCoro::Task<> ArticleDetail::reloadAfterLostAnswer(const CommentServer::Answer &answer)
{
    if (!answer.lost)
        co_return;
    try {
        co_await reloadComments();
    } catch (const std::exception &e) {
        Data::AppLogs::WriteError(QStringLiteral("commentFailed"), QString::fromUtf8(e.what()));
    }
}

// Returns one address per picture, in the order given, and uploads only those without a remembered
// address. Example: for A, B, C with B known from an earlier send, A and C are uploaded, their two
// addresses are stored, and the result is read back as A, B, C.
QCoro::Task<std::optional<QStringList>> ArticleDetail::UploadFile(QList<Picture> pictures)
{
    QPointer<ArticleDetail> self(this);
    QPointer<PostViewModels> models(m_postModels);
    const auto user = Data::AppGlobals::Current().CurrentUser();
    if (!user || !models->SelectedPhotos())
        co_return std::nullopt;
    models->setUploadProgressValue(0);
    models->setUploadProgressVisibility(Data::Visibility::Visible);
    // Addresses of pictures no longer attached are of no use; pictures already uploaded by a
    // send that failed later are not sent again.
    const auto attached = models->SelectedPhotos()->items();
    // An entry goes only when its picture is neither on the form nor part of this send. Testing
    // the form alone would drop the address of a picture that this send still has to look up
    // below.
    m_uploadedAddresses.removeIf([&](const QPair<Picture, QString> &entry) {
        return !attached.contains(entry.first) && !pictures.contains(entry.first);
    });
    auto addressOf = [this](const Picture &picture) -> std::optional<QString> {
        for (const auto &entry : std::as_const(m_uploadedAddresses))
            if (entry.first == picture)
                return entry.second;
        return std::nullopt;
    };
    QList<CommentServer::Picture> pending;
    QList<Picture> pendingItems;
    for (const Picture &picture : pictures) {
        if (!addressOf(picture)) {
            pending.append({picture->ImageStream, picture->Name});
            pendingItems.append(picture);
        }
    }
    // Starts as Uploaded so that a send whose pictures all have remembered addresses skips the
    // request and still builds its list.
    CommentServer::UploadOutcome outcome = CommentServer::UploadOutcome::Uploaded;
    if (!pending.isEmpty()) {
        const QString userid = user->ID;
        // The callback captures the QPointer instead of this, as it can be called while the page
        // is being left. When progressLength yields nothing, the bar keeps its last value.
        auto progress = [self](qint64 sent, qint64 total) {
            if (!self)
                return;
            if (const auto length = CommentServer::progressLength(sent, total, self->_windowWidth))
                self->m_postModels->setUploadProgressValue(*length);
        };
        const CommentServer::UploadResult result = co_await CommentServer::upload(pending, userid, progress);
        if (!self)
            co_return std::nullopt;
        outcome = result.outcome;
        // Pairs by position: result.urls must hold one address per pending picture, in the same
        // order.
        if (outcome == CommentServer::UploadOutcome::Uploaded)
            for (int i = 0; i < pendingItems.size(); ++i)
                m_uploadedAddresses.append({pendingItems.at(i), result.urls.at(i)});
    }
    std::optional<QStringList> urls;
    if (outcome == CommentServer::UploadOutcome::Uploaded) {
        urls = QStringList();
        for (const Picture &picture : pictures)
            urls->append(addressOf(picture).value_or(QString()));
    }
    if (models)
        models->setUploadProgressVisibility(Data::Visibility::Collapsed);
    if (outcome == CommentServer::UploadOutcome::ErrorAnswer)
        co_await showNotice(ArticleTexts::UploadErrorAnswerText);
    else if (!urls)
        co_await showNotice(ArticleTexts::UploadFailedText);
    if (!self)
        co_return std::nullopt;
    co_return urls;
}

// The task is not awaited, but a QCoro task runs at once up to its first suspension. The form is
// therefore cleared before this returns, while the caller's m_running is still set.
void ArticleDetail::commentSent(Data::CommentResponse response)
{
    afterCommentSent(response);
}

// True means the page still exists, not that anything was loaded: an unusable article id also
// gives true. After the load only locals are touched, because the page may have gone meanwhile;
// callers must stop on false.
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

// Compares the form with the snapshot piece by piece. If "abc" was sent and the box now holds
// "abcd", the text stays; if the text is unchanged but another reply target was chosen, the text
// is cleared and UnfocusCommentForm is not called.
void ArticleDetail::clearSent(const CommentSend &sent)
{
    const bool textAsSent = m_postModels->CommentText() == sent.text;
    const bool targetAsSent = _replytoid == sent.replyto && _editid == sent.editid;
    // What was typed or chosen during the send stays for the next one.
    if (textAsSent) {
        m_postModels->setCommentText(QString(""));
        if (targetAsSent)
            UnfocusCommentForm();
    }
    PostViewModels::Photos *photos = m_postModels->SelectedPhotos();
    for (const Picture &picture : sent.pictures) {
        // Forgetting the address means that the same picture, attached again later, is uploaded
        // anew. This happens even if the picture has already left the form, in which case the
        // lookup below gives -1 and nothing is removed.
        m_uploadedAddresses.removeIf([&](const QPair<Picture, QString> &entry) { return entry.first == picture; });
        if (!photos)
            continue;
        const auto items = photos->items();
        const qsizetype at = items.indexOf(picture);
        if (at >= 0)
            photos->removeAt(int(at));
    }
}

QCoro::Task<> ArticleDetail::afterCommentSent(Data::CommentResponse response)
{
    QPointer<ArticleDetail> self(this);
    // This must stay ahead of the first co_await, since the sending coroutine resets m_running as
    // soon as this one suspends.
    if (m_running) {
        clearSent(*m_running);
    } else {
        m_postModels->setCommentText(QString(""));
        UnfocusCommentForm();
    }
    try {
        const bool stillHere = co_await reloadComments();
        if (!stillHere)
            co_return;
        // The position is looked up after the reload, by the id from the server's answer, because
        // earlier positions no longer hold in the reloaded list.
        const int index = commentIndex(response.cid);
        co_await scrollToComment(index);
        // The reloaded comments still grow as their texts and pictures arrive.
        if (self && index >= 0)
            keepCommentInView(index);
    } catch (const std::exception &e) {
        Data::AppLogs::WriteError(QStringLiteral("commentSent"), QStringLiteral("response.cid = ") + response.cid
                                                                     + QStringLiteral("\r\n") + QString::fromUtf8(e.what()));
    }
    if (self)
        emit CommentSendFinished(true);
}

void ArticleDetail::commentFailed(Data::CommentResponse response)
{
    afterCommentFailed(response);
}

// Shared by failed sends, edits and votes, and by deletions that got no answer. The signal waits
// until the dialog is closed, whereas commentFailed returns as soon as the dialog is open, so a
// reload after a lost answer can run behind it.
QCoro::Task<> ArticleDetail::afterCommentFailed(Data::CommentResponse response)
{
    QPointer<ArticleDetail> self(this);
    if (!m_postModels->CommentText().isEmpty())
        focusCurrentBox(false);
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

// Decides whether a vote may be sent. ComVoted 1 stands for a vote already given and 2 for the
// user's own comment; each ends in a notice without a request. The action is taken by value
// because the coroutine outlives the click handler that started it.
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

// Applies an accepted vote without a reload. From a CR of 4, "add" gives 5 and "subtract" gives 3,
// and both set ComVoted to 1, so the next tap gets the already-voted notice. The comment is
// searched again by id, as the list may have changed during the request; if it is gone, nothing
// happens.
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

QCoro::Task<> ArticleDetail::deleteClicked(QString cid)
{
    QPointer<ArticleViewModel> postModel(m_postModels->PostModel());
    postModel->setProgressBarVisibility(Data::Visibility::Visible);
    // Taken before the request, because the comment can no longer be found once it is deleted and
    // the list reloaded. A comment at position 5 passes 4 on; the first one passes -1, which means
    // no scrolling.
    const int position = commentIndex(cid);
    co_await DeleteComment(cid, position - 1);
    if (postModel)
        postModel->setProgressBarVisibility(Data::Visibility::Collapsed);
}

// Returns without a message unless the user is a moderator and the network is connected. A request
// without an answer goes through commentFailed, while an answer with a code other than 0 only
// shows its message and leaves the list as it is.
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
        if (previndex >= 0) {
            co_await scrollToComment(previndex);
            if (self)
                keepCommentInView(previndex);
        }
    } catch (const std::exception &e) {
        Data::AppLogs::WriteError(QStringLiteral("DeleteComment"), QStringLiteral("response.cid = ") + answer.response.cid
                                                                       + QStringLiteral("\r\n") + QString::fromUtf8(e.what()));
    }
}

} // namespace Veltora::Views
