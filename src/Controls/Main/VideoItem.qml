import QtQuick
import QtQuick.Controls
import Veltora 1.0

// An embedded video: the preview picture, a play button and the "open with" link.
VideoItemBase {
    id: root
    implicitWidth: 480
    implicitHeight: layoutRoot.implicitHeight

    Column {
        id: layoutRoot
        objectName: "LayoutRoot"
        width: parent.width
        spacing: 4

        Item {
            id: playerLayout
            objectName: "PlayerLayout"
            width: parent.width
            height: width * 9 / 16

            Rectangle {
                anchors.fill: parent
                color: "black"
            }

            ImageEx {
                id: previewImage
                objectName: "PreviewImage"
                anchors.fill: parent
                stretch: ImageExBase.UniformToFill
                source: root.PreviewSource
            }
            // The controls show only once the preview picture has arrived.
            Connections {
                target: previewImage.Image
                ignoreUnknownSignals: true
                function onStatusChanged() {
                    if (previewImage.Image.status === Image.Ready)
                        root.Image_ImageOpened();
                }
            }

            PlayButton {
                id: playButton
                objectName: "PlayButton"
                anchors.centerIn: parent
                width: 72
                height: 72
                visible: root.PlayButtonVisible
                onTapped: root.PlayTap_Tapped()
            }

            BusyIndicator {
                id: progress
                objectName: "Progress"
                anchors.centerIn: parent
                running: root.ProgressActive
                visible: running
            }
        }

        Row {
            id: controls
            objectName: "Controls"
            visible: root.ControlsVisible
            spacing: 16

            Text {
                text: "Открыть в приложении"
                color: typeof Theme !== "undefined" ? Theme.AccentColor : "steelblue"
                TapHandler { onTapped: root.OpenWith_Tapped() }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
            }
        }
    }
}
