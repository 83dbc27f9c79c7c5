import QtQuick
import Veltora 1.0

// The author line: avatar, name and phone model; a tap opens the author's profile.
UserItemBase {
    id: root
    implicitWidth: panel.implicitWidth
    implicitHeight: panel.implicitHeight

    Item {
        id: panel
        objectName: "Panel"
        anchors.fill: parent
        implicitWidth: avatarFrame.width + 8 + Math.max(nameText.implicitWidth, deviceText.implicitWidth)
        implicitHeight: Math.max(avatarFrame.height, nameText.implicitHeight + deviceText.implicitHeight)

        Rectangle {
            id: avatarFrame
            width: 40
            height: 40
            radius: 20
            clip: true
            color: "#33808080"
            anchors.verticalCenter: parent.verticalCenter

            ImageEx {
                id: avatar
                objectName: "Avatar"
                anchors.fill: parent
                stretch: ImageExBase.UniformToFill
                source: root.AvatarSource
            }
        }

        Column {
            anchors.left: avatarFrame.right
            anchors.leftMargin: 8
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter

            Text {
                id: nameText
                objectName: "Name"
                width: parent.width
                text: root.NameText
                font.bold: true
                elide: Text.ElideRight
                color: typeof Theme !== "undefined" ? Theme.ForegroundColor : "black"
            }
            Text {
                id: deviceText
                objectName: "Device"
                width: parent.width
                text: root.DeviceText
                font.pixelSize: nameText.font.pixelSize * 0.85
                opacity: 0.7
                elide: Text.ElideRight
                color: typeof Theme !== "undefined" ? Theme.ForegroundColor : "black"
            }
        }

        TapHandler {
            onTapped: root.Panel_Tapped()
        }
    }
}
