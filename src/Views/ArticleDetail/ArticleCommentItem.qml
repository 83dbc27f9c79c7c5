import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import Veltora 1.0
import ".."

// One comment under the article: author line, text, and (to come) its rating, reply, edit and
// menu buttons. The comment's nesting shows as its left margin.
Item {
    id: itemRoot
    objectName: "ArticleComment" + index
    required property QtObject item
    required property int index
    property QtObject page
    width: ListView.view ? ListView.view.width : 320
    height: content.implicitHeight + 16

    Column {
        id: content
        x: 12 + (itemRoot.item ? Math.min(itemRoot.item.ComLevel, 5) * 16 : 0)
        y: 8
        width: parent.width - x - 12
        spacing: 4
        Row {
            spacing: 8
            ImageEx {
                width: 32
                height: 32
                source: itemRoot.item ? itemRoot.item.ComAvatar : ""
            }
            Column {
                Label {
                    objectName: "Author"
                    text: itemRoot.item ? itemRoot.item.ComAuthor : ""
                    font.bold: true
                }
                Label {
                    text: itemRoot.item ? itemRoot.item.ComDate : ""
                    font.pixelSize: 12
                    opacity: 0.7
                }
            }
        }
        CommentText {
            width: parent.width
            item: itemRoot.item
            page: itemRoot.page
        }
        // Rating, reply, edit, go-to and menu buttons go here.
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: itemRoot.Universal.foreground
        opacity: 0.1
    }
}
