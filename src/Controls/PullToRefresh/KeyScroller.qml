import QtQuick
import Veltora 1.0

// Gives a reading view the keyboard as a desktop reader expects. A click on it takes the focus
// and then goes on to what lies under it (links, pictures, buttons); the arrows, PageUp/PageDown
// and Home/End scroll it by steady steps. Lay it over the view: a child of the focused item, or
// a sibling filling the view. The focused item forwards its keys to handleKey.
MouseArea {
    id: scroller
    property Flickable view
    // What takes the focus: the view itself, or the item that holds it.
    property Item focusTarget: view
    acceptedButtons: Qt.LeftButton
    z: 10

    // Set while a click gives the focus: the ring shows for the keyboard's focus only.
    property bool focusedByClick: false
    onPressed: (mouse) => {
        focusedByClick = true
        if (focusTarget)
            focusTarget.forceActiveFocus(Qt.MouseFocusReason)
        mouse.accepted = false
    }
    Connections {
        target: scroller.focusTarget
        function onActiveFocusChanged() { if (!scroller.focusTarget.activeFocus) scroller.focusedByClick = false }
    }

    function handleKey(event) {
        if (!view)
            return
        const offset = ScrollKeys.offsetAfterKey(event.key, event.modifiers, view.contentY, view.height, view.originY,
                                                 view.originY + view.contentHeight - view.height)
        if (isNaN(offset))
            return
        view.cancelFlick()
        endRepositions = event.key === Qt.Key_End && view.positionViewAtEnd ? 10 : 0
        // A list knows its true end only once it made the last items: let it go there itself.
        if (endRepositions > 0)
            view.positionViewAtEnd()
        else if (event.key === Qt.Key_Home && view.positionViewAtBeginning)
            view.positionViewAtBeginning()
        else
            view.contentY = offset
        event.accepted = true
    }

    // The last items of a list settle their heights after they are made, which moves the end
    // away from where End went: it follows them a few times, until the reader moves the list.
    property int endRepositions: 0
    function followEnd() {
        if (endRepositions <= 0 || !view || view.atYEnd)
            return
        --endRepositions
        view.positionViewAtEnd()
    }
    Connections {
        target: scroller.endRepositions > 0 ? scroller.view : null
        function onContentHeightChanged() { Qt.callLater(scroller.followEnd) }
        function onOriginYChanged() { Qt.callLater(scroller.followEnd) }
        function onMovementStarted() { scroller.endRepositions = 0 }
    }

    FocusRing {
        objectName: "KeyFocusRing"
        shown: scroller.focusTarget !== null && scroller.focusTarget.activeFocus && !scroller.focusedByClick
    }
}
