import QtQuick
import QtQuick.Controls
import Veltora 1.0

// An embedded video: the preview picture (over a placeholder that shows while
// it loads or when it never arrives), the play button over it, and the
// "open with" link. A tap anywhere on the preview plays.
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
                objectName: "PreviewPlaceholder"
                anchors.fill: parent
                color: "#1f1f1f"
            }

            ImageEx {
                id: previewImage
                objectName: "PreviewImage"
                anchors.fill: parent
                stretch: ImageExBase.UniformToFill
                source: root.PreviewSource
            }
            // The links show only once the preview picture has arrived.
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
                // Only drawn here: the tap on the whole preview plays.
                enabled: false
            }

            BusyIndicator {
                id: progress
                objectName: "Progress"
                anchors.centerIn: parent
                running: root.ProgressActive
                visible: running
            }

            // Next to the glyph the user just clicked, so it is in view with it.
            Rectangle {
                objectName: "VideoMessage"
                visible: root.Message.length > 0
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: playButton.top
                anchors.bottomMargin: 12
                width: Math.min(parent.width - 24, 360)
                height: messageText.implicitHeight + 12
                radius: 4
                color: "#e6000000"
                Text {
                    id: messageText
                    objectName: "VideoMessageText"
                    anchors.centerIn: parent
                    width: parent.width - 24
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    color: "white"
                    font.pixelSize: 15
                    text: root.Message
                }
            }

            TapHandler {
                onTapped: root.PlayTap_Tapped()
            }
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
        }

        Row {
            id: controls
            objectName: "Controls"
            visible: root.ControlsVisible
            spacing: 16

            Text {
                objectName: "OpenWith"
                text: "Открыть в приложении"
                color: typeof Theme !== "undefined" ? Theme.LinkColor : "steelblue"
                TapHandler { onTapped: root.OpenWith_Tapped() }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
            }
        }
    }
}
