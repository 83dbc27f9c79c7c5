#pragma once

#include "data/ViewModelBases.h"

namespace Veltora::Views {

// The comments model of the comment lists and of the article page: the shared comment
// loading with the comments data source.
class CommentsViewModel : public Data::CommentsBase<Data::CommentsSchema>
{
    Q_OBJECT
public:
    using CommentsBase::CommentsBase;

protected:
    std::shared_ptr<Data::IDataSource<Data::CommentsSchema>> CreateDataSource() override;
};

} // namespace Veltora::Views
