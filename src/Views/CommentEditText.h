#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace Veltora::Views {

// A comment as its author typed it, from the HTML the site keeps: line breaks for <br> and
// paragraph ends, a link as its address, each picture address on a line of its own (also the
// attached pictures the HTML does not show), no other markup, character references decoded
// once. What the edit form starts from, and what the comment lists show (the site keeps
// comments as HTML; the text block shows plain text with live links).
class CommentEditText : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    static QString fromHtml(const QString &html, const QStringList &attachedPictures = {});
    // For QML: the text a comment list shows for a comment's HTML.
    Q_INVOKABLE QString shownText(const QString &html) const { return fromHtml(html); }
};

} // namespace Veltora::Views
