#pragma once

#include <QSizeF>

namespace Veltora::Controls {

// Uniform scaling of sizes. The To... forms scale `size` into the available box;
// the By... forms treat `size` as the box and scale the size built from the
// other arguments into it. No guard against zero dimensions: they yield
// infinite or NaN values, as the callers expect of plain arithmetic.
class SizeExtensions
{
public:
    static QSizeF ToUniform(const QSizeF &size, double availableWidth, double availableHeight);
    static QSizeF ToUniform(const QSizeF &size, const QSizeF &availableSize);
    static QSizeF ToUniformToFill(const QSizeF &size, double availableWidth, double availableHeight);
    static QSizeF ToUniformToFill(const QSizeF &size, const QSizeF &availableSize);
    static QSizeF ByUniform(const QSizeF &size, double width, double height);
    static QSizeF ByUniformToFill(const QSizeF &size, double width, double height);
    // The largest (smallest covering) size of aspect ratio `factor` for the box `size`.
    static QSizeF ByFactorUniform(const QSizeF &size, double factor);
    static QSizeF ByFactorUniformToFill(const QSizeF &size, double factor);
};

} // namespace Veltora::Controls
