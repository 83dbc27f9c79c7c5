#pragma once

#include <QObject>

namespace Veltora::Controls {

// The keys that scroll a reading view (an article's body, a list of comments) once it has the
// focus: the arrows by a line, PageUp/PageDown by the viewport less the list's page overlap,
// Home/End to the ends. The lists' own cards move with the arrows instead (their views do that).
class ScrollKeys : public QObject
{
    Q_OBJECT
public:
    static constexpr double LineStep = 40.0;

    static ScrollKeys *instance();

    // The offset after the key, within [minOffset, maxOffset]; NaN for a key (or a chord with
    // Ctrl, Alt or Meta) that does not scroll, so the view's other handlers still get it.
    Q_INVOKABLE static double offsetAfterKey(int key, int modifiers, double offset, double viewport, double minOffset,
                                             double maxOffset);
};

} // namespace Veltora::Controls
