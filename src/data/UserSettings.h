#pragma once

#include <QString>
#include <QVariant>

namespace Veltora::Data {

// Typed access to the application's local settings (Platform::AppData::localSettings()).
class UserSettings
{
public:
    // The stored value, or an invalid QVariant when the key is absent.
    static QVariant GetValue(const QString &key);
    static QVariant GetValue(const QString &key, const QVariant &defaultValue);
    // Values are copies, so there is never "the very object" already stored:
    // the value is always written and the result is always true.
    static bool AddOrUpdateValue(const QString &key, const QVariant &value);
    static void RemoveValue(const QString &key);
    static bool Contains(const QString &key);
    // Settings are written as they change; kept for callers that ask for it.
    static void Save();
};

} // namespace Veltora::Data
