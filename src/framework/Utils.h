#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <QQuickItem>

namespace Veltora::Platform {
class NavigationFrame;
}

namespace Veltora::Controls {

// UI helpers that reach the main page: navigation of its content frame from any thread,
// stopping the playing animated picture, measuring a text.
class Utils
{
public:
    // Set by the shell once the main page exists.
    static void setRootFrame(Platform::NavigationFrame *frame);
    static Platform::NavigationFrame *rootFrame();
    static void setRootItem(QQuickItem *item);
    static QQuickItem *rootItem();

    // Posts the navigation to the interface thread at high priority; completes once it ran
    // (on the interface thread).
    static QCoro::Task<> NavigateAsync(QString sourcePageType, QVariant parameter);
    static void StopPlayingAllGifs();
    static double MeasureWidth(const QString &text);
};

} // namespace Veltora::Controls
