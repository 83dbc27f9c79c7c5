import QtQuick
import QtQuick.Controls
import QtQuick.Controls as Q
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
                    color: Theme.SecondaryForegroundColor
                }
            }
        }
        CommentText {
            width: parent.width
            item: itemRoot.item
            page: itemRoot.page
        }
        // The comment's own actions: rating, reply, edit, the jumps between a reply and the
        // comment it answers, and its menu at the right end.
        Item {
            width: parent.width
            height: actions.height
            readonly property color ink: itemRoot.Universal.foreground
            // Small buttons: a comment's actions must not take more room than its text.
            component ActionButton: ToolButton {
                implicitWidth: 34
                implicitHeight: 30
                padding: 4
                font.pixelSize: 15
            }
            Row {
                id: actions
                objectName: "CommentActions"
                spacing: 2
                readonly property color ink: parent.ink
                ActionButton {
                    objectName: "RateDown"
                    text: "\u2212"
                    onClicked: itemRoot.page.RateDown_Click(itemRoot.item)
                }
                // One width for every rating: the buttons after it stay in place from comment to comment.
                Label {
                    id: rating
                    objectName: "Rating"
                    anchors.verticalCenter: parent.verticalCenter
                    width: ratingRoom.width
                    horizontalAlignment: Text.AlignHCenter
                    text: itemRoot.item ? itemRoot.item.ComRating : ""
                    font.bold: true
                    TextMetrics { id: ratingRoom; font: rating.font; text: "+888" }
                }
                ActionButton {
                    objectName: "RateUp"
                    text: "+"
                    onClicked: itemRoot.page.RateUp_Click(itemRoot.item)
                }
                ActionButton {
                    objectName: "Reply"
                    visible: itemRoot.item ? itemRoot.item.repVis === Visibility.Visible : false
                    contentItem: Icon { name: "replies"; color: parent.parent.ink; implicitWidth: 16; implicitHeight: 16 }
                    onClicked: itemRoot.page.ReplyTo_Click(itemRoot.item)
                }
                ActionButton {
                    objectName: "Edit"
                    visible: itemRoot.item ? itemRoot.item.caneditVis === Visibility.Visible : false
                    text: "\u270E"
                    onClicked: itemRoot.page.Edit_Click(itemRoot.item)
                }
                ActionButton {
                    objectName: "GoToParent"
                    visible: itemRoot.item ? itemRoot.item.ComParent !== "" && itemRoot.item.ComParent !== "0" : false
                    contentItem: Icon { name: "up"; color: parent.parent.ink; implicitWidth: 16; implicitHeight: 16 }
                    onClicked: itemRoot.page.GoToParentComment(itemRoot.item)
                }
                ActionButton {
                    objectName: "GoToChild"
                    opacity: itemRoot.item ? itemRoot.item.childOp : 0
                    enabled: opacity > 0
                    contentItem: Icon { name: "up"; rotation: 180; color: parent.parent.ink; implicitWidth: 16; implicitHeight: 16 }
                    onClicked: itemRoot.page.GoToChildComment(itemRoot.item)
                }
            }
            ActionButton {
                objectName: "MoreButton"
                anchors.right: parent.right
                contentItem: Icon { name: "more"; color: parent.parent.ink; implicitWidth: 16; implicitHeight: 16 }
                onClicked: moreMenu.popup()
                onPressAndHold: itemRoot.page.cm_hold()
                Q.Menu {
                    id: moreMenu
                    Q.MenuItem {
                        objectName: "CopyCommentLink"
                        text: "Скопировать ссылку"
                        onTriggered: itemRoot.page.CopyCommentLink(itemRoot.item ? itemRoot.item.ComID : "")
                    }
                    Q.MenuItem {
                        objectName: "DeleteComment"
                        visible: itemRoot.item ? itemRoot.item.canDelete === Visibility.Visible : false
                        height: visible ? implicitHeight : 0
                        text: "Удалить"
                        onTriggered: itemRoot.page.DeleteComment(itemRoot.item)
                    }
                }
            }
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: itemRoot.Universal.foreground
        opacity: 0.1
    }
}
