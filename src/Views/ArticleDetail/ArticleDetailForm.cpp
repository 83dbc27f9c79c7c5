#include "ArticleDetail.h"

#include "ArticleTexts.h"
#include "Views/CommentEditText.h"
#include "PictureAttachments.h"
#include "data/DeviceTypeHelper.h"
#include "platform/FilePicker.h"

// The comment form: reply and edit targets, the send and attach buttons, attached pictures.
// Both layouts hold a copy of the form; both copies show the same state.

namespace Veltora::Views {

namespace {
// Comments this deep take no answers (and are not offered for editing).
constexpr int kDeepestAnswerable = 18;
} // namespace

// Picks the box of the layout in use. It can be null, so callers have to check.
QQuickItem *ArticleDetail::currentBox() const
{
    return findElement(_ispivot ? QStringLiteral("txtNewCommentPivot") : QStringLiteral("txtNewComment"));
}

// The early return keeps FormChanged for real changes. qFuzzyCompare is unsuited to zero, but the
// values passed are 0.5 and 1.0.
void ArticleDetail::setSendButtonOpacity(double opacity)
{
    if (qFuzzyCompare(m_sendButtonOpacity, opacity))
        return;
    m_sendButtonOpacity = opacity;
    emit FormChanged();
}

// shade refers to the member being changed, so both buttons share this one check and signal.
void ArticleDetail::setShade(ButtonShade &shade, ButtonShade value)
{
    if (shade == value)
        return;
    shade = value;
    emit FormChanged();
}

void ArticleDetail::txtNewComment_TextChanging(const QString &text)
{
    SetupSendButton(text);
}

void ArticleDetail::SetupSendButton(const QString &text)
{
    // A send under way keeps the button dimmed: typing meanwhile must not allow a second one.
    if (m_running)
        return;
    setSendButtonOpacity(text.isEmpty() ? 0.5 : 1.0);
}

bool ArticleDetail::CheckSendButtonOpacity() const
{
    return m_sendButtonOpacity == 1.0;
}

void ArticleDetail::EnablePivotGestures()
{
    if (QQuickItem *pivot = findElement(QStringLiteral("PivotContainer")))
        pivot->setProperty("interactive", true);
}

void ArticleDetail::DisablePivotGestures()
{
    if (QQuickItem *pivot = findElement(QStringLiteral("PivotContainer")))
        pivot->setProperty("interactive", false);
}

// Coming back onto the button with the pointer still down shows Medium rather than Low.
// _isButtonPressed is shared with the attach button.
void ArticleDetail::SendButton_PointerEntered()
{
    if (CheckSendButtonOpacity())
        setShade(m_sendShade, _isButtonPressed ? ButtonShade::Medium : ButtonShade::Low);
}

void ArticleDetail::SendButton_PointerExited()
{
    if (CheckSendButtonOpacity())
        setShade(m_sendShade, ButtonShade::Transparent);
}

void ArticleDetail::SendButton_PointerPressed()
{
    if (!CheckSendButtonOpacity())
        return;
    DisablePivotGestures();
    _isButtonPressed = true;
    setShade(m_sendShade, ButtonShade::Medium);
}

// The shade is reset before the wait, so nothing of the page is used after SendComment, during
// which it may close.
QCoro::Task<> ArticleDetail::sendButtonReleased(bool inside)
{
    // A press that slid off the button ends like a release anywhere in the window.
    if (!inside) {
        ArticleDetail_PointerReleased();
        setShade(m_sendShade, ButtonShade::Transparent);
        co_return;
    }
    if (!CheckSendButtonOpacity())
        co_return;
    EnablePivotGestures();
    _isButtonPressed = false;
    setShade(m_sendShade, ButtonShade::Transparent);
    co_await SendComment();
}

void ArticleDetail::AttachButton_PointerEntered()
{
    setShade(m_attachShade, _isButtonPressed ? ButtonShade::Medium : ButtonShade::Low);
}

void ArticleDetail::AttachButton_PointerExited()
{
    setShade(m_attachShade, ButtonShade::Transparent);
}

void ArticleDetail::AttachButton_PointerPressed()
{
    DisablePivotGestures();
    _isButtonPressed = true;
    setShade(m_attachShade, ButtonShade::Medium);
}

// Starts the picker without waiting for a choice, so the shade can clear while the picker is still
// open.
void ArticleDetail::AttachButton_PointerReleased(bool inside)
{
    if (!inside) {
        ArticleDetail_PointerReleased();
        setShade(m_attachShade, ButtonShade::Transparent);
        return;
    }
    EnablePivotGestures();
    _isButtonPressed = false;
    ShowFilePicker();
    setShade(m_attachShade, ButtonShade::Transparent);
}

void ArticleDetail::ArticleDetail_PointerReleased()
{
    EnablePivotGestures();
    _isButtonPressed = false;
}

// The caret is placed by the box's current length, so the text has to be set before this is called
// with true, as Edit_Click does.
void ArticleDetail::focusCurrentBox(bool caretToEnd)
{
    QQuickItem *box = currentBox();
    if (!box)
        return;
    box->forceActiveFocus(Qt::OtherFocusReason);
    if (caretToEnd) {
        // Both boxes: the other one shows the same text once the layout switches.
        for (const QString &name : {QStringLiteral("txtNewComment"), QStringLiteral("txtNewCommentPivot")})
            if (QQuickItem *b = findElement(name))
                b->setProperty("cursorPosition", b->property("length"));
    }
}

const Data::CommentsSchema *ArticleDetail::takeFormTarget(QObject *sender, const QString &caption)
{
    // A refused target changes nothing: a reply being written must not turn silently into a
    // new comment while the panel still names whom it answers.
    const auto *comment = qobject_cast<Data::CommentsSchema *>(sender);
    if (!comment || comment->ComLevel() > kDeepestAnswerable)
        return nullptr;
    _replytoid.clear();
    _editid.clear();
    m_postModels->setReplyToVisibility(Data::Visibility::Visible);
    m_postModels->setReplyToText(caption);
    return comment;
}

void ArticleDetail::ReplyTo_Click(QObject *sender)
{
    // The cast is done here too because the caption needs the author before takeFormTarget runs.
    // For a wrong sender that call returns null and the caption is not used.
    const auto *author = qobject_cast<Data::CommentsSchema *>(sender);
    const Data::CommentsSchema *comment = takeFormTarget(sender, ArticleTexts::ReplyToPrefix + (author ? author->ComAuthor() : QString()));
    if (!comment)
        return;
    _replytoid = comment->ComID();
    focusCurrentBox(false);
}

// Replaces whatever was typed with the comment's text; _editid then makes the next send an edit.
void ArticleDetail::Edit_Click(QObject *sender)
{
    const Data::CommentsSchema *comment = takeFormTarget(sender, ArticleTexts::EditingCaption);
    if (!comment)
        return;
    _editid = comment->ComID();
    // The comment as its author typed it, not the site's HTML of it.
    QStringList pictures;
    for (const Data::Photo &photo : comment->Photos())
        pictures.append(photo.url);
    m_postModels->setCommentText(CommentEditText::fromHtml(comment->ComContent(), pictures));
    focusCurrentBox(true);
}

void ArticleDetail::ReplyTo_Cancel()
{
    UnfocusCommentForm();
}

// Runs after an accepted send as well as on cancel. _editid is tested before it is cleared,
// because it tells an edit from a reply. Attached pictures are not touched. Both boxes are checked
// for focus, since the layout may have switched.
void ArticleDetail::UnfocusCommentForm()
{
    m_postModels->setReplyToVisibility(Data::Visibility::Collapsed);
    m_postModels->setReplyToText(QString(""));
    _replytoid.clear();
    _commentText = QString("");
    // A cancelled edit takes its text away; a cancelled reply keeps what was typed.
    if (!_editid.isEmpty())
        m_postModels->setCommentText(QString(""));
    _editid.clear();
    for (const QString &name : {QStringLiteral("txtNewComment"), QStringLiteral("txtNewCommentPivot")})
        if (QQuickItem *box = findElement(name); box && box->hasActiveFocus())
            box->setFocus(false);
}

void ArticleDetail::txtNewComment_GotFocus()
{
    // Without a keyboard the on-screen one needs the room of the bar.
    if (!Data::DeviceTypeHelper::IsKeyboardConnected())
        (_ispivot ? m_cb3 : m_cb1)->setVisible(false);
}

void ArticleDetail::txtNewComment_LostFocus()
{
    if (!Data::DeviceTypeHelper::IsKeyboardConnected())
        (_ispivot ? m_cb3 : m_cb1)->setVisible(true);
}

void ArticleDetail::RemoveAttachedPicture_Tapped(QObject *sender)
{
    auto *picture = qobject_cast<Data::PictureItem *>(sender);
    PostViewModels::Photos *photos = m_postModels->SelectedPhotos();
    if (!picture || !photos)
        return;
    const auto items = photos->items();
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i).data() == picture) {
            m_uploadedAddresses.removeIf([&](const QPair<Picture, QString> &entry) { return entry.first == items.at(i); });
            photos->removeAt(i);
            return;
        }
}

