#pragma once

#include "CommentsViewModel.h"
#include "data/BindableBase.h"

#include <QCoro/QCoroTask>
#include <QPointer>

namespace Veltora::Views {

// The view model of the comment stream and of the replies page.
class CommentsListViewModel : public Data::BindableBase
{
    Q_OBJECT
    Q_PROPERTY(QObject *CommentsModel READ commentsModelObject CONSTANT)
public:
    using BindableBase::BindableBase;

    // Made on the first read.
    Views::CommentsViewModel *CommentsModel();

    // The first load of the list; further pages follow as the list scrolls.
    QCoro::Task<> LoadData(bool isNetworkAvailable);
    void SetURL(const QString &url);
    QCoro::Task<> TestLoad(bool isNetworkAvailable);

private:
    QObject *commentsModelObject() { return CommentsModel(); }

    QPointer<Views::CommentsViewModel> _commentsModel;
};

} // namespace Veltora::Views
