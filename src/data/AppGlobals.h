/*
 * Holds the state that the whole application shares and exposes most of it to QML as properties
 * with change signals. Code reaches the object through Current(), reads by getter and writes by
 * setter, and a setter emits its signal only when the value differs from the one held. The rotate,
 * push and tile switches are also saved in UserSettings and fetched from there on every read. The
 * signed-in user is an optional, from which IsSignedIn is derived; AppCache takes the user ID from
 * it to name per-user lists.
 */
#pragma once

#include "CurrentUser.h"
#include "NavigationServices.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <optional>

namespace Veltora::Data {

// Application-wide state; one instance for the process, created on first use
// (on the interface thread during start-up).
class AppGlobals : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QColor AccentBrush READ AccentBrush WRITE setAccentBrush NOTIFY AccentBrushChanged)
    Q_PROPERTY(QColor InverseAccentBrush READ InverseAccentBrush WRITE setInverseAccentBrush NOTIFY InverseAccentBrushChanged)
    Q_PROPERTY(int ScaleFactor READ ScaleFactor WRITE setScaleFactor NOTIFY ScaleFactorChanged)
    Q_PROPERTY(QString DeviceID READ DeviceID WRITE setDeviceID NOTIFY DeviceIDChanged)
    Q_PROPERTY(QString userID READ userID WRITE setuserID NOTIFY userIDChanged)
    Q_PROPERTY(QString userReplies READ userReplies WRITE setuserReplies NOTIFY userRepliesChanged)
    Q_PROPERTY(QString userFavorites READ userFavorites WRITE setuserFavorites NOTIFY userFavoritesChanged)
    Q_PROPERTY(bool fromInAppToast READ fromInAppToast WRITE setfromInAppToast NOTIFY fromInAppToastChanged)
    Q_PROPERTY(bool SetRep READ SetRep WRITE setSetRep NOTIFY SetRepChanged)
    Q_PROPERTY(QSizeF DeviceResolution READ DeviceResolution WRITE setDeviceResolution NOTIFY DeviceResolutionChanged)
    Q_PROPERTY(bool IsSignedIn READ IsSignedIn NOTIFY CurrentUserChanged)
    Q_PROPERTY(QObject *AppBar READ AppBar WRITE setAppBar NOTIFY AppBarChanged)
    Q_PROPERTY(QString ChannelURI READ ChannelURI WRITE setChannelURI NOTIFY ChannelURIChanged)
    Q_PROPERTY(bool IsMobile READ IsMobile WRITE setIsMobile NOTIFY IsMobileChanged)
    Q_PROPERTY(bool IsTablet READ IsTablet WRITE setIsTablet NOTIFY IsTabletChanged)
    Q_PROPERTY(bool IsDesktop READ IsDesktop WRITE setIsDesktop NOTIFY IsDesktopChanged)
    Q_PROPERTY(bool IsRotateLock READ IsRotateLock WRITE setIsRotateLock NOTIFY IsRotateLockChanged)
    Q_PROPERTY(bool IsPushEnabled READ IsPushEnabled WRITE setIsPushEnabled NOTIFY IsPushEnabledChanged)
    Q_PROPERTY(bool IsTilesEnabled READ IsTilesEnabled WRITE setIsTilesEnabled NOTIFY IsTilesEnabledChanged)
    Q_PROPERTY(bool IsSilent READ IsSilent)

