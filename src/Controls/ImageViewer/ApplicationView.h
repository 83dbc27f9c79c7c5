#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>

class QScreen;
class QWindow;

namespace Veltora::Controls {

// The application's window as the viewer sees it: full-screen mode and its
// orientation, taken from the QWindow and its QScreen. Tests install their own.
class ApplicationView : public QObject
{
    Q_OBJECT
public:
    enum class Orientation { Landscape = 0, Portrait = 1 };
    Q_ENUM(Orientation)

    using QObject::QObject;

    static ApplicationView *GetForCurrentView();
    // nullptr restores the window-backed view. The caller keeps ownership.
    static void setForTests(ApplicationView *view);

    virtual bool IsFullScreenMode() const;
    // False when there is no window or the window stays as it was.
    virtual bool TryEnterFullScreenMode();
    virtual void ExitFullScreenMode();
    virtual Orientation orientation() const;
    virtual QRectF VisibleBounds() const;

protected:
    virtual QWindow *window() const;
};

// The device's simple orientation, as a turned screen reports it.
enum class SimpleOrientation { NotRotated = 0, Rotated90DegreesCounterclockwise = 1,
                               Rotated180DegreesCounterclockwise = 2, Rotated270DegreesCounterclockwise = 3,
                               Faceup = 4, Facedown = 5 };

// The orientation sensor: the primary screen's orientation. None when there
// is no screen. Tests install their own.
class SimpleOrientationSensor : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    static SimpleOrientationSensor *GetDefault();
    static void setForTests(SimpleOrientationSensor *sensor, bool present = true);

    virtual SimpleOrientation GetCurrentOrientation() const;

signals:
    void OrientationChanged();
};

} // namespace Veltora::Controls
