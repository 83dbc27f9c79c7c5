/*
 * Declares three pages that pass their name and QML address to the Page base. The theme page
 * derives both check states from one value, so they cannot both be true; the tiles page adds
 * nothing to its base, and the about page offers a fixed version text.
 */
#pragma once

#include "platform/Page.h"
#include "platform/Theme.h"

namespace Veltora::Views {

// Light or dark: stored as "Theme" and applied to the whole window at once.
class PersonalizationPage : public Platform::Page
{
    Q_OBJECT
    Q_PROPERTY(bool LightChecked READ LightChecked NOTIFY ThemeShown)
    Q_PROPERTY(bool DarkChecked READ DarkChecked NOTIFY ThemeShown)
public:
    explicit PersonalizationPage(QObject *parent = nullptr);

    bool LightChecked() const { return m_shown == Platform::ElementTheme::Light; }
    bool DarkChecked() const { return m_shown == Platform::ElementTheme::Dark; }

    void OnNavigatedTo(const Platform::NavigationEventArgs &args) override;
    Q_INVOKABLE void LightTheme_Checked() { apply(Platform::ElementTheme::Light); }
    Q_INVOKABLE void DarkTheme_Checked() { apply(Platform::ElementTheme::Dark); }

    // Stores and applies a theme: the setting, the application's theme and the shell's grid.
    static void applyTheme(Platform::ElementTheme theme);

signals:
    void ThemeShown();

private:
    // Shared by both checked handlers: applyTheme does the global work, then m_shown and the
    // signal bring this page into line.
    void apply(Platform::ElementTheme theme);
    // While this is Default, neither LightChecked nor DarkChecked is true.
    Platform::ElementTheme m_shown = Platform::ElementTheme::Default;
};

class TilesPage : public Platform::Page
{
    Q_OBJECT
public:
    explicit TilesPage(QObject *parent = nullptr)
        : Page(QStringLiteral("TilesPage"), QUrl(QStringLiteral("qrc:/Views/SettingsPages/TilesPage.qml")), parent)
    {
    }
};

class AboutPage : public Platform::Page
{
    Q_OBJECT
    Q_PROPERTY(QString Version READ Version CONSTANT)
public:
    explicit AboutPage(QObject *parent = nullptr)
        : Page(QStringLiteral("AboutPage"), QUrl(QStringLiteral("qrc:/Views/SettingsPages/AboutPage.qml")), parent)
    {
    }
    static QString Version();
};

} // namespace Veltora::Views
