import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import Veltora 1.0

// The window's message dialog: shows the one the presenter holds, commands exactly as given.
Popup {
    id: popup
    objectName: "MessageDialog"
    modal: true
    closePolicy: Popup.CloseOnEscape
    visible: Dialogs.Showing
    anchors.centerIn: Overlay.overlay
    width: Math.min(parent ? parent.width - 24 : 400, 460)
    padding: 20
    onClosed: if (Dialogs.Showing) Dialogs.Dismiss()

    contentItem: Column {
        spacing: 16
        Label {
            visible: Dialogs.Title.length > 0
            text: Dialogs.Title
            font.pixelSize: 20
            font.bold: true
            wrapMode: Text.Wrap
            width: parent.width
        }
        Label {
            objectName: "MessageDialogContent"
            text: Dialogs.Content
            wrapMode: Text.Wrap
            width: parent.width
        }
        Row {
            spacing: 8
            anchors.right: parent.right
            Repeater {
                model: Dialogs.Labels
                delegate: Button {
                    required property string modelData
                    required property int index
                    objectName: "DialogCommand" + index
                    text: modelData
                    highlighted: index === Dialogs.DefaultCommandIndex
                    onClicked: Dialogs.Choose(index)
                }
            }
        }
    }
}
