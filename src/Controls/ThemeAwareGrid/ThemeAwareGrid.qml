import QtQuick
import QtQuick.Controls.Universal
import Veltora 1.0

// A grid whose theme follows the one shared value: writing AppTheme here re-themes every such grid.
Item {
    id: grid
    property int AppTheme: ThemeProxy.Theme
    onAppThemeChanged: if (ThemeProxy.Theme !== AppTheme) ThemeProxy.Theme = AppTheme
    Universal.theme: ThemeProxy.UniversalTheme
}
