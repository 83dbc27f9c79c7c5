import QtQuick
import QtQuick.Controls

// The application, its version and its site.
Item {
    id: root
    property QtObject page
    objectName: "AboutPage"
    Column {
        x: 20
        y: 16
        width: parent.width - 40
        spacing: 8
        Label { text: "О программе"; font.pixelSize: 24 }
        Label { text: "Veltora"; font.pixelSize: 18; topPadding: 8 }
        Label { objectName: "Version"; text: "Версия " + (root.page ? root.page.Version : ""); opacity: 0.7 }
        Label {
            width: parent.width
            wrapMode: Text.Wrap
            text: "Клиент новостного сайта и его сообщества: лента новостей, статьи, комментарии, ответы и профиль."
        }
    }
}
