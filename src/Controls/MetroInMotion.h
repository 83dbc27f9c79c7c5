#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QVector3D>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

class QPropertyAnimation;
class QQuickItem;

namespace Veltora::Controls {

// The press tilt of one element: rotation about its centre pushed 10 units
// back, away from the pressed point.
struct TiltState
{
    QVector3D CenterPoint;
    QVector3D RotationAxis;
    double RotationAngleInDegrees = 0;
};

// Watches one element's pointer events (also those others handled) and
// turns it while it is pressed.
class TiltHandler : public QObject
{
    Q_OBJECT
public:
    explicit TiltHandler(QQuickItem *element);
    const TiltState &state() const { return m_state; }
    void Press(QPointF position);
    void Release();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply();
    QPointer<QQuickItem> m_element;
    QPointer<QObject> m_rotation; // the element's Rotation transform, when QML is there
    TiltState m_state;
};

class MetroInMotionAttached : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Tilted READ Tilted WRITE setTilted NOTIFY TiltedChanged)
    // QML reads an upper-case name in a binding as a type: markup writes
    // "MetroInMotion.tilted: true".
    Q_PROPERTY(bool tilted READ Tilted WRITE setTilted NOTIFY TiltedChanged)
public:
    explicit MetroInMotionAttached(QObject *parent) : QObject(parent) {}
    bool Tilted() const { return m_tilted; }
    void setTilted(bool v);

signals:
    void TiltedChanged();

private:
    bool m_tilted = false;
};

// The "Tilted" attached property: any item gets a press tilt.
class MetroInMotion : public QObject
{
    Q_OBJECT
    QML_ATTACHED(MetroInMotionAttached)
public:
    static MetroInMotionAttached *qmlAttachedProperties(QObject *object);

    static bool GetTilted(QObject *element);
    // Throws std::logic_error for an object that is no item.
    static void SetTilted(QObject *element, bool value);

    // The tilt for a press at position on an element of this size.
    static TiltState TiltFor(QSizeF renderSize, QPointF position);
    // Tilt handlers attached to the element so far (setting the property to
    // true again attaches another; false detaches nothing).
    static QList<TiltHandler *> handlersOf(QObject *element);

    // A sine-eased animation of a named property (offered, not used).
    static QPropertyAnimation *CreateAnimation(double from, double to, double seconds, const QByteArray &property,
                                               QObject *target);
    static void OnTiltedChanged(QObject *element, bool oldValue, bool newValue);
};

// Offered, not used: where an element's origin lies in another element.
struct ExtensionMethods
{
    static QPointF GetRelativePosition(QQuickItem *element, QQuickItem *other);
};

} // namespace Veltora::Controls