public:
    // Returns the same object on each call; the thread that calls first becomes its QObject
    // thread.
    static AppGlobals &Current();

    QColor AccentBrush() const { return m_accentBrush; }
    void setAccentBrush(const QColor &v);
    QColor InverseAccentBrush() const { return m_inverseAccentBrush; }
    void setInverseAccentBrush(const QColor &v);
    int ScaleFactor() const { return m_scaleFactor; }
    void setScaleFactor(int v);
    QString DeviceID() const { return m_deviceId; }
    void setDeviceID(const QString &v);
    // Independent of CurrentUser: setting either leaves the other as it was, and AppCache uses
    // only the ID inside CurrentUser.
    QString userID() const { return m_userId; }
    void setuserID(const QString &v);
    QString userReplies() const { return m_userReplies; }
    void setuserReplies(const QString &v);
    QString userFavorites() const { return m_userFavorites; }
    void setuserFavorites(const QString &v);
    bool fromInAppToast() const { return m_fromInAppToast; }
    void setfromInAppToast(bool v);
    bool SetRep() const { return m_setRep; }
    void setSetRep(bool v);
    QSizeF DeviceResolution() const { return m_deviceResolution; }
    void setDeviceResolution(const QSizeF &v);

    // The navigation history entries; an empty list at creation.
    QList<Navigate> &Navigation() { return m_navigation; }
    // The non-const overload hands out the list itself, so edits take effect in place and no
    // signal reports them.
    const QList<Navigate> &Navigation() const { return m_navigation; }

    // nullopt = nobody signed in.
    const std::optional<Data::CurrentUser> &CurrentUser() const { return m_currentUser; }
    // Pass nullopt to sign out. A change from one user to another also emits CurrentUserChanged,
    // though IsSignedIn stays true.
    void setCurrentUser(std::optional<Data::CurrentUser> user);
    bool IsSignedIn() const { return m_currentUser.has_value(); }

    QObject *AppBar() const { return m_appBar; }
    void setAppBar(QObject *v);
    QString ChannelURI() const { return m_channelUri; }
    void setChannelURI(const QString &v);
    // The three device flags are separate values; setting one does not clear the others.
    bool IsMobile() const { return m_isMobile; }
    void setIsMobile(bool v);
    bool IsTablet() const { return m_isTablet; }
    void setIsTablet(bool v);
    bool IsDesktop() const { return m_isDesktop; }
    void setIsDesktop(bool v);

    // Persisted in the local settings "IsRorateLock", "IsPushEnabled", "IsTilesEnabled".
    bool IsRotateLock();
    // Saves on every call, but emits only when the value differs from the one last read or written
    // through this object.
    void setIsRotateLock(bool v);
    // Not const, because the getter refreshes its member from the saved setting.
    bool IsPushEnabled();
    void setIsPushEnabled(bool v);
    bool IsTilesEnabled();
    void setIsTilesEnabled(bool v);

    // Recomputed on every read (quiet hours, Utility::CheckSilent).
    bool IsSilent();

    // Replaces the quiet-hours check, for tests; nullptr restores it.
    static void setSilentCheck(bool (*check)());

signals:
    void AccentBrushChanged();
    void InverseAccentBrushChanged();
    void ScaleFactorChanged();
    void DeviceIDChanged();
    void userIDChanged();
    void userRepliesChanged();
    void userFavoritesChanged();
    void fromInAppToastChanged();
    void SetRepChanged();
    void DeviceResolutionChanged();
    // Also the notify signal of IsSignedIn, which has none of its own.
    void CurrentUserChanged();
    void AppBarChanged();
    void ChannelURIChanged();
    void IsMobileChanged();
    void IsTabletChanged();
    void IsDesktopChanged();
    // The switch signals come from the setters alone; a setting changed directly in UserSettings
    // is picked up by the next read without a signal.
    void IsRotateLockChanged();
    void IsPushEnabledChanged();
    void IsTilesEnabledChanged();

private:
    AppGlobals();
    bool readSwitch(const char *key, bool &field);
    // The last parameter is the signal to emit, so one function can serve the three switches.
    void writeSwitch(const char *key, bool &field, bool v, void (AppGlobals::*changed)());

    QColor m_accentBrush;
    QColor m_inverseAccentBrush;
    int m_scaleFactor = 0;
    QString m_deviceId;
    QString m_userId;
    QString m_userReplies;
    QString m_userFavorites;
    bool m_fromInAppToast = false;
    bool m_setRep = false;
    QSizeF m_deviceResolution{0, 0};
    QList<Navigate> m_navigation;
    std::optional<Data::CurrentUser> m_currentUser;
    // Not owned. When the object is destroyed elsewhere, the QPointer turns null and AppBar()
    // returns nullptr, without AppBarChanged.
    QPointer<QObject> m_appBar;
    QString m_channelUri;
    bool m_isMobile = false;
    bool m_isTablet = false;
    bool m_isDesktop = false;
    bool m_isRotateLock = false;
    bool m_isPushEnabled = false;
    bool m_isTilesEnabled = false;
    // Result of the last IsSilent() call, overwritten by the next.
    bool m_isSilent = false;
};

} // namespace Veltora::Data
