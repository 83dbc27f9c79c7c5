import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import Veltora 1.0

// Light or dark theme.
Item {
    id: root
    property QtObject page
    objectName: "PersonalizationPage"
    Column {
        x: 20
        y: 16
        width: parent.width - 40
        spacing: 8
        Label { text: "Персонализация"; font.pixelSize: 24 }
        Label { objectName: "ThemeTitle"; text: "Тема приложения"; font.pixelSize: 15; topPadding: 8 }
        RadioButton {
            objectName: "LightTheme"
            text: "Светлая"
            checked: root.page ? root.page.LightChecked : false
            onClicked: root.page.LightTheme_Checked()
        }
        RadioButton {
            objectName: "DarkTheme"
            text: "Тёмная"
            checked: root.page ? root.page.DarkChecked : false
            onClicked: root.page.DarkTheme_Checked()
        }
    }
}
