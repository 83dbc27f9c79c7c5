import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import Veltora 1.0

// The application's window; the shell page becomes its content.
ApplicationWindow {
    id: window
    property QtObject app
    property Item shell
    width: 1000
    height: 700
    minimumWidth: 320
    minimumHeight: 400
    title: "Veltora"
    Universal.theme: Theme.UniversalTheme
    Universal.accent: Theme.AccentColor

    onShellChanged: if (shell) { shell.parent = window.contentItem; shell.anchors.fill = window.contentItem }

    MessageDialogHost {}
}
