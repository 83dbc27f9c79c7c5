#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <exception>

namespace Veltora::Data {

// The failure log "AppLogs.txt" in the local folder. Calls return at once and
// never fail; appends are serialised, so concurrent entries are all kept.
// Source and message pass through Platform::Http::redact: no password,
// auth_code or upass value ever reaches the file.
class AppLogs
{
public:
    static void WriteLog(const QString &source, const QString &message, const QString &messageType);
    static void WriteError(const QString &source, const std::exception &exception);
    static void WriteError(const QString &source, const QString &message);
    static void WriteInfo(const QString &source, const QString &message);
    static void WriteWarning(const QString &source, const QString &message);
    static void Clear();

    static QString fileName(); // "AppLogs.txt"
    // "yy/MM/dd HH:mm:ss" with the locale's date and time separators.
    static QString formatTimestamp(const QDateTime &localTime, const QLocale &locale);
    // "{stamp} {type}\r\n{source}: {message}\r\n", already redacted, without
    // the line end the append adds.
    static QString formatEntry(const QDateTime &localTime, const QLocale &locale, const QString &source,
                               const QString &message, const QString &messageType);
    // Type and message of an exception ("std::runtime_error: text").
    static QString exceptionText(const std::exception &exception);
};

} // namespace Veltora::Data
