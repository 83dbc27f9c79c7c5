#include "ImagingQmlTypes.h"

#include "GifControl.h"
#include "ImageEx.h"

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
    qmlRegisterType(QUrl(QStringLiteral("qrc:/Controls/ImageEx.qml")), uri, 1, 0, "ImageEx");
    qmlRegisterType(QUrl(QStringLiteral("qrc:/Controls/Main/PlayButton.qml")), uri, 1, 0, "PlayButton");
}

} // namespace Veltora::Controls
