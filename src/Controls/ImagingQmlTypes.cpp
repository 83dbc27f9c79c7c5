/*
 * Makes the picture controls known to QML, some as C++ classes and some as QML documents from the
 * resources; a static flag turns repeated calls into no-ops.
 */
#include "ImagingQmlTypes.h"

#include "GifControl.h"
#include "ImageEx.h"
#include "ImageLoader.h"
#include "UserItem.h"
#include "VideoItem.h"

#include <QQmlEngine>
#include <QUrl>

namespace Veltora::Controls {

void registerImagingQmlTypes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    constexpr const char *uri = "Veltora";
    qmlRegisterType<ImageEx>(uri, 1, 0, "ImageExBase");
    qmlRegisterType<GifControl>(uri, 1, 0, "GifControl");
    // QML can name ImageLoader to reach its attached properties, but creating one as an element
    // fails with this message.
    qmlRegisterUncreatableType<ImageLoader>(uri, 1, 0, "ImageLoader", QStringLiteral("attached properties only"));
    qmlRegisterType(QUrl(QStringLiteral("qrc:/Controls/ImageEx.qml")), uri, 1, 0, "ImageEx");
    qmlRegisterType(QUrl(QStringLiteral("qrc:/Controls/Main/PlayButton.qml")), uri, 1, 0, "PlayButton");
    qmlRegisterType<UserItem>(uri, 1, 0, "UserItemBase");
    qmlRegisterType(QUrl(QStringLiteral("qrc:/Controls/Main/UserItem.qml")), uri, 1, 0, "UserItem");
    qmlRegisterType<VideoItem>(uri, 1, 0, "VideoItemBase");
    qmlRegisterType(QUrl(QStringLiteral("qrc:/Controls/Main/VideoItem.qml")), uri, 1, 0, "VideoItem");
}

} // namespace Veltora::Controls
