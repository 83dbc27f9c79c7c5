#pragma once

#include <QMetaType>
#include <QString>

namespace Veltora::Html {

// An attached picture of a comment was tapped.
struct CommentImageTapEventArgs
{
    Q_GADGET
    Q_PROPERTY(QString ImageUrl MEMBER ImageUrl)
    Q_PROPERTY(QString CommentID MEMBER CommentID)
public:
    QString ImageUrl;
    QString CommentID;
};

} // namespace Veltora::Html

Q_DECLARE_METATYPE(Veltora::Html::CommentImageTapEventArgs)
