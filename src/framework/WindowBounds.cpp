/*
 * Finds the current window rectangle by trying its sources in turn, and gives an empty one when
 * there is neither a window nor a screen. A value from setForTests comes before all of them until
 * nullopt clears it.
 */
#include "framework/WindowBounds.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace Veltora::Controls {

namespace {
std::optional<QRectF> &pinned()
{
    static std::optional<QRectF> value;
    return value;
}
} // namespace

QRectF WindowBounds::current()
{
    if (pinned())
        return *pinned();
    if (QWindow *w = QGuiApplication::focusWindow())
        return QRectF(w->geometry());
    const auto windows = QGuiApplication::topLevelWindows();
    for (QWindow *w : windows) {
        if (w->isVisible())
            return QRectF(w->geometry());
    }
    if (QScreen *s = QGuiApplication::primaryScreen())
        return QRectF(s->availableGeometry());
    return {};
}

void WindowBounds::setForTests(std::optional<QRectF> bounds)
{
    pinned() = bounds;
}

} // namespace Veltora::Controls
