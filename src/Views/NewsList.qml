import QtQuick
import Veltora 1.0

// The news feed.
ArticleListView {
    objectName: "NewsList"
}
