#pragma once

#include <QString>
#include <QStringList>

namespace Veltora::Platform {

// Stand-in of the platform's background-task registrations: each registration is a record in
// the local settings (name, entry point, trigger), read by whatever runs the task.
class BackgroundTaskRegistration
{
public:
    static QStringList AllTasks();               // names of the registered tasks
    static QString entryPoint(const QString &name);
    static QString trigger(const QString &name);
    static void unregister(const QString &name);
};

class BackgroundTaskBuilder
{
public:
    QString Name;
    QString TaskEntryPoint;
    QString Trigger; // e.g. "ToastNotificationActionTrigger"

    void SetTrigger(const QString &trigger) { Trigger = trigger; }
    // Writes the record; false without a name.
    bool Register() const;
};

} // namespace Veltora::Platform
