#pragma once

#include "Controls/RectangleUtils.h"

#include <QObject>

namespace Veltora::Controls {

// The zoom and pan of one gallery item: scale about the item's top-left
// corner, then translation (a point p maps to scale * p + translate).
class ItemTransform : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double ScaleX READ ScaleX WRITE setScaleX NOTIFY Changed)
    Q_PROPERTY(double ScaleY READ ScaleY WRITE setScaleY NOTIFY Changed)
    Q_PROPERTY(double TranslateX READ TranslateX WRITE setTranslateX NOTIFY Changed)
    Q_PROPERTY(double TranslateY READ TranslateY WRITE setTranslateY NOTIFY Changed)
public:
    using QObject::QObject;

    double ScaleX() const { return m_t.ScaleX; }
    double ScaleY() const { return m_t.ScaleY; }
    double TranslateX() const { return m_t.TranslateX; }
    double TranslateY() const { return m_t.TranslateY; }
    void setScaleX(double v) { set(m_t.ScaleX, v); }
    void setScaleY(double v) { set(m_t.ScaleY, v); }
    void setTranslateX(double v) { set(m_t.TranslateX, v); }
    void setTranslateY(double v) { set(m_t.TranslateY, v); }

    CompositeTransform value() const { return m_t; }
    void setValue(const CompositeTransform &t)
    {
        if (m_t == t)
            return;
        m_t = t;
        emit Changed();
    }
    // A new identity transform: the item starts unzoomed.
    void reset() { setValue(CompositeTransform{}); }

signals:
    void Changed();

private:
    void set(double &field, double v)
    {
        if (field == v)
            return;
        field = v;
        emit Changed();
    }
    CompositeTransform m_t;
};

} // namespace Veltora::Controls
