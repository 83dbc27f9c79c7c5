/*
 * Declares the state and rules behind a split view whose pane can be swiped open. The template
 * binds to the properties, reports loading, drags and finished storyboards through the invokable
 * methods, and starts its animations on the two Begin signals. Each storyboard has to be answered
 * with its Completed call, since only that fixes the final position and switches the dismiss
 * layer. The two static functions hold the decisions for the cursor and the release, free of
 * object state, so they can be tried with plain numbers.
 */
#pragma once

#include <QObject>
#include <QStringList>

namespace Veltora::Controls {

// The shell's split view made for touch. This is its code part: the pane's position, the edge
// swipe's release rules and the pan selector over the menu; the QML template
// (qrc:/Controls/SwipeableSplitView/SwipeableSplitView.qml) draws it, runs the two storyboards
// and feeds manipulations in (velocities in pixels per millisecond).
class SwipeableSplitView : public QObject
{
    Q_OBJECT
public:
    // Only Overlay slides the pane through TranslateX and the storyboards; the other three modes
    // share one path through IsPaneOpen.
    enum class SplitViewDisplayMode { Overlay = 0, Inline = 1, CompactOverlay = 2, CompactInline = 3 };
    Q_ENUM(SplitViewDisplayMode)
    // Which element a manipulation came from.
    enum class Part { PaneRoot = 0, PanArea = 1, PrePanArea = 2 };
    Q_ENUM(Part)
    enum class PointerType { Touch = 0, Pen = 1, Mouse = 2 };
    Q_ENUM(PointerType)

    static constexpr double TOTAL_PANNING_DISTANCE = 160.0;

private:
    // Many properties share LayoutChanged, so one emission makes the bindings on all of them read
    // again. Those without WRITE are changed only by the class itself. The private section does
    // not hide them from QML, which reaches them through the meta-object.
    Q_PROPERTY(bool IsSwipeablePaneOpen READ IsSwipeablePaneOpen WRITE setIsSwipeablePaneOpen NOTIFY IsSwipeablePaneOpenChanged)
    Q_PROPERTY(double PanAreaInitialTranslateX READ PanAreaInitialTranslateX WRITE setPanAreaInitialTranslateX NOTIFY LayoutChanged)
    Q_PROPERTY(double PanAreaThreshold READ PanAreaThreshold WRITE setPanAreaThreshold NOTIFY LayoutChanged)
    Q_PROPERTY(bool IsPanSelectorEnabled READ IsPanSelectorEnabled WRITE setIsPanSelectorEnabled NOTIFY LayoutChanged)
    Q_PROPERTY(SplitViewDisplayMode DisplayMode READ DisplayMode WRITE setDisplayMode NOTIFY LayoutChanged)
    Q_PROPERTY(double OpenPaneLength READ OpenPaneLength WRITE setOpenPaneLength NOTIFY LayoutChanged)
    Q_PROPERTY(double CompactPaneLength READ CompactPaneLength WRITE setCompactPaneLength NOTIFY LayoutChanged)
    Q_PROPERTY(bool IsPaneOpen READ IsPaneOpen NOTIFY LayoutChanged)
    Q_PROPERTY(double TranslateX READ TranslateX WRITE setTranslateX NOTIFY TranslateXChanged)
    Q_PROPERTY(bool PrePanAreaVisible READ PrePanAreaVisible NOTIFY LayoutChanged)
    Q_PROPERTY(bool DismissLayerHitTestVisible READ DismissLayerHitTestVisible NOTIFY LayoutChanged)
    Q_PROPERTY(bool OverlayVisible READ OverlayVisible NOTIFY LayoutChanged)
    Q_PROPERTY(bool StoryboardsKnown READ StoryboardsKnown WRITE setStoryboardsKnown NOTIFY LayoutChanged)
    Q_PROPERTY(int MenuSelectedIndex READ MenuSelectedIndex WRITE setMenuSelectedIndex NOTIFY LayoutChanged)
    Q_PROPERTY(QStringList ItemVisualStates READ ItemVisualStates NOTIFY ItemVisualStatesChanged)
    Q_PROPERTY(int ToBeSelectedIndex READ ToBeSelectedIndex NOTIFY ItemVisualStatesChanged)

public:
    explicit SwipeableSplitView(QObject *parent = nullptr);

    bool IsSwipeablePaneOpen() const { return m_isSwipeablePaneOpen; }
    void setIsSwipeablePaneOpen(bool open);
    // The closed position, and the lower limit for a drag.
    double PanAreaInitialTranslateX() const { return m_panAreaInitialTranslateX; }
    void setPanAreaInitialTranslateX(double x);
    double PanAreaThreshold() const { return m_panAreaThreshold; }
    void setPanAreaThreshold(double threshold);
    bool IsPanSelectorEnabled() const { return m_isPanSelectorEnabled; }
    void setIsPanSelectorEnabled(bool enabled);
    SplitViewDisplayMode DisplayMode() const { return m_displayMode; }
    void setDisplayMode(SplitViewDisplayMode mode);
    double OpenPaneLength() const { return m_openPaneLength; }
    void setOpenPaneLength(double length);
    double CompactPaneLength() const { return m_compactPaneLength; }
    void setCompactPaneLength(double length);
    // Follows the open flag only outside Overlay; in Overlay, read IsSwipeablePaneOpen instead.
    bool IsPaneOpen() const { return m_isPaneOpen; }
    double TranslateX() const { return m_translateX; }
    void setTranslateX(double x);
    bool PrePanAreaVisible() const { return m_prePanAreaVisible; }
    bool DismissLayerHitTestVisible() const { return m_dismissLayerHitTestVisible; }
    bool OverlayVisible() const { return m_displayMode == SplitViewDisplayMode::Overlay; }
    bool StoryboardsKnown() const { return m_storyboardsKnown; }
    // To be set once the template's storyboards exist; until then a change of the open flag in
    // Overlay starts no animation.
    void setStoryboardsKnown(bool known);
    int MenuSelectedIndex() const { return m_menuSelectedIndex; }
    void setMenuSelectedIndex(int index);
    QStringList ItemVisualStates() const { return m_itemStates; }
    int ToBeSelectedIndex() const { return m_toBeSelectedIndex; }
    double StartingDistance() const { return m_startingDistance; }
    double DistancePerItem() const { return m_distancePerItem; }

