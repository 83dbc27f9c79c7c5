#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QQuickWindow;

namespace Veltora::Platform {

// Work the first frame does not need waits until that frame is on screen, so that the
// window shows as early as it can. Without a window to wait for (tests, headless runs)
// nothing waits.
class FirstFrame
{
public:
    // From now on work waits (for releaseOnFirstFrame, or at most a second).
    static void hold();
    // Lets the work go once the window's first frame is shown.
    static void releaseOnFirstFrame(QQuickWindow *window);
    // Runs fn on the interface thread once the first frame is shown (at once when nothing
    // waits); not at all if context is gone by then.
    static void whenShown(QObject *context, std::function<void()> fn);
    static bool isHeld();
    // Lets everything that waits run now.
    static void release();
    // Drops what waits, without running it, and stops holding.
    static void discard();
};

} // namespace Veltora::Platform
