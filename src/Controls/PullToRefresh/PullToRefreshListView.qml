import QtQuick
import QtQuick.Controls
import Veltora 1.0

// A list with pull-to-refresh. The control object decides; this template feeds it the grid's
// position every frame of a pull and draws the indicator and the shifted content.
Item {
    id: root
    objectName: "Root"
    property QtObject control: PullToRefreshListViewControl {}
    property alias view: grid
    property alias model: grid.model
    property alias delegate: grid.delegate
    property alias footer: grid.footer
    // Enter on the current item (the keyboard's tap).
    signal itemActivated(int index)
    clip: true

    readonly property real verticalOffset: grid.contentY - grid.originY
    readonly property real overscroll: Math.max(0, grid.originY - grid.contentY)

    Rectangle {
        id: indicator
        objectName: "RefreshIndicator"
        width: parent.width
        height: 40
        color: "transparent"
        y: root.control.IndicatorTranslateY
        z: 2
        onHeightChanged: root.control.IndicatorHeight = height
        Component.onCompleted: root.control.IndicatorHeight = height
        Label {
            objectName: "DefaultIndicatorContent"
            anchors.centerIn: parent
            visible: root.control.OwnIndicatorVisible
            text: root.control.IndicatorText
        }
    }

    ListView {
        id: grid
        objectName: "ScrollViewer"
        anchors.fill: parent
        boundsBehavior: Flickable.DragOverBounds
        // A mouse drag pulls through the simulated overscroll, not by dragging the grid.
        interactive: !mouseDrag.active
        transform: Translate { objectName: "RefreshContentTransform"; y: root.control.ContentTranslateY }
        ScrollBar.vertical: ScrollBar {}
        // Tab reaches the list; the arrows move between its items.
        activeFocusOnTab: true
        keyNavigationEnabled: true
        Keys.onPressed: (event) => scrollInput.handleKey(event)
        // The keyboard always has a card to stand on, also when the list came after the focus.
        onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) scrollInput.currentAt(contentY)
        onCountChanged: if (activeFocus && currentIndex < 0 && count > 0) scrollInput.currentAt(contentY)
        onDraggingChanged: {
            if (dragging && !mouseProbe.active)
                root.control.Scroller_DirectManipulationStarted(root.verticalOffset)
            else if (!dragging)
                root.control.Scroller_DirectManipulationCompleted()
        }
        PointHandler {
            id: mouseProbe
            acceptedDevices: PointerDevice.Mouse
        }
    }

    ListScrollInput {
        id: scrollInput
        anchors.fill: grid
        view: grid
        control: root.control
        onActivated: (index) => root.itemActivated(index)
    }

    DragHandler {
        id: mouseDrag
        target: null
        acceptedDevices: PointerDevice.Mouse
        enabled: root.control.IsPullToRefreshWithMouseEnabled
        yAxis.enabled: true
        xAxis.enabled: false
        grabPermissions: PointerHandler.CanTakeOverFromItems
        onActiveChanged: {
            if (active)
                root.control.Scroller_ManipulationStarted(PullToRefreshListViewControl.Mouse)
            else
                root.control.Scroller_ManipulationCompleted()
        }
        onTranslationChanged: if (active) root.control.Scroller_ManipulationDelta(PullToRefreshListViewControl.Mouse, translation.y)
    }

    FrameAnimation {
        running: root.control.RenderingSubscribed
        onTriggered: root.control.CompositionTarget_Rendering(root.verticalOffset, root.overscroll, grid.contentItem !== null)
    }
}
