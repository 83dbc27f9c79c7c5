/*
 * Answers questions about the machine from D-Bus, sysfs and small system files. Each reading first
 * looks for a test override and returns it if set; otherwise it asks the system and falls back
 * step by step to a plain default. The chassis feeds the device family and helps to decide touch
 * and keyboard, so overriding it alone shifts those answers too. The mutex guards the overrides,
 * not the detection.
 */
#include "DeviceInfo.h"

#include "BuildConfig.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
// The push agent builds this file without the GUI module: it sees no touch screens.
#ifndef VELTORA_HEADLESS
#include <QGuiApplication>
#include <QInputDevice>
#else
#include <QCoreApplication>
#endif
#include <QMutex>
#include <QMutexLocker>

namespace Veltora::Platform {

namespace {

QMutex g_mutex;
DeviceInfo::Overrides g_overrides;

QByteArray readSmallFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Reads at most 4096 bytes and drops the newline that ends such files. A missing file and an
    // empty one both give an empty result.
    return f.read(4096).trimmed();
}

QString chassisFromHostnamed()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return {};
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.hostname1"), QStringLiteral("/org/freedesktop/hostname1"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.freedesktop.hostname1") << QStringLiteral("Chassis");
    // Blocks the calling thread for up to 1500 ms. A timeout or an error arrives as a message of
    // another type and gives an empty string, which sends detectChassis on to the DMI file.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 1500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Properties.Get wraps its value in a D-Bus variant, hence the double unwrapping. Lower case
    // matches the names compared elsewhere.
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toString().trimmed().toLower();
}

QString detectChassis()
{
    QString chassis = chassisFromHostnamed();
    if (!chassis.isEmpty())
        return chassis;
    bool ok = false;
    // A missing or non-numeric file leaves ok false, and the chassis becomes "desktop".
    const int type = QString::fromLatin1(readSmallFile(QStringLiteral("/sys/class/dmi/id/chassis_type"))).toInt(&ok);
    if (ok)
        return DeviceInfo::chassisFromDmiType(type);
    return QStringLiteral("desktop");
}

QString cachedChassis()
{
    // Detected once per process, on first use, so the D-Bus wait is not repeated; a later change
    // of chassis is not noticed.
    static const QString chassis = detectChassis();
    return chassis;
}

bool isHandheld(const QString &chassis)
{
    return chassis == QLatin1String("handset") || chassis == QLatin1String("tablet")
        || chassis == QLatin1String("watch");
}

bool touchScreenAttached()
{
#ifdef VELTORA_HEADLESS
    return false;
#else
    // Input devices are known only to a GUI application. With no application object, or a plain
    // QCoreApplication, the answer is false.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    const auto devices = QInputDevice::devices();
    for (const QInputDevice *device : devices) {
        if (device->type() == QInputDevice::DeviceType::TouchScreen)
            return true;
    }
    return false;
#endif
}

// A keyboard is an input device that reports keys with auto-repeat
// (EV_KEY and EV_REP); power buttons and lid switches do not repeat.
std::optional<bool> keyboardFromSysfs()
{
    const QDir dir(QStringLiteral("/sys/class/input"));
    const QStringList events = dir.entryList({QStringLiteral("event*")}, QDir::Dirs | QDir::System | QDir::NoDotAndDotDot);
    // No event nodes means that nothing is known, which differs from false: keyboardPresent then
    // guesses from the chassis.
    if (events.isEmpty())
        return std::nullopt;
    for (const QString &event : events) {
        bool ok = false;
        // The mask is hexadecimal text. 120013 has bits 1 and 20 set and counts as a keyboard; 3
        // has bit 1 but not bit 20 and does not. An unreadable file leaves ok false and is passed
        // over.
        const quint64 ev = QString::fromLatin1(readSmallFile(dir.filePath(event + QStringLiteral("/device/capabilities/ev"))))
                               .toULongLong(&ok, 16);
        constexpr quint64 EvKey = 1u << 1;
        constexpr quint64 EvRep = 1u << 20;
        if (ok && (ev & EvKey) && (ev & EvRep))
            return true;
    }
    return false;
}

