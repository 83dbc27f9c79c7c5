import QtQuick
import QtQuick.Window
import QtQuick.Controls
import QtQuick.Controls.Universal
import Veltora 1.0

// The layout the feed and favourites pages share: the pull-to-refresh grid of articles, the
// go-to-top button and the command bar.
Item {
    id: layoutRoot
    objectName: "LayoutRoot"
    property QtObject page
    readonly property QtObject articleModel: page && page.ViewModel ? page.ViewModel.ArticleModel : null
    readonly property QtObject loadFailure: articleModel ? articleModel.LoadFailure : null
    readonly property real windowWidth: Window.width > 0 ? Window.width : width
    // The cards' lines are plain texts in the controls' font: a Label per line would cost every
    // card four style objects of its own.
    readonly property string cardFont: fontOfTheControls.font.family
    Label { id: fontOfTheControls; visible: false }
    // The theme, read once for every card (a card asking would get a style object of its own).
    readonly property bool dark: Universal.theme === Universal.Dark

    onWindowWidthChanged: if (page) page.GridView_SizeChanged(windowWidth)
    Component.onCompleted: if (page) { page.GridView_SizeChanged(windowWidth); page.List_Loaded() }

    PullToRefreshGridView {
        id: mainPostsList
        objectName: "MainPostsList"
        control: layoutRoot.page ? layoutRoot.page.MainPostsListControl : null
        anchors.fill: parent
        // A failure line over a list that shows items takes its room: no card hides under it.
        anchors.topMargin: failureLine.shown && !failureLine.listEmpty ? failureLine.height : 0
        anchors.leftMargin: layoutRoot.page ? layoutRoot.page.GridMarginLeft : 12
        anchors.rightMargin: (layoutRoot.page ? layoutRoot.page.GridMarginRight : 2) - 1
        // The bar's own flag, not its effective visibility: a hidden page (another one shown)
        // keeps its list's height, so the list's end stays where the reader left it.
        anchors.bottomMargin: commandBar.model && commandBar.model.Visible ? commandBar.height : 0
        model: layoutRoot.page && layoutRoot.page.DataContext && layoutRoot.articleModel ? layoutRoot.articleModel.Items : null
        cellWidth: layoutRoot.page ? layoutRoot.page.ItemWidth : 300
        cellHeight: layoutRoot.page ? layoutRoot.page.ItemHeight : 200
        // Enter on the focused card opens it, as a tap does.
        onItemActivated: (index) => layoutRoot.page.OnItemSelectionChanged(layoutRoot.articleModel.Items.get(index))
        view.onMovementEnded: if (layoutRoot.page && layoutRoot.page._postsviewer_ViewChanged) layoutRoot.page._postsviewer_ViewChanged(false)
        // Where the pointer is over the list; each card asks whether that is over itself.
        HoverHandler {
            id: listHover
        }
        // A later page that failed: the list keeps its items and says so at its end.
        footer: ListFailureNotice {
            failure: layoutRoot.loadFailure
            atEnd: true
            width: mainPostsList.width - 8
            x: 2
        }

        // A card is made each time it scrolls into sight, so it holds few items: the text laid
        // out by anchors, no positioners, and its two shades drawn as one. (Qt 6.4's GridView
        // reuses no delegates, whatever reuseItems says.)
        delegate: Item {
            id: itemRoot
            required property QtObject item
            required property int index
            objectName: "FeedItem" + index
            width: mainPostsList.cellWidth
            height: mainPostsList.cellHeight
            // The pointer is over the card's block. Worked out from the pointer and the list's
            // offset, so a card that scrolls under a still pointer lightens in the frame that moves
            // it, not in a frame of its own after it.
            readonly property bool underPointer: {
                if (!listHover.hovered)
                    return false
                const left = x + oneBlock.x
                const top = y + oneBlock.y - mainPostsList.view.contentY
                const p = listHover.point.position
                return p.x >= left && p.x < left + oneBlock.width && p.y >= top && p.y < top + oneBlock.height
            }
            onUnderPointerChanged: underPointer ? layoutRoot.page.OneBlock_PointerEntered(canvasBlock)
                                                : layoutRoot.page.OneBlock_PointerExited(canvasBlock)

            Item {
                id: oneBlock
                objectName: "OneBlock"
                anchors.fill: parent
                anchors.margins: 3
                // Everything stays inside the card unless a line is too long for it: only then a
                // clip (it costs the card a clip node and the batching of what it holds).
                clip: title.y < 10 || favourites.x + favourites.width > width - 10

                // The band under the text: from the title's top (less 10) to the card's end, where
                // its gradient to #cc000000 over the dimming ends.
                readonly property real bandHeight: Math.min(height, height - title.y + 10)
                readonly property real bandEnd: 1 - (1 - canvasBlock.opacity) * (1 - 0.8)
                // Qt's software renderer runs no shaders. (A test writes it, to compare both ways.)
                property bool shaderAvailable: GraphicsInfo.api !== GraphicsInfo.Software
                                                        && GraphicsInfo.api !== GraphicsInfo.Unknown
                // True where the shader draws the card (its colour, the picture once there, the shade).
                readonly property bool shaded: shaderAvailable && shade.status === Loader.Ready

                Rectangle {
                    id: cardBackground
                    objectName: "CardBackground"
                    anchors.fill: parent
                    // The shader draws it where the picture lets it through.
                    visible: !oneBlock.shaded
                    color: layoutRoot.dark ? "#333333" : "#cccccc"
                }
                // The dimming the pointer lightens (the page sets its opacity), and under the text a
                // gradient to #cc000000 over it. Both are black, so they are drawn as one shade, each
                // point once: the dimming down to the text band, then the band with both in it.
                Item {
                    id: canvasBlock
                    objectName: "CanvasBlock"
                    opacity: 0.3
                    visible: false
                }
                ImageEx {
                    id: picture
                    anchors.fill: parent
                    source: itemRoot.item ? itemRoot.item.ImageUrl : ""
                    stretch: ImageExBase.UniformToFill
                    drawnByOwner: oneBlock.shaded && shade.item.drawsPicture === true
                }
                // Only one way of shading is made. With a graphics interface the card's colour, the
                // picture and the shade are one opaque shader pass, under the picture's own marks
                // (the play button, the progress ring); without one, two rectangles over the picture.
                Loader {
                    id: shade
                    anchors.fill: parent
                    z: oneBlock.shaderAvailable ? -1 : 0
                    sourceComponent: oneBlock.shaderAvailable ? shadedPicture : shadeRectangles
                }
                Component {
                    id: shadedPicture
                    CardShade {
                        objectName: "ShadedPicture"
                        readonly property Image shown: picture.picture
                        source: shown
                        drawsPicture: picture.HasContent && !picture.IsPlaying && shown.status === Image.Ready
                                      && shown.implicitWidth > 0 && shown.implicitHeight > 0
                        dim: canvasBlock.opacity
                        bandEnd: oneBlock.bandEnd
                        bandTop: height > 0 ? (height - oneBlock.bandHeight) / height : 0
                        background: cardBackground.color
                    }
                }
                Component {
                    id: shadeRectangles
                    Item {
                        Rectangle {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.top: parent.top
                            anchors.bottom: band.top
                            color: "black"
                            opacity: canvasBlock.opacity
                        }
                        Rectangle {
                            id: band
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            height: oneBlock.bandHeight
                            gradient: Gradient {
                                GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, canvasBlock.opacity) }
                                GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, oneBlock.bandEnd) }
                            }
                        }
                    }
                }
                Text {
                    id: title
                    objectName: "ItemTitle"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.margins: 10
                    anchors.bottom: date.top
                    anchors.bottomMargin: 4
                    text: itemRoot.item ? TitleText.shown(itemRoot.item.Title) : ""
                    textFormat: Text.PlainText
                    color: "white"
                    font.family: layoutRoot.cardFont
                    font.pixelSize: 17
                    font.bold: true
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                }
                // The line under the title: the date, then the comments and the favourites, 14
                // apart, each count 4 after its icon, all on the line's top.
                Text {
                    id: date
                    // The line is as high as its highest part.
                    readonly property real lineHeight: Math.max(height, 14, comments.height, favourites.height)
                    x: 10
                    y: oneBlock.height - 10 - lineHeight
                    color: "#dddddd"
                    font.family: layoutRoot.cardFont
                    font.pixelSize: 12
                    text: itemRoot.item ? itemRoot.item.Date : ""
                }
                Icon { id: commentsIcon; x: date.x + date.width + 14; y: date.y; width: 14; height: 14; name: "comments"; color: "#dddddd" }
                Text { id: comments; objectName: "ComNumber"; x: commentsIcon.x + 14 + 4; y: date.y; color: "#dddddd"; font.family: layoutRoot.cardFont; font.pixelSize: 12; text: itemRoot.item ? itemRoot.item.ComNumber : "" }
                Icon { id: favouritesIcon; x: comments.x + comments.width + 14; y: date.y; width: 14; height: 14; name: "favorite"; color: "#dddddd" }
                Text { id: favourites; x: favouritesIcon.x + 14 + 4; y: date.y; color: "#dddddd"; font.family: layoutRoot.cardFont; font.pixelSize: 12; text: itemRoot.item ? itemRoot.item.FavNumber : "" }
                // The card the keyboard is on.
                Rectangle {
                    objectName: "FocusFrame"
                    anchors.fill: parent
                    color: "transparent"
                    border.width: 2
                    border.color: layoutRoot.dark ? "white" : "black"
                    visible: itemRoot.GridView.isCurrentItem && mainPostsList.view.activeFocus
                }
                TapHandler {
                    onTapped: layoutRoot.page.OnItemSelectionChanged(itemRoot.item)
                }
            }
        }
    }

    ProgressBar {
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        indeterminate: true
        visible: layoutRoot.articleModel ? layoutRoot.articleModel.ProgressBarVisibility === Visibility.Visible && layoutRoot.page.DataContext !== null : false
    }

    // The first page or a refresh failed: one line saying why, centred on an empty page, above
    // the list it shows.
    ListFailureNotice {
        id: failureLine
        failure: layoutRoot.loadFailure
        readonly property bool listEmpty: !mainPostsList.model || mainPostsList.view.count === 0
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: listEmpty ? 24 : 0
        anchors.rightMargin: listEmpty ? 24 : 0
        y: listEmpty ? Math.max(0, (mainPostsList.height - height) / 2) : 0
        z: 3
    }

    GoToTopButton {
        id: goToTop
        objectName: "GoToTop"
        control: layoutRoot.page ? layoutRoot.page.GoToTop : null
        anchors.right: parent.right
        anchors.bottom: commandBar.top
        anchors.margins: 16
    }

    CommandBar {
        id: commandBar
        objectName: "cb"
        model: layoutRoot.page ? layoutRoot.page.cb : null
    }
}
