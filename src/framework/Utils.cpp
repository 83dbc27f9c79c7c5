/*
 * Keeps weak references to the main page's frame and root item in function-local statics, and
 * offers the helpers that work on them. Until the setters have run, or once the objects are
 * destroyed, NavigateAsync completes without navigating and StopPlayingAllGifs does nothing.
 * NavigateAsync suspends its coroutine and lets a callback posted to the dispatcher both navigate
 * and resume it.
 */
#include "Utils.h"

#include "Extensions.h"
#include "platform/Dispatcher.h"
#include "platform/NavigationFrame.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QQuickItem>
#include <coroutine>

namespace Veltora::Controls {

namespace {
QPointer<Platform::NavigationFrame> &frameSlot()
{
    static QPointer<Platform::NavigationFrame> frame;
    return frame;
}
QPointer<QQuickItem> &rootSlot()
{
    static QPointer<QQuickItem> item;
    return item;
}

struct NavigateOnUiThread
{
    QString pageType;
    QVariant parameter;
    // Never ready, so the navigation is posted even when the caller is already on the interface
    // thread.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        // Copied because resume() may destroy the coroutine frame that holds this awaiter while
        // the callback is still running.
        const QString type = pageType;
        const QVariant param = parameter;
        Platform::Dispatcher::post([type, param, handle] {
            if (auto *frame = frameSlot().data())
                frame->Navigate(type, param);
            // Runs without a frame too; otherwise the awaiting coroutine would stay suspended.
            handle.resume();
        }, Platform::Dispatcher::Priority::High);
    }
    void await_resume() const noexcept {}
};
} // namespace

void Utils::setRootFrame(Platform::NavigationFrame *frame)
{
    frameSlot() = frame;
}

Platform::NavigationFrame *Utils::rootFrame()
{
    return frameSlot();
}

void Utils::setRootItem(QQuickItem *item)
{
    rootSlot() = item;
}

QQuickItem *Utils::rootItem()
{
    return rootSlot();
}

QCoro::Task<> Utils::NavigateAsync(QString sourcePageType, QVariant parameter)
{
    // Named before awaiting: GCC 12 frees a temporary awaited in place too early.
    NavigateOnUiThread op{std::move(sourcePageType), std::move(parameter)};
    co_await op;
}

void Utils::StopPlayingAllGifs()
{
    QQuickItem *root = rootSlot();
    if (!root)
        return;
    // The picture controls say whether they play an animation and can stop it (StopPlaying shows the
    // play button again); only the first one that plays, breadth first, is stopped.
    QQuickItem *playing = nullptr;
    Extensions::VisitDescendants(root, [&](QQuickItem *item) {
        // The qualified name matches the C++ class, the short one a QML type such as
        // "ImageEx_QMLTYPE_4".
        if (!Extensions::isOfType(item, "Veltora::Controls::ImageEx") && !Extensions::isOfType(item, "ImageEx"))
            return true;
        if (item->property("IsPlaying").toBool())
            playing = item;
        return playing == nullptr;
    });
    // Called after the walk, so the tree does not change while it is being traversed.
    if (playing)
        QMetaObject::invokeMethod(playing, "StopPlaying");
}

double Utils::MeasureWidth(const QString &text)
{
    if (text.isEmpty())
        return 0.0;
    // Measured in the application's default font; text shown in another font has another width.
    return QFontMetricsF(QGuiApplication::font()).horizontalAdvance(text);
}

} // namespace Veltora::Controls
