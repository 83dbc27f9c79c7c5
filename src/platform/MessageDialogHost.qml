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
    // A popup made by a loader does not take the window's style: the theme and accent are set here.
    Universal.theme: Theme.UniversalTheme
    Universal.accent: Theme.AccentColor

    // The page behind darkens in both themes.
    Overlay.modal: Rectangle {
        objectName: "DialogScrim"
        color: Theme.ScrimColor
    }
    background: Rectangle {
        color: Theme.DialogColor
        border.color: Theme.SecondaryForegroundColor
        border.width: 1
    }

    // The column's width is the popup's, never the other way round: a width taken from the
    // labels' own would break the title a letter a line.
    contentItem: Column {
        spacing: 16
        Label {
            objectName: "MessageDialogTitle"
            visible: Dialogs.Title.length > 0
            text: Dialogs.Title
            font.pixelSize: 20
            font.bold: true
            color: Theme.ForegroundColor
            // Between words only.
            wrapMode: Text.WordWrap
            width: popup.availableWidth
        }
        Label {
            objectName: "MessageDialogContent"
            text: Dialogs.Content
            color: Theme.ForegroundColor
            wrapMode: Text.Wrap
            width: popup.availableWidth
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
                    // Its label on the accent reads in both themes.
                    Universal.foreground: highlighted && enabled ? Theme.OnAccentColor : Theme.ForegroundColor
                    onClicked: Dialogs.Choose(index)
                }
            }
        }
    }
}
