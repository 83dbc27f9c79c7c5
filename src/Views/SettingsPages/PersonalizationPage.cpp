#include "PersonalizationPage.h"

#include "Controls/ThemeAwareGrid/ThemeAwareGrid.h"
#include "data/UserSettings.h"
#include "data/Utility.h"

namespace Veltora::Views {

PersonalizationPage::PersonalizationPage(QObject *parent)
    : Page(QStringLiteral("PersonalizationPage"),
           QUrl(QStringLiteral("qrc:/Views/SettingsPages/PersonalizationPage.qml")), parent)
{
}

void PersonalizationPage::OnNavigatedTo(const Platform::NavigationEventArgs &args)
{
    Q_UNUSED(args);
    // The shell's grid holds the theme asked for; until one is asked for, the system's shows.
    m_shown = Controls::ThemeProxyClass::instance().elementTheme();
    if (m_shown == Platform::ElementTheme::Default)
        m_shown = Platform::Theme::instance().EffectiveTheme();
    emit ThemeShown();
}

void PersonalizationPage::applyTheme(Platform::ElementTheme theme)
{
    // Any theme other than Dark is stored as "Light".
    Data::UserSettings::AddOrUpdateValue(QStringLiteral("Theme"),
                                         theme == Platform::ElementTheme::Dark ? QStringLiteral("Dark") : QStringLiteral("Light"));
    Platform::Theme::instance().setRequestedTheme(theme);
    Controls::ThemeProxyClass::instance().setTheme(int(theme));
    // The phone's status bar colours have no counterpart here.
}

void PersonalizationPage::apply(Platform::ElementTheme theme)
{
    applyTheme(theme);
    // ThemeShown makes both checks read this again, so Dark gives false for LightChecked and true
    // for DarkChecked.
    m_shown = theme;
    emit ThemeShown();
}

QString AboutPage::Version()
{
    return Data::Utility::GetAppVersion();
}

} // namespace Veltora::Views
