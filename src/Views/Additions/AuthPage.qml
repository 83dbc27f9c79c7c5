import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Veltora 1.0

// The sign-in dialog; its rules live in the code part (page).
Dialog {
    id: contDial
    objectName: "ContDial"
    property QtObject page
    modal: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 24 : 400, 420)
    height: Math.min(parent ? parent.height - 24 : 480, implicitHeight)
    padding: 20
    title: "Вход"
    onHeightChanged: if (page) page.ContDial_SizeChanged(height)
    onOpened: { if (page) page.ContDial_SizeChanged(height); txtUser.forceActiveFocus() }
    onClosed: if (page) page.ContDial_Closed()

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

    contentItem: ScrollView {
        id: scoller
        objectName: "Scoller"
        clip: true
        contentWidth: availableWidth
        readonly property bool barShown: ScrollBar.vertical.policy === ScrollBar.AlwaysOn
                                         || contentHeight > availableHeight
        ScrollBar.vertical.policy: contDial.page && contDial.page.VerticalScrollBarAlwaysVisible
                                   ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        ColumnLayout {
            id: layoutRoot
            objectName: "LayoutRoot"
            // A shown scroll bar keeps its own strip: it never lies over the fields.
            width: scoller.availableWidth - (scoller.barShown ? scoller.ScrollBar.vertical.width + 4 : 0)
            spacing: 8
            ProgressBar {
                objectName: "ProgressBar"
                Layout.fillWidth: true
                indeterminate: true
                opacity: contDial.page && contDial.page.ProgressBarVisible ? 1 : 0
            }
            Label { objectName: "LoginTitle"; text: "Имя пользователя"; Layout.topMargin: 4 }
            TextField {
                id: txtUser
                objectName: "txtUser"
                Layout.fillWidth: true
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                onTextChanged: if (contDial.page) contDial.page.txtUser_TextChanged(text)
                onAccepted: txtPassword.forceActiveFocus()
            }
            Label { objectName: "PassTitle"; text: "Пароль"; Layout.topMargin: 4 }
            TextField {
                id: txtPassword
                objectName: "txtPassword"
                Layout.fillWidth: true
                echoMode: TextInput.Password
                inputMethodHints: Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                onTextChanged: if (contDial.page) contDial.page.txtPassword_PasswordChanged(text)
                onAccepted: if (primaryButton.enabled) primaryButton.clicked()
            }
            Label {
                id: lostPasswordButton
                objectName: "LostPasswordButton"
                Layout.topMargin: 8
                text: "Забыли пароль?"
                color: Theme.LinkColor
                font.underline: lostArea.containsMouse
                MouseArea {
                    id: lostArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: contDial.page.LostPasswordButton_Click()
                }
            }
            Label {
                objectName: "RegButton"
                text: "Регистрация"
                color: Theme.LinkColor
                font.underline: regArea.containsMouse
                MouseArea {
                    id: regArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: contDial.page.RegButton_Click()
                }
            }
            Item { Layout.preferredHeight: 4 }
        }
    }

    footer: Item {
        implicitHeight: buttons.implicitHeight + 24
        RowLayout {
            id: buttons
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 20
            anchors.bottomMargin: 20
            spacing: 8
            Button {
                id: primaryButton
                objectName: "PrimaryButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Войти"
                highlighted: true
                // Its label on the accent reads in both themes.
                Universal.foreground: enabled ? Theme.OnAccentColor : Theme.ForegroundColor
                enabled: contDial.page ? contDial.page.IsPrimaryButtonEnabled : false
                // The dialog stays open whatever the attempt gives; the code part closes it.
                onClicked: contDial.page.ContDial_PrimaryButtonClick(txtUser.text, txtPassword.text)
            }
            Button {
                objectName: "SecondaryButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Отмена"
                onClicked: contDial.reject()
            }
        }
    }
}
