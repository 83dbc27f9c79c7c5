/*
 * Makes the C++ types and QML components of the HTML controls known to Qt once per process, so it
 * has to run before QML that imports them is loaded.
 */
#include "HtmlQmlTypes.h"

#include "CommentImageTapEventArgs.h"
#include "PostBlocksModel.h"
#include "PostEventArgs.h"
#include "PostItem.h"
#include "ScrollableTextBlock.h"
#include "Controls/ImagingQmlTypes.h"

#include <QQmlEngine>
#include <QUrl>

namespace Veltora::Html {

void registerHtmlQmlTypes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    Controls::registerImagingQmlTypes();
    qRegisterMetaType<HyperlinkClickEventArgs>();
    qRegisterMetaType<ImageTappedEventArgs>();
    qRegisterMetaType<ImageClickEventArgs>();
    qRegisterMetaType<CommentImageTapEventArgs>();
    constexpr const char *uri = "Veltora";
    qmlRegisterUncreatableType<PostBlocksModel>(uri, 1, 0, "PostBlocksModel", QStringLiteral("made by the post item"));
    // The C++ class takes a name ending in Base and the QML component the plain name, so both fit
    // in one module without a clash.
    qmlRegisterType<PostItem>(uri, 1, 0, "PostItemBase");
    qmlRegisterType(QUrl(QStringLiteral("qrc:/html/PostItem.qml")), uri, 1, 0, "PostItem");
    qmlRegisterType<ScrollableTextBlock>(uri, 1, 0, "ScrollableTextBlockBase");
    qmlRegisterType(QUrl(QStringLiteral("qrc:/html/ScrollableTextBlock.qml")), uri, 1, 0, "ScrollableTextBlock");
}

} // namespace Veltora::Html
