import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import Veltora 1.0

// The layout the comment stream and the replies share: the pull-to-refresh list of comments,
// the progress line, the go-to-top button, the notice popup and the command bar.
Item {
    id: layoutRoot
    objectName: "LayoutRoot"
    property QtObject page
    property bool replies: false
    readonly property QtObject commentsModel: page && page.ViewModel ? page.ViewModel.CommentsModel : null
    readonly property QtObject loadFailure: commentsModel ? commentsModel.LoadFailure : null

    Component.onCompleted: { connectFailure(); if (page) page.List_Loaded() }

    PullToRefreshListView {
        id: commentsList
        objectName: "CommentsList"
        control: layoutRoot.page ? layoutRoot.page.CommentListControl : null
        anchors.fill: parent
        // A failure line over a list that shows comments takes its room: none hides under it.
        anchors.topMargin: failureLine.shown && !failureLine.listEmpty ? failureLine.height : 0
        // The bar's own flag: a hidden page keeps its list's height (and so its place).
        anchors.bottomMargin: commandBar.model && commandBar.model.Visible ? commandBar.height : 0
        model: layoutRoot.page && layoutRoot.page.DataContext && layoutRoot.commentsModel ? layoutRoot.commentsModel.Comments : null
        // A later page that failed: the list keeps its comments and says so at its end.
        footer: ListFailureNotice {
            failure: layoutRoot.loadFailure
            atEnd: true
            width: commentsList.width
        }
        delegate: CommentListItem {
            page: layoutRoot.page
            showReadState: layoutRoot.replies
            selectable: layoutRoot.replies && layoutRoot.page.IsSelectionMode
            // Re-read whenever the selection changes.
            selected: layoutRoot.replies && layoutRoot.page.Selection.count >= 0 && layoutRoot.page.isSelected(item)
        }
    }

    ProgressBar {
        objectName: "ListProgress"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        indeterminate: true
        visible: layoutRoot.commentsModel && layoutRoot.page.DataContext
                 ? layoutRoot.commentsModel.ProgressBarVisibility === Visibility.Visible : false
    }

    // The first page or a refresh failed: one line saying why, centred on an empty page, above
    // the list it shows.
    ListFailureNotice {
        id: failureLine
        failure: layoutRoot.loadFailure
        readonly property bool listEmpty: !commentsList.model || commentsList.view.count === 0
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: listEmpty ? 24 : 0
        anchors.rightMargin: listEmpty ? 24 : 0
        y: listEmpty ? Math.max(0, (commentsList.height - height) / 2) : 0
        z: 3
    }
    // Nothing to ask again (offline start): the pull's refresh. (Connections cannot name
    // upper-case signals.)
    property QtObject connectedFailure: null
    function retryByRefresh() { if (page) page.ListView_RefreshCommand() }
    function connectFailure() {
        if (connectedFailure === loadFailure)
            return
        if (connectedFailure)
            connectedFailure.RetryRequested.disconnect(retryByRefresh)
        connectedFailure = loadFailure
        if (loadFailure)
            loadFailure.RetryRequested.connect(retryByRefresh)
    }
    onLoadFailureChanged: connectFailure()

    GoToTopButton {
        objectName: "GoToTop"
        control: layoutRoot.page ? layoutRoot.page.GoToTop : null
        anchors.right: parent.right
        anchors.bottom: commandBar.top
        anchors.margins: 16
    }

    SimplePopup {
        objectName: "PopupMessage"
        control: layoutRoot.page ? layoutRoot.page.PopupMessage : null
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: commandBar.top
        anchors.bottomMargin: 24
        z: 5
    }

    CommandBar {
        id: commandBar
        objectName: "cb"
        model: layoutRoot.page ? layoutRoot.page.cb : null
    }
}
