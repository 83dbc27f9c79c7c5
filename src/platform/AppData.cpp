/*
 * Keeps typed key/value settings in JSON files and works out the per-user folders for settings,
 * data and cache. Each container guards one QSettings object with its own mutex, and QSettings
 * loads and saves through readTyped and writeTyped, which have to agree on the type tags. All
 * paths start at userFolder, which switches to the test root while one is set. The two shared
 * containers keep the file they were opened on, so a change of root must store the new root first
 * and then reopen both.
 */
#include "AppData.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QStandardPaths>

namespace Veltora::Platform {

namespace {

// Settings are kept as JSON with a type tag per value, so that a stored bool or
// integer comes back with its type (INI files would hand back strings).
bool readTyped(QIODevice &device, QSettings::SettingsMap &map)
{
    const QByteArray data = device.readAll();
    // A new or blank file counts as an empty store; only text that is not a JSON object is
    // reported as a format error.
    if (data.trimmed().isEmpty())
        return true;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject root = doc.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        const QString type = entry.value(QLatin1String("t")).toString();
        const QJsonValue v = entry.value(QLatin1String("v"));
        QVariant value;
        if (type == QLatin1String("bool"))
            value = v.toBool();
        else if (type == QLatin1String("int"))
            value = v.toInt();
        else if (type == QLatin1String("long"))
            value = v.toString().toLongLong();
        else if (type == QLatin1String("double"))
            value = v.toDouble();
        else if (type == QLatin1String("string"))
            value = v.toString();
        else if (type == QLatin1String("variant")) {
            QByteArray raw = QByteArray::fromBase64(v.toString().toLatin1());
            QDataStream in(&raw, QIODevice::ReadOnly);
            // The stream version must equal the one in writeTyped. Fixing it on both sides keeps
            // the stored bytes readable when the application runs with another Qt version.
            in.setVersion(QDataStream::Qt_6_4);
            in >> value;
            if (in.status() != QDataStream::Ok)
                continue;
        } else if (type != QLatin1String("null")) {
            // An entry with an unknown or missing tag is left out, so its key reads as absent. The
            // "null" tag passes with an invalid QVariant, so that key is still present.
            continue;
        }
        map.insert(it.key(), value);
    }
    return true;
}

bool writeTyped(QIODevice &device, const QSettings::SettingsMap &map)
{
    QJsonObject root;
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QVariant &value = it.value();
        // One entry per key: an int 5 under "count" becomes "count": {"t": "int", "v": 5}.
        QJsonObject entry;
        switch (value.typeId()) {
        case QMetaType::UnknownType:
            entry.insert(QLatin1String("t"), QLatin1String("null"));
            break;
        case QMetaType::Bool:
            entry.insert(QLatin1String("t"), QLatin1String("bool"));
            entry.insert(QLatin1String("v"), value.toBool());
            break;
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            // The narrower integers share this tag and come back as int: a stored short 7 is read
            // as int 7.
            entry.insert(QLatin1String("t"), QLatin1String("int"));
            entry.insert(QLatin1String("v"), value.toInt());
            break;
        // An unsigned int may exceed the range of int (4000000000 does), so it takes the 64-bit
        // tag and comes back as a long long.
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Long:
            entry.insert(QLatin1String("t"), QLatin1String("long"));
            // Written as decimal text because a JSON number handled as a double is exact only up
            // to 2^53: 9007199254740993 would turn into 9007199254740992.
            entry.insert(QLatin1String("v"), QString::number(value.toLongLong()));
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            entry.insert(QLatin1String("t"), QLatin1String("double"));
            entry.insert(QLatin1String("v"), value.toDouble());
            break;
        case QMetaType::QString:
            entry.insert(QLatin1String("t"), QLatin1String("string"));
            entry.insert(QLatin1String("v"), value.toString());
            break;
        // Other types, such as string lists or unsigned 64-bit integers, are streamed as a whole
        // QVariant, type included, and stored as Base64 text.
        default: {
            QByteArray raw;
            QDataStream out(&raw, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_6_4);
            out << value;
            entry.insert(QLatin1String("t"), QLatin1String("variant"));
            entry.insert(QLatin1String("v"), QString::fromLatin1(raw.toBase64()));
            break;
        }
        }
        root.insert(it.key(), entry);
    }
    return device.write(QJsonDocument(root).toJson(QJsonDocument::Indented)) >= 0;
}

QSettings::Format typedFormat()
{
    // Registered once per process, since QSettings has a limited number of custom format slots and
    // each registration takes one.
    static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("json"), readTyped, writeTyped);
    return format;
}

