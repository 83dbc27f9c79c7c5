import QtQuick
import Veltora 1.0

// The replies to the signed-in user's comments.
CommentStreamView {
    objectName: "LayoutRoot"
    replies: true
}
