#pragma once

#include <QCoroTask>
#include <QQuickItem>
#include <QString>
#include <QUrl>

namespace Veltora::Controls {

// The author line of an article or a comment: avatar, name and phone model.
// Tapping it opens the author's profile, unless the author is the signed-in user.
// A null or empty new value leaves what the line showed before.
class UserItem : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QString UserID READ UserID WRITE setUserID NOTIFY UserIDChanged)
    Q_PROPERTY(QString UserAvatar READ UserAvatar WRITE setUserAvatar NOTIFY UserAvatarChanged)
    Q_PROPERTY(QString UserName READ UserName WRITE setUserName NOTIFY UserNameChanged)
    Q_PROPERTY(QString UserDevice READ UserDevice WRITE setUserDevice NOTIFY UserDeviceChanged)
    // Lower-case names for markup, which reads a capitalised name as an attached type.
    Q_PROPERTY(QString userID READ UserID WRITE setUserID NOTIFY UserIDChanged)
    Q_PROPERTY(QString userAvatar READ UserAvatar WRITE setUserAvatar NOTIFY UserAvatarChanged)
    Q_PROPERTY(QString userName READ UserName WRITE setUserName NOTIFY UserNameChanged)
    Q_PROPERTY(QString userDevice READ UserDevice WRITE setUserDevice NOTIFY UserDeviceChanged)
    // What the elements show.
    Q_PROPERTY(QString PanelTag READ PanelTag NOTIFY PanelTagChanged)
    Q_PROPERTY(QUrl AvatarSource READ AvatarSource NOTIFY AvatarSourceChanged)
    Q_PROPERTY(QString NameText READ NameText NOTIFY NameTextChanged)
    Q_PROPERTY(QString DeviceText READ DeviceText NOTIFY DeviceTextChanged)

public:
    explicit UserItem(QQuickItem *parent = nullptr);

    QString UserID() const { return m_userId; }
    void setUserID(const QString &v);
    QString UserAvatar() const { return m_userAvatar; }
    void setUserAvatar(const QString &v);
    QString UserName() const { return m_userName; }
    void setUserName(const QString &v);
    QString UserDevice() const { return m_userDevice; }
    void setUserDevice(const QString &v);

    QString PanelTag() const { return m_panelTag; }
    QUrl AvatarSource() const { return m_avatarSource; }
    QString NameText() const { return m_nameText; }
    QString DeviceText() const { return m_deviceText; }

    // The page the author line opens.
    static QString profilePageType() { return QStringLiteral("UserProfile"); }

    Q_INVOKABLE void Panel_Tapped();
    QCoro::Task<> Panel_TappedAsync();

signals:
    void UserIDChanged();
    void UserAvatarChanged();
    void UserNameChanged();
    void UserDeviceChanged();
    void PanelTagChanged();
    void AvatarSourceChanged();
    void NameTextChanged();
    void DeviceTextChanged();

private:
    QString m_userId;
    QString m_userAvatar;
    QString m_userName;
    QString m_userDevice;
    QString m_panelTag;
    QUrl m_avatarSource;
    QString m_nameText;
    QString m_deviceText;
};

} // namespace Veltora::Controls
