import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import Veltora 1.0

// Draws a page's command bar model along the bottom of the page.
Rectangle {
    id: bar
    property QtObject model
    readonly property bool minimal: model && model.ClosedDisplayMode === CommandBarModel.Minimal
    visible: model ? model.Visible : false
    opacity: model ? model.Opacity : 1
    height: minimal ? 24 : 48
    color: Theme.SurfaceColor
    anchors.left: parent ? parent.left : undefined
    anchors.right: parent ? parent.right : undefined
    anchors.bottom: parent ? parent.bottom : undefined

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Repeater {
            model: bar.model ? bar.model.PrimaryCommands : []
            delegate: ToolButton {
                required property QtObject modelData
                objectName: "AppBarButton_" + modelData.Label
                visible: modelData.Visible
                enabled: modelData.IsEnabled
                width: 64
                height: bar.height
                ToolTip.visible: hovered
                ToolTip.text: modelData.Label
                contentItem: Icon {
                    glyph: modelData.Glyph
                    rotation: modelData.GlyphRotation
                    color: bar.Universal.foreground
                    implicitWidth: 20
                    implicitHeight: 20
                }
                onClicked: modelData.click()
            }
        }
    }
}
