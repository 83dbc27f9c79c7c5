/*
 * Turns a source, a message and a severity word into a text entry and appends it to one log file
 * through UserStorage. WriteError, WriteInfo and WriteWarning all funnel into WriteLog, which adds
 * the current local time and the default locale and swallows what is thrown while formatting or
 * appending. Redaction happens in formatEntry, before storage sees the text, so a new way of
 * logging has to pass through it too.
 */
#include "AppLogs.h"

#include "UserStorage.h"
#include "platform/Http.h"

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

namespace Veltora::Data {

namespace {

bool isPatternLetter(QChar c)
{
    return c.isLetter();
}

// The text between the first two fields of a locale's short pattern
// ("dd.MM.yyyy" -> ".", "M/d/yy" -> "/", "HH:mm" -> ":").
QString separatorOf(const QString &pattern, const QString &fallback)
{
    // Skips anything before the first field, then the field itself, and collects what stands
    // before the next letter: "d. M. yyyy" gives ". ", space included.
    int i = 0;
    while (i < pattern.size() && !isPatternLetter(pattern[i]))
        ++i;
    while (i < pattern.size() && isPatternLetter(pattern[i]))
        ++i;
    QString sep;
    while (i < pattern.size() && !isPatternLetter(pattern[i]))
        sep += pattern[i++];
    // A quote mark means literal words between the fields, as in "d 'de' MMMM"; those, blanks
    // alone and a missing separator give the fallback.
    if (sep.contains(QLatin1Char('\'')) || sep.trimmed().isEmpty())
        return fallback;
    return sep;
}

QString quoted(const QString &literal)
{
    QString escaped = literal;
    // Inside a quoted part of a Qt date format, two quote marks stand for one.
    escaped.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

} // namespace

QString AppLogs::fileName()
{
    return QStringLiteral("AppLogs.txt");
}

QString AppLogs::formatTimestamp(const QDateTime &localTime, const QLocale &locale)
{
    QString dateSep = QStringLiteral("/");
    QString timeSep = QStringLiteral(":");
    if (locale.language() != QLocale::C) {
        dateSep = separatorOf(locale.dateFormat(QLocale::ShortFormat), dateSep);
        timeSep = separatorOf(locale.timeFormat(QLocale::ShortFormat), timeSep);
    }
    const QString ds = quoted(dateSep);
    const QString ts = quoted(timeSep);
    // Only the separators follow the locale; the order stays year, month, day. With "." and ":"
    // the pattern is yy'.'MM'.'dd HH':'mm':'ss, which prints 24.03.09 14:05:07.
    const QString pattern = QStringLiteral("yy") + ds + QStringLiteral("MM") + ds + QStringLiteral("dd HH") + ts
        + QStringLiteral("mm") + ts + QStringLiteral("ss");
    return localTime.toString(pattern);
}

QString AppLogs::formatEntry(const QDateTime &localTime, const QLocale &locale, const QString &source,
                             const QString &message, const QString &messageType)
{
    return formatTimestamp(localTime, locale) + QLatin1Char(' ') + messageType + QStringLiteral("\r\n")
        + Platform::Http::redact(source) + QStringLiteral(": ") + Platform::Http::redact(message)
        + QStringLiteral("\r\n");
}

QString AppLogs::exceptionText(const std::exception &exception)
{
    // typeid looks through the reference to the object's real type, so a derived exception is
    // logged under its own name.
    const char *mangled = typeid(exception).name();
    int status = 0;
    char *demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const QString type = QString::fromUtf8(status == 0 && demangled ? demangled : mangled);
    // The demangler allocates its result with malloc, so it is released with free, after the text
    // has been copied; on failure the pointer is null and free does nothing.
    std::free(demangled);
    return type + QStringLiteral(": ") + QString::fromUtf8(exception.what());
}

void AppLogs::WriteLog(const QString &source, const QString &message, const QString &messageType)
{
    try {
        const QString entry = formatEntry(QDateTime::currentDateTime(), QLocale(), source, message, messageType);
        UserStorage::appendLineSync(fileName(), entry);
    } catch (...) {
        // Logging never fails its caller.
    }
}

void AppLogs::WriteError(const QString &source, const std::exception &exception)
{
    WriteLog(source, exceptionText(exception), QStringLiteral("Error"));
}

void AppLogs::WriteError(const QString &source, const QString &message)
{
    WriteLog(source, message, QStringLiteral("Error"));
}

void AppLogs::WriteInfo(const QString &source, const QString &message)
{
    WriteLog(source, message, QStringLiteral("Info"));
}

void AppLogs::WriteWarning(const QString &source, const QString &message)
{
    WriteLog(source, message, QStringLiteral("Warning"));
}

void AppLogs::Clear()
{
    UserStorage::deleteFileSync(fileName());
}

} // namespace Veltora::Data
