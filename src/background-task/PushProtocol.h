#pragma once

// Names on the session bus shared by the application, its push agent and the tests.
namespace Veltora::BackgroundTaskComponent::Bus {

// The agent: UnifiedPush connector, shower of the reply notifications and sender of the replies.
inline constexpr const char AgentService[] = "org.veltora.Veltora.PushAgent";
inline constexpr const char AgentPath[] = "/org/veltora/Veltora/PushAgent";
inline constexpr const char AgentInterface[] = "org.veltora.Veltora.PushAgent1";

// UnifiedPush, D-Bus version 1.
inline constexpr const char DistributorPrefix[] = "org.unifiedpush.Distributor.";
inline constexpr const char DistributorPath[] = "/org/unifiedpush/Distributor";
inline constexpr const char DistributorInterface[] = "org.unifiedpush.Distributor1";
inline constexpr const char ConnectorPath[] = "/org/unifiedpush/Connector";
inline constexpr const char ConnectorInterface[] = "org.unifiedpush.Connector1";

// Desktop notifications.
inline constexpr const char NotificationsService[] = "org.freedesktop.Notifications";
inline constexpr const char NotificationsPath[] = "/org/freedesktop/Notifications";
inline constexpr const char NotificationsInterface[] = "org.freedesktop.Notifications";

// The application itself (its activation interface).
inline constexpr const char AppService[] = "org.veltora.Veltora";
inline constexpr const char AppPath[] = "/org/veltora/Veltora";
inline constexpr const char AppInterface[] = "org.freedesktop.Application";
inline constexpr const char ToastAction[] = "toast-activation";

} // namespace Veltora::BackgroundTaskComponent::Bus
