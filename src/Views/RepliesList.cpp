/*
 * Runs a page of replies: it builds the command bar, keeps a selection mode, and marks replies
 * read or deletes them, on the server first and then in the shown list. In selection mode those
 * two actions work on selectedIds(), otherwise on all replies. Mode changes go through
 * setSelectionMode, which also rebuilds the bar. Both actions, when they run to the end, refresh
 * the shell's counters, hide the progress bar and emit ActionDone. Since they are coroutines, they
 * check after a wait that the page still exists.
 */
#include "RepliesList.h"
#include "PageHelpers.h"

#include "App.h"
#include "MainPage.h"
#include "ArticleDetail/CommentServer.h"
#include "data/AppGlobals.h"
#include "data/CommentsSchema.h"
#include "data/Network.h"
#include "data/UserInfo.h"
#include "platform/Dispatcher.h"
#include "platform/MessageDialog.h"

namespace Veltora::Views {

namespace {
const QString readStatus = QStringLiteral("read");

// The text is taken by value: commentFailed does not await this coroutine, so a reference to its
// temporary string would dangle while the dialog shows.
QCoro::Task<> showFailure(QString content)
{
    Platform::MessageDialog dialog(content, QStringLiteral("Ошибка сети"));
    co_await dialog.ShowAsync();
}
} // namespace

RepliesList::RepliesList(QObject *parent)
    : CommentListPage(QStringLiteral("RepliesList"), QUrl(QStringLiteral("qrc:/Views/RepliesList.qml")),
                      QStringLiteral("/client/main/get_replist.php?isuwp=1"), parent),
      m_selection(new Controls::ListSelection(this))
{
    // Static, so the page built last replaces the view model of the one before.
    RepliesListViewModel = m_viewModel;
    // During construction the virtual call resolves to this class, so a subclass's override would
    // not run here.
    SetupAppBar();
}

void RepliesList::SetupAppBar()
{
    PageHelpers::prepareBar(m_cb);
    m_cb->setVisible(true);
    const bool selecting = _isSelectionMode;
    // Both labels of a button share one handler, which reads _isSelectionMode itself when it runs.
    // Label and action stay in step because setSelectionMode rebuilds the bar.
    const struct
    {
        int glyph;
        QString normal;
        QString selection;
        std::function<void()> action;
    } buttons[] = {
        {0xE72C, QStringLiteral("Обновить"), QStringLiteral("Обновить"), [this] { RefreshReplies(); }},
        {0xE133, QStringLiteral("Выбрать"), QStringLiteral("Отмен. выбор"), [this] { SelectReplies(); }},
        {0xE081, QStringLiteral("Все как прочит."), QStringLiteral("Отмет. как прочит."), [this] { MarkAsReadReplies(); }},
        {0xE107, QStringLiteral("Удалить все"), QStringLiteral("Удал. выбранные"), [this] { DeleteReplies(); }},
    };
    for (const auto &b : buttons) {
        auto *button = new Platform::AppBarButton(b.glyph, selecting ? b.selection : b.normal);
        // The connection keeps its own copy of the handler, so it does not depend on the local
        // array; with the page as context it ends when the page is destroyed.
        connect(button, &Platform::AppBarButton::Click, this, b.action);
        m_cb->addPrimaryCommand(button);
    }
}

void RepliesList::setSelectionMode(bool on)
{
    // Leaving the mode empties the selection, so callers have to take selectedIds() before they
    // call this.
    if (!on)
        m_selection->clear();
    // The signal marks a real change only, while the bar below is rebuilt on every call.
    if (_isSelectionMode != on) {
        _isSelectionMode = on;
        emit SelectionModeChanged();
    }
    SetupAppBar();
}

void RepliesList::RefreshCall()
{
    // The mode ends before the reload, because the selected replies may no longer be in the new
    // list.
    setSelectionMode(false);
    CommentListPage::RefreshCall();
}

QCoro::Task<> RepliesList::RefreshReplies()
{
    // The check sits here and not in RefreshCall, so a press while offline leaves both the
    // selection and the list as they are.
    if (Data::Network::isConnected())
        RefreshCall();
    co_return;
}

void RepliesList::SelectReplies()
{
    setSelectionMode(!_isSelectionMode);
}

void RepliesList::ToggleSelection(QObject *item)
{
    if (_isSelectionMode && item)
        m_selection->toggle(QVariant::fromValue(item));
}

bool RepliesList::isSelected(QObject *item) const
{
    return item && m_selection->contains(QVariant::fromValue(item));
}

QStringList RepliesList::selectedIds() const
{
    // Only replies still in the list count: a reply may have gone with a refresh.
    const auto shown = m_viewModel->CommentsModel()->CommentsList();
    QStringList ids;
    // If the selected replies have the ids 7, 9 and 7 and the one with id 9 has left the list, the
    // result is just 7: a missing reply is skipped and a repeated id is added once.
    for (const QVariant &selected : m_selection->SelectedItems()) {
        auto *reply = qobject_cast<Data::CommentsSchema *>(selected.value<QObject *>());
        if (!reply)
            continue;
        // Compared by object, not by id: a new object that carries the same id after a refresh
        // does not count as selected.
        const bool inList = std::any_of(shown.begin(), shown.end(), [reply](const auto &c) { return c.data() == reply; });
        if (inList && !ids.contains(reply->ComID()))
            ids.append(reply->ComID());
    }
    return ids;
}

QCoro::Task<> RepliesList::refreshCounters()
{
    // The shell's counters belong to the UI, so the switch to its thread comes before RootPage is
    // read. Without a shell nothing is updated.
    co_await Platform::Dispatcher::resumeOnUiThread();
    if (QPointer<MainPage> shell = App::RootPage)
        co_await shell->SetupCounters();
}

QCoro::Task<> RepliesList::MarkAsReadReplies()
{
    if (!Data::Network::isConnected())
        co_return;
    // Both guards are tested after each wait below, as the page can be closed meanwhile. On that
    // early way out ActionDone is not emitted.
    QPointer<RepliesList> self(this);
    QPointer<Views::CommentsViewModel> model(m_viewModel->CommentsModel());
    model->setProgressBarVisibility(Data::Visibility::Visible);
    const QString noType;
    if (_isSelectionMode) {
        const QStringList ids = selectedIds();
        // Nothing selected: nothing to tell the server.
        if (!ids.isEmpty()) {
            const QString joined = ids.join(QLatin1Char(','));
            const auto answer = co_await Data::UserInfo::SendRepliesCount(joined, noType);
            if (!self || !model)
                co_return;
            // Without a positive answer the shown statuses stay as they are, but selection mode
            // still ends and the counters are still refreshed.
            if (answer) {
                for (const auto &reply : model->CommentsList())
                    if (reply && ids.contains(reply->ComID()))
                        reply->setStatus(readStatus);
            }
        }
        setSelectionMode(false);
    } else {
        const QString noIds;
        const bool answered = co_await Data::UserInfo::ClearRepliesCount(noType, noIds);
        if (!self || !model)
            co_return;
        if (answered)
            for (const auto &reply : model->CommentsList())
                if (reply)
                    reply->setStatus(readStatus);
    }
    co_await refreshCounters();
    if (!self || !model)
        co_return;
    model->setProgressBarVisibility(Data::Visibility::Collapsed);
    emit ActionDone();
}

QCoro::Task<> RepliesList::DeleteReplies()
{
    if (!Data::Network::isConnected())
        co_return;
    QPointer<RepliesList> self(this);
    // Read once, before the dialog: the question is worded from this value, so the same value has
    // to decide what is deleted, even if the mode changes while the dialog is open.
    const bool selecting = _isSelectionMode;
    Platform::MessageDialog confirm(selecting ? QStringLiteral("Будут удалены выбранные ответы. Продолжить?")
                                              : QStringLiteral("Будут удалены все ответы. Продолжить?"));
    confirm.Commands.append({QStringLiteral("OK"), 0});
    confirm.Commands.append({QStringLiteral("Отмена"), 1});
    const int chosen = co_await confirm.ShowAsync();
    // Only the 0 given to the OK command goes on; any other result stops before the progress bar
    // is shown.
    if (!self || chosen != 0)
        co_return;
    QPointer<Views::CommentsViewModel> model(m_viewModel->CommentsModel());
    model->setProgressBarVisibility(Data::Visibility::Visible);
    const QString from = QStringLiteral("comment");
    if (selecting) {
        const QStringList ids = selectedIds();
        if (!ids.isEmpty()) {
            const QString joined = ids.join(QLatin1Char(','));
            const QString noAction;
            // The result is not needed here: with no action and "comment" as the source,
            // DeleteReply takes the deleted replies out of the list itself.
            co_await DeleteReply(joined, noAction, from);
            if (!self || !model)
                co_return;
        }
        setSelectionMode(false);
    } else {
        const QString all = QStringLiteral("all");
        const QString everything = QStringLiteral("-1");
        // With the action "all", DeleteReply skips its own removal loop, so the list is cleared
        // below.
        const bool deleted = co_await DeleteReply(everything, all, from);
        if (!self || !model)
            co_return;
        // Only what the server removed leaves the list.
        if (deleted && model->Comments())
            model->Comments()->clear();
    }
    co_await refreshCounters();
    if (!self || !model)
        co_return;
    model->setProgressBarVisibility(Data::Visibility::Collapsed);
    emit ActionDone();
}

QCoro::Task<bool> RepliesList::DeleteReply(QString cid, QString action, QString from)
{
    // Without a signed-in user the answer is false; nothing is posted and no message is shown.
    const auto user = Data::AppGlobals::Current().CurrentUser();
    if (!user)
        co_return false;
    QPointer<RepliesList> self(this);
    Platform::FormFields fields;
    fields.append({QStringLiteral("auth_code"), user->ID + QStringLiteral("::") + user->Password});
    if (action == QLatin1String("all"))
        fields.append({QStringLiteral("action"), action});
    fields.append({QStringLiteral("cid"), cid});
    const QString path = QStringLiteral("/client/main/del_reply.php");
    const QString source = QStringLiteral("DeleteReply");
    const CommentServer::Answer answer = co_await CommentServer::post(path, fields, source);
    if (!self)
        co_return false;
    if (!answer.succeeded()) {
        commentFailed(answer.response.msg);
        co_return false;
    }
    // Any other combination leaves the shown list to the caller.
    if (action.isEmpty() && from == QLatin1String("comment")) {
        Data::ObservableCollectionBase *shown = m_viewModel->CommentsModel()->Comments();
        for (const QString &id : cid.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (!shown)
                break;
            // Read again for each id, since a removal shifts what follows: for "12,15" at
            // positions 2 and 3, removing 12 moves 15 to position 2. The index is then used on
            // Comments(), so both lists must hold the same replies in the same order.
            const auto replies = m_viewModel->CommentsModel()->CommentsList();
            for (int i = 0; i < replies.size(); ++i)
                if (replies.at(i) && replies.at(i)->ComID() == id) {
                    shown->removeAt(i);
                    break;
                }
        }
    }
    co_return true;
}

void RepliesList::commentFailed(const QString &msg)
{
    // Not awaited: the page finishes its steps while the dialog shows.
    showFailure(CommentServer::failureMessage(msg));
}

void RepliesList::GoToComment(QObject *item)
{
    if (!m_viewModel->CommentsModel()->Comments())
        return;
    auto *reply = qobject_cast<Data::CommentsSchema *>(item);
    if (!reply)
        return;
    // This changes the shown object only; it is not the server call that MarkAsReadReplies makes.
    reply->setStatus(readStatus);
    openComment(reply);
}

} // namespace Veltora::Views
