import QtQuick
import Veltora 1.0

// The banner's look. State and timing are the C++ part's.
InAppToastBase {
    id: toast
    implicitHeight: 112

    Item {
        id: layoutRoot
        objectName: "LayoutRoot"
        width: toast.width
        height: toast.LayoutHeight
        transform: Translate { y: toast.LayoutTranslateY }

        Rectangle {
            id: pushNotification
            objectName: "push_notification"
            anchors.fill: parent
            color: "#e6202020"

            Item {
                objectName: "content"
                anchors.fill: parent
                TapHandler { onTapped: toast.GridTapped() }
                Row {
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 12
                    Image {
                        width: 64
                        height: 64
                        fillMode: Image.PreserveAspectCrop
                        source: toast.ViewModel.ImageSrc
                    }
                    Column {
                        width: parent.width - 64 - 12 - 40
                        Text { text: toast.ViewModel.Title; color: "white"; font.bold: true; elide: Text.ElideRight; width: parent.width }
                        Text { text: toast.ViewModel.Subtitle; color: "#dddddd"; elide: Text.ElideRight; width: parent.width; maximumLineCount: 2; wrapMode: Text.Wrap }
                    }
                }
            }
            Item {
                id: close
                objectName: "close"
                anchors.right: parent.right
                anchors.top: parent.top
                width: 40
                height: 40
                Text { anchors.centerIn: parent; text: "\u2715"; color: "white" }
                TapHandler { onTapped: toast.CloseTapped() }
            }
        }
    }
}
