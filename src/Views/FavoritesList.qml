import QtQuick
import Veltora 1.0

// The signed-in user's favourite articles.
ArticleListView {
    objectName: "FavoritesList"
}
