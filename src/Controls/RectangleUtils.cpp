/*
 * Computes how one rectangle fits into, lines up with or maps onto another. The functions keep no
 * state and return new values. The fit works on bare sizes first and is then moved to the parent's
 * position, while the transform is a scale followed by a translation.
 */
#include "RectangleUtils.h"

#include <algorithm>
#include <cmath>

namespace Veltora::Controls {

QSizeF RectangleUtils::GetSize(const QRectF &rect)
{
    return {rect.width(), rect.height()};
}

QRectF RectangleUtils::ResizeToFit(const QSizeF &parentSize, const QSizeF &childSize)
{
    const double pw = parentSize.width();
    const double ph = parentSize.height();
    const double cw = childSize.width();
    const double ch = childSize.height();
    if (ph == 0 || pw == 0 || cw == 0 || ch == 0)
        return {0, 0, 0, 0};
    // The child is relatively wider, so the width limits it. Otherwise the height does: a 100 by
    // 100 child in 200 by 100 lands at x 50.
    if (pw / ph < cw / ch) {
        const double height = ch * (pw / cw);
        return {0, (ph - height) * 0.5, pw, height};
    }
    const double width = cw * (ph / ch);
    return {(pw - width) * 0.5, 0, width, ph};
}

QRectF RectangleUtils::ResizeToFit(const QRectF &parentRect, const QSizeF &childSize)
{
    QRectF r = ResizeToFit(GetSize(parentRect), childSize);
    r.moveTo(r.x() + parentRect.x(), r.y() + parentRect.y());
    return r;
}

QRectF RectangleUtils::AlignRects(const QRectF &parentRect, const QRectF &childRect, bool fill)
{
    const QRectF &p = parentRect;
    QRectF c = childRect;
    // QRectF::right()/bottom() are x + width and y + height, as wanted here.
    const bool bottomCloser = std::abs(c.bottom() - p.bottom()) < std::abs(c.top() - p.top());
    const bool leftCloser = std::abs(c.left() - p.left()) < std::abs(c.right() - p.right());

    // The larger factor covers the parent on both axes: with fill, a 50 by 80 child in 100 by 100
    // doubles to 100 by 160, growing right and down.
    const double scale = std::max(p.width() / c.width(), p.height() / c.height());
    if (fill && scale > 1) {
        c.setWidth(c.width() * scale);
        c.setHeight(c.height() * scale);
    }

    double dx = 0;
    double dy = 0;
    // True when just one of the two edges has a gap: a child from 20 to 130 in a parent from 0 to
    // 100 moves up by 20.
    if ((c.top() > p.top()) != (c.bottom() < p.bottom()))
        dy = bottomCloser ? p.bottom() - c.bottom() : p.top() - c.top();
    if ((c.left() > p.left()) != (c.right() < p.right()))
        dx = leftCloser ? p.left() - c.left() : p.right() - c.right();
    c.translate(dx, dy);

    if (!fill) {
        // A smaller child ends up centred, whatever the snap above did.
        if (c.height() < p.height() && (c.top() > p.top() || c.bottom() < p.bottom()))
            c.moveTop(p.y() + (p.height() - c.height()) * 0.5);
        if (c.width() < p.width() && (c.left() > p.left() || c.right() < p.right()))
            c.moveLeft(p.x() + (p.width() - c.width()) * 0.5);
    }
    return c;
}

CompositeTransform RectangleUtils::TransformRect(const QRectF &source, const QRectF &target, bool inSourceCenterCoord)
{
    if (source.width() == 0 || source.height() == 0 || target.width() == 0 || target.height() == 0)
        return {};
    if (inSourceCenterCoord) {
        const double hw = source.width() * 0.5;
        const double hh = source.height() * 0.5;
        // Both rectangles move by half the source's size, so the scale stays the same and only the
        // translation can change.
        const QRectF s(source.x() - hw, source.y() - hh, source.width(), source.height());
        const QRectF t(target.x() - hw, target.y() - hh, target.width(), target.height());
        return TransformRect(s, t, false);
    }
    CompositeTransform tr;
    tr.ScaleX = target.width() / source.width();
    tr.ScaleY = target.height() / source.height();
    // Solves scale * source.x + translate = target.x: source x 10, width 50 and target x 30, width
    // 100 give scale 2 and translate 10.
    tr.TranslateX = target.x() - tr.ScaleX * source.x();
    tr.TranslateY = target.y() - tr.ScaleY * source.y();
    return tr;
}

} // namespace Veltora::Controls
