#pragma once

#include <QMutex>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace Veltora::Platform {

// One key/value store of the application, backed by a QSettings file.
// Values keep their type across restarts (a bool stays a bool, an int an int).
// Safe to use from any thread; other processes (the background reply task)
// see the changes once the file is synced.
class SettingsContainer
{
public:
    explicit SettingsContainer(const QString &filePath);
    ~SettingsContainer();
    SettingsContainer(const SettingsContainer &) = delete;
    SettingsContainer &operator=(const SettingsContainer &) = delete;

    QVariant value(const QString &key) const; // invalid QVariant when absent
    void setValue(const QString &key, const QVariant &v);
    void remove(const QString &key);
    bool contains(const QString &key) const;
    QStringList keys() const;
    void clear();
    void sync();
    QString filePath() const;
    // Points the container at another file (the test root moved).
    void reopen(const QString &filePath);

private:
    mutable QMutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
};

// The application's own storage places: settings under the per-user
// configuration folder, files under the per-user data and cache folders.
// Folders are created on demand; nothing ever lives in a shared /tmp.
class AppData
{
public:
    static SettingsContainer &localSettings();
    static SettingsContainer &roamingSettings();
    static QString localFolder();
    static QString localCacheFolder();
    // The same path, without making the folder (no disk access).
    static QString localCacheFolderPath();
    static QString temporaryFolder();

    // Tells other parts of the process that roaming data changed (sign-in/out).
    static void SignalDataChanged();

    // Everything, settings included, goes under dir; an empty dir returns to the
    // per-user folders. Settings objects handed out before stay valid but are
    // re-pointed at the new files.
    static void setRootForTests(const QString &dir);
    static QString rootForTests();
};

} // namespace Veltora::Platform
