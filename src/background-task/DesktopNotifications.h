#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <QCoro/QCoroTask>

namespace Veltora::BackgroundTaskComponent {

// A client of the desktop's notification server. Its signals are believed only when they come
// from the current owner of the server's name and name a notification this object posted.
class DesktopNotifications : public QObject
{
    Q_OBJECT
public:
    struct Notification
    {
        QString summary;
        QString body;     // plain text; escaped here when the server renders markup
        QString launch;   // default action's argument; empty: no default action
        bool replyBox = false;
        QString user;     // whom a reply typed into it may be sent as
    };

    explicit DesktopNotifications(QDBusConnection bus, QObject *parent = nullptr);

    // 0 when no server answered.
    QCoro::Task<uint> show(Notification notification);
    void close(uint id);
    // Withdraws every notification with a reply box that this object still shows.
    void closeReplyNotifications();

    bool isOpen(uint id) const { return m_open.contains(id); }
    int openCount() const { return int(m_open.size()); }
    QString launchOf(uint id) const { return m_open.value(id).launch; }

    // The texts of the reply box.
    static QString replyPlaceholder();
    static QString replyButton();

signals:
    void defaultActionInvoked(uint id, const QString &launch);
    void replied(uint id, const QString &launch, const QString &text, const QString &user);
    void openCountChanged();

private slots:
    void onActionInvoked(const QDBusMessage &message);
    void onReplied(const QDBusMessage &message);
    void onClosed(const QDBusMessage &message);
    void onOwnerChanged();

private:
    bool fromServer(const QDBusMessage &message, uint *id) const;
    QCoro::Task<QStringList> capabilities();

    QDBusConnection m_bus;
    QString m_owner;  // unique name of the server the open notifications belong to
    QHash<uint, Notification> m_open;
};

} // namespace Veltora::BackgroundTaskComponent
