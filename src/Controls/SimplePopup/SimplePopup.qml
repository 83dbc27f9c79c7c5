import QtQuick
import QtQuick.Controls
import Veltora 1.0

// A short notice that blinks a line of text.
Item {
    id: layoutRoot
    objectName: "LayoutRoot"
    property QtObject control: SimplePopupControl {}
    property string pendingText
    onPendingTextChanged: control.PopUpText = pendingText
    function show() { control.Show() }
    width: Math.min(popup.implicitWidth, control.MaxWidth > 0 ? control.MaxWidth : 320)
    height: popup.implicitHeight
    opacity: 0

    Rectangle {
        id: popup
        objectName: "Popup"
        anchors.fill: parent
        implicitWidth: popupTextBlock.implicitWidth + 24
        implicitHeight: popupTextBlock.implicitHeight + 16
        radius: 4
        color: "#cc000000"
        Label {
            id: popupTextBlock
            objectName: "PopupTextBlock"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, 296)
            wrapMode: Text.Wrap
            color: "white"
            text: layoutRoot.control.ShownText
        }
    }
    SequentialAnimation {
        id: blinkPopup
        objectName: "BlinkPopup"
        NumberAnimation { target: layoutRoot; property: "opacity"; to: 1; duration: 200 }
        PauseAnimation { duration: 1500 }
        NumberAnimation { target: layoutRoot; property: "opacity"; to: 0; duration: 300 }
    }
    // Connections cannot name upper-case signals; connect to the control directly.
    function blink() { blinkPopup.restart() }
    property QtObject connectedControl: null
    function connectControl() {
        if (connectedControl === control)
            return
        if (connectedControl)
            connectedControl.BlinkRequested.disconnect(blink)
        connectedControl = control
        if (control)
            control.BlinkRequested.connect(blink)
    }
    onControlChanged: connectControl()
    Component.onCompleted: connectControl()
}
