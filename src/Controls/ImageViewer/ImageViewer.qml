import QtQuick
import QtQuick.Controls
import Veltora 1.0

// The viewer's markup. Every decision is the C++ viewer's: this file shows its
// state and forwards taps, drags, pinches and keys to it.
Item {
    id: root
    objectName: "root"
    property ImageViewer viewer: null

    width: viewer ? viewer.ViewerWidth : 0
    height: viewer ? viewer.ViewerHeight : 0
    focus: true
    Keys.onReleased: (event) => viewer.OnKeyUp(event.key)
    Component.onCompleted: root.forceActiveFocus()

    // The current gallery item's parts.
    function currentContainer() {
        return slideView.currentItem ? slideView.currentItem.container : null
    }
    function currentPicture() {
        return slideView.currentItem ? slideView.currentItem.picture : null
    }

    Item {
        id: layoutRoot
        objectName: "LayoutRoot"
        width: root.width
        height: root.height
        Component.onCompleted: viewer.Viewer_Loaded()

        Rectangle {
            id: blackRectangle
            objectName: "BlackRectangle"
            width: root.width
            height: root.height
            color: "black"
            opacity: viewer ? viewer.BlackOpacity : 0
        }

        ListView {
            id: slideView
            objectName: "SlideView"
            anchors.fill: parent
            orientation: ListView.Horizontal
            interactive: false
            clip: true
            model: viewer && viewer.ViewerModel ? viewer.ViewerModel.Images : null
            currentIndex: viewer ? viewer.SelectedIndex : -1
            highlightRangeMode: ListView.StrictlyEnforceRange
            highlightMoveDuration: viewer && viewer.FlipAnimationsEnabled ? 200 : 0
            cacheBuffer: width * 2

            delegate: Item {
                id: item
                width: slideView.width
                height: slideView.height
                property alias container: itemGrid
                property alias picture: pic
                required property int index
                required property string uri

                Item {
                    id: itemGrid
                    objectName: "ItemGrid"
                    width: item.width
                    height: item.height
                    property ItemTransform tr: viewer.transformAt(item.index)
                    transform: [
                        Scale { origin.x: 0; origin.y: 0; xScale: itemGrid.tr ? itemGrid.tr.ScaleX : 1; yScale: itemGrid.tr ? itemGrid.tr.ScaleY : 1 },
                        Translate { x: itemGrid.tr ? itemGrid.tr.TranslateX : 0; y: itemGrid.tr ? itemGrid.tr.TranslateY : 0 }
                    ]
                    onWidthChanged: viewer.ItemScrollViewer_SizeChanged(width, height)

                    CustomPanAndZoomImage {
                        id: pic
                        objectName: "picture" + item.index
                        anchors.fill: parent
                        // Upper-case C++ properties are set from script: QML reads
                        // "Name:" in an object block as an attached type.
                        onPlayButtonTapped: {
                            viewer.PlayButton_Tapped()
                            viewer.PictureTapped(pic)
                        }
                        Component.onCompleted: {
                            pic.GalleryIndex = item.index
                            pic.MySource = item.uri
                            pic.ShownBy = imageEx
                            viewer.CurrentImage_Loaded(pic)
                        }

                        ImageEx {
                            id: imageEx
                            objectName: "imageEx"
                            anchors.fill: parent
                            Binding { target: imageEx; property: "Source"; value: pic.Source }
                            Component.onCompleted: imageEx.AnimateGif = false
                        }
                    }
                }
            }
        }

        // Gestures over the gallery, forwarded to the viewer in its units
        // (pixels, pixels per millisecond).
        Item {
            id: gestures
            objectName: "Gestures"
            anchors.fill: parent

            property point lastTranslation: Qt.point(0, 0)
            property real lastScale: 1

            HoverHandler {
                cursorShape: viewer ? viewer.Cursor : Qt.ArrowCursor
                onHoveredChanged: viewer.PictureHovered(hovered)
            }
            TapHandler {
                id: taps
                onSingleTapped: {
                    if (!viewer.PictureTapped(root.currentPicture()))
                        viewer.ShowOrHideInfo()
                }
                onDoubleTapped: (eventPoint) => {
                    const pic = root.currentPicture()
                    const grid = root.currentContainer()
                    if (!pic || !grid)
                        return
                    const p = grid.mapFromItem(gestures, eventPoint.position.x, eventPoint.position.y)
                    pic.OnDoubleTapped(Qt.point(p.x, p.y))
                    viewer.Container_DoubleTapped(p.x, p.y)
                }
            }
            DragHandler {
                id: drag
                target: null
                onActiveChanged: {
                    if (active) {
                        gestures.lastTranslation = Qt.point(0, 0)
                        viewer.ManipulationStarting()
                        viewer.ManipulationStarted()
                    } else if (!pinch.active) {
                        viewer.ManipulationCompleted(centroid.velocity.x / 1000, centroid.velocity.y / 1000)
                    }
                }
                onTranslationChanged: {
                    const dx = translation.x - gestures.lastTranslation.x
                    const dy = translation.y - gestures.lastTranslation.y
                    gestures.lastTranslation = Qt.point(translation.x, translation.y)
                    if (viewer.ManipulationDelta(dx, dy, 1, centroid.position.x, centroid.position.y, false))
                        drag.enabled = false, drag.enabled = true
                }
            }
            PinchHandler {
                id: pinch
                target: null
                onActiveChanged: {
                    if (active) {
                        gestures.lastScale = 1
                        viewer.ManipulationStarting()
                        viewer.ManipulationStarted()
                    } else {
                        viewer.ManipulationCompleted(0, 0)
                    }
                }
                onActiveScaleChanged: {
                    const delta = activeScale / gestures.lastScale
                    gestures.lastScale = activeScale
                    const grid = root.currentContainer()
                    const p = grid ? grid.mapFromItem(gestures, centroid.position.x, centroid.position.y) : Qt.point(0, 0)
                    viewer.ManipulationDelta(0, 0, delta, p.x, p.y, false)
                }
            }
        }

        Item {
            id: infoGrid
            objectName: "InfoGrid"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            height: 48
            visible: viewer ? viewer.InfoVisible : false
            // The same dark backing as the command bar: the count reads over any picture.
            Rectangle {
                objectName: "CurrentIndexBackground"
                anchors.centerIn: parent
                width: currentIndex.implicitWidth + 24
                height: currentIndex.implicitHeight + 8
                radius: 4
                color: Theme.ViewerBarColor
                opacity: viewer ? viewer.CommandBarOpacity : 1
                visible: currentIndex.text.length > 0
            }
            Text {
                id: currentIndex
                objectName: "CurrentIndex"
                anchors.centerIn: parent
                color: Theme.ViewerForegroundColor
                font.pixelSize: 18
                text: viewer ? viewer.CurrentIndexText : ""
            }
        }

        ToolBar {
            id: cb
            objectName: "cb"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            visible: viewer ? viewer.CommandBarVisible : false
            opacity: viewer ? viewer.CommandBarOpacity : 1
            // Dark in both themes: its labels read over any picture below it.
            background: Rectangle {
                objectName: "CommandBarBackground"
                implicitHeight: 48
                color: Theme.ViewerBarColor
            }
            Row {
                anchors.right: parent.right
                Repeater {
                    model: viewer ? viewer.Commands : []
                    ToolButton {
                        id: command
                        required property int index
                        required property var modelData
                        objectName: "command" + index
                        text: modelData.label
                        ToolTip.text: modelData.label
                        ToolTip.visible: hovered && viewer.CommandBarMinimal
                        // The glyph always; the label only when the bar is not minimal.
                        contentItem: Column {
                            spacing: 2
                            Icon {
                                objectName: "glyph"
                                anchors.horizontalCenter: parent.horizontalCenter
                                glyph: command.modelData.glyph.charCodeAt(0)
                                color: Theme.ViewerForegroundColor
                                implicitWidth: 20
                                implicitHeight: 20
                            }
                            Text {
                                objectName: "label"
                                anchors.horizontalCenter: parent.horizontalCenter
                                visible: !viewer.CommandBarMinimal
                                text: command.text
                                color: Theme.ViewerForegroundColor
                                font.pixelSize: 12
                            }
                        }
                        onClicked: viewer.CommandClicked(index)
                    }
                }
            }
        }

        Item {
            id: exitFullScreenButton
            objectName: "ExitFullScreenButton"
            anchors.top: parent.top
            anchors.right: parent.right
            width: 48
            height: 48
            visible: viewer ? viewer.ExitFullScreenButtonVisible : false
            Button {
                objectName: "ExitButton"
                anchors.fill: parent
                text: "\u2715"
                onClicked: viewer.ExitFullScreen_Click()
            }
        }

        Rectangle {
            id: notice
            objectName: "Notice"
            property alias text: noticeText.text
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: cb.top
            anchors.bottomMargin: 12
            width: noticeText.implicitWidth + 24
            height: noticeText.implicitHeight + 16
            radius: 4
            color: "#cc202020"
            visible: false
            Text {
                id: noticeText
                anchors.centerIn: parent
                color: "white"
            }
            Timer {
                id: noticeTimer
                interval: 2500
                onTriggered: notice.visible = false
            }
        }
        Connections {
            target: viewer
            function onNotice(text) {
                notice.text = text
                notice.visible = true
                noticeTimer.restart()
            }
        }
    }
}
