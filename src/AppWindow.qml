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
    // The narrowest layout the pages have; the shell's page says what that is.
    minimumWidth: shell && shell.page ? shell.page.MinimumWindowWidth : 360
    minimumHeight: shell && shell.page ? shell.page.MinimumWindowHeight : 480
    title: "Veltora"
    Universal.theme: Theme.UniversalTheme
    Universal.accent: Theme.AccentColor

    // The shell takes the keyboard: keys no control takes (Esc) reach it.
    onShellChanged: if (shell) { shell.parent = window.contentItem; shell.anchors.fill = window.contentItem; shell.forceActiveFocus() }

    // The control the keyboard is on shows a clear ring (the style's own is a faint dotted line).
    FocusRing {
        objectName: "ControlFocusRing"
        parent: window.activeFocusControl
        shown: parent !== null && !!parent.visualFocus
    }

    // The message dialog is made when the first one shows: the first frame has none to draw.
    property bool dialogShown: false
    readonly property bool dialogShowing: Dialogs.Showing
    onDialogShowingChanged: if (dialogShowing) dialogShown = true
    Loader {
        anchors.fill: parent
        active: window.dialogShown || Dialogs.Showing
        source: "qrc:/platform/MessageDialogHost.qml"
    }
}
