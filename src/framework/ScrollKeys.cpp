/*
 * Turns a navigation key press into the offset a scrolled view should move to, returning the
 * number rather than applying it.
 */
#include "ScrollKeys.h"

#include "Controls/PullToRefresh/PullToRefreshListView.h"

#include <algorithm>
#include <limits>

namespace Veltora::Controls {

ScrollKeys *ScrollKeys::instance()
{
    static ScrollKeys keys;
    return &keys;
}

double ScrollKeys::offsetAfterKey(int key, int modifiers, double offset, double viewport, double minOffset,
                                  double maxOffset)
{
    // NaN means the key does not scroll; it compares unequal even to itself, so callers must test
    // with isnan.
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    // Shift is not in this mask, so Shift+Home still gives minOffset.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return none;
    // std::clamp is undefined when its upper bound lies below the lower; with minOffset 0 and
    // maxOffset -200, end becomes 0 and Up, Down and End all give 0.
    const double end = std::max(minOffset, maxOffset);
    switch (key) {
    case Qt::Key_Up:
        return std::clamp(offset - LineStep, minOffset, end);
    case Qt::Key_Down:
        return std::clamp(offset + LineStep, minOffset, end);
    case Qt::Key_PageUp:
        return PullToRefreshListView::scrolledByPages(offset, -1, viewport, minOffset, maxOffset);
    case Qt::Key_PageDown:
        return PullToRefreshListView::scrolledByPages(offset, 1, viewport, minOffset, maxOffset);
    case Qt::Key_Home:
        return minOffset;
    case Qt::Key_End:
        return end;
    default:
        return none;
    }
}

} // namespace Veltora::Controls