    // Asks for the closing storyboard even when the flag is already false, so it also brings back
    // a pane left partly dragged out.
    Q_INVOKABLE void CompletelyCloseSwipeablePane();

    // Input from the template.
    Q_INVOKABLE void OnPaneRootLoaded(int menuItemCount, int selectedIndex);
    Q_INVOKABLE void OnManipulationStarted(Veltora::Controls::SwipeableSplitView::Part sender);
    // Returns false when the manipulation is to be completed at once (not touch).
    Q_INVOKABLE bool OnManipulationDelta(Veltora::Controls::SwipeableSplitView::Part sender,
                                         Veltora::Controls::SwipeableSplitView::PointerType pointer,
                                         double deltaX, double cumulativeX, double cumulativeY);
    // Belongs after the deltas of the same manipulation: it judges the TranslateX and the cursor
    // index that they left behind. Input other than touch is ignored.
    Q_INVOKABLE void OnManipulationCompleted(Veltora::Controls::SwipeableSplitView::Part sender,
                                             Veltora::Controls::SwipeableSplitView::PointerType pointer,
                                             double velocityX, double velocityY, double cumulativeX, double cumulativeY);
    Q_INVOKABLE void OnDismissLayerTapped() { CompletelyCloseSwipeablePane(); }
    // For the end of the opening storyboard; from here on the dismiss layer takes taps.
    Q_INVOKABLE void OnOpenSwipeablePaneCompleted();
    // For the end of the closing storyboard; PaneClosed is emitted from here in Overlay mode.
    Q_INVOKABLE void OnCloseSwipeablePaneCompleted();

    // The index the pan selector puts its cursor on for a vertical travel (rule shared with tests).
    static int panSelectorIndex(double cumulativeY, double startingDistance, double distancePerItem, int count);
    // Whether a release with these values opens the pane (otherwise it closes).
    static bool releaseOpens(double velocityX, double translateX, double initialTranslateX);

signals:
    // Emitted after the pane has reacted, so a handler already sees the new threshold and pane
    // state.
    void IsSwipeablePaneOpenChanged();
    void LayoutChanged();
    void TranslateXChanged();
    // Also covers ToBeSelectedIndex, which a drag changes together with the states.
    void ItemVisualStatesChanged();
    // Can be emitted while the flag is already true, so a handler must not take it as a change of
    // state.
    void BeginOpenStoryboard();
    void BeginCloseStoryboard();
    // Comes from IsPaneOpen turning false or from the closing storyboard's completion, depending
    // on the mode.
    void PaneClosed();
    // Emitted with the pan selector disabled too, when no item states are built.
    void Loaded();
    // The pan selector chose a menu entry: the host sets its menu's selected index.
    void MenuSelectionRequested(int index);

private:
    void OpenSwipeablePane();
    void CloseSwipeablePane();
    // Starts the storyboard in Overlay and sets IsPaneOpen in the other modes; runs only when the
    // flag has changed.
    void OnIsSwipeablePaneOpenChanged();
    // Also called for a new open length, because the closed position depends on both.
    void OnDisplayModeChanged();
    void setAllStates(const QString &state);
    void setState(int index, const QString &state);
    void setPrePanAreaVisible(bool visible);
    void setDismissLayerHitTestVisible(bool visible);
    void setIsPaneOpen(bool open);

    // The wanted state, set before the animation has run; TranslateX tells where the pane is.
    bool m_isSwipeablePaneOpen = false;
    // Minus the open length in Overlay and 0 otherwise; the constructor replaces this 0 at once.
    double m_panAreaInitialTranslateX = 0.0;
    // 15 while closed and 100 while open, unless set from outside.
    double m_panAreaThreshold = 15.0;
    bool m_isPanSelectorEnabled = true;
    SplitViewDisplayMode m_displayMode = SplitViewDisplayMode::Overlay;
    double m_openPaneLength = 320.0;
    double m_compactPaneLength = 48.0;
    bool m_isPaneOpen = false;
    double m_translateX = 0.0;
    bool m_prePanAreaVisible = false;
    // True from the end of an opening until the end of the next closing, so the layer still takes
    // taps while the pane slides shut.
    bool m_dismissLayerHitTestVisible = false;
    bool m_storyboardsKnown = false;
    int m_menuSelectedIndex = -1;
    // One state per menu entry: Normal, PointerOver, Selected or Unselected. While it is empty,
    // drags leave the cursor alone.
    QStringList m_itemStates;
    // Set by a drag on the pane and kept after the release, as the delayed selection request still
    // reads it.
    int m_toBeSelectedIndex = 0;
    // TOTAL_PANNING_DISTANCE divided by the number of entries, or 0 for an empty menu, which
    // panSelectorIndex answers with index 0.
    double m_distancePerItem = 0.0;
    // The selected entry's place expressed as travel, added to each drag's vertical distance so
    // that the cursor starts from that entry.
    double m_startingDistance = 0.0;
};

} // namespace Veltora::Controls
