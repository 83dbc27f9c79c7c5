import QtQuick

// The play overlay over an animated picture; hidden until an owner shows it.
Item {
    id: root
    objectName: "playButton"
    signal tapped()
    implicitWidth: 48
    implicitHeight: 48

    Item {
        id: layoutRoot
        anchors.fill: parent

        Rectangle {
            anchors.centerIn: parent
            width: Math.min(parent.width, parent.height)
            height: width
            radius: width / 2
            color: "#99000000"
            border.color: "white"
            border.width: Math.max(1, width / 24)

            Canvas {
                id: glyph
                anchors.fill: parent
                onWidthChanged: requestPaint()
                onPaint: {
                    var ctx = getContext("2d");
                    ctx.reset();
                    var s = width;
                    ctx.fillStyle = "white";
                    ctx.beginPath();
                    ctx.moveTo(s * 0.38, s * 0.28);
                    ctx.lineTo(s * 0.72, s * 0.5);
                    ctx.lineTo(s * 0.38, s * 0.72);
                    ctx.closePath();
                    ctx.fill();
                }
            }
        }

        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }

    TapHandler {
        onTapped: root.tapped()
    }
}
