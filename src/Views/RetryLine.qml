import QtQuick
import QtQuick.Controls

// A load that failed: one line saying so and the button that tries again.
Column {
    id: retryRoot
    property alias text: message.text
    signal retry()
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 24 : 300, 360)
    spacing: 8
    Label {
        id: message
        objectName: "RetryText"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }
    Button {
        objectName: "RetryButton"
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Обновить"
        onClicked: retryRoot.retry()
    }
}
