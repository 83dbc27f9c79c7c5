#pragma once

#include <QList>
#include <QRect>
#include <QSize>

class QWindow;

namespace Veltora::Platform {

// The main window comes back as it was closed: its size, its place and whether it was maximised,
// kept in the local settings. A place that no screen shows any more (a monitor gone, a smaller
// one) is moved and shrunk onto the nearest screen.
class WindowPlacement
{
public:
    // Before the window first shows: the saved size, place and state, when there are any.
    static void restore(QWindow *window);
    // Shows the window, the first time in the state it was closed in.
    static void show(QWindow *window);
    // Follows the window's normal size and place (a maximised window still has one) and keeps
    // them, with the state, as the window closes or goes.
    static void watch(QWindow *window);
    static void save(const QWindow *window);

    // Where a saved frame goes on the screens now there (their available areas): it stays
    // where it was when its top strip (where it is grabbed) is wholly on a screen and its
    // size fits that screen; otherwise it moves onto the screen it overlaps most (the first
    // when none), shrunk to fit but never below minimum.
    static constexpr int GrabStrip = 48;
    static QRect placed(const QRect &saved, const QList<QRect> &screens, const QSize &minimum);
};

} // namespace Veltora::Platform
