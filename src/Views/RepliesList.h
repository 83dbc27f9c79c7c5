#pragma once

#include "CommentsList.h"
#include "framework/BindableSelection.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>

namespace Veltora::Views {

// The replies other users wrote to the signed-in user's comments, 50 a page: refresh, a
// selection mode, mark as read and delete (the selected replies, or all of them).
class RepliesList : public CommentListPage
{
    Q_OBJECT
    Q_PROPERTY(bool IsSelectionMode READ IsSelectionMode NOTIFY SelectionModeChanged)
    Q_PROPERTY(QObject *Selection READ selectionObject CONSTANT)
public:
    explicit RepliesList(QObject *parent = nullptr);

    static inline QPointer<Views::CommentsListViewModel> RepliesListViewModel;
    static constexpr int PageSize = 50;
    static constexpr int FirstLoadDelayMs = 2000;

    void SetupAppBar() override;
    void RefreshCall() override;
    QCoro::Task<> RefreshReplies();
    void SelectReplies();
    QCoro::Task<> MarkAsReadReplies();
    QCoro::Task<> DeleteReplies();
    // Posts one deletion; on the server's yes the deleted replies leave the list. True when the
    // server confirmed.
    QCoro::Task<bool> DeleteReply(QString cid, QString action, QString from);
    void commentFailed(const QString &msg);

    // Opening a reply marks it read.
    Q_INVOKABLE void GoToComment(QObject *item) override;
    // A tap on an item in selection mode.
    Q_INVOKABLE void ToggleSelection(QObject *item);
    Q_INVOKABLE bool isSelected(QObject *item) const;

    bool IsSelectionMode() const { return _isSelectionMode; }
    Controls::ListSelection *Selection() const { return m_selection; }
    // The ids of the selected replies that are in the list, in selection order.
    QStringList selectedIds() const;

    static constexpr const char *DeleteFailedText = "Невозможно подключиться к Veltora. Ошибка при отправке запроса на сервер, ";

signals:
    void SelectionModeChanged();
    // A mark-as-read or a delete has finished (counters refreshed, progress hidden).
    void ActionDone();

protected:
    int perPage() const override { return PageSize; }
    int firstLoadDelayMs() const override { return FirstLoadDelayMs; }
    Data::PostNavigationType openType() const override { return Data::PostNavigationType::FromReply; }

private:
    QObject *selectionObject() const { return m_selection; }
    void setSelectionMode(bool on);
    QCoro::Task<> refreshCounters();

    Controls::ListSelection *m_selection;
    bool _isSelectionMode = false;
};

} // namespace Veltora::Views
