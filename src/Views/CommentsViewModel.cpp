/*
 * Supplies the shared comment loading with a new CommentsDataSource on each call.
 */
#include "CommentsViewModel.h"

namespace Veltora::Views {

std::shared_ptr<Data::IDataSource<Data::CommentsSchema>> CommentsViewModel::CreateDataSource()
{
    return std::make_shared<Data::CommentsDataSource>();
}

} // namespace Veltora::Views
