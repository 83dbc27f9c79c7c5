import QtQuick
import QtQuick.Controls.Universal
import Veltora 1.0

// Fades in over a long list and scrolls it back to the top.
Item {
    id: layoutRoot
    objectName: "LayoutRoot"
    property QtObject control: GoToTopButtonControl {}
    property Item uiElement: null
    width: 48
    height: 48
    opacity: 0
    visible: opacity > 0.01
    onUiElementChanged: control.UiElement = uiElement
    Component.onCompleted: control.LayoutRoot = layoutRoot
    Component.onDestruction: control.LayoutRoot_Unloaded()

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Theme.AccentColor
    }
    Icon {
        anchors.centerIn: parent
        width: 22
        height: 22
        name: "up"
        color: "white"
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: layoutRoot.control.GoToTop()
    }
}
