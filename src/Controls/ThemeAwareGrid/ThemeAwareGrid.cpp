/*
 * Holds one shared theme value: 1 is stored as Light, 2 as Dark and any other number as Default,
 * for which UniversalTheme asks the platform's theme object instead.
 */
#include "ThemeAwareGrid.h"

namespace Veltora::Controls {

ThemeProxyClass &ThemeProxyClass::instance()
{
    // Created on first use and never deleted, so references to it stay valid until the process
    // ends.
    static ThemeProxyClass *proxy = new ThemeProxyClass;
    return *proxy;
}

void ThemeProxyClass::setTheme(int theme)
{
    _theme = theme == 1 ? Platform::ElementTheme::Light : theme == 2 ? Platform::ElementTheme::Dark : Platform::ElementTheme::Default;
    emit PropertyChanged();
}

int ThemeProxyClass::UniversalTheme() const
{
    switch (_theme) {
    case Platform::ElementTheme::Light:
        return 0;
    case Platform::ElementTheme::Dark:
        return 1;
    case Platform::ElementTheme::Default:
        break;
    }
    return Platform::Theme::instance().UniversalTheme();
}

} // namespace Veltora::Controls
