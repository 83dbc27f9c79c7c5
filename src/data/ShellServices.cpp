/*
 * Lets the data layer ask the shell for navigation, window width, theme and device registration
 * without depending on it. The setters store callbacks in one shared Hooks object, and the other
 * methods call the stored callback or fall back to a default when it is empty. Setting a hook
 * again replaces the earlier one.
 */
#include "ShellServices.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace Veltora::Data {

namespace {
struct Hooks
{
    std::function<bool()> rootPageSet;
    std::function<void(const QString &, const QVariant &)> navigate;
    std::function<double()> windowWidth;
    std::function<bool()> themeIsDark;
    std::function<void(bool, std::function<void()>)> registerDevice;
};

Hooks &hooks()
{
    // Built on first use, so a setter that runs during static initialisation already finds it
    // constructed.
    static Hooks h;
    return h;
}
} // namespace

bool ShellServices::RootPageSet()
{
    return hooks().rootPageSet ? hooks().rootPageSet() : false;
}

void ShellServices::setRootPageSet(std::function<bool()> check)
{
    hooks().rootPageSet = std::move(check);
}

void ShellServices::NavigateAsync(const QString &pageType, const QVariant &parameter)
{
    if (hooks().navigate)
        hooks().navigate(pageType, parameter);
}

void ShellServices::setNavigateHandler(std::function<void(const QString &, const QVariant &)> handler)
{
    hooks().navigate = std::move(handler);
}

double ShellServices::WindowWidth()
{
    if (hooks().windowWidth)
        return hooks().windowWidth();
    // Windows and screens exist only under a GUI application; with a plain QCoreApplication, or
    // none at all, the width is 0.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return 0;
    const auto windows = QGuiApplication::topLevelWindows();
    // Hidden windows are skipped; without a visible one the screen's available width is used.
    for (QWindow *w : windows) {
        if (w->isVisible())
            return w->width();
    }
    if (QScreen *screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry().width();
    return 0;
}

void ShellServices::setWindowWidthProvider(std::function<double()> provider)
{
    hooks().windowWidth = std::move(provider);
}

bool ShellServices::RequestedThemeIsDark()
{
    return hooks().themeIsDark ? hooks().themeIsDark() : true;
}

void ShellServices::setRequestedThemeProvider(std::function<bool()> provider)
{
    hooks().themeIsDark = std::move(provider);
}

void ShellServices::UpdateRegisterDevice(bool unreg, std::function<void()> callback)
{
    // The callback is handed over to the hook, which then has to run it.
    if (hooks().registerDevice)
        hooks().registerDevice(unreg, std::move(callback));
    else if (callback)
        callback();
}

void ShellServices::setRegisterDeviceHandler(std::function<void(bool, std::function<void()>)> handler)
{
    hooks().registerDevice = std::move(handler);
}

void ShellServices::resetForTests()
{
    hooks() = Hooks{};
}

} // namespace Veltora::Data
