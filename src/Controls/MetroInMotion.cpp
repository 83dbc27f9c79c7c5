/*
 * Tilts an item while it is pressed. Setting the attached Tilted property to true reaches
 * OnTiltedChanged, which gives the item a TiltHandler. The handler filters the item's events, has
 * TiltFor compute the turn for the pressed point and writes it to a QML Rotation that it added to
 * the item's transforms. Release sets the angle back to zero.
 */
#include "Controls/MetroInMotion.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlInfo>
#include <QQmlListReference>
#include <QQuickItem>
#include <QTouchEvent>
#include <stdexcept>

namespace Veltora::Controls {

TiltState MetroInMotion::TiltFor(QSizeF size, QPointF p)
{
    TiltState s;
    s.CenterPoint = QVector3D(float(size.width() * 0.5), float(size.height() * 0.5), -10.0f);
    // The vector from the centre, 10 units back, to the pressed point. Its z is always 10, so l is
    // at least 10 and the division below cannot hit zero.
    const QVector3D d(float(p.x()) - s.CenterPoint.x(), float(p.y()) - s.CenterPoint.y(), 0.0f - s.CenterPoint.z());
    const float l = d.length();
    // At right angles to d in the item's plane. On a 100 x 100 item a press at (100, 50) gives d =
    // (50, 0, 10), l of about 51 and the axis (0, -0.98, 0); a press at the exact centre gives a
    // zero axis.
    s.RotationAxis = QVector3D(d.y() / l, -d.x() / l, 0.0f);
    s.RotationAngleInDegrees = 20.0;
    return s;
}

// The handler is a child of the element and dies with it. The Rotation is created from QML text
// because Qt has no public C++ class for it. Without a QML engine m_rotation stays null and
// presses change only m_state.
TiltHandler::TiltHandler(QQuickItem *element) : QObject(element), m_element(element)
{
    element->installEventFilter(this);
    element->setAcceptHoverEvents(true);
    if (QQmlEngine *engine = qmlEngine(element)) {
        QQmlComponent component(engine);
        component.setData("import QtQuick\nRotation {}", QUrl());
        if (QObject *rotation = component.create()) {
            // create() leaves ownership to the caller, so the handler adopts the object.
            rotation->setParent(this);
            QQmlListReference transforms(element, "transform");
            if (transforms.canAppend()) {
                transforms.append(rotation);
                m_rotation = rotation;
            }
        }
    }
}

void TiltHandler::Press(QPointF position)
{
    if (!m_element)
        return;
    m_state = MetroInMotion::TiltFor(m_element->size(), position);
    apply();
}

void TiltHandler::Release()
{
    // Centre and axis stay as they were; a zero angle alone undoes the turn, and repeated releases
    // do no harm.
    m_state.RotationAngleInDegrees = 0;
    apply();
}

void TiltHandler::apply()
{
    if (!m_rotation)
        return;
    // The depth of -10 only shapes the axis; the turn itself is about a point in the item's plane.
    m_rotation->setProperty("origin", QVector3D(m_state.CenterPoint.x(), m_state.CenterPoint.y(), 0));
    m_rotation->setProperty("axis", m_state.RotationAxis);
    m_rotation->setProperty("angle", m_state.RotationAngleInDegrees);
}

bool TiltHandler::eventFilter(QObject *watched, QEvent *event)
{
    Q_UNUSED(watched);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        Press(e->position());
        break;
    }
    case QEvent::TouchBegin: {
        auto *e = static_cast<QTouchEvent *>(event);
        // Only the first finger sets the tilt.
        if (!e->points().isEmpty())
            Press(e->points().first().position());
        break;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    // Leaving the item or losing the mouse grab also ends the tilt, since the button release may
    // then never arrive here.
    case QEvent::HoverLeave:
    case QEvent::Leave:
    case QEvent::UngrabMouse:
        Release();
        break;
    default:
        break;
    }
    return false; // others still get every event
}

void MetroInMotionAttached::setTilted(bool v)
{
    if (m_tilted == v)
        return;
    const bool old = m_tilted;
    m_tilted = v;
    emit TiltedChanged();
    // A QML property write must not let an exception escape into Qt, so the error becomes a QML
    // warning. Tilted keeps its new value.
    try {
        MetroInMotion::OnTiltedChanged(parent(), old, v);
    } catch (const std::logic_error &e) {
        qmlWarning(this) << e.what();
    }
}

MetroInMotionAttached *MetroInMotion::qmlAttachedProperties(QObject *object)
{
    return new MetroInMotionAttached(object);
}

namespace {
MetroInMotionAttached *attachedOf(QObject *element, bool create)
{
    return qobject_cast<MetroInMotionAttached *>(qmlAttachedPropertiesObject<MetroInMotion>(element, create));
}
} // namespace

bool MetroInMotion::GetTilted(QObject *element)
{
    // Asks without creating: an element that never had the property reads as false and gets no
    // attached object.
    MetroInMotionAttached *a = element ? attachedOf(element, false) : nullptr;
    return a && a->Tilted();
}

void MetroInMotion::SetTilted(QObject *element, bool value)
{
    // Checked before the attached object is touched, so the exception reaches C++ callers instead
    // of ending as a warning in setTilted. Null is refused too.
    if (!qobject_cast<QQuickItem *>(element))
        throw std::logic_error("TiltBehavior can only be attached to types inheriting UIElement");
    MetroInMotionAttached *a = attachedOf(element, true);
    if (a->Tilted() == value)
        return;
    // The attached object runs the change callback.
    a->setTilted(value);
}

void MetroInMotion::OnTiltedChanged(QObject *element, bool, bool newValue)
{
    if (!newValue)
        return; // the handlers stay attached
    auto *item = qobject_cast<QQuickItem *>(element);
    if (!item)
        throw std::logic_error("TiltBehavior can only be attached to types inheriting UIElement");
    new TiltHandler(item);
}

QList<TiltHandler *> MetroInMotion::handlersOf(QObject *element)
{
    // Direct children only, so handlers of nested items are not counted.
    return element ? element->findChildren<TiltHandler *>(QString(), Qt::FindDirectChildrenOnly) : QList<TiltHandler *>();
}

// The animation is returned stopped and without a parent, so the caller starts and deletes it.
// Seconds become whole milliseconds, cut off: 0.25 gives 250.
QPropertyAnimation *MetroInMotion::CreateAnimation(double from, double to, double seconds, const QByteArray &property,
                                                   QObject *target)
{
    auto *animation = new QPropertyAnimation(target, property);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(int(seconds * 1000));
    animation->setEasingCurve(QEasingCurve::OutSine);
    return animation;
}

QPointF ExtensionMethods::GetRelativePosition(QQuickItem *element, QQuickItem *other)
{
    // Maps the element's top-left corner; a null other gives scene coordinates.
    return element->mapToItem(other, QPointF(0, 0));
}

} // namespace Veltora::Controls
