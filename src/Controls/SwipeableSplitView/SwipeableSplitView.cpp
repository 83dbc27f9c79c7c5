/*
 * Keeps the state of a swipeable pane and decides what a drag, a release or a property change does
 * to it. The open flag is the wanted state: in Overlay mode a change asks the template for a
 * storyboard, whose completion call then fixes the final position, while the other modes only
 * switch IsPaneOpen. Drags move TranslateX between the closed position and 0, and a release
 * settles on open or closed. A drag on the pane itself also moves a cursor over the menu entries,
 * and its release may request a selection.
 */
#include "SwipeableSplitView.h"

#include "platform/Clock.h"

#include <QPointer>
#include <cmath>

namespace Veltora::Controls {

SwipeableSplitView::SwipeableSplitView(QObject *parent) : QObject(parent)
{
    // Moves the pane to its closed position, -320 with the default mode and length.
    OnDisplayModeChanged();
}

void SwipeableSplitView::setIsSwipeablePaneOpen(bool open)
{
    if (m_isSwipeablePaneOpen == open)
        return;
    // Stored before the reaction below, because OpenSwipeablePane and CloseSwipeablePane read the
    // flag to tell a first call from a nested one.
    m_isSwipeablePaneOpen = open;
    OnIsSwipeablePaneOpenChanged();
    emit IsSwipeablePaneOpenChanged();
}

void SwipeableSplitView::setPanAreaInitialTranslateX(double x)
{
    if (m_panAreaInitialTranslateX == x)
        return;
    // Holds until the next change of display mode or open length, which computes the value anew.
    m_panAreaInitialTranslateX = x;
    emit LayoutChanged();
}

void SwipeableSplitView::setPanAreaThreshold(double threshold)
{
    if (m_panAreaThreshold == threshold)
        return;
    m_panAreaThreshold = threshold;
    emit LayoutChanged();
}

void SwipeableSplitView::setIsPanSelectorEnabled(bool enabled)
{
    if (m_isPanSelectorEnabled == enabled)
        return;
    m_isPanSelectorEnabled = enabled;
    emit LayoutChanged();
}

void SwipeableSplitView::setDisplayMode(SplitViewDisplayMode mode)
{
    if (m_displayMode == mode)
        return;
    m_displayMode = mode;
    OnDisplayModeChanged();
}

void SwipeableSplitView::setOpenPaneLength(double length)
{
    if (m_openPaneLength == length)
        return;
    m_openPaneLength = length;
    OnDisplayModeChanged();
}

void SwipeableSplitView::setCompactPaneLength(double length)
{
    if (m_compactPaneLength == length)
        return;
    m_compactPaneLength = length;
    emit LayoutChanged();
}

void SwipeableSplitView::setTranslateX(double x)
{
    if (m_translateX == x)
        return;
    m_translateX = x;
    emit TranslateXChanged();
}

void SwipeableSplitView::setStoryboardsKnown(bool known)
{
    if (m_storyboardsKnown == known)
        return;
    m_storyboardsKnown = known;
    emit LayoutChanged();
}

void SwipeableSplitView::setMenuSelectedIndex(int index)
{
    if (m_menuSelectedIndex == index)
        return;
    m_menuSelectedIndex = index;
    emit LayoutChanged();
}

void SwipeableSplitView::setPrePanAreaVisible(bool visible)
{
    if (m_prePanAreaVisible == visible)
        return;
    m_prePanAreaVisible = visible;
    emit LayoutChanged();
}

void SwipeableSplitView::setDismissLayerHitTestVisible(bool visible)
{
    if (m_dismissLayerHitTestVisible == visible)
        return;
    m_dismissLayerHitTestVisible = visible;
    emit LayoutChanged();
}

void SwipeableSplitView::setIsPaneOpen(bool open)
{
    if (m_isPaneOpen == open)
        return;
    m_isPaneOpen = open;
    emit LayoutChanged();
    // Reached only on a change from open to closed, since an equal value has returned above.
    if (!open)
        emit PaneClosed();
}

void SwipeableSplitView::OnDisplayModeChanged()
{
    // The field is written directly so that LayoutChanged goes out once, after the position has
    // followed. A length of 320 gives -320 in Overlay; the other modes do not slide and rest at 0.
    if (m_displayMode == SplitViewDisplayMode::Overlay)
        m_panAreaInitialTranslateX = -m_openPaneLength;
    else
        m_panAreaInitialTranslateX = 0.0;
    setTranslateX(m_panAreaInitialTranslateX);
    emit LayoutChanged();
}

void SwipeableSplitView::CompletelyCloseSwipeablePane()
{
    CloseSwipeablePane();
    // Repeated here because CloseSwipeablePane reaches these settings only when the flag really
    // changes, in Overlay mode and with the storyboards known.
    setPanAreaThreshold(15.0);
    setPrePanAreaVisible(false);
}

void SwipeableSplitView::OpenSwipeablePane()
{
    // With the flag still false, the setter comes back here through OnIsSwipeablePaneOpenChanged,
    // now with the flag true, and that nested call starts the storyboard. With the flag already
    // true, as after a drag that did not close the pane, the storyboard starts directly and brings
    // the pane back to its place.
    if (!m_isSwipeablePaneOpen)
        setIsSwipeablePaneOpen(true);
    else
        emit BeginOpenStoryboard();
}

void SwipeableSplitView::CloseSwipeablePane()
{
    if (m_isSwipeablePaneOpen)
        setIsSwipeablePaneOpen(false);
    else
        emit BeginCloseStoryboard();
}

void SwipeableSplitView::OnIsSwipeablePaneOpenChanged()
{
    if (m_displayMode == SplitViewDisplayMode::Overlay) {
        // Before the template has reported its storyboards there is nothing to start; the flag is
        // kept and its change still announced.
        if (!m_storyboardsKnown)
            return;
        if (m_isSwipeablePaneOpen) {
            OpenSwipeablePane();
            setPanAreaThreshold(100.0);
            setPrePanAreaVisible(true);
        } else {
            CloseSwipeablePane();
            setPanAreaThreshold(15.0);
            setPrePanAreaVisible(false);
        }
    } else {
        // No storyboard runs in these modes, so closing emits PaneClosed at once instead of on
        // completion.
        setIsPaneOpen(m_isSwipeablePaneOpen);
    }
}

void SwipeableSplitView::OnOpenSwipeablePaneCompleted()
{
    // Stores the end position, so that the next drag starts its sums from where the pane really
    // stands.
    setTranslateX(0.0);
    setDismissLayerHitTestVisible(true);
}

void SwipeableSplitView::OnCloseSwipeablePaneCompleted()
{
    setTranslateX(m_panAreaInitialTranslateX);
    setDismissLayerHitTestVisible(false);
    emit PaneClosed();
}

void SwipeableSplitView::OnPaneRootLoaded(int menuItemCount, int selectedIndex)
{
    if (m_isPanSelectorEnabled) {
        // One entry per menu item. With 8 items the cursor needs 160 / 8 = 20 of travel per item,
        // and a selected index of 2 gives a starting distance of 40.
        m_itemStates = QStringList(qMax(0, menuItemCount), QStringLiteral("Normal"));
        // A menu without entries has no cursor to move.
        m_distancePerItem = menuItemCount > 0 ? TOTAL_PANNING_DISTANCE / menuItemCount : 0.0;
        m_menuSelectedIndex = selectedIndex;
        m_startingDistance = m_distancePerItem * selectedIndex;
        emit ItemVisualStatesChanged();
    }
    emit Loaded();
}

void SwipeableSplitView::OnManipulationStarted(Part sender)
{
    Q_UNUSED(sender);
}

bool SwipeableSplitView::OnManipulationDelta(Part sender, PointerType pointer, double deltaX, double cumulativeX,
                                             double cumulativeY)
{
    Q_UNUSED(cumulativeX);
    if (pointer != PointerType::Touch)
        return false;
    const double x = m_translateX + deltaX;
    // A step past either end is dropped, not clamped: at -5 a delta of 10 leaves the pane at -5.
    // The true tells the template to go on with the manipulation.
    if (x < m_panAreaInitialTranslateX || x > 0)
        return true;
    setTranslateX(x);
    if (sender == Part::PaneRoot && m_isPanSelectorEnabled && !m_itemStates.isEmpty()) {
        // Clearing all entries first leaves a single one marked as PointerOver.
        setAllStates(QStringLiteral("Normal"));
        m_toBeSelectedIndex = panSelectorIndex(cumulativeY, m_startingDistance, m_distancePerItem, int(m_itemStates.size()));
        setState(m_toBeSelectedIndex, QStringLiteral("PointerOver"));
        emit ItemVisualStatesChanged();
    }
    return true;
}

int SwipeableSplitView::panSelectorIndex(double cumulativeY, double startingDistance, double distancePerItem, int count)
{
    if (count <= 0 || distancePerItem <= 0)
        return 0;
    // std::round rounds halves away from zero.
    const double raw = std::round((cumulativeY + startingDistance) / distancePerItem);
    // Limits are checked before the cast, so a very long travel cannot overflow int. With 20 per
    // item, a start of 40 and a travel of 30, 70 / 20 = 3.5 rounds to 4; a travel of -100 gives 0,
    // and one of 500 the last index.
    if (raw < 0)
        return 0;
    if (raw >= count)
        return count - 1;
    return int(raw);
}

bool SwipeableSplitView::releaseOpens(double velocityX, double translateX, double initialTranslateX)
{
    // A fast enough flick decides by its direction alone. A slower release goes by position: from
    // an initial -320, a pane at -160 opens and one at -161 closes.
    if (velocityX <= -0.1)
        return false;
    if (velocityX >= 0.1)
        return true;
    return !(std::abs(translateX) > 0.5 * std::abs(initialTranslateX));
}

void SwipeableSplitView::OnManipulationCompleted(Part sender, PointerType pointer, double velocityX, double velocityY,
                                                 double cumulativeX, double cumulativeY)
{
    if (pointer != PointerType::Touch)
        return;
    if (releaseOpens(velocityX, m_translateX, m_panAreaInitialTranslateX)) {
        OpenSwipeablePane();
        setPanAreaThreshold(100.0);
        setPrePanAreaVisible(true);
    } else {
        CloseSwipeablePane();
        setPanAreaThreshold(15.0);
        setPrePanAreaVisible(false);
    }
    if (!m_isPanSelectorEnabled || m_itemStates.isEmpty())
        return;
    if (sender == Part::PaneRoot) {
        // The entry is taken only when the finger was slow vertically and had moved at least as
        // far vertically as horizontally: 10 across and 40 down selects, 40 across and 10 down
        // only clears the cursor.
        if (std::abs(velocityY) < 2.0 && std::abs(cumulativeX) <= std::abs(cumulativeY)) {
            setAllStates(QStringLiteral("Unselected"));
            setState(m_toBeSelectedIndex, QStringLiteral("Selected"));
            emit ItemVisualStatesChanged();
            QPointer<SwipeableSplitView> self(this);
            // The index is read when the delayed call runs, not at the release, and the weak
            // pointer turns the call into nothing if the view is gone by then.
            Platform::MonotonicClock::instance().callAfter(250, this, [self] {
                if (self)
                    emit self->MenuSelectionRequested(self->m_toBeSelectedIndex);
            });
        } else {
            setAllStates(QStringLiteral("Normal"));
            emit ItemVisualStatesChanged();
        }
    } else {
        // A swipe from outside the pane sets the cursor's origin to the menu's current entry,
        // ready for the next drag on the pane: index 3 at 20 per item gives 60.
        m_startingDistance = m_distancePerItem * m_menuSelectedIndex;
    }
}

void SwipeableSplitView::setAllStates(const QString &state)
{
    for (QString &s : m_itemStates)
        s = state;
}

void SwipeableSplitView::setState(int index, const QString &state)
{
    // An index outside the list is ignored, as a cursor index kept from a longer menu could be.
    if (index >= 0 && index < m_itemStates.size())
        m_itemStates[index] = state;
}

} // namespace Veltora::Controls
