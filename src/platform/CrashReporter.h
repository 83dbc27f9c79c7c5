#pragma once

#include <QString>
#include <functional>

namespace Veltora::Platform {

// Stand-in of the crash-report service: configured once with the application's identifier (a
// build setting that is never shown), it writes a fatal failure (qFatal, an uncaught exception)
// through the writer it is given before the process ends.
class CrashReporter
{
public:
    using Writer = std::function<void(const QString &source, const QString &message)>;

    static void Configure(const QString &appId, Writer writer);
    static bool isConfigured();
    static QString appId();

    // What a fatal failure writes (also used by the handler itself).
    static void reportFatal(const QString &message);
};

} // namespace Veltora::Platform
