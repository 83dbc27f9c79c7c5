import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import Veltora 1.0

// An article: title, author line, category and the body's blocks. The blocks
// come from PostItemBase (one rich text per paragraph, pictures, videos, quote
// boxes, tables); this file only lays them out.
PostItemBase {
    id: root
    implicitWidth: 480
    implicitHeight: 640
    scroll: rootScroll
    foreground: Universal.foreground
    hyperlinksForeground: Theme.LinkColor

    readonly property real sideMargin: state === "Full1" ? 24 : (state === "Wide1" ? 16 : 12)
    readonly property real bodyWidth: Math.max(0, rootScroll.width - 2 * sideMargin)
    onBodyWidthChanged: LayoutRoot_SizeChanged(bodyWidth)
    Component.onCompleted: LayoutRoot_SizeChanged(bodyWidth)

    states: [
        State { name: "Full1"; when: root.width >= 1000 },
        State { name: "Wide1"; when: root.width >= 600 && root.width < 1000 },
        State { name: "Small1"; when: root.width < 600 }
    ]

    ListView {
        id: rootScroll
        objectName: "RootScroll"
        anchors.fill: parent
        clip: true
        model: root.Blocks
        cacheBuffer: 0
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { }

        header: Column {
            id: container
            objectName: "Container"
            width: rootScroll.width
            spacing: 6
            visible: root.HasItem
            topPadding: 8
            bottomPadding: 10
            // The title lays out after the render: a view at its top stays at its top.
            onHeightChanged: if (!rootScroll.moving && rootScroll.contentY < rootScroll.originY + height)
                                 rootScroll.positionViewAtBeginning()

            Text {
                id: postTitle
                objectName: "PostTitle"
                x: root.sideMargin
                width: root.bodyWidth
                text: root.PostTitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: root.foreground
                font.pixelSize: root.state === "Small1" ? 22 : 28
                font.weight: Font.DemiBold
            }
            UserItem {
                id: user
                objectName: "User"
                x: root.sideMargin
                width: root.bodyWidth
                userID: root.UserID
                userAvatar: root.UserAvatar
                userName: root.UserName
                userDevice: root.UserDevice
            }
            Text {
                id: postCategory
                objectName: "PostCategory"
                x: root.sideMargin
                width: root.bodyWidth
                text: root.PostCategory
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                visible: text.length > 0
                color: Theme.LinkColor
                font.pixelSize: 13
            }
        }

        delegate: Loader {
            id: block
            required property int index
            required property string kind
            required property string text
            required property string url
            required property real shownWidth
            required property real shownHeight
            required property string videoId
            objectName: "Block" + index
            x: root.sideMargin
            width: root.bodyWidth
            sourceComponent: kind === "picture" ? pictureBlock
                           : kind === "video" ? videoBlock
                           : kind === "quote" ? quoteBlock
                           : textBlock

            Component {
                id: textBlock
                Text {
                    objectName: "Paragraph"
                    width: block.width
                    height: implicitHeight + 5
                    text: block.text
                    textFormat: Text.RichText
                    wrapMode: Text.Wrap
                    horizontalAlignment: root.Blocks.justifies(block.index, width, root.fontSize)
                                         ? Text.AlignJustify : Text.AlignLeft
                    color: root.foreground
                    font.pixelSize: root.fontSize
                    onLinkActivated: (link) => root.hyperlink_Click(link)
                }
            }

            Component {
                id: quoteBlock
                Item {
                    objectName: "Quote"
                    width: block.width
                    height: box.height + 5 + 5
                    Rectangle {
                        id: box
                        x: 5
                        y: 5
                        width: parent.width - 5
                        height: quoteText.implicitHeight + 5 + 5
                        color: Universal.chromeMediumColor
                        Rectangle {
                            objectName: "QuoteBar"
                            width: 5
                            height: parent.height
                            color: Universal.accent
                        }
                        Text {
                            id: quoteText
                            objectName: "QuoteText"
                            x: 5 + 10
                            y: 5
                            width: parent.width - 5 - 10 - 5
                            text: block.text
                            textFormat: Text.RichText
                            wrapMode: Text.Wrap
                            horizontalAlignment: root.Blocks.justifies(block.index, width, root.fontSize)
                                                 ? Text.AlignJustify : Text.AlignLeft
                            color: root.foreground
                            font.pixelSize: root.fontSize
                            onLinkActivated: (link) => root.hyperlink_Click(link)
                        }
                    }
                }
            }

            Component {
                id: pictureBlock
                Item {
                    objectName: "PictureBlock"
                    width: block.width
                    height: block.shownHeight > 0 ? block.shownHeight + 5 : 0
                    Rectangle {
                        objectName: "Placeholder"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: block.shownWidth
                        height: block.shownHeight
                        color: Universal.chromeMediumColor
                    }
                    ImageEx {
                        id: picture
                        objectName: "Picture"
                        property string tag: block.url
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: block.shownWidth
                        height: block.shownHeight
                        visible: width > 0 && height > 0
                        source: block.url
                        Component.onCompleted: {
                            root.SetPictureCursor(picture)
                            picture.Tapped.connect(() => root.Image_Tapped(picture, block.index))
                            picture.PlayButtonTapped.connect(() => root.PlayButton_Tapped(picture))
                            picture.BimapImageLoaded.connect(() => root.Image_BimapImageLoaded(picture))
                        }
                    }
                }
            }

            Component {
                id: videoBlock
                VideoItem {
                    objectName: "Video"
                    width: block.width
                    height: implicitHeight + 5
                    videoID: block.videoId
                }
            }
        }
    }
}
