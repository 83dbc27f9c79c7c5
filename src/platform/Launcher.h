#pragma once

#include <QCoroTask>
#include <QUrl>
#include <functional>

namespace Veltora::Platform {

// Opens addresses with the desktop's handler (browser, store, mail) through
// xdg-open, and says whether that worked: false for an address that is not
// absolute, when xdg-open cannot be started (not installed), and when it
// answers that it found nothing to open the address with.
class Launcher
{
public:
    static QCoro::Task<bool> LaunchUriAsync(const QUrl &uri);
    // Tests replace the desktop with a handler; an empty one restores the desktop.
    static void setHandlerForTests(std::function<bool(const QUrl &)> handler);

    // A handler still running after this long has taken the address (some keep
    // xdg-open waiting until their window closes).
    static constexpr int HandOverMs = 3000;
};

} // namespace Veltora::Platform
