/*
 * Keeps the requested theme and accent colours in one shared object and emits the same Changed
 * signal for each real change, so QML re-reads its bound theme properties together.
 */
#include "Theme.h"

namespace Veltora::Platform {

Theme &Theme::instance()
{
    // Never deleted here, so it is not torn down with other statics at exit.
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
    const QString text = value.toString();
    // Other text keeps the theme requested earlier; it does not turn Dark back into Default.
    if (text == QLatin1String("Dark"))
        setRequestedTheme(ElementTheme::Dark);
    else if (text == QLatin1String("Light"))
        setRequestedTheme(ElementTheme::Light);
}

int Theme::UniversalTheme() const
{
    switch (m_requested) {
    case ElementTheme::Light:
        return 0;
    case ElementTheme::Dark:
        return 1;
    // Default gives 2, yet IsDark is false for it, so the foreground is then black and the
    // background white.
    case ElementTheme::Default:
        break;
    }
    return 2;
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

QColor Theme::ForegroundColor() const
{
    return IsDark() ? QColor(Qt::white) : QColor(Qt::black);
}

QColor Theme::BackgroundColor() const
{
    return IsDark() ? QColor(Qt::black) : QColor(Qt::white);
}

} // namespace Veltora::Platform
