#pragma once

#include <QString>

namespace Veltora::Data {

enum class DeviceType : int { Mobile = 0, Desktop = 1, Tablet = 2, IoT = 3, SurfaceHub = 4, Other = 5 };

class DeviceTypeHelper
{
public:
    static DeviceType GetDeviceType();
    // "Mobile", "Tablet", "Desktop", "Universal", "SurfaceHub" or "Unknown".
    static QString GetDeviceTypeString();
    static bool IsKeyboardConnected();

    // The rules on given facts, for tests.
    static DeviceType classify(const QString &deviceFamily, bool touchPresent);
    static QString classifyString(const QString &deviceFamily, bool touchPresent);
};

} // namespace Veltora::Data
