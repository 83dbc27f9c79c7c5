import QtQuick
import QtQuick.Controls.Universal
import Veltora 1.0

// A grid whose theme follows the one shared value: writing appTheme (AppTheme) here re-themes every such grid.
Item {
    id: grid
    property int appTheme: ThemeProxy.Theme
    onAppThemeChanged: if (ThemeProxy.Theme !== appTheme) ThemeProxy.Theme = appTheme
    Universal.theme: ThemeProxy.UniversalTheme
}
