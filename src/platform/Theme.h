#pragma once

#include <QColor>
#include <QObject>
#include <QVariant>

namespace Veltora::Platform {

// The element themes a part of the window may ask for.
enum class ElementTheme { Default = 0, Light = 1, Dark = 2 };

// The application's theme: the requested theme (the system's choice until set), the accent and
// the colours derived from it. QML reads it as the singleton "Theme" and maps it to the Universal style.
class Theme : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int RequestedTheme READ requestedThemeValue NOTIFY Changed)
    Q_PROPERTY(bool IsDark READ IsDark NOTIFY Changed)
    // The Universal style's theme value for the requested theme (Light 0, Dark 1, System 2).
    Q_PROPERTY(int UniversalTheme READ UniversalTheme NOTIFY Changed)
    Q_PROPERTY(QColor AccentColor READ AccentColor WRITE setAccentColor NOTIFY Changed)
    Q_PROPERTY(QColor DarkerAccentColor READ DarkerAccentColor WRITE setDarkerAccentColor NOTIFY Changed)
    Q_PROPERTY(QColor ForegroundColor READ ForegroundColor NOTIFY Changed)
    Q_PROPERTY(QColor BackgroundColor READ BackgroundColor NOTIFY Changed)
public:
    static Theme &instance();

    ElementTheme RequestedTheme() const { return m_requested; }
    void setRequestedTheme(ElementTheme theme);
    // Applies the stored "Theme" setting: "Dark" and "Light" (exactly) choose; anything else leaves the system's choice.
    void applySetting(const QVariant &value);

    bool IsDark() const { return m_requested == ElementTheme::Dark; }
    int UniversalTheme() const;
    QColor AccentColor() const { return m_accent; }
    void setAccentColor(const QColor &color);
    QColor DarkerAccentColor() const { return m_darkerAccent; }
    void setDarkerAccentColor(const QColor &color);
    QColor ForegroundColor() const;
    QColor BackgroundColor() const;

signals:
    void Changed();

private:
    Theme() = default;
    int requestedThemeValue() const { return int(m_requested); }

    ElementTheme m_requested = ElementTheme::Default;
    QColor m_accent = QColor(0x00, 0x50, 0xef); // the Universal style's default accent
    QColor m_darkerAccent;
};

} // namespace Veltora::Platform
