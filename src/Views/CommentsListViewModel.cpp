/*
 * Owns the comments model, made on first use as a child of this object, and forwards the address
 * and the load calls to it.
 */
#include "CommentsListViewModel.h"

namespace Veltora::Views {

CommentsViewModel *CommentsListViewModel::CommentsModel()
{
    // The guarded pointer is also null after the model has been deleted, so the next read makes a
    // new one.
    if (!_commentsModel)
        _commentsModel = new Views::CommentsViewModel(this);
    return _commentsModel;
}

QCoro::Task<> CommentsListViewModel::LoadData(bool isNetworkAvailable)
{
    QPointer<Views::CommentsViewModel> model(CommentsModel());
    co_await model->LoadItems(isNetworkAvailable, true);
}

void CommentsListViewModel::SetURL(const QString &url)
{
    CommentsModel()->SetURL(url);
}

QCoro::Task<> CommentsListViewModel::TestLoad(bool isNetworkAvailable)
{
    QPointer<Views::CommentsViewModel> model(CommentsModel());
    co_await model->LoadPostComments(isNetworkAvailable);
}

} // namespace Veltora::Views
