import QtQuick
import QtQuick.Window
import QtQuick.Controls
import QtQuick.Controls.Universal
import Veltora 1.0
import ".."

// The article page: the post item and the comment list live once and are moved by the page
// between the wide layout (two columns) and the narrow one (a two-item pivot).
Item {
    id: layoutRoot
    objectName: "LayoutRoot"
    property QtObject page
    readonly property QtObject models: page ? page.PostModels : null
    readonly property QtObject postModel: models ? models.PostModel : null
    readonly property QtObject commentsModel: models ? models.CommentsModel : null
    readonly property QtObject article: postModel ? postModel.SelectedItem : null
    // The failure line's button asks for the comments again. (Connections cannot name
    // upper-case signals.)
    readonly property QtObject commentsFailure: commentsModel ? commentsModel.LoadFailure : null
    property QtObject connectedFailure: null
    function retryComments() { if (page) page.ErrorComments_Click() }
    function connectCommentsFailure() {
        if (connectedFailure === commentsFailure)
            return
        if (connectedFailure)
            connectedFailure.RetryRequested.disconnect(retryComments)
        connectedFailure = commentsFailure
        if (commentsFailure)
            commentsFailure.RetryRequested.connect(retryComments)
    }
    onCommentsFailureChanged: connectCommentsFailure()

    function sizeChanged() { if (page) page.Page_SizeCanged(Window.width > 0 ? Window.width : width, Window.height > 0 ? Window.height : height) }
    // Every size change: an open picture viewer follows the height too.
    onWidthChanged: sizeChanged()
    onHeightChanged: sizeChanged()
    Component.onCompleted: { connectCommentsFailure(); sizeChanged() }

    // ---- the two moved items (the page takes them out of here)
    PostItem {
        id: postContent
        objectName: "PostContent"
        property real marginLeft: 0
        property real marginTop: 0
        property real marginRight: 0
        property real marginBottom: 0
        anchors.fill: parent
        anchors.leftMargin: marginLeft
        anchors.topMargin: marginTop
        anchors.rightMargin: marginRight
        anchors.bottomMargin: marginBottom
        item: layoutRoot.article
        fontSize: 16
        foreground: layoutRoot.Universal.foreground
        // Tab or a click gives the body the keyboard; the keys then scroll it.
        Item {
            id: postFocus
            objectName: "PostFocus"
            anchors.fill: parent
            activeFocusOnTab: true
            Keys.onPressed: (event) => postKeys.handleKey(event)
        }
        KeyScroller {
            id: postKeys
            anchors.fill: parent
            view: postContent.scroll
            focusTarget: postFocus
        }
        Component.onCompleted: {
            postContent.HyperlinkClick.connect((sender, e) => { if (layoutRoot.page && layoutRoot.page.HTMLViewer_LinkClick) layoutRoot.page.HTMLViewer_LinkClick(e.NavigationUri) })
            postContent.ImageTapped.connect((sender, e) => { if (layoutRoot.page && layoutRoot.page.PostContent_ImageTapped) layoutRoot.page.PostContent_ImageTapped(e.ImageUrl) })
        }
    }

    ListView {
        id: commentsList
        objectName: "CommentsList"
        property real marginLeft: 0
        property real marginTop: 0
        property real marginRight: 0
        property real marginBottom: 0
        anchors.fill: parent
        anchors.leftMargin: marginLeft
        anchors.topMargin: marginTop
        anchors.rightMargin: marginRight
        anchors.bottomMargin: marginBottom
        clip: true
        currentIndex: -1
        model: layoutRoot.page && layoutRoot.page.DataContext && layoutRoot.commentsModel ? layoutRoot.commentsModel.Comments : null
        ScrollBar.vertical: ScrollBar {}
        // The keys scroll the comments; they never select one (a selection answers it).
        activeFocusOnTab: true
        keyNavigationEnabled: false
        Keys.onPressed: (event) => commentKeys.handleKey(event)
        onCurrentIndexChanged: if (currentIndex >= 0 && layoutRoot.page) layoutRoot.page.Comments_SelectionChanged()
        delegate: ArticleCommentItem {
            page: layoutRoot.page
        }
    }

    // Over the comment list wherever the page puts it.
    KeyScroller {
        id: commentKeys
        objectName: "CommentKeys"
        parent: commentsList.parent
        anchors.fill: commentsList
        view: commentsList
    }

    // ---- wide layout: the article column and the comment column
    Item {
        id: largeSize
        objectName: "LargeSize"
        anchors.fill: parent
        visible: layoutRoot.page ? !layoutRoot.page.NarrowLayout : true
        Item {
            id: postColumnArea
            width: Math.round(parent.width * 0.58)
            height: parent.height
            Item {
                id: postContainer
                objectName: "PostContainer"
                anchors.fill: parent
                anchors.bottomMargin: cb.visible ? cb.height : 0
            }
            RetryLine {
                objectName: "ErrorArticle"
                visible: layoutRoot.page ? layoutRoot.page.ArticleFailed : false
                text: "Не удалось загрузить статью"
                onRetry: layoutRoot.page.ErrorArticle_Click()
            }
            CommandBar { id: cb; objectName: "cb"; model: layoutRoot.page ? layoutRoot.page.cb : null }
        }
        Rectangle {
            x: postColumnArea.width
            width: 1
            height: parent.height
            color: layoutRoot.Universal.foreground
            opacity: 0.15
        }
        Item {
            x: postColumnArea.width + 1
            width: parent.width - x
            height: parent.height
            Label {
                id: commentsHeader
                x: 12
                y: 8
                text: "Комментарии"
                font.pixelSize: 18
                font.bold: true
            }
            Item {
                id: commentGrid
                objectName: "CommentGrid"
                anchors.fill: parent
                anchors.topMargin: commentsHeader.height + 16 + commentsFailureLine.height
                anchors.bottomMargin: (cb1.visible ? cb1.height : 0) + commentForm.height
            }
            CommentForm {
                id: commentForm
                page: layoutRoot.page
                width: parent.width
                anchors.bottom: cb1.visible ? cb1.top : parent.bottom
            }
            RetryLine {
                objectName: "ErrorComments"
                visible: layoutRoot.page ? layoutRoot.page.CommentsFailed : false
                text: "Не удалось загрузить комментарии"
                onRetry: layoutRoot.page.ErrorComments_Click()
            }
            // A reload that failed over the comments shown: they stay, this says so above them.
            ListFailureNotice {
                id: commentsFailureLine
                failure: layoutRoot.commentsFailure
                y: commentsHeader.height + 16
                width: parent.width
            }
            CommandBar { id: cb1; objectName: "cb1"; model: layoutRoot.page ? layoutRoot.page.cb1 : null }
        }
    }

    // ---- narrow layout: a pivot of the article and its comments
    Item {
        id: smallSize
        objectName: "SmallSize"
        anchors.fill: parent
        visible: layoutRoot.page ? layoutRoot.page.NarrowLayout : false
        TabBar {
            id: pivotHeader
            width: parent.width
            currentIndex: pivotContainer.currentIndex
            // Headers of a size that leaves both a margin at 360 pixels.
            component PivotHeader: TabButton {
                id: header
                font.pixelSize: 18
                leftPadding: 12
                rightPadding: 12
                contentItem: Label {
                    text: header.text
                    font: header.font
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: header.checked ? Theme.ForegroundColor : Theme.SecondaryForegroundColor
                }
            }
            // Through the page: an assignment here would cut the pivot's binding to it.
            PivotHeader { objectName: "PivotArticleTab"; text: "Статья"; onClicked: if (layoutRoot.page) layoutRoot.page.PivotIndex = 0 }
            PivotHeader { objectName: "PivotCommentsTab"; text: "Комментарии"; onClicked: if (layoutRoot.page) layoutRoot.page.PivotIndex = 1 }
        }
        SwipeView {
            id: pivotContainer
            objectName: "PivotContainer"
            anchors.top: pivotHeader.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: cb3.visible ? cb3.top : parent.bottom
            clip: true
            currentIndex: layoutRoot.page ? layoutRoot.page.PivotIndex : 0
            onCurrentIndexChanged: if (layoutRoot.page) layoutRoot.page.PivotContainer_SelectionChanged(currentIndex)
            Item {
                objectName: "NewsItem"
                // The pivot item's inset on the right, which the moved items' -12 margin
                // reaches over: their scroll bars sit at the window's edge.
                Item { id: postContainerPivot; objectName: "PostContainerPivot"; anchors.fill: parent; anchors.rightMargin: 12 }
                RetryLine {
                    objectName: "ErrorArticlePivot"
                    visible: layoutRoot.page ? layoutRoot.page.ArticleFailed : false
                    text: "Не удалось загрузить статью"
                    onRetry: layoutRoot.page.ErrorArticle_Click()
                }
            }
            Item {
                objectName: "CommentsItem"
                Item {
                    id: commentGridPivot
                    objectName: "CommentGridPivot"
                    anchors.fill: parent
                    anchors.rightMargin: 12
                    anchors.topMargin: commentsFailureLinePivot.height
                    anchors.bottomMargin: commentFormPivot.height
                }
                CommentForm {
                    id: commentFormPivot
                    page: layoutRoot.page
                    pivot: true
                    width: parent.width
                    anchors.bottom: parent.bottom
                }
                RetryLine {
                    objectName: "ErrorCommentsPivot"
                    visible: layoutRoot.page ? layoutRoot.page.CommentsFailed : false
                    text: "Не удалось загрузить комментарии"
                    onRetry: layoutRoot.page.ErrorComments_Click()
                }
                ListFailureNotice {
                    id: commentsFailureLinePivot
                    failure: layoutRoot.commentsFailure
                    width: parent.width
                }
            }
        }
        CommandBar { id: cb3; objectName: "cb3"; model: layoutRoot.page ? layoutRoot.page.cb3 : null }
    }

    ProgressBar {
        objectName: "ArticleProgress"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        indeterminate: true
        visible: layoutRoot.postModel && layoutRoot.page && layoutRoot.page.DataContext
                 ? layoutRoot.postModel.ProgressBarVisibility === Visibility.Visible : false
    }

    SimplePopup {
        objectName: "PopupMessage"
        control: layoutRoot.page ? layoutRoot.page.PopupMessage : null
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 72
        z: 5
    }
}
