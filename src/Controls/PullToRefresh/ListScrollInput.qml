import QtQuick

// The mouse wheel and the keys of a list as a desktop expects them: a steady step per wheel
// notch (no fling that runs on), PageUp/PageDown/Home/End, and Enter opening the current item.
// The arrows are the view's own key navigation. Lay it over the view; the view forwards its keys.
MouseArea {
    id: input
    property Flickable view
    property QtObject control
    signal activated(int index)

    acceptedButtons: Qt.NoButton
    readonly property real minOffset: view ? view.originY : 0
    readonly property real maxOffset: view ? view.originY + view.contentHeight - view.height : 0

    onWheel: (wheel) => {
        view.cancelFlick()
        view.contentY = control.scrolledByWheel(view.contentY, wheel.angleDelta.y, wheel.pixelDelta.y, minOffset, maxOffset)
        wheel.accepted = true
    }

    // The current item after the view moved to offset: the first one wholly in sight there
    // (one cut by the top would pull the view back to show it).
    function currentAt(offset) {
        var index = view.indexAt(1, offset + 1)
        var item = index >= 0 ? view.itemAtIndex(index) : null
        if (item && item.y < offset) {
            var below = view.indexAt(1, item.y + item.height + 1)
            if (below >= 0)
                index = below
        }
        if (index >= 0)
            view.currentIndex = index
    }

    function handleKey(event) {
        switch (event.key) {
        case Qt.Key_PageDown:
        case Qt.Key_PageUp:
            view.cancelFlick()
            view.contentY = control.scrolledByPages(view.contentY, event.key === Qt.Key_PageDown ? 1 : -1, view.height,
                                                    minOffset, maxOffset)
            currentAt(view.contentY)
            event.accepted = true
            break
        case Qt.Key_Home:
            view.currentIndex = 0
            view.positionViewAtBeginning()
            event.accepted = true
            break
        case Qt.Key_End:
            view.currentIndex = view.count - 1
            view.positionViewAtEnd()
            event.accepted = true
            break
        case Qt.Key_Return:
        case Qt.Key_Enter:
            if (view.currentIndex >= 0) {
                input.activated(view.currentIndex)
                event.accepted = true
            }
            break
        }
    }
}
