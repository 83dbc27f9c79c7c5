/*
 * Builds a comment reply that reads as failed, with code -1.
 */
#include "ServerRecords.h"

namespace Veltora::Data {

CommentResponse::CommentResponse(const QString &error)
    : code(-1)
    , msg(error)
{
}

} // namespace Veltora::Data
