/*
 * Builds the single AppGlobals object and the setters that announce changes. Plain properties live
 * only in memory: a setter compares, stores, then emits. The three switches go through readSwitch
 * and writeSwitch, which treat UserSettings as the source and the member as a copy of the last
 * value read or written. IsSilent is worked out anew on each call, by an installed function or by
 * Utility::CheckSilent.
 */
#include "AppGlobals.h"

#include "UserSettings.h"
#include "Utility.h"

#include <atomic>

namespace Veltora::Data {

namespace {
// Atomic, so a pointer swapped on another thread is read whole; null selects Utility::CheckSilent.
std::atomic<bool (*)()> g_silentCheck{nullptr};

// Saved settings are found by these exact strings; after a change to one, its switch reads false
// until it is written under the new key.
constexpr const char *RotateLockKey = "IsRorateLock";
constexpr const char *PushEnabledKey = "IsPushEnabled";
constexpr const char *TilesEnabledKey = "IsTilesEnabled";
} // namespace

AppGlobals &AppGlobals::Current()
{
    // Lives until the process ends.
    static AppGlobals *instance = new AppGlobals;
    return *instance;
}

AppGlobals::AppGlobals()
    : m_channelUri(QStringLiteral(""))
{
}

// Storing before emitting lets a slot read the new value through the getter, and the equality test
// stops two properties that set each other from looping.
#define VELTORA_SETTER(Name, field, Type)                                                                              \
    void AppGlobals::set##Name(Type v)                                                                                 \
    {                                                                                                                  \
        if (field == v)                                                                                                \
            return;                                                                                                    \
        field = v;                                                                                                     \
        emit Name##Changed();                                                                                          \
    }

VELTORA_SETTER(AccentBrush, m_accentBrush, const QColor &)
VELTORA_SETTER(InverseAccentBrush, m_inverseAccentBrush, const QColor &)
VELTORA_SETTER(ScaleFactor, m_scaleFactor, int)
VELTORA_SETTER(DeviceID, m_deviceId, const QString &)
VELTORA_SETTER(userID, m_userId, const QString &)
VELTORA_SETTER(userReplies, m_userReplies, const QString &)
VELTORA_SETTER(userFavorites, m_userFavorites, const QString &)
VELTORA_SETTER(fromInAppToast, m_fromInAppToast, bool)
VELTORA_SETTER(SetRep, m_setRep, bool)
VELTORA_SETTER(DeviceResolution, m_deviceResolution, const QSizeF &)
VELTORA_SETTER(IsMobile, m_isMobile, bool)
VELTORA_SETTER(IsTablet, m_isTablet, bool)
VELTORA_SETTER(IsDesktop, m_isDesktop, bool)

#undef VELTORA_SETTER

void AppGlobals::setChannelURI(const QString &v)
{
    // Null and empty are kept apart: a fresh instance holds "", never null.
    if (m_channelUri == v && m_channelUri.isNull() == v.isNull())
        return;
    m_channelUri = v;
    emit ChannelURIChanged();
}

void AppGlobals::setCurrentUser(std::optional<Data::CurrentUser> user)
{
    // Two empty optionals compare equal, so signing out twice emits once.
    if (m_currentUser == user)
        return;
    m_currentUser = std::move(user);
    emit CurrentUserChanged();
}

void AppGlobals::setAppBar(QObject *v)
{
    if (m_appBar == v)
        return;
    m_appBar = v;
    emit AppBarChanged();
}

bool AppGlobals::readSwitch(const char *key, bool &field)
{
    const QString k = QString::fromLatin1(key);
    // A key not yet saved reads as false, and a read emits no signal even when the member changes.
    field = UserSettings::Contains(k) ? UserSettings::GetValue(k).toBool() : false;
    return field;
}

void AppGlobals::writeSwitch(const char *key, bool &field, bool v, void (AppGlobals::*changed)())
{
    // Taken before the assignment, which would make the two equal. With the member false, writing
    // true saves and emits; writing true again saves and stays quiet.
    const bool differs = field != v;
    field = v;
    UserSettings::AddOrUpdateValue(QString::fromLatin1(key), v);
    if (differs)
        emit(this->*changed)();
}

bool AppGlobals::IsRotateLock() { return readSwitch(RotateLockKey, m_isRotateLock); }
void AppGlobals::setIsRotateLock(bool v) { writeSwitch(RotateLockKey, m_isRotateLock, v, &AppGlobals::IsRotateLockChanged); }
bool AppGlobals::IsPushEnabled() { return readSwitch(PushEnabledKey, m_isPushEnabled); }
void AppGlobals::setIsPushEnabled(bool v) { writeSwitch(PushEnabledKey, m_isPushEnabled, v, &AppGlobals::IsPushEnabledChanged); }
bool AppGlobals::IsTilesEnabled() { return readSwitch(TilesEnabledKey, m_isTilesEnabled); }
void AppGlobals::setIsTilesEnabled(bool v) { writeSwitch(TilesEnabledKey, m_isTilesEnabled, v, &AppGlobals::IsTilesEnabledChanged); }

bool AppGlobals::IsSilent()
{
    // Loaded once, so the null test and the call use the same pointer even if it is replaced in
    // between.
    bool (*check)() = g_silentCheck.load();
    m_isSilent = check ? check() : Utility::CheckSilent();
    return m_isSilent;
}

void AppGlobals::setSilentCheck(bool (*check)())
{
    g_silentCheck.store(check);
}

} // namespace Veltora::Data
