import QtQuick
import QtQuick.Controls

// What the tiles offer; nothing to set here.
Item {
    objectName: "TilesPage"
    Column {
        x: 20
        y: 16
        width: parent.width - 40
        spacing: 8
        Label { text: "Плитки"; font.pixelSize: 24 }
        Label {
            width: parent.width
            wrapMode: Text.Wrap
            opacity: 0.7
            text: "Живые плитки показывают последние новости сайта на рабочем столе. На этом рабочем столе плиток нет, поэтому настраивать здесь нечего."
        }
    }
}
