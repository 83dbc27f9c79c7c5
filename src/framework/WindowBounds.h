#pragma once

#include <QRectF>
#include <optional>

namespace Veltora::Controls {

// The bounds of the application's current window in view pixels: the focus
// window, else the first visible top-level window, else the primary screen's
// available area. Tests pin it.
class WindowBounds
{
public:
    static QRectF current();
    static void setForTests(std::optional<QRectF> bounds);
};

} // namespace Veltora::Controls
