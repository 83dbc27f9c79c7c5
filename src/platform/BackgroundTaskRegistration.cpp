/*
 * Keeps each background task as two local settings, an entry point and a trigger, under keys that
 * contain its name.
 */
#include "BackgroundTaskRegistration.h"

#include "AppData.h"

namespace Veltora::Platform {

namespace {
const QString prefix = QStringLiteral("BackgroundTasks/");
}

QStringList BackgroundTaskRegistration::AllTasks()
{
    QStringList names;
    for (const QString &key : AppData::localSettings().keys()) {
        // The EntryPoint key alone marks a task as registered. In
        // "BackgroundTasks/Reply/EntryPoint" the prefix takes 16 of 32 characters and the suffix
        // 11, leaving "Reply".
        if (key.startsWith(prefix) && key.endsWith(QLatin1String("/EntryPoint")))
            names.append(key.mid(prefix.size(), key.size() - prefix.size() - int(sizeof("/EntryPoint") - 1)));
    }
    return names;
}

QString BackgroundTaskRegistration::entryPoint(const QString &name)
{
    // An unknown name gives an empty text.
    return AppData::localSettings().value(prefix + name + QStringLiteral("/EntryPoint")).toString();
}

QString BackgroundTaskRegistration::trigger(const QString &name)
{
    return AppData::localSettings().value(prefix + name + QStringLiteral("/Trigger")).toString();
}

void BackgroundTaskRegistration::unregister(const QString &name)
{
    AppData::localSettings().remove(prefix + name + QStringLiteral("/EntryPoint"));
    AppData::localSettings().remove(prefix + name + QStringLiteral("/Trigger"));
}

bool BackgroundTaskBuilder::Register() const
{
    // A slash would blur the parts of the key, so such a name is refused like an empty one.
    if (Name.isEmpty() || Name.contains(QLatin1Char('/')))
        return false;
    AppData::localSettings().setValue(prefix + Name + QStringLiteral("/EntryPoint"), TaskEntryPoint);
    AppData::localSettings().setValue(prefix + Name + QStringLiteral("/Trigger"), Trigger);
    return true;
}

} // namespace Veltora::Platform
