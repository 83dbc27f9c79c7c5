/*
 * Declares a notification server that tests can question and steer from the same process. The
 * scriptable slots are the side a client sees over D-Bus, while the plain methods let a test read
 * the records and trigger signals. Check ok first, since the object exists even when the bus or
 * the service name could not be had.
 */
#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace Veltora::Test {

// Stands in for the desktop's notification server: owns org.freedesktop.Notifications on its
// own connection to the session bus, offers the capabilities a test sets, records every Notify
// and CloseNotification, and emits ActionInvoked, NotificationReplied and NotificationClosed on
// command.
class TestNotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown
    {
        uint id = 0;
        QString appName;
        QString summary;
        QString body;
        QStringList actions;  // key, label, key, label, ...
        QVariantMap hints;
        bool hasAction(const QString &key) const;
    };

    explicit TestNotificationServer(QStringList capabilities = {QStringLiteral("actions"), QStringLiteral("body"),
                                                                 QStringLiteral("inline-reply")},
                                    QObject *parent = nullptr);
    ~TestNotificationServer() override;

    bool ok() const { return m_ok; }
    // Takes effect at the next GetCapabilities call; a client that has already asked is not told.
    void setCapabilities(const QStringList &caps) { m_caps = caps; }
    QDBusConnection connection() const { return m_bus; }

    // Refers to the live list, which grows with later Notify calls; copy it to keep a snapshot.
    const QList<Shown> &shown() const { return m_shown; }
    const QList<uint> &closedByClient() const { return m_closedByClient; }

    void emitReplied(uint id, const QString &text);
    void emitAction(uint id, const QString &key);
    // The default reason 2 means that the user dismissed the notification.
    void emitClosed(uint id, uint reason = 2);

public Q_SLOTS:
    // The object is exported with its scriptable slots only, so a slot without this mark could not
    // be called over the bus.
    Q_SCRIPTABLE QStringList GetCapabilities();
    Q_SCRIPTABLE uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                             const QString &body, const QStringList &actions, const QVariantMap &hints,
                             int expireTimeout);
    Q_SCRIPTABLE void CloseNotification(uint id);
    Q_SCRIPTABLE QString GetServerInformation(QString &vendor, QString &version, QString &specVersion);

signals:
    // Local to the process: it is not scriptable and so is not part of the exported interface.
    void notified(uint id);

private:
    void send(const char *signal, const QVariantList &arguments);

    QDBusConnection m_bus;
    QStringList m_caps;
    QList<Shown> m_shown;
    QList<uint> m_closedByClient;
    // Starts at 1 because the notification specification does not allow 0 as an id.
    uint m_nextId = 1;
    bool m_ok = false;
};

} // namespace Veltora::Test
