#include "WindowPlacement.h"

#include "AppData.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace Veltora::Platform {

namespace {
const QString GeometryKey = QStringLiteral("WindowGeometry");
const QString MaximizedKey = QStringLiteral("WindowMaximized");
// The last normal frame of a watched window, kept on it: a maximised window reports the screen.
const char *NormalFrame = "veltoraNormalFrame";
// Set by restore() for the first show: a state given before the window shows is not kept by every
// platform.
const char *ShowMaximized = "veltoraShowMaximized";

QList<QRect> availableScreens()
{
    QList<QRect> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return areas;
}

// Shown as a plain window: its frame is its own, not the screen's. (An active window has
// WindowActive among its states: only these three change the frame.)
bool inNormalState(const QWindow *window)
{
    return window->isVisible() && !(window->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

int overlap(const QRect &a, const QRect &b)
{
    const QRect both = a.intersected(b);
    return both.isEmpty() ? 0 : both.width() * both.height();
}
} // namespace

QRect WindowPlacement::placed(const QRect &saved, const QList<QRect> &screens, const QSize &minimum)
{
    if (screens.isEmpty() || saved.isEmpty())
        return saved;
    const QRect strip(saved.topLeft(), QSize(saved.width(), std::min(GrabStrip, saved.height())));
    for (const QRect &screen : screens) {
        if (screen.contains(strip) && saved.width() <= screen.width() && saved.height() <= screen.height())
            return saved;
    }
    const QRect screen = *std::max_element(screens.begin(), screens.end(), [&](const QRect &a, const QRect &b) {
        return overlap(saved, a) < overlap(saved, b);
    });
    const QSize size(std::clamp(saved.width(), std::min(minimum.width(), screen.width()), screen.width()),
                     std::clamp(saved.height(), std::min(minimum.height(), screen.height()), screen.height()));
    const int x = std::clamp(saved.x(), screen.left(), screen.left() + screen.width() - size.width());
    const int y = std::clamp(saved.y(), screen.top(), screen.top() + screen.height() - size.height());
    return QRect(QPoint(x, y), size);
}

void WindowPlacement::restore(QWindow *window)
{
    SettingsContainer &settings = AppData::localSettings();
    const QRect saved = settings.value(GeometryKey).toRect();
    if (saved.isValid() && !saved.isEmpty()) {
        const QRect frame = placed(saved, availableScreens(), window->minimumSize());
        window->setGeometry(frame);
        window->setProperty(NormalFrame, frame);
    }
    window->setProperty(ShowMaximized, settings.value(MaximizedKey).toBool());
}

void WindowPlacement::show(QWindow *window)
{
    if (window->property(ShowMaximized).toBool()) {
        window->setProperty(ShowMaximized, false);
        window->showMaximized();
    } else {
        window->show();
    }
}

void WindowPlacement::watch(QWindow *window)
{
    const auto follow = [window] {
        if (inNormalState(window))
            window->setProperty(NormalFrame, window->geometry());
    };
    QObject::connect(window, &QWindow::xChanged, window, follow);
    QObject::connect(window, &QWindow::yChanged, window, follow);
    QObject::connect(window, &QWindow::widthChanged, window, follow);
    QObject::connect(window, &QWindow::heightChanged, window, follow);
    QObject::connect(window, &QWindow::visibleChanged, window, [window, follow](bool visible) {
        if (visible)
            follow();
        else
            save(window);
    });
}

void WindowPlacement::save(const QWindow *window)
{
    // The platform may not have told of its last move yet: a plain window's frame is read now.
    const QRect frame = inNormalState(window) ? window->geometry() : window->property(NormalFrame).toRect();
    if (!frame.isValid())
        return;
    SettingsContainer &settings = AppData::localSettings();
    settings.setValue(GeometryKey, frame);
    // Full screen is the picture viewer's, never the window's own state.
    settings.setValue(MaximizedKey, bool(window->windowStates() & Qt::WindowMaximized));
}

} // namespace Veltora::Platform
