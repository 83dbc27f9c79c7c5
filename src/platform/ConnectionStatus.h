#pragma once

#include <optional>

namespace Veltora::Platform {

enum class ConnectivityLevel { None = 0, LocalAccess = 1, ConstrainedInternetAccess = 2, InternetAccess = 3 };

class ConnectionStatus
{
public:
    // The level of the internet connection profile; nullopt = no profile.
    // Uses QNetworkInformation; when no backend loads, reports InternetAccess.
    static std::optional<ConnectivityLevel> internetProfileLevel();

    // Outer nullopt = back to the real backend; inner nullopt = no profile.
    static void setForTests(std::optional<std::optional<ConnectivityLevel>> level);
};

} // namespace Veltora::Platform
