/*
 * Passes reads, writes and removals straight to the store that AppData::localSettings() returns
 * and keeps no copy of a value here.
 */
#include "UserSettings.h"

#include "platform/AppData.h"

namespace Veltora::Data {

using Platform::AppData;

QVariant UserSettings::GetValue(const QString &key)
{
    return AppData::localSettings().value(key);
}

QVariant UserSettings::GetValue(const QString &key, const QVariant &defaultValue)
{
    auto &settings = AppData::localSettings();
    // Presence of the key decides, not its content: a stored empty text comes back as such, not as
    // the default.
    return settings.contains(key) ? settings.value(key) : defaultValue;
}

bool UserSettings::AddOrUpdateValue(const QString &key, const QVariant &value)
{
    AppData::localSettings().setValue(key, value);
    return true;
}

void UserSettings::RemoveValue(const QString &key)
{
    AppData::localSettings().remove(key);
}

bool UserSettings::Contains(const QString &key)
{
    return AppData::localSettings().contains(key);
}

void UserSettings::Save()
{
}

} // namespace Veltora::Data
