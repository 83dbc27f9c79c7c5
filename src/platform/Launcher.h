#pragma once

#include <QCoroTask>
#include <QUrl>
#include <functional>

namespace Veltora::Platform {

class Launcher
{
public:
    // Opens the address with the desktop's handler (browser, store, mail).
    static QCoro::Task<bool> LaunchUriAsync(const QUrl &uri);
    // An empty handler restores QDesktopServices::openUrl.
    static void setHandlerForTests(std::function<bool(const QUrl &)> handler);
};

} // namespace Veltora::Platform
