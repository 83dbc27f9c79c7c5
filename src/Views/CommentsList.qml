import QtQuick
import Veltora 1.0

// The site's comment stream.
CommentStreamView {
    objectName: "LayoutRoot"
}
