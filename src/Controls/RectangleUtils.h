#pragma once

#include <QMetaType>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

namespace Veltora::Controls {

// Scale, skew, rotation and translation as the image viewer animates them.
// Only the scales and translations are ever set by RectangleUtils.
struct CompositeTransform
{
    double ScaleX = 1.0;
    double ScaleY = 1.0;
    double TranslateX = 0.0;
    double TranslateY = 0.0;
    double CenterX = 0.0;
    double CenterY = 0.0;
    double SkewX = 0.0;
    double SkewY = 0.0;
    double Rotation = 0.0;

    bool operator==(const CompositeTransform &) const = default;
    // Scale and translation as a QTransform (centre, skew and rotation at their defaults).
    QTransform toTransform() const { return QTransform(ScaleX, 0, 0, ScaleY, TranslateX, TranslateY); }
    QPointF map(const QPointF &p) const { return {ScaleX * p.x() + TranslateX, ScaleY * p.y() + TranslateY}; }
};

// Fitting a size into a rectangle, snapping a rectangle back into another and
// the transform that maps one rectangle onto another. Pure functions.
class RectangleUtils
{
public:
    static QSizeF GetSize(const QRectF &rect);
    // The child fitted into the parent with its aspect kept, centred, relative to
    // the parent's origin; the zero rectangle when any dimension is 0.
    static QRectF ResizeToFit(const QSizeF &parentSize, const QSizeF &childSize);
    // The same placed inside parentRect.
    static QRectF ResizeToFit(const QRectF &parentRect, const QSizeF &childSize);
    // The child moved (and with fill enlarged, never shrunk) so that it sits in the parent.
    static QRectF AlignRects(const QRectF &parentRect, const QRectF &childRect, bool fill);
    // Maps source onto target; the identity when either has a zero dimension.
    static CompositeTransform TransformRect(const QRectF &source, const QRectF &target, bool inSourceCenterCoord);
};

} // namespace Veltora::Controls

Q_DECLARE_METATYPE(Veltora::Controls::CompositeTransform)
