/*
 * Keeps two values for each author detail, the one last set and the one on show. A setter stores
 * and announces the first, then updates the second only when the new value can be shown. A tap
 * works from the stored ID, not from the shown tag.
 */
#include "UserItem.h"

#include "data/AppGlobals.h"
#include "framework/Utils.h"

namespace Veltora::Controls {

UserItem::UserItem(QQuickItem *parent)
    : QQuickItem(parent)
{
}

void UserItem::setUserID(const QString &v)
{
    if (m_userId == v)
        return;
    m_userId = v;
    emit UserIDChanged();
    // Setting "7" and then "" leaves m_userId empty and m_panelTag at "7"; setting "7" again
    // raises UserIDChanged but not PanelTagChanged.
    if (!v.isEmpty() && m_panelTag != v) {
        m_panelTag = v;
        emit PanelTagChanged();
    }
}

void UserItem::setUserAvatar(const QString &v)
{
    if (m_userAvatar == v)
        return;
    m_userAvatar = v;
    emit UserAvatarChanged();
    if (v.isEmpty())
        return;
    // Only an absolute address replaces the picture; anything else keeps the old one.
    const QUrl uri(v, QUrl::StrictMode);
    if (!uri.isValid() || uri.isRelative() || uri == m_avatarSource)
        return;
    m_avatarSource = uri;
    emit AvatarSourceChanged();
}

void UserItem::setUserName(const QString &v)
{
    if (m_userName == v)
        return;
    m_userName = v;
    emit UserNameChanged();
    if (!v.isEmpty() && m_nameText != v) {
        m_nameText = v;
        emit NameTextChanged();
    }
}

void UserItem::setUserDevice(const QString &v)
{
    if (m_userDevice == v)
        return;
    m_userDevice = v;
    emit UserDeviceChanged();
    if (!v.isEmpty() && m_deviceText != v) {
        m_deviceText = v;
        emit DeviceTextChanged();
    }
}

void UserItem::Panel_Tapped()
{
    Panel_TappedAsync();
}

QCoro::Task<> UserItem::Panel_TappedAsync()
{
    const QString userId = m_userId;
    if (userId.isEmpty())
        co_return;
    const auto &current = Data::AppGlobals::Current().CurrentUser();
    if (current && current->ID == userId)
        co_return; // one's own name opens nothing
    // Plain locals as arguments: temporaries inside co_await are mis-destroyed by GCC 12.
    const QString page = profilePageType();
    const QVariant parameter(userId);
    // No member is touched after this suspension, so the navigation can finish even if the item is
    // destroyed meanwhile.
    co_await Utils::NavigateAsync(page, parameter);
}

} // namespace Veltora::Controls
