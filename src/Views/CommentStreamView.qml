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

    Component.onCompleted: if (page) page.List_Loaded()

    PullToRefreshListView {
        id: commentsList
        objectName: "CommentsList"
        control: layoutRoot.page ? layoutRoot.page.CommentListControl : null
        anchors.fill: parent
        anchors.bottomMargin: commandBar.visible ? commandBar.height : 0
        model: layoutRoot.page && layoutRoot.page.DataContext && layoutRoot.commentsModel ? layoutRoot.commentsModel.Comments : null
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
