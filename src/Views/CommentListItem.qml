import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import Veltora 1.0

// One comment of the comment stream or the replies: author, date, article title, the text and
// the item's menu. The page's handlers get the item (its record) as their sender.
Item {
    id: itemRoot
    objectName: "CommentItem" + index
    required property QtObject item
    required property int index
    property QtObject page
    property bool selectable: false
    property bool selected: false
    // Replies show unread ones in the accent colour.
    property bool showReadState: false
    width: ListView.view ? ListView.view.width : 320
    height: content.implicitHeight + 16

    Rectangle {
        anchors.fill: parent
        color: itemRoot.selected ? Qt.alpha(Theme.AccentColor, 0.25) : "transparent"
    }
    Rectangle {
        objectName: "UnreadMark"
        visible: itemRoot.showReadState && itemRoot.item && itemRoot.item.Status !== "read"
        width: 4
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        color: Theme.AccentColor
    }

    Column {
        id: content
        x: 12
        y: 8
        width: parent.width - 24
        spacing: 4

        Row {
            width: parent.width
            spacing: 8
            CheckBox {
                objectName: "SelectBox"
                visible: itemRoot.selectable
                checked: itemRoot.selected
                onClicked: itemRoot.page.ToggleSelection(itemRoot.item)
            }
            ImageEx {
                width: 36
                height: 36
                source: itemRoot.item ? itemRoot.item.ComAvatar : ""
            }
            Column {
                width: parent.width - 36 - 40 - (itemRoot.selectable ? 48 : 0) - 16
                Label {
                    objectName: "Author"
                    width: parent.width
                    text: itemRoot.item ? itemRoot.item.ComAuthor : ""
                    font.bold: itemRoot.showReadState && itemRoot.item && itemRoot.item.Status !== "read"
                    elide: Text.ElideRight
                }
                Label {
                    width: parent.width
                    text: itemRoot.item ? itemRoot.item.ComDate : ""
                    font.pixelSize: 12
                    color: Theme.SecondaryForegroundColor
                    elide: Text.ElideRight
                }
            }
            ToolButton {
                id: more
                objectName: "MoreButton"
                width: 40
                height: 36
                contentItem: Icon { name: "more"; color: itemRoot.Universal.foreground; implicitWidth: 18; implicitHeight: 18 }
                onClicked: menu.popup()
                Menu {
                    id: menu
                    objectName: "ItemMenu"
                    // Actions: the menu entries ("MenuItem" is the shell's menu record here).
                    Action {
                        objectName: "OpenComment"
                        text: "Перейти к комментарию"
                        onTriggered: itemRoot.page.GoToComment(itemRoot.item)
                    }
                    Action {
                        objectName: "CopyLink"
                        text: "Скопировать ссылку"
                        onTriggered: itemRoot.page.CopyCommentLink(itemRoot.item ? itemRoot.item.ComID : "")
                    }
                }
            }
        }
        Label {
            objectName: "PostTitle"
            width: parent.width
            visible: text.length > 0
            // Plain: a title's markup must not fetch anything.
            text: itemRoot.item ? TitleText.shown(itemRoot.item.PostTitle) : ""
            textFormat: Text.PlainText
            color: Theme.LinkColor
            wrapMode: Text.Wrap
            font.pixelSize: 13
            TapHandler { onTapped: itemRoot.page.GoToPost(itemRoot.item) }
        }
        CommentText {
            width: parent.width
            item: itemRoot.item
            page: itemRoot.page
        }
    }
    TapHandler {
        onDoubleTapped: itemRoot.page.GoToComment(itemRoot.item)
        onTapped: if (itemRoot.selectable) itemRoot.page.ToggleSelection(itemRoot.item)
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: itemRoot.Universal.foreground
        opacity: 0.1
    }
}
