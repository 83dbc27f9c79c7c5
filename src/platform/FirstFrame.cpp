#include "FirstFrame.h"

#include <QCoreApplication>
#include <QList>
#include <QQuickWindow>
#include <QTimer>
#include <utility>

namespace Veltora::Platform {

namespace {

struct Waiting
{
    QPointer<QObject> context;
    std::function<void()> fn;
};

bool g_held = false;
QMetaObject::Connection g_frame;
QList<Waiting> &waiting()
{
    static QList<Waiting> list;
    return list;
}

// A second without a frame (a window that starts hidden or minimised) lets the work go on.
constexpr int FallbackMs = 1000;

} // namespace

void FirstFrame::hold()
{
    if (g_held)
        return;
    g_held = true;
    QTimer::singleShot(FallbackMs, qApp, [] { release(); });
}

void FirstFrame::releaseOnFirstFrame(QQuickWindow *window)
{
    if (!window) {
        release();
        return;
    }
    QObject::disconnect(g_frame);
    // The frame is reported on the render thread; the work runs on the interface thread.
    g_frame = QObject::connect(window, &QQuickWindow::frameSwapped, qApp, [] { release(); }, Qt::QueuedConnection);
}

void FirstFrame::whenShown(QObject *context, std::function<void()> fn)
{
    if (!g_held) {
        fn();
        return;
    }
    waiting().append({QPointer<QObject>(context), std::move(fn)});
}

bool FirstFrame::isHeld()
{
    return g_held;
}

void FirstFrame::release()
{
    if (!g_held)
        return;
    g_held = false;
    QObject::disconnect(g_frame);
    const QList<Waiting> due = std::exchange(waiting(), {});
    for (const Waiting &w : due) {
        if (w.context)
            w.fn();
    }
}

void FirstFrame::discard()
{
    waiting().clear();
    release();
}

} // namespace Veltora::Platform
