import QtQuick
import QtQuick.Controls.Universal
import Veltora 1.0

// A comment's text (one rich text per piece) with its attached pictures as a
// mosaic below it. The state lives in ScrollableTextBlockBase.
ScrollableTextBlockBase {
    id: root
    implicitWidth: 320
    implicitHeight: stackPanel.implicitHeight
    property color foreground: Universal.foreground

    Column {
        id: stackPanel
        objectName: "StackPanel"
        width: root.width

        Repeater {
            model: root.Pieces
            delegate: Text {
                required property string modelData
                objectName: "TextPiece"
                x: 0
                width: stackPanel.width
                text: modelData
                textFormat: Text.RichText
                wrapMode: Text.Wrap
                color: root.foreground
                font.pixelSize: root.fontSize
                font.family: root.fontFamily.length > 0 ? root.fontFamily : Qt.application.font.family
                onLinkActivated: (link) => root.OnUrlClick(link)
            }
        }

        // The picture mosaic, centred, 10 above and below.
        Item {
            objectName: "Mosaic"
            visible: root.Cells.length > 0
            width: stackPanel.width
            height: visible ? root.MosaicHeight + 20 : 0

            Item {
                id: innerGrid
                objectName: "MosaicBox"
                y: 10
                anchors.horizontalCenter: parent.horizontalCenter
                width: root.MosaicWidth
                height: root.MosaicHeight

                Repeater {
                    model: root.Cells
                    delegate: Rectangle {
                        id: cell
                        required property var modelData
                        required property int index
                        objectName: "Cell" + index
                        x: modelData.x
                        y: modelData.y
                        width: modelData.width
                        height: modelData.height
                        color: Universal.listMediumColor

                        ImageEx {
                            id: picture
                            objectName: "Picture"
                            property string tag: cell.modelData.url
                            anchors.fill: parent
                            stretch: ImageExBase.UniformToFill
                            source: cell.modelData.url
                            Component.onCompleted: {
                                root.SetPictureCursor(picture)
                                picture.Tapped.connect(() => root.OnCommentImageTapped(picture))
                                picture.PlayButtonTapped.connect(() => root.PlayButton_Tapped(picture))
                                picture.BimapImageLoaded.connect(() => root.Image_BimapImageLoaded(picture))
                            }
                        }
                    }
                }
            }
        }
    }
}
