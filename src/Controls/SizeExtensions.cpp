/*
 * Scales sizes uniformly, either to fit inside a box or to cover it. The arithmetic sits in the
 * two overloads that take a plain width and height; the others unpack a QSizeF or swap the roles
 * and forward to them. A box infinite in both directions gives the size back unscaled.
 */
#include "SizeExtensions.h"

#include <cmath>

namespace Veltora::Controls {

QSizeF SizeExtensions::ToUniform(const QSizeF &size, double availableWidth, double availableHeight)
{
    if (std::isinf(availableWidth) && std::isinf(availableHeight))
        return size;
    const double w = size.width();
    const double h = size.height();
    // The height that goes with the full width: 200x100 in a 100x100 box gives 50, so 100x50;
    // 100x200 gives 200, too tall, and ends as 50x100.
    const double t = availableWidth / w * h;
    if (t <= availableHeight)
        return {availableWidth, t};
    // t greater, or NaN
    return {availableHeight / h * w, availableHeight};
}

QSizeF SizeExtensions::ToUniform(const QSizeF &size, const QSizeF &availableSize)
{
    return ToUniform(size, availableSize.width(), availableSize.height());
}

QSizeF SizeExtensions::ToUniformToFill(const QSizeF &size, double availableWidth, double availableHeight)
{
    const bool infW = std::isinf(availableWidth);
    const bool infH = std::isinf(availableHeight);
    const double w = size.width();
    const double h = size.height();
    if (infW && infH)
        return size;
    // Handled apart because a division by infinity makes that ratio 0, and the comparison below
    // would then pick the infinite side.
    if (infW)
        return {availableHeight / h * w, availableHeight};
    if (infH)
        return {availableWidth, availableWidth / w * h};
    // 200x100 over a 100x100 box has the ratios 2 and 1, so the height decides and the result is
    // 200x100.
    const double rw = w / availableWidth;
    const double rh = h / availableHeight;
    // An undecided comparison (NaN) takes the height branch too.
    if (rw > rh || std::isnan(rw) || std::isnan(rh))
        return {availableHeight / h * w, availableHeight};
    return {availableWidth, availableWidth / w * h};
}

QSizeF SizeExtensions::ToUniformToFill(const QSizeF &size, const QSizeF &availableSize)
{
    return ToUniformToFill(size, availableSize.width(), availableSize.height());
}

QSizeF SizeExtensions::ByUniform(const QSizeF &size, double width, double height)
{
    return ToUniform(QSizeF(width, height), size.width(), size.height());
}

QSizeF SizeExtensions::ByUniformToFill(const QSizeF &size, double width, double height)
{
    return ToUniformToFill(QSizeF(width, height), size.width(), size.height());
}

QSizeF SizeExtensions::ByFactorUniform(const QSizeF &size, double factor)
{
    // The 1024 cancels out for a finite box: factor 2 in 100x100 starts as 2048x1024 and ends as
    // 100x50.
    return ToUniform(QSizeF(factor * 1024.0, 1024.0), size.width(), size.height());
}

QSizeF SizeExtensions::ByFactorUniformToFill(const QSizeF &size, double factor)
{
    return ToUniformToFill(QSizeF(factor * 1024.0, 1024.0), size.width(), size.height());
}

} // namespace Veltora::Controls
