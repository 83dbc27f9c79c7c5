/*
 * Reduces a connectivity level to yes or no, strictly in isConnected() and loosely in
 * IsInternetProfile(), where a local-only level still passes; an absent profile is no in both.
 */
#include "Network.h"

namespace Veltora::Data {

using Platform::ConnectivityLevel;

bool Network::isConnectedLevel(std::optional<ConnectivityLevel> profile)
{
    return profile && *profile == ConnectivityLevel::InternetAccess;
}

bool Network::isConnected()
{
    return isConnectedLevel(Platform::ConnectionStatus::internetProfileLevel());
}

bool Network::IsInternetProfile(std::optional<ConnectivityLevel> profile)
{
    return profile && *profile != ConnectivityLevel::None;
}

} // namespace Veltora::Data
