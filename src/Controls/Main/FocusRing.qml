import QtQuick
import QtQuick.Controls.Universal

// The keyboard's mark on what it is on: a solid ring in the text colour, as clear as a card's.
Rectangle {
    property bool shown: false
    anchors.fill: parent
    z: 10
    color: "transparent"
    border.width: 2
    border.color: Universal.theme === Universal.Dark ? "white" : "black"
    visible: shown
}
