#pragma once

#include "platform/ConnectionStatus.h"

#include <optional>

namespace Veltora::Data {

class Network
{
public:
    // True only when the internet profile has full internet access; a captive
    // (constrained) or local-only connection counts as offline.
    static bool isConnected();
    // No profile -> false; otherwise any level but None.
    static bool IsInternetProfile(std::optional<Platform::ConnectivityLevel> connectionProfile);
    // The rule of isConnected on a given profile.
    static bool isConnectedLevel(std::optional<Platform::ConnectivityLevel> connectionProfile);
};

} // namespace Veltora::Data
