#pragma once

#include <QString>
#include <QStringList>

namespace Veltora::Views {

// A comment as its author typed it, from the HTML the site keeps: line breaks for <br> and
// paragraph ends, a link as its address, each picture address on a line of its own (also the
// attached pictures the HTML does not show), no other markup, character references decoded
// once. What the edit form starts from.
class CommentEditText
{
public:
    static QString fromHtml(const QString &html, const QStringList &attachedPictures = {});
};

} // namespace Veltora::Views
