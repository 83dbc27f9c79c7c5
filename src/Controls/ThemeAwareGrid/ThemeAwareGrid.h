#pragma once

#include "platform/Theme.h"

#include <QObject>

namespace Veltora::Controls {

// The one theme value every ThemeAwareGrid (qrc:/Controls/ThemeAwareGrid/ThemeAwareGrid.qml)
// follows: writing AppTheme on any grid re-themes all of them.
class ThemeProxyClass : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Theme READ Theme WRITE setTheme NOTIFY PropertyChanged)
    // The Universal style's value (Light 0, Dark 1, System 2) for the shared theme.
    Q_PROPERTY(int UniversalTheme READ UniversalTheme NOTIFY PropertyChanged)
public:
    static ThemeProxyClass &instance();

    int Theme() const { return int(_theme); }
    // Raises the change also when the value is the same.
    void setTheme(int theme);
    Platform::ElementTheme elementTheme() const { return _theme; }
    int UniversalTheme() const;

signals:
    void PropertyChanged();

private:
    ThemeProxyClass() = default;
    Platform::ElementTheme _theme = Platform::ElementTheme::Default;
};

} // namespace Veltora::Controls
