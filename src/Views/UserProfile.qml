import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Veltora 1.0

// A user's profile: the view panel, the edit panel of one's own profile, and log-out.
Item {
    id: root
    property QtObject page
    readonly property QtObject user: page ? page.DataContext : null
    objectName: "UserProfile"

    function avatarSource(a) {
        const s = a ? a.toString() : ""
        return s.indexOf("/Assets/") === 0 ? "qrc:" + s : s
    }

    ProgressBar {
        objectName: "PB"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        indeterminate: true
        visible: root.page && root.page.PBVisible
        z: 2
    }

    ScrollView {
        id: profileContainer
        objectName: "ProfileContainer"
        anchors.fill: parent
        visible: root.page && root.page.ProfileContainerVisible
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            id: profileGrid
            objectName: "ProfileGrid"
            width: Math.min(profileContainer.availableWidth - 32, 720)
            x: (profileContainer.availableWidth - width) / 2
            spacing: 12

            Item { Layout.preferredHeight: 8 }

            Label {
                objectName: "NoProfile"
                visible: root.page && root.page.NoProfileVisible
                Layout.fillWidth: true
                text: "Не удалось загрузить профиль"
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.pixelSize: 18
                opacity: 0.7
            }

            // Avatar, name, registration date and phone model.
            RowLayout {
                objectName: "Information"
                visible: !(root.page && root.page.NoProfileVisible)
                Layout.fillWidth: true
                spacing: 16
                Rectangle {
                    Layout.preferredWidth: 96
                    Layout.preferredHeight: 96
                    radius: 48
                    clip: true
                    color: root.Universal.baseLowColor
                    Image {
                        objectName: "Avatar"
                        anchors.fill: parent
                        fillMode: Image.PreserveAspectCrop
                        source: root.user ? root.avatarSource(root.user.Avatar) : ""
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Label {
                        objectName: "UserName"
                        Layout.fillWidth: true
                        text: root.user ? root.user.DisplayName : ""
                        font.pixelSize: 24
                        wrapMode: Text.Wrap
                    }
                    Label {
                        objectName: "RegDate"
                        visible: root.user && root.user.RegDate.length > 0
                        text: root.user ? "На сайте с " + root.user.RegDate : ""
                        opacity: 0.7
                    }
                    Label {
                        objectName: "PhoneName"
                        visible: root.user && root.user.PhoneModel.length > 0
                        text: root.user ? root.user.PhoneModel : ""
                        opacity: 0.7
                    }
                    Button {
                        objectName: "ChangeAvatarButton"
                        visible: root.page && root.page.OwnButtonsVisible
                        // Changing the picture is not offered by the site's scripts.
                        enabled: false
                        text: "Сменить аватар"
                        onClicked: root.page.ChoosePicture()
                    }
                }
            }

            // The read-only view.
            ColumnLayout {
                id: profilePanel
                objectName: "ProfilePanel"
                visible: root.page && root.page.ProfilePanelVisible && !root.page.NoProfileVisible
                Layout.fillWidth: true
                spacing: 12

                Label { objectName: "ActivityName"; text: "Активность"; font.pixelSize: 18; Layout.topMargin: 8 }
                GridLayout {
                    Layout.fillWidth: true
                    columns: root.width < 500 ? 2 : 4
                    columnSpacing: 8
                    rowSpacing: 8
                    Repeater {
                        model: [
                            { name: "PostsButton", number: "PostNum", title: "Статьи", key: "PostsNum" },
                            { name: "CommentsButton", number: "ComNum", title: "Комментарии", key: "CommentsNum" },
                            { name: "TopicsButton", number: "TopNum", title: "Темы", key: "TopicsNum" },
                            { name: "RepliesButton", number: "RepNum", title: "Ответы", key: "RepliesNum" }
                        ]
                        delegate: Rectangle {
                            required property var modelData
                            objectName: modelData.name
                            Layout.fillWidth: true
                            Layout.preferredHeight: 64
                            color: root.Universal.baseLowColor
                            Column {
                                anchors.centerIn: parent
                                Label {
                                    objectName: modelData.number
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: root.user ? root.user[modelData.key] : "0"
                                    font.pixelSize: 20
                                }
                                Label {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: modelData.title
                                    opacity: 0.7
                                }
                            }
                        }
                    }
                }

                ColumnLayout {
                    objectName: "SpFrom"
                    visible: root.page && root.page.SpFromVisible
                    spacing: 2
                    Label { text: "Откуда"; opacity: 0.7 }
                    Label { objectName: "From"; text: root.user ? root.user.From : ""; wrapMode: Text.Wrap; Layout.fillWidth: true }
                }
                ColumnLayout {
                    objectName: "SpBirth"
                    visible: root.page && root.page.SpBirthVisible
                    spacing: 2
                    Label { text: "Дата рождения"; opacity: 0.7 }
                    Label { objectName: "Birth"; text: root.user ? root.user.Birthday : "" }
                }
                ColumnLayout {
                    objectName: "SpAbout"
                    visible: root.page && root.page.SpAboutVisible
                    Layout.fillWidth: true
                    spacing: 2
                    Label { objectName: "LabelAbout"; text: root.page ? root.page.LabelAbout : ""; opacity: 0.7 }
                    Label { objectName: "About"; text: root.user ? root.user.About : ""; wrapMode: Text.Wrap; Layout.fillWidth: true }
                }

                Flow {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    spacing: 8
                    visible: root.page && root.page.OwnButtonsVisible
                    Button {
                        objectName: "ChangeInfoButton"
                        text: "Редактировать"
                        highlighted: true
                        onClicked: root.page.ChangeInfo()
                    }
                    Button {
                        objectName: "LogoutButton"
                        text: "Выйти"
                        onClicked: root.page.LogOut()
                    }
                }
            }

            // The edit panel.
            ColumnLayout {
                id: changeProfilePanel
                objectName: "ChangeProfilePanel"
                visible: root.page && root.page.ChangeProfilePanelVisible
                Layout.fillWidth: true
                spacing: 6

                Label { objectName: "NameTitle"; text: "Имя/Ник"; Layout.topMargin: 8 }
                TextField {
                    objectName: "NameUser"
                    Layout.fillWidth: true
                    text: root.page ? root.page.NameUser : ""
                    onTextEdited: root.page.NameUser = text
                }
                Label { objectName: "FromTitle"; text: "Откуда"; Layout.topMargin: 6 }
                TextField {
                    objectName: "FromUser"
                    Layout.fillWidth: true
                    text: root.page ? root.page.FromUser : ""
                    onTextEdited: root.page.FromUser = text
                }
                Label { objectName: "BirthTitle"; text: "Дата рождения"; Layout.topMargin: 6 }
                DatePicker {
                    objectName: "BirthUser"
                    Layout.fillWidth: true
                    Layout.maximumWidth: 360
                    date: root.page ? root.page.BirthUser : new Date()
                    onPicked: (value) => root.page.BirthUser_DateChanged(value)
                }
                Label { objectName: "AboutTitle"; text: "Расскажите о себе"; Layout.topMargin: 6 }
                TextArea {
                    objectName: "AboutUser"
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.max(90, implicitHeight)
                    wrapMode: TextEdit.Wrap
                    text: root.page ? root.page.AboutUser : ""
                    onTextChanged: if (root.page && root.page.AboutUser !== text) root.page.AboutUser = text
                }
                Label { objectName: "PhoneTitle"; text: "Телефон"; Layout.topMargin: 6 }
                ComboBox {
                    objectName: "Device"
                    Layout.fillWidth: true
                    Layout.maximumWidth: 360
                    model: root.page ? root.page.Phones : []
                    currentIndex: root.page ? root.page.DeviceSelectedIndex : -1
                    displayText: currentIndex < 0 ? "" : currentText
                    onActivated: (index) => root.page.Device_SelectionChanged(index)
                }
                Label {
                    objectName: "PhoneModel"
                    text: root.page ? root.page.PhoneModel : ""
                    opacity: 0.7
                }
                Button {
                    objectName: "SaveInfoButton"
                    Layout.topMargin: 8
                    text: "Сохранить"
                    highlighted: true
                    onClicked: root.page.SaveInfo()
                }
            }

            Item { Layout.preferredHeight: 16 }
        }
    }
}
