#pragma once

#include <QObject>
#include <optional>

namespace Veltora::Platform {

// Says that the connection's level may have changed: the platform reported it, or a test set it.
class ConnectionWatcher : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void changed();
};

enum class ConnectivityLevel { None = 0, LocalAccess = 1, ConstrainedInternetAccess = 2, InternetAccess = 3 };

class ConnectionStatus
{
public:
    // The level of the internet connection profile; nullopt = no profile.
    // Uses QNetworkInformation; when no backend loads, reports InternetAccess.
    static std::optional<ConnectivityLevel> internetProfileLevel();

    // Outer nullopt = back to the real backend; inner nullopt = no profile.
    static void setForTests(std::optional<std::optional<ConnectivityLevel>> level);

    // Lives on the thread that first asks for it (the interface thread).
    static ConnectionWatcher &watcher();
};

} // namespace Veltora::Platform
