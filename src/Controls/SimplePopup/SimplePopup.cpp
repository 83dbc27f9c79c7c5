/*
 * Copies the pending text into the shown one and requests its blink.
 */
#include "SimplePopup.h"

namespace Veltora::Controls {

void SimplePopup::Show()
{
    if (_text.isEmpty())
        return;
    m_maxWidth = 320.0;
    m_shown = _text;
    emit Shown();
    emit BlinkRequested();
}

} // namespace Veltora::Controls
