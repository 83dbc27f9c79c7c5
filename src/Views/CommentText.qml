import QtQuick
import QtQuick.Controls
import Veltora 1.0

// A comment's text with its pictures; a tapped picture goes to the page's CommentImageTapped.
Column {
    id: textRoot
    objectName: "CommentText"
    property QtObject item
    property QtObject page
    spacing: 4
    Label {
        width: parent.width
        text: textRoot.item ? textRoot.item.ComContent : ""
        textFormat: Text.StyledText
        wrapMode: Text.Wrap
        onLinkActivated: (link) => Qt.openUrlExternally(link)
    }
    Flow {
        width: parent.width
        spacing: 4
        Repeater {
            model: textRoot.item && textRoot.item.Photos ? textRoot.item.Photos : []
            delegate: ImageEx {
                required property var modelData
                objectName: "CommentPicture"
                width: 96
                height: 96
                stretch: ImageExBase.UniformToFill
                source: modelData.turl ? modelData.turl : modelData.url
                TapHandler { onTapped: if (textRoot.page && textRoot.page.CommentImageTapped) textRoot.page.CommentImageTapped(textRoot.item, modelData.url) }
            }
        }
    }
}
