import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import Veltora 1.0

// The settings menu and the frame of the chosen sub-page; the column rule lives in the code part.
Item {
    id: root
    property QtObject page
    objectName: "Settings"
    onWidthChanged: if (page) page.Page_SizeChanged()
    onHeightChanged: if (page) page.Page_SizeChanged()

    Item {
        id: layoutRoot
        objectName: "LayoutRoot"
        anchors.fill: parent

        Item {
            id: leftColumn
            objectName: "LeftColumn"
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            width: root.page ? Math.min(root.page.LeftColumn, root.width) : 0
            visible: width > 0
            clip: true

            Label {
                id: heading
                x: 12
                y: 12
                text: "Настройки"
                font.pixelSize: 24
            }
            ListView {
                id: menu
                objectName: "Menu"
                anchors.top: heading.bottom
                anchors.topMargin: 12
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                model: root.page ? root.page.ViewModel.MenuItems : null
                delegate: ItemDelegate {
                    id: entry
                    required property QtObject item
                    required property int index
                    readonly property bool marked: root.page !== null && item !== null
                                                   && root.page.ViewModel.HighlightedPageType === item.PageType
                    objectName: item ? "SettingsEntry_" + item.PageType : ""
                    width: ListView.view.width
                    height: 48
                    padding: 0
                    background: Rectangle {
                        objectName: "Highlight"
                        color: entry.marked ? Qt.rgba(Universal.accent.r, Universal.accent.g, Universal.accent.b, 0.4)
                                            : (entry.hovered ? Universal.listLowColor : "transparent")
                    }
                    contentItem: Item {
                        Icon {
                            x: 14
                            anchors.verticalCenter: parent.verticalCenter
                            width: 20
                            height: 20
                            glyph: entry.item ? entry.item.Glyph : 0
                            color: entry.Universal.foreground
                        }
                        Label {
                            x: 52
                            anchors.verticalCenter: parent.verticalCenter
                            text: entry.item ? entry.item.Title : ""
                            font.pixelSize: 15
                        }
                    }
                    onClicked: root.page.ListBox_SelectionChanged(index)
                }
            }
        }

        Rectangle {
            visible: leftColumn.visible && rightColumn.width > 0
            anchors.left: leftColumn.right
            width: 1
            height: parent.height
            color: root.Universal.baseLowColor
        }

        NavigationFrameView {
            id: rightColumn
            objectName: "Frame"
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.left: leftColumn.right
            anchors.leftMargin: leftColumn.visible ? 1 : 0
            anchors.right: parent.right
            frame: root.page ? root.page.RightFrame : null
        }
    }
}
