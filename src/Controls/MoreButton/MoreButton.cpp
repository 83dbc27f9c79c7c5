/*
 * Signals every tap, then runs the stored action if there is one.
 */
#include "MoreButton.h"

namespace Veltora::Controls {

bool MoreButton::OptionsButtonTap()
{
    emit Tapped();
    if (!OnMoreActionsTap)
        return false;
    OnMoreActionsTap();
    return true;
}

} // namespace Veltora::Controls
