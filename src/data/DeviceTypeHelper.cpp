/*
 * Maps the platform's device family name and the presence of touch to a device type or its label.
 * The two public queries gather these facts from DeviceInfo and pass them to the classify
 * functions, which depend on nothing but their arguments.
 */
#include "DeviceTypeHelper.h"

#include "platform/DeviceInfo.h"

namespace Veltora::Data {

using Platform::DeviceInfo;

DeviceType DeviceTypeHelper::classify(const QString &family, bool touchPresent)
{
    // Family names must match exactly, including case; anything unlisted ends as Other.
    if (family == QLatin1String("Windows.Mobile"))
        return DeviceType::Mobile;
    // Only this family is split by touch: a desktop with touch present is reported as Tablet.
    if (family == QLatin1String("Windows.Desktop"))
        return touchPresent ? DeviceType::Tablet : DeviceType::Desktop;
    if (family == QLatin1String("Windows.Universal"))
        return DeviceType::IoT;
    if (family == QLatin1String("Windows.Team"))
        return DeviceType::SurfaceHub;
    return DeviceType::Other;
}

QString DeviceTypeHelper::classifyString(const QString &family, bool touchPresent)
{
    switch (classify(family, touchPresent)) {
    case DeviceType::Mobile:
        return QStringLiteral("Mobile");
    case DeviceType::Tablet:
        return QStringLiteral("Tablet");
    case DeviceType::Desktop:
        return QStringLiteral("Desktop");
    // The label differs from the enumerator's name here: it is "Universal", not "IoT".
    case DeviceType::IoT:
        return QStringLiteral("Universal");
    case DeviceType::SurfaceHub:
        return QStringLiteral("SurfaceHub");
    // Listed without a default label, so compilers that check enum switches can report a newly
    // added type.
    case DeviceType::Other:
        break;
    }
    return QStringLiteral("Unknown");
}

DeviceType DeviceTypeHelper::GetDeviceType()
{
    const QString family = DeviceInfo::deviceFamily();
    // Touch is asked only where it decides something.
    const bool touch = family == QLatin1String("Windows.Desktop") && DeviceInfo::touchPresent();
    return classify(family, touch);
}

QString DeviceTypeHelper::GetDeviceTypeString()
{
    const QString family = DeviceInfo::deviceFamily();
    // Must stay the same test as in GetDeviceType, or the label and the enum value could disagree.
    const bool touch = family == QLatin1String("Windows.Desktop") && DeviceInfo::touchPresent();
    return classifyString(family, touch);
}

bool DeviceTypeHelper::IsKeyboardConnected()
{
    return DeviceInfo::keyboardPresent();
}

} // namespace Veltora::Data