// Guards g_testRoot. It is not recursive, so no path function may be called while it is held.
QMutex g_rootMutex;
QString g_testRoot;

QString appFolderName() { return QStringLiteral("veltora"); }

// A per-user folder of the application, or its part of the test root.
QString userFolder(QStandardPaths::StandardLocation location, const QString &testPart)
{
    QMutexLocker lock(&g_rootMutex);
    // With the test root /x the configuration folder is /x/config; without one it is the
    // platform's configuration location plus /veltora.
    if (!g_testRoot.isEmpty())
        return g_testRoot + QLatin1Char('/') + testPart;
    return QStandardPaths::writableLocation(location) + QLatin1Char('/') + appFolderName();
}

QString configDir() { return userFolder(QStandardPaths::GenericConfigLocation, QStringLiteral("config")); }
QString dataDir() { return userFolder(QStandardPaths::GenericDataLocation, QStringLiteral("data")); }
QString cacheDir() { return userFolder(QStandardPaths::GenericCacheLocation, QStringLiteral("cache")); }

QString ensured(const QString &path)
{
    QDir().mkpath(path);
    return path;
}

QString localSettingsPath() { return configDir() + QStringLiteral("/LocalSettings.json"); }
QString roamingSettingsPath() { return configDir() + QStringLiteral("/RoamingSettings.json"); }

} // namespace

SettingsContainer::SettingsContainer(const QString &filePath)
{
    reopen(filePath);
}

SettingsContainer::~SettingsContainer() = default;

void SettingsContainer::reopen(const QString &filePath)
{
    QMutexLocker lock(&m_mutex);
    // Pending changes go to the old file before its QSettings object is replaced.
    if (m_settings)
        m_settings->sync();
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    m_settings = std::make_unique<QSettings>(filePath, typedFormat());
    m_settings->setFallbacksEnabled(false);
}

QVariant SettingsContainer::value(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    // Answers from what QSettings holds in memory; a change made by another process shows up after
    // a sync.
    return m_settings->value(key);
}

void SettingsContainer::setValue(const QString &key, const QVariant &v)
{
    QMutexLocker lock(&m_mutex);
    m_settings->setValue(key, v);
    // Syncing at once lets other processes see the change, at the price of file access on each
    // call.
    m_settings->sync();
}

void SettingsContainer::remove(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    // Removing an absent key ends here and spares the sync.
    if (!m_settings->contains(key))
        return;
    m_settings->remove(key);
    m_settings->sync();
}

bool SettingsContainer::contains(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->contains(key);
}

QStringList SettingsContainer::keys() const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->allKeys();
}

void SettingsContainer::clear()
{
    QMutexLocker lock(&m_mutex);
    m_settings->clear();
    m_settings->sync();
}

void SettingsContainer::sync()
{
    QMutexLocker lock(&m_mutex);
    // Works both ways: writes what is pending and takes in changes other processes made to the
    // file.
    m_settings->sync();
}

QString SettingsContainer::filePath() const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->fileName();
}

SettingsContainer &AppData::localSettings()
{
    static SettingsContainer settings(localSettingsPath());
    return settings;
}

SettingsContainer &AppData::roamingSettings()
{
    static SettingsContainer settings(roamingSettingsPath());
    return settings;
}

QString AppData::localFolder() { return ensured(dataDir() + QStringLiteral("/LocalState")); }
QString AppData::localCacheFolder() { return ensured(localCacheFolderPath()); }
QString AppData::localCacheFolderPath() { return cacheDir() + QStringLiteral("/LocalCache"); }
QString AppData::temporaryFolder() { return ensured(cacheDir() + QStringLiteral("/TempState")); }

void AppData::SignalDataChanged()
{
    roamingSettings().sync();
}

void AppData::setRootForTests(const QString &dir)
{
    {
        QMutexLocker lock(&g_rootMutex);
        // The empty case is handled apart because QDir turns an empty path into the current
        // directory. A relative dir is made absolute now, so a later change of working directory
        // does not move the root.
        g_testRoot = dir.isEmpty() ? QString() : QDir(dir).absolutePath();
    }
    // Runs after the lock is released, because localSettingsPath takes g_rootMutex again through
    // userFolder and would deadlock.
    localSettings().reopen(localSettingsPath());
    roamingSettings().reopen(roamingSettingsPath());
}

QString AppData::rootForTests()
{
    QMutexLocker lock(&g_rootMutex);
    return g_testRoot;
}

} // namespace Veltora::Platform
