import QtQuick
import Veltora 1.0

// Every picture of the feed, an article or a comment. The state lives in C++
// (ImageExBase); this file only draws it.
ImageExBase {
    id: root

    implicitWidth: image.implicitWidth
    implicitHeight: image.implicitHeight

    // The decoded picture, for an owner that draws it itself (a feed card, with its shade).
    readonly property alias picture: image
    // Set by such an owner while it draws the picture: this one only keeps it decoded.
    property bool drawnByOwner: false

    function fillModeOf(stretch) {
        switch (stretch) {
        case ImageExBase.None: return Image.Pad;
        case ImageExBase.Fill: return Image.Stretch;
        case ImageExBase.UniformToFill: return Image.PreserveAspectCrop;
        default: return Image.PreserveAspectFit;
        }
    }

    Image {
        id: image
        objectName: "image"
        anchors.fill: parent
        visible: root.HasContent && !root.drawnByOwner && !(root.IsPlaying && overlay.item && overlay.item.status === Image.Ready)
        source: root.DisplaySource
        // Decoded at the size shown, and kept in the pixmap cache: a card that scrolls back
        // in is not read and decoded again.
        sourceSize: root.DecodeSize
        asynchronous: true
        cache: true
        autoTransform: true
        // Cropping needs no clip: the image draws the part that fits its bounds (a clip would
        // cost every picture a clip node of its own, and the batching of what it holds).
        fillMode: root.fillModeOf(root.Stretch)
        // The frame count arrives just after the status: report once both are known.
        function reportOpened() {
            if (status === Image.Ready)
                root.ImageEx_Opened(frameCount > 1)
        }
        onStatusChanged: {
            if (status === Image.Ready)
                Qt.callLater(reportOpened)
            else if (status === Image.Error)
                root.ImageEx_Failed()
        }
    }

    // The animation (only while an owner has started it), the play button and the progress ring
    // never show together: one loader makes whichever shows, when it shows. A list holds many
    // pictures that never need any of them.
    Loader {
        id: overlay
        anchors.fill: parent
        sourceComponent: root.IsPlaying ? player
                         : root.HasContent && root.PlayButtonVisible ? playButton
                         : root.ProgressActive ? progressRing : null
    }
    Component {
        id: player
        AnimatedImage {
            source: root.DisplaySource
            cache: false
            playing: true
            clip: fillMode === Image.PreserveAspectCrop
            fillMode: image.fillMode
        }
    }
    Component {
        id: playButton
        Item {
            PlayButton {
                anchors.centerIn: parent
                width: root.PlayButtonSize.width
                height: root.PlayButtonSize.height
                onTapped: root.PlayButtonTapped()
            }
        }
    }
    Component {
        id: progressRing
        Item {
            Rectangle {
                anchors.centerIn: parent
                width: root.ProgressSize.width
                height: root.ProgressSize.height
                radius: width / 2
                color: "transparent"
                border.color: "#80ffffff"
                border.width: 3
                RotationAnimation on rotation {
                    running: true
                    from: 0; to: 360; duration: 1000
                    loops: Animation.Infinite
                }
            }
        }
    }

    TapHandler {
        onTapped: root.Tapped()
    }
}
