#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace Veltora::Platform {

// What the application knows of the machine. Chassis from systemd-hostnamed
// (org.freedesktop.hostname1) when it answers, else /sys/class/dmi/id/chassis_type,
// else "desktop".
class DeviceInfo
{
public:
    // "Windows.Mobile" for a handset chassis, "Windows.Desktop" otherwise
    // (the family texts the device classification compares).
    static QString deviceFamily();
    // Tablet or convertible chassis, or a touch screen among the input devices.
    static bool touchPresent();
    static bool keyboardPresent();
    // Raw /etc/machine-id: only for hashing into an application-specific
    // identifier, never logged or sent.
    static QByteArray machineId();
    static QString systemManufacturer();
    static QString systemProductName();
    // The build's version, "1.0.0".
    static QString appVersion();
    // hostnamectl chassis names: "desktop", "laptop", "convertible", "tablet",
    // "handset", "server", "vm", ...
    static QString chassis();

    // Pure mappings, for tests.
    static QString chassisFromDmiType(int smbiosChassisType);
    static QString familyForChassis(const QString &chassis);

    struct Overrides
    {
        std::optional<QString> chassis;
        std::optional<QString> deviceFamily;
        std::optional<bool> touchPresent;
        std::optional<bool> keyboardPresent;
        std::optional<QByteArray> machineId;
        std::optional<QString> systemManufacturer;
        std::optional<QString> systemProductName;
    };
    static void setOverridesForTests(const Overrides &overrides);
    static void clearOverridesForTests();
};

} // namespace Veltora::Platform