// Pictures added before a failure or the limit stay attached. An unreadable file gives a notice
// and the next one is tried, while reaching the limit ends the loop. The photo list is fetched
// anew for each file because it may have changed during the waits.
QCoro::Task<> ArticleDetail::ShowFilePicker()
{
    QPointer<ArticleDetail> self(this);
    QPointer<QQuickItem> context(Item());
    const QStringList paths = co_await Platform::FilePicker::PickPictures(context);
    for (const QString &path : paths) {
        // One file after the other: each shows as soon as it is read.
        const PictureAttachments::Item picture = co_await PictureAttachments::load(path);
        if (!self)
            co_return;
        if (!picture) {
            co_await showNotice(ArticleTexts::UploadFailedText);
            if (!self)
                co_return;
            continue;
        }
        QPointer<PostViewModels::Photos> photos(m_postModels->SelectedPhotos());
        if (!photos)
            co_return;
        const PictureAttachments::Addition addition = PictureAttachments::add(photos->items(), {picture});
        if (addition.limitReached) {
            co_await showNotice(ArticleTexts::PictureLimitText);
            co_return;
        }
        for (const auto &added : addition.added)
            photos->Add(added);
    }
}

void ArticleDetail::cm_hold()
{
    // Holding a comment does nothing: its actions are its own buttons and its menu.
}

} // namespace Veltora::Views
