import QtQuick
import QtQuick.Controls.Universal
import Veltora 1.0

// The split view's template: pane (PaneRoot), overlay, pan areas and dismiss layer. The rules live
// in the control object; this file feeds it touch manipulations and runs its two storyboards.
Item {
    id: root
    property QtObject control
    property Item pane
    property Item content
    property int menuCount: 0
    property int menuSelectedIndex: -1
    property color paneColor: Universal.theme === Universal.Dark ? "#2b2b2b" : "#f2f2f2"

    readonly property bool overlay: control && control.DisplayMode === SwipeableSplitViewControl.Overlay
    readonly property real paneWidth: overlay ? control.OpenPaneLength
                                              : (control && control.IsPaneOpen ? control.OpenPaneLength : control ? control.CompactPaneLength : 0)

    // The pane's drawn width. Only opening and closing the pane animate it; a change of display
    // mode (the window's first layout, a resize) takes effect at once, so the first frame already
    // shows the menu as it stays.
    property real shownPaneWidth: paneWidth
    property int laidOutMode: -1
    property bool laidOutOpen: false
    onPaneWidthChanged: {
        const mode = control ? control.DisplayMode : -1
        const open = control ? control.IsPaneOpen : false
        paneWidthAnimation.stop()
        if (mode === laidOutMode && open !== laidOutOpen) {
            paneWidthAnimation.to = paneWidth
            paneWidthAnimation.start()
        } else {
            shownPaneWidth = paneWidth
        }
        laidOutMode = mode
        laidOutOpen = open
    }
    NumberAnimation {
        id: paneWidthAnimation
        target: root
        property: "shownPaneWidth"
        duration: 200
        easing.type: Easing.OutCubic
    }

    Item {
        id: contentHost
        anchors.fill: parent
        anchors.leftMargin: root.overlay || !root.control ? 0 : root.control.CompactPaneLength
        children: root.content ? [root.content] : []
    }

    // Dims the content while the pane is over it; a tap closes the pane.
    Rectangle {
        id: dismissLayer
        objectName: "DismissLayer"
        anchors.fill: parent
        color: "black"
        visible: root.overlay && root.control && root.control.TranslateX > root.control.PanAreaInitialTranslateX
        opacity: root.control && root.overlay ? 0.35 * (1 - root.control.TranslateX / root.control.PanAreaInitialTranslateX) : 0
        TapHandler {
            enabled: root.control && root.control.DismissLayerHitTestVisible
            onTapped: root.control.OnDismissLayerTapped()
        }
        // Compact modes: a tap beside the open pane closes it too.
    }
    MouseArea {
        anchors.fill: parent
        visible: !root.overlay && root.control && root.control.IsPaneOpen
        onClicked: root.control.CompletelyCloseSwipeablePane()
    }

    Rectangle {
        id: paneRoot
        objectName: "PaneRoot"
        width: root.shownPaneWidth
        height: parent.height
        x: root.overlay && root.control ? root.control.TranslateX : 0
        color: root.paneColor
        clip: true
        visible: root.overlay ? (root.control && root.control.TranslateX > root.control.PanAreaInitialTranslateX) : true
        children: root.pane ? [root.pane] : []

        DragHandler {
            id: paneDrag
            target: null
            acceptedDevices: PointerDevice.TouchScreen
            property real lastX: 0
            onActiveChanged: {
                if (active) {
                    lastX = 0
                    root.control.OnManipulationStarted(SwipeableSplitViewControl.PaneRoot)
                } else {
                    root.control.OnManipulationCompleted(SwipeableSplitViewControl.PaneRoot, SwipeableSplitViewControl.Touch,
                                                         centroid.velocity.x / 1000, centroid.velocity.y / 1000,
                                                         translation.x, translation.y)
                }
            }
            onTranslationChanged: {
                if (!active)
                    return
                var dx = translation.x - lastX
                lastX = translation.x
                root.control.OnManipulationDelta(SwipeableSplitViewControl.PaneRoot, SwipeableSplitViewControl.Touch,
                                                 dx, translation.x, translation.y)
            }
        }
    }

    // The strip that catches an edge swipe; it moves together with the pane.
    Item {
        id: panArea
        objectName: "PanArea"
        visible: root.overlay && root.control && root.control.PanAreaThreshold > 0
        width: root.control ? root.control.PanAreaThreshold : 0
        height: parent.height
        x: root.control ? root.control.TranslateX + root.control.OpenPaneLength : 0
        DragHandler {
            target: null
            acceptedDevices: PointerDevice.TouchScreen
            property real lastX: 0
            onActiveChanged: {
                if (active) {
                    lastX = 0
                    root.control.OnManipulationStarted(SwipeableSplitViewControl.PanArea)
                } else {
                    root.control.OnManipulationCompleted(SwipeableSplitViewControl.PanArea, SwipeableSplitViewControl.Touch,
                                                         centroid.velocity.x / 1000, centroid.velocity.y / 1000,
                                                         translation.x, translation.y)
                }
            }
            onTranslationChanged: {
                if (!active)
                    return
                var dx = translation.x - lastX
                lastX = translation.x
                root.control.OnManipulationDelta(SwipeableSplitViewControl.PanArea, SwipeableSplitViewControl.Touch,
                                                 dx, translation.x, translation.y)
            }
        }
        TapHandler {
            enabled: root.control && root.control.IsSwipeablePaneOpen
            onTapped: root.control.OnDismissLayerTapped()
        }
    }

    NumberAnimation {
        id: openSwipeablePane
        objectName: "OpenSwipeablePane"
        target: root.control
        property: "TranslateX"
        to: 0
        duration: 250
        easing.type: Easing.OutCubic
        onFinished: root.control.OnOpenSwipeablePaneCompleted()
    }
    NumberAnimation {
        id: closeSwipeablePane
        objectName: "CloseSwipeablePane"
        target: root.control
        property: "TranslateX"
        to: root.control ? root.control.PanAreaInitialTranslateX : 0
        duration: 250
        easing.type: Easing.OutCubic
        onFinished: root.control.OnCloseSwipeablePaneCompleted()
    }
    // Connections cannot name upper-case signals; connect to them directly.
    function beginOpen() { closeSwipeablePane.stop(); openSwipeablePane.restart() }
    function beginClose() { openSwipeablePane.stop(); closeSwipeablePane.restart() }
    property QtObject connectedControl: null
    onControlChanged: connectStoryboards()
    function connectStoryboards() {
        if (connectedControl === control)
            return
        if (connectedControl) {
            connectedControl.BeginOpenStoryboard.disconnect(beginOpen)
            connectedControl.BeginCloseStoryboard.disconnect(beginClose)
        }
        connectedControl = control
        if (control) {
            control.BeginOpenStoryboard.connect(beginOpen)
            control.BeginCloseStoryboard.connect(beginClose)
        }
    }

    Component.onCompleted: {
        connectStoryboards()
        if (!control)
            return
        laidOutMode = control.DisplayMode
        laidOutOpen = control.IsPaneOpen
        control.StoryboardsKnown = true
        control.OnPaneRootLoaded(menuCount, menuSelectedIndex)
    }
}
