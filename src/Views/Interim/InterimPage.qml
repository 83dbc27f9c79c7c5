import QtQuick
import QtQuick.Controls

// Stand-in for a page that is not built yet: the list's name or the article's title.
Item {
    id: root
    property QtObject page
    objectName: page ? page.PageType : "InterimPage"
    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 640)
        spacing: 12
        Label {
            objectName: "Heading"
            width: parent.width
            text: root.page ? root.page.Heading : ""
            textFormat: Text.StyledText
            font.pixelSize: 24
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        Label {
            width: parent.width
            text: root.page ? root.page.Detail : ""
            opacity: 0.6
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
