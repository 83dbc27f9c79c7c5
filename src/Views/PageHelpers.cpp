/*
 * Shows a picture viewer over a page and closes it again, prepares a page's command bar and copies
 * comment links. The shell's root page holds the current viewer: openViewer registers it there,
 * and the other viewer methods look it up there, so no pointer is kept here.
 */
#include "PageHelpers.h"

#include "App.h"
#include "MainPage.h"
#include "Controls/ImageViewer/ApplicationView.h"
#include "Controls/ImageViewer/ImageViewer.h"
#include "ArticleDetail/CommentServer.h"
#include "data/AppGlobals.h"
#include "platform/CommandBar.h"

#include <QClipboard>
#include <QGuiApplication>

namespace Veltora::Views {

bool PageHelpers::openViewer(QQuickItem *layoutRoot, const QString &content, const QString &url,
                             const QList<Data::Photo> &photos)
{
    if (url.isEmpty() || !layoutRoot || !App::RootPage)
        return false;
    auto *viewer = new Controls::ImageViewer;
    // Owned by the page it shows on: it goes with the page if it is still open then.
    viewer->setParent(layoutRoot);
    App::RootPage->setIV(viewer);
    // Set through the class, not the instance, and before IsOpen and the parent item, so that they
    // are in place when the viewer appears.
    Controls::ImageViewer::SetCurrentContent(content);
    Controls::ImageViewer::SetCurrentUri(url);
    Controls::ImageViewer::setPhotos(photos);
    QObject::connect(viewer, &Controls::ImageViewer::CancelComplete, viewer,
                     [viewer](const Controls::ImageViewCancel &result) {
                         if (result.TaskResult != Controls::TaskResult::Ok)
                             return;
                         // Disconnected first, so that a repeated signal cannot run this clean-up
                         // twice.
                         QObject::disconnect(viewer, &Controls::ImageViewer::CancelComplete, nullptr, nullptr);
                         viewer->setParentItem(nullptr);
                         // A newer viewer registered in the meantime stays the shell's viewer.
                         if (App::RootPage && App::RootPage->IV() == viewer)
                             App::RootPage->setIV(nullptr);
                         // Deferred, because the viewer is still emitting the signal that runs
                         // this code.
                         viewer->deleteLater();
                     });
    viewer->IsOpen = true;
    viewer->setParentItem(layoutRoot);
    return true;
}

bool PageHelpers::viewerOpen()
{
    QObject *viewer = App::RootPage ? App::RootPage->IV() : nullptr;
    return viewer && viewer->property("IsOpen").toBool();
}

void PageHelpers::closeOpenViewer()
{
    if (!viewerOpen())
        return;
    // viewerOpen() has just established that neither RootPage nor IV() is null.
    QObject *viewer = App::RootPage->IV();
    Controls::ApplicationView *view = Controls::ApplicationView::GetForCurrentView();
    if (view && view->IsFullScreenMode())
        QMetaObject::invokeMethod(viewer, "ExitFS");
    else
        QMetaObject::invokeMethod(viewer, "Hide");
}

void PageHelpers::copyCommentLink(const QString &cid)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(CommentServer::commentLink(cid));
}

void PageHelpers::prepareBar(Platform::CommandBar *bar)
{
    bar->setOpacity(0.9);
    bar->setClosedDisplayMode(Data::AppGlobals::Current().IsMobile() ? Platform::CommandBar::ClosedDisplayModeKind::Minimal
                                                                    : Platform::CommandBar::ClosedDisplayModeKind::Compact);
    bar->setVerticalAlignment(Platform::CommandBar::VerticalAlignmentKind::Bottom);
    // RepliesList calls this again whenever it rebuilds its bar; without the clear, the old
    // buttons would stay beside the new ones.
    bar->clearPrimaryCommands();
}

} // namespace Veltora::Views
