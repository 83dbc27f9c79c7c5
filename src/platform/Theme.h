#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QVariant>

namespace Veltora::Platform {

// The element themes a part of the window may ask for.
enum class ElementTheme { Default = 0, Light = 1, Dark = 2 };

// The application's theme: the requested theme (the system's choice until set), the accent and
// the colours derived from it. QML reads it as the singleton "Theme" and maps it to the Universal style.
// Every colour that text or a picture is seen against is defined here, for the theme in effect, so
// that its contrast can be checked without a window.
class Theme : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int RequestedTheme READ requestedThemeValue NOTIFY Changed)
    Q_PROPERTY(bool IsDark READ IsDark NOTIFY Changed)
    // The theme in effect: the requested one, or the system's when none is requested.
    Q_PROPERTY(bool EffectiveDark READ EffectiveDark NOTIFY Changed)
    // The Universal style's theme value for the theme in effect (Light 0, Dark 1).
    Q_PROPERTY(int UniversalTheme READ UniversalTheme NOTIFY Changed)
    Q_PROPERTY(QColor AccentColor READ AccentColor WRITE setAccentColor NOTIFY Changed)
    Q_PROPERTY(QColor DarkerAccentColor READ DarkerAccentColor WRITE setDarkerAccentColor NOTIFY Changed)
    Q_PROPERTY(QColor ForegroundColor READ ForegroundColor NOTIFY Changed)
    Q_PROPERTY(QColor BackgroundColor READ BackgroundColor NOTIFY Changed)
    Q_PROPERTY(QColor SecondaryForegroundColor READ SecondaryForegroundColor NOTIFY Changed)
    Q_PROPERTY(QColor SurfaceColor READ SurfaceColor NOTIFY Changed)
    Q_PROPERTY(QColor DialogColor READ DialogColor NOTIFY Changed)
    Q_PROPERTY(QColor LinkColor READ LinkColor NOTIFY Changed)
    Q_PROPERTY(QColor OnAccentColor READ OnAccentColor CONSTANT)
    Q_PROPERTY(QColor ScrimColor READ ScrimColor CONSTANT)
    Q_PROPERTY(QColor ViewerBarColor READ ViewerBarColor CONSTANT)
    Q_PROPERTY(QColor ViewerForegroundColor READ ViewerForegroundColor CONSTANT)
public:
    // The least contrast of text against what it is read on.
    static constexpr double MinimumTextContrast = 4.5;

    static Theme &instance();

    ElementTheme RequestedTheme() const { return m_requested; }
    void setRequestedTheme(ElementTheme theme);
    // Applies the stored "Theme" setting: "Dark" and "Light" (exactly) choose; anything else leaves the system's choice.
    void applySetting(const QVariant &value);

    bool IsDark() const { return m_requested == ElementTheme::Dark; }
    bool EffectiveDark() const;
    ElementTheme EffectiveTheme() const { return EffectiveDark() ? ElementTheme::Dark : ElementTheme::Light; }
    int UniversalTheme() const { return EffectiveDark() ? 1 : 0; }
    QColor AccentColor() const { return m_accent; }
    void setAccentColor(const QColor &color);
    QColor DarkerAccentColor() const { return m_darkerAccent; }
    void setDarkerAccentColor(const QColor &color);

    QColor ForegroundColor() const;
    QColor BackgroundColor() const;
    // Dates, captions, descriptions.
    QColor SecondaryForegroundColor() const;
    // Command bars, quote boxes and picture placeholders.
    QColor SurfaceColor() const;
    // Dialogs and menus.
    QColor DialogColor() const;
    // Links and linked titles: the accent, moved towards the foreground until it reads on every surface.
    QColor LinkColor() const;
    // Text on the accent (the title bar, highlighted buttons).
    static QColor OnAccentColor() { return QColor(Qt::white); }
    // What a modal dialog lays over the page: it darkens in both themes.
    static QColor ScrimColor() { return QColor(0, 0, 0, 0x99); }
    // The picture viewer's command bar and its labels, over any picture.
    static QColor ViewerBarColor() { return QColor(0x1f, 0x1f, 0x1f); }
    static QColor ViewerForegroundColor() { return QColor(Qt::white); }
    // Everything text of the theme is read on: the background, the surfaces and the dialogs.
    QList<QColor> TextBackgrounds() const;

    // The accessibility guidelines' relative luminance of an sRGB colour (alpha ignored), 0 to 1.
    static double RelativeLuminance(const QColor &color);
    // Their contrast ratio of two opaque colours, 1 to 21, in either order.
    static double ContrastRatio(const QColor &a, const QColor &b);
    // A colour as seen over another: top composited at its alpha (times opacity) over below.
    static QColor Over(const QColor &top, const QColor &below, double opacity = 1.0);
    // ink, or ink moved step by step towards target until it reaches the ratio on every background.
    static QColor Readable(const QColor &ink, const QList<QColor> &backgrounds, const QColor &target,
                           double ratio = MinimumTextContrast);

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
