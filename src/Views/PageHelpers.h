#pragma once

#include "data/ServerRecords.h"

#include <QList>
#include <QQuickItem>
#include <QString>

namespace Veltora::Platform {
class CommandBar;
}

namespace Veltora::Views {

// What the reading pages share: the picture viewer they open and close, and the comment link
// they copy.
class PageHelpers
{
public:
    // Opens a new viewer on a tapped picture over the page's root item: the text whose pictures
    // it offers, the picture shown first and the attached ones. It becomes the shell's viewer and
    // leaves the page when it reports it closed. An empty address opens nothing.
    static bool openViewer(QQuickItem *layoutRoot, const QString &content, const QString &url,
                           const QList<Data::Photo> &photos);
    // A page that is left closes an open viewer (full screen is only left).
    static void closeOpenViewer();
    // Whether the shell's viewer is open.
    static bool viewerOpen();

    // A page's bar before its buttons go in: the look every page's bar has (slightly transparent,
    // minimal on a phone, compact elsewhere, at the bottom) and no primary commands.
    static void prepareBar(Platform::CommandBar *bar);

    // Puts the comment's link (CommentServer::commentLink) on the clipboard.
    static void copyCommentLink(const QString &cid);
};

} // namespace Veltora::Views
