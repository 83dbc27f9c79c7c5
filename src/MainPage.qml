import QtQuick
import QtQuick.Window
import QtQuick.Controls
import QtQuick.Controls.Universal
import Veltora 1.0

// The shell: top bar, the split view with the menu and the account buttons, the content frame.
ThemeAwareGrid {
    id: mainGrid
    objectName: "MainGrid"
    property QtObject page
    anchors.fill: parent
    appTheme: Theme.RequestedTheme
    // Keys that no control took end here: Esc closes what lies over the page.
    focus: true
    Keys.onEscapePressed: (event) => { event.accepted = page ? page.EscapePressed() : false }
    onWidthChanged: if (page) page.MainPage_SizeChanged(width)
    Component.onCompleted: if (page) page.MainPage_SizeChanged(width)

    // The window already clears to this colour when it has it: a second pass over every pixel
    // would cost each frame (with a graphics interface, each frame draws the whole window).
    Rectangle {
        anchors.fill: parent
        color: mainGrid.Universal.background
        visible: !(Window.window && Qt.colorEqual(Window.window.color, color))
    }

    // The pane shows as the icon rail (compact and closed): its entries need tooltips.
    readonly property bool railOnly: page !== null && page.SplitView.DisplayMode !== SwipeableSplitViewControl.Overlay
                                     && !page.SplitView.IsPaneOpen
    // Tab goes from the menu button straight to the page; the menu's entries join the round
    // once the menu is open (a click reaches them always).
    readonly property int menuFocusPolicy: page !== null && page.SplitView.IsPaneOpen ? Qt.StrongFocus : Qt.ClickFocus

    Rectangle {
        id: tBar
        objectName: "TBar"
        anchors.left: parent.left
        anchors.right: parent.right
        height: 48
        color: Theme.AccentColor
        Row {
            anchors.fill: parent
            // The menu button keeps its place above the rail; the back button comes and goes
            // after it, so a second click where the back button was never opens the menu.
            ToolButton {
                id: paneButton
                objectName: "PaneButton"
                width: 48
                height: 48
                contentItem: Icon { name: "menu"; color: "white" }
                onClicked: mainGrid.page.ViewModel.ToggleSplitViewPaneCommand.Execute(null)
            }
            ToolButton {
                objectName: "BackButton"
                visible: SystemNavigation.AppViewBackButtonVisible
                width: 48
                height: 48
                contentItem: Icon { name: "back"; color: "white" }
                onClicked: SystemNavigation.RequestBack()
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                leftPadding: 8
                text: "Veltora"
                color: "white"
                font.pixelSize: 18
            }
        }
    }

    SwipeableSplitView {
        id: splitView
        objectName: "SplitView"
        anchors.top: tBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        control: mainGrid.page ? mainGrid.page.SplitView : null
        menuCount: mainGrid.page ? menuList.count : 0
        pane: Item {
            id: paneContent
            anchors.fill: parent
            ListView {
                id: menuList
                objectName: "MenuList"
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: bottomMenu.top
                interactive: false
                model: mainGrid.page ? mainGrid.page.ViewModel.MenuItems : null
                delegate: ItemDelegate {
                    id: entry
                    required property QtObject item
                    required property int index
                    readonly property string visualState: mainGrid.page && mainGrid.page.SplitView.ItemVisualStates.length > index
                                                          ? mainGrid.page.SplitView.ItemVisualStates[index] : "Normal"
                    objectName: item ? "MenuEntry_" + item.PageType : ""
                    width: ListView.view.width
                    readonly property bool shown: item !== null && item.Visibility === Visibility.Visible
                    height: shown ? 48 : 0
                    visible: shown
                    highlighted: visualState === "PointerOver" || visualState === "Selected"
                    padding: 0
                    hoverEnabled: true
                    focusPolicy: mainGrid.menuFocusPolicy
                    // The icon rail shows only glyphs: the entry's title on hover.
                    ToolTip.visible: hovered && shown && mainGrid.railOnly
                    ToolTip.text: item ? item.Title : ""
                    ToolTip.delay: 500
                    contentItem: Item {
                        Rectangle {
                            width: 4
                            height: parent.height
                            color: Theme.AccentColor
                            opacity: entry.item ? entry.item.BorderOpacity : 0
                        }
                        Icon {
                            x: 14
                            anchors.verticalCenter: parent.verticalCenter
                            width: 20
                            height: 20
                            glyph: entry.item ? entry.item.Glyph : 0
                            color: mainGrid.Universal.foreground
                        }
                        Label {
                            x: 60
                            anchors.verticalCenter: parent.verticalCenter
                            text: entry.item ? entry.item.Title : ""
                            font.pixelSize: 15
                        }
                        Rectangle {
                            objectName: "Counter"
                            visible: entry.item !== null && entry.item.CounterVisibility === Visibility.Visible
                            anchors.verticalCenter: parent.verticalCenter
                            x: 28
                            y: 6
                            width: Math.max(18, counterText.implicitWidth + 8)
                            height: 18
                            radius: 9
                            color: "#e81123"
                            Label {
                                id: counterText
                                anchors.centerIn: parent
                                text: entry.item ? entry.item.Counter : ""
                                color: "white"
                                font.pixelSize: 11
                            }
                        }
                    }
                    onClicked: mainGrid.page.MenuItemClicked(index)
                }
            }
            Column {
                id: bottomMenu
                objectName: "BottomMenu"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                ItemDelegate {
                    objectName: "ProfilePageButton"
                    width: parent.width
                    height: 48
                    visible: mainGrid.page && mainGrid.page.ProfilePageButtonVisible
                    padding: 0
                    hoverEnabled: true
                    focusPolicy: mainGrid.menuFocusPolicy
                    ToolTip.visible: hovered && mainGrid.railOnly
                    ToolTip.text: mainGrid.page ? mainGrid.page.CurrentUserName : ""
                    ToolTip.delay: 500
                    contentItem: Item {
                        Rectangle {
                            objectName: "ProfilePageMark"
                            width: 4
                            height: parent.height
                            color: Theme.AccentColor
                            opacity: mainGrid.page && mainGrid.page.AccountPageShown === "UserProfile" ? 1 : 0
                        }
                        Image {
                            objectName: "CurrentUserAvatar"
                            x: 12
                            anchors.verticalCenter: parent.verticalCenter
                            width: 24
                            height: 24
                            fillMode: Image.PreserveAspectCrop
                            // Read aside, and only while the button shows (signed in).
                            asynchronous: true
                            source: mainGrid.page && mainGrid.page.ProfilePageButtonVisible
                                    ? (mainGrid.page.CurrentUserAvatar.indexOf("/Assets/") === 0
                                       ? "qrc:" + mainGrid.page.CurrentUserAvatar : mainGrid.page.CurrentUserAvatar) : ""
                        }
                        Label {
                            objectName: "CurrentUserName"
                            x: 60
                            anchors.verticalCenter: parent.verticalCenter
                            text: mainGrid.page ? mainGrid.page.CurrentUserName : ""
                            font.pixelSize: 15
                        }
                    }
                    onClicked: mainGrid.page.ProfilePageButton_Click()
                }
                ItemDelegate {
                    objectName: "AuthorisePageButton"
                    width: parent.width
                    height: 48
                    visible: mainGrid.page && mainGrid.page.AuthorisePageButtonVisible
                    padding: 0
                    hoverEnabled: true
                    focusPolicy: mainGrid.menuFocusPolicy
                    ToolTip.visible: hovered && mainGrid.railOnly
                    ToolTip.text: "Войти"
                    ToolTip.delay: 500
                    contentItem: Item {
                        Icon { x: 14; anchors.verticalCenter: parent.verticalCenter; width: 20; height: 20; name: "signin"; color: mainGrid.Universal.foreground }
                        Label { x: 60; anchors.verticalCenter: parent.verticalCenter; text: "Войти"; font.pixelSize: 15 }
                    }
                    onClicked: mainGrid.page.AccountPageButton_Click()
                }
                ItemDelegate {
                    objectName: "SettingsPageButton"
                    width: parent.width
                    height: 48
                    padding: 0
                    hoverEnabled: true
                    focusPolicy: mainGrid.menuFocusPolicy
                    ToolTip.visible: hovered && mainGrid.railOnly
                    ToolTip.text: "Настройки"
                    ToolTip.delay: 500
                    contentItem: Item {
                        Rectangle {
                            objectName: "SettingsPageMark"
                            width: 4
                            height: parent.height
                            color: Theme.AccentColor
                            opacity: mainGrid.page && mainGrid.page.AccountPageShown === "Settings" ? 1 : 0
                        }
                        Icon { x: 14; anchors.verticalCenter: parent.verticalCenter; width: 20; height: 20; name: "settings"; color: mainGrid.Universal.foreground }
                        Label { x: 60; anchors.verticalCenter: parent.verticalCenter; text: "Настройки"; font.pixelSize: 15 }
                    }
                    onClicked: mainGrid.page.SettingsPageButton_Click_1()
                }
            }
        }
        content: NavigationFrameView {
            objectName: "Frame"
            anchors.fill: parent
            frame: mainGrid.page ? mainGrid.page.Frame : null
        }
    }
}