// The value a test set for a reading, if it set one.
template<class T>
std::optional<T> overridden(std::optional<T> DeviceInfo::Overrides::*reading)
{
    // The reading is copied under the lock, which is free again on return. That lets deviceFamily
    // call chassis, which locks the same non-recursive mutex.
    QMutexLocker lock(&g_mutex);
    return g_overrides.*reading;
}

} // namespace

QString DeviceInfo::chassisFromDmiType(int t)
{
    // SMBIOS system enclosure types.
    switch (t) {
    case 8: case 9: case 10: case 14:
        return QStringLiteral("laptop");
    case 11:
        return QStringLiteral("handset");
    case 17: case 23: case 28: case 29:
        return QStringLiteral("server");
    case 30:
        return QStringLiteral("tablet");
    case 31: case 32:
        return QStringLiteral("convertible");
    default:
        return QStringLiteral("desktop");
    }
}

QString DeviceInfo::familyForChassis(const QString &chassis)
{
    // A tablet belongs to the desktop family here, although isHandheld counts it as handheld.
    return chassis == QLatin1String("handset") || chassis == QLatin1String("watch")
        ? QStringLiteral("Windows.Mobile")
        : QStringLiteral("Windows.Desktop");
}

QString DeviceInfo::chassis()
{
    if (const auto v = overridden(&DeviceInfo::Overrides::chassis))
        return *v;
    return cachedChassis();
}

QString DeviceInfo::deviceFamily()
{
    if (const auto v = overridden(&DeviceInfo::Overrides::deviceFamily))
        return *v;
    return familyForChassis(chassis());
}

bool DeviceInfo::touchPresent()
{
    if (const auto v = overridden(&DeviceInfo::Overrides::touchPresent))
        return *v;
    const QString c = chassis();
    // These chassis count as touch devices without asking Qt, so the answer also holds in a
    // headless build.
    if (c == QLatin1String("tablet") || c == QLatin1String("convertible"))
        return true;
    return touchScreenAttached();
}

bool DeviceInfo::keyboardPresent()
{
    if (const auto v = overridden(&DeviceInfo::Overrides::keyboardPresent))
        return *v;
    // A definite false from sysfs is final: a desktop whose event nodes show no keyboard reports
    // none. The chassis decides only when there are no nodes.
    if (const auto fromSysfs = keyboardFromSysfs())
        return *fromSysfs;
    return !isHandheld(chassis());
}

QByteArray DeviceInfo::machineId()
{
    if (const auto v = overridden(&DeviceInfo::Overrides::machineId))
        return *v;
    // The D-Bus copy is read only when the first file is missing or empty; if both are, the result
    // is empty.
    QByteArray id = readSmallFile(QStringLiteral("/etc/machine-id"));
    if (id.isEmpty())
        id = readSmallFile(QStringLiteral("/var/lib/dbus/machine-id"));
    return id;
}

QString DeviceInfo::systemManufacturer()
{
    if (const auto v = overridden(&DeviceInfo::Overrides::systemManufacturer))
        return *v;
    return QString::fromUtf8(readSmallFile(QStringLiteral("/sys/class/dmi/id/sys_vendor")));
}

QString DeviceInfo::systemProductName()
{
    if (const auto v = overridden(&DeviceInfo::Overrides::systemProductName))
        return *v;
    return QString::fromUtf8(readSmallFile(QStringLiteral("/sys/class/dmi/id/product_name")));
}

QString DeviceInfo::appVersion()
{
    return QString::fromUtf8(BuildConfig::Version);
}

void DeviceInfo::setOverridesForTests(const Overrides &overrides)
{
    QMutexLocker lock(&g_mutex);
    // Replaces the whole set, so a reading left unset here goes back to the system even if an
    // earlier call had set it.
    g_overrides = overrides;
}

void DeviceInfo::clearOverridesForTests()
{
    QMutexLocker lock(&g_mutex);
    g_overrides = Overrides{};
}

} // namespace Veltora::Platform
