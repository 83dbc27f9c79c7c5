/*
 * Holds one shared theme: a requested mode and two accent colours, from which the derived colours
 * are worked out on each read. Setters raise Changed only when a value differs, and that one
 * signal tells readers to fetch the derived colours again. EffectiveDark() picks from fixed pairs,
 * while LinkColor() passes the accent through the static contrast functions.
 */
#include "Theme.h"

#include <QGuiApplication>
#include <QPalette>
#include <algorithm>
#include <cmath>

namespace Veltora::Platform {

namespace {

// The desktop's own choice: a dark window palette means a dark desktop.
bool systemPrefersDark()
{
    // Without an application object there is no palette to ask, so the answer is light.
    if (!qGuiApp)
        return false;
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

double channel(double c)
{
    // Undoes the sRGB gamma, with a straight line near black: 0.5 becomes about 0.214.
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

Theme &Theme::instance()
{
    static Theme *theme = new Theme;
    return *theme;
}

void Theme::setRequestedTheme(ElementTheme theme)
{
    if (m_requested == theme)
        return;
    m_requested = theme;
    emit Changed();
}

void Theme::applySetting(const QVariant &value)
{
    if (!value.isValid())
        return;
    // The match is case-sensitive: "dark" changes nothing, and an earlier request stays in force.
    const QString text = value.toString();
    if (text == QLatin1String("Dark"))
        setRequestedTheme(ElementTheme::Dark);
    else if (text == QLatin1String("Light"))
        setRequestedTheme(ElementTheme::Light);
}

bool Theme::EffectiveDark() const
{
    switch (m_requested) {
    case ElementTheme::Light:
        return false;
    case ElementTheme::Dark:
        return true;
    case ElementTheme::Default:
        break;
    }
    return systemPrefersDark();
}

void Theme::setAccentColor(const QColor &color)
{
    if (m_accent == color)
        return;
    m_accent = color;
    emit Changed();
}

void Theme::setDarkerAccentColor(const QColor &color)
{
    if (m_darkerAccent == color)
        return;
    m_darkerAccent = color;
    emit Changed();
}

// The Universal style's base, chrome-medium and chrome-medium-low colours of each theme.
QColor Theme::ForegroundColor() const
{
    return EffectiveDark() ? QColor(Qt::white) : QColor(Qt::black);
}

QColor Theme::BackgroundColor() const
{
    return EffectiveDark() ? QColor(Qt::black) : QColor(Qt::white);
}

QColor Theme::SecondaryForegroundColor() const
{
    return EffectiveDark() ? QColor(0xb3, 0xb3, 0xb3) : QColor(0x4d, 0x4d, 0x4d);
}

QColor Theme::SurfaceColor() const
{
    return EffectiveDark() ? QColor(0x1f, 0x1f, 0x1f) : QColor(0xe6, 0xe6, 0xe6);
}

QColor Theme::DialogColor() const
{
    return EffectiveDark() ? QColor(0x2b, 0x2b, 0x2b) : QColor(0xf2, 0xf2, 0xf2);
}

QList<QColor> Theme::TextBackgrounds() const
{
    return {BackgroundColor(), SurfaceColor(), DialogColor()};
}

QColor Theme::LinkColor() const
{
    return Readable(m_accent, TextBackgrounds(), ForegroundColor());
}

double Theme::RelativeLuminance(const QColor &color)
{
    const QColor c = color.toRgb();
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double Theme::ContrastRatio(const QColor &a, const QColor &b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    // The 0.05 keeps the divisor above zero: white on black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Theme::Over(const QColor &top, const QColor &below, double opacity)
{
    const QColor t = top.toRgb();
    const QColor b = below.toRgb();
    const double a = std::clamp(t.alphaF() * opacity, 0.0, 1.0);
    const double ab = b.alphaF();
    // Black at opacity 0.5 over opaque white: a = 0.5, out = 1, and each channel mixes to 0.5.
    const double out = a + ab * (1 - a);
    if (out <= 0)
        return QColor(0, 0, 0, 0);
    auto mix = [&](double ct, double cb) { return (ct * a + cb * ab * (1 - a)) / out; };
    return QColor::fromRgbF(float(mix(t.redF(), b.redF())), float(mix(t.greenF(), b.greenF())),
                            float(mix(t.blueF(), b.blueF())), float(out));
}

QColor Theme::Readable(const QColor &ink, const QList<QColor> &backgrounds, const QColor &target, double ratio)
{
    auto reads = [&](const QColor &c) {
        return std::all_of(backgrounds.begin(), backgrounds.end(),
                           [&](const QColor &b) { return ContrastRatio(c, b) >= ratio; });
    };
    // Twenty steps: the accent keeps as much of its hue as reading allows.
    for (int step = 0; step <= 20; ++step) {
        // Step 0 is ink, step 20 the target. The default accent has about 4.96 on the light
        // surface and stays; on black it has about 3.4, so it moves towards white.
        QColor c = Over(target, ink, step / 20.0);
        // Rounds to 8-bit channels and drops alpha before the test, so the colour checked is the
        // colour returned.
        c = QColor(c.red(), c.green(), c.blue());
        if (reads(c))
            return c;
    }
    // Reached when even the target misses the ratio on some background.
    return target;
}

} // namespace Veltora::Platform
