#pragma once

#include <QString>
#include <QVariant>

#include <functional>

namespace Veltora::Data {

// What the data layer needs of the shell, as hooks the shell fills in at start-up.
// Until it does (and in tests that do not set them) the defaults below hold.
class ShellServices
{
public:
    // Whether the main page exists (the article view model navigates only then).
    static bool RootPageSet();
    static void setRootPageSet(std::function<bool()> check);

    // Navigates the main page's content frame to a page by name with a parameter
    // (Utils.NavigateAsync of the shell). Without a hook nothing happens.
    static void NavigateAsync(const QString &pageType, const QVariant &parameter);
    static void setNavigateHandler(std::function<void(const QString &, const QVariant &)> handler);

    // The width of the application window's current bounds, in device-independent pixels.
    // Default: the first top-level window, else the primary screen, else 0.
    static double WindowWidth();
    static void setWindowWidthProvider(std::function<double()> provider);

    // Whether the application's requested theme is dark (used when the setting "Theme"
    // is absent). Default: dark.
    static bool RequestedThemeIsDark();
    static void setRequestedThemeProvider(std::function<bool()> provider);

    // Registers the device for reply notifications with the server, or unregisters it
    // (the push channel's UpdateRegisterDevice). The callback, when given, runs on the
    // calling thread once the request is done. Without a hook the callback runs at once.
    static void UpdateRegisterDevice(bool unreg, std::function<void()> callback);
    static void setRegisterDeviceHandler(std::function<void(bool, std::function<void()>)> handler);

    // Back to the defaults (tests).
    static void resetForTests();
};

} // namespace Veltora::Data
