#pragma once

#include <QImage>
#include <QString>

#include <functional>

class QQuickWindow;
class QSGTexture;

namespace Veltora::Platform {

// Textures made once per window and shared by every item that draws the same small picture (an
// icon at one size and colour, a placeholder). Called on the window's render thread, from an
// item's paint node update; the textures go with the window's scene graph.
class WindowTextures
{
public:
    // The texture kept under key, made from make() the first time; null when it gives no image.
    static QSGTexture *get(QQuickWindow *window, const QString &key, const std::function<QImage()> &make);
};

} // namespace Veltora::Platform
