#pragma once

#include "TestEnvironment.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

namespace Veltora::Test {

// Sends a call and runs the event loop until its answer (an error message after the time-out).
QDBusMessage callAndWait(QDBusConnection bus, const QDBusMessage &call, int timeoutMs = LoadTimeoutMs);
// Waits until the name has (owned) or has no owner on the bus; false after the time-out.
bool waitForNameOwner(QDBusConnection bus, const QString &name, bool owned, int timeoutMs = LoadTimeoutMs);
// A fresh private connection to the session bus (its own unique name).
QDBusConnection privateSessionConnection(const QString &purpose);

} // namespace Veltora::Test
