/*
 * Answers questions about the application window and the screen's rotation from Qt's live state,
 * looking the window up anew at each call. Both GetForCurrentView and GetDefault check for an
 * installed test object first and otherwise create one shared object on first use.
 */
#include "Controls/ImageViewer/ApplicationView.h"

#include "framework/WindowBounds.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace Veltora::Controls {

namespace {
QPointer<ApplicationView> &testView()
{
    static QPointer<ApplicationView> v;
    return v;
}

// The flag is kept apart from the pointer so that a test can also install "no sensor": active with
// a null pointer.
struct SensorOverride
{
    bool active = false;
    QPointer<SimpleOrientationSensor> sensor;
};
SensorOverride &testSensor()
{
    static SensorOverride s;
    return s;
}

// Follows the primary screen's orientation changes.
class ScreenSensor : public SimpleOrientationSensor
{
public:
    explicit ScreenSensor(QScreen *screen) : m_screen(screen)
    {
        connect(screen, &QScreen::orientationChanged, this, &SimpleOrientationSensor::OrientationChanged);
    }
    SimpleOrientation GetCurrentOrientation() const override
    {
        // The screen can be removed while the sensor lives on; the pointer is then null.
        if (!m_screen)
            return SimpleOrientation::NotRotated;
        // Angles counted from the screen's own natural orientation.
        const int angle = m_screen->angleBetween(m_screen->nativeOrientation(), m_screen->orientation());
        switch (angle) {
        case 90:
            return SimpleOrientation::Rotated90DegreesCounterclockwise;
        case 180:
            return SimpleOrientation::Rotated180DegreesCounterclockwise;
        case 270:
            return SimpleOrientation::Rotated270DegreesCounterclockwise;
        default:
            return SimpleOrientation::NotRotated;
        }
    }

private:
    QPointer<QScreen> m_screen;
};
} // namespace

ApplicationView *ApplicationView::GetForCurrentView()
{
    // A destroyed test view turns this pointer null, and the window-backed view is used again.
    if (testView())
        return testView();
    static ApplicationView *view = new ApplicationView(qApp);
    return view;
}

void ApplicationView::setForTests(ApplicationView *view)
{
    testView() = view;
}

QWindow *ApplicationView::window() const
{
    // The focused window comes first; without focus, the first visible top-level window stands in
    // for it.
    if (QWindow *w = QGuiApplication::focusWindow())
        return w;
    const auto windows = QGuiApplication::topLevelWindows();
    for (QWindow *w : windows) {
        if (w->isVisible())
            return w;
    }
    return nullptr;
}

bool ApplicationView::IsFullScreenMode() const
{
    QWindow *w = window();
    return w && (w->windowStates() & Qt::WindowFullScreen);
}

bool ApplicationView::TryEnterFullScreenMode()
{
    QWindow *w = window();
    if (!w)
        return false;
    w->showFullScreen();
    // Reads the state back instead of assuming that the request succeeded.
    return IsFullScreenMode();
}

void ApplicationView::ExitFullScreenMode()
{
    if (QWindow *w = window(); w && IsFullScreenMode())
        w->showNormal();
}

ApplicationView::Orientation ApplicationView::orientation() const
{
    const QRectF b = VisibleBounds();
    // A square window counts as portrait.
    return b.width() > b.height() ? Orientation::Landscape : Orientation::Portrait;
}

QRectF ApplicationView::VisibleBounds() const
{
    return WindowBounds::current();
}

SimpleOrientationSensor *SimpleOrientationSensor::GetDefault()
{
    if (testSensor().active)
        return testSensor().sensor;
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return nullptr;
    static QPointer<SimpleOrientationSensor> sensor;
    // The sensor stays bound to the screen that was primary when it was created, and is made again
    // if it has been deleted.
    if (!sensor)
        sensor = new ScreenSensor(screen);
    return sensor;
}

void SimpleOrientationSensor::setForTests(SimpleOrientationSensor *sensor, bool present)
{
    // A sensor installs it, (nullptr, true) returns to the real one, and (nullptr, false) makes
    // GetDefault return null.
    testSensor().active = sensor || !present;
    testSensor().sensor = present ? sensor : nullptr;
}

SimpleOrientation SimpleOrientationSensor::GetCurrentOrientation() const
{
    return SimpleOrientation::NotRotated;
}

} // namespace Veltora::Controls
