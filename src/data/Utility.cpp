/*
 * Converts stored and typed values such as time stamps, addresses, colours and quiet-hour times,
 * opens addresses, inspects Qt Quick items and keeps a navigation history. Unreadable input is
 * generally answered with a null, empty or invalid result, which the caller has to test for. The
 * quiet-hours check reads two settings through timeOfDayFromSetting and hands them to the overload
 * that holds the rule; OpenUrl launches just what urlToOpen accepts. SimpleHelper is the stateful
 * part: its current and previous members follow the end of its Navigation list.
 */
#include "Utility.h"

#include "AppLogs.h"
#include "UserSettings.h"
#include "platform/DeviceInfo.h"
#include "platform/Launcher.h"

#include <QQuickItem> // before the frame: Page.h needs QQuickItem complete

#include "platform/NavigationFrame.h"

#include <QCryptographicHash>
#include <QQmlContext>
#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>
#include <exception>
#include <limits>

namespace Veltora::Data {

QDateTime Utility::UnixTimeStampToDateTime(double seconds)
{
    const QDateTime epoch(QDate(1970, 1, 1), QTime(0, 0), QTimeZone::utc());
    // Scaled before rounding so that fractions survive: 1.25 becomes 1250 ms.
    return epoch.addMSecs(qint64(std::llround(seconds * 1000.0))).toLocalTime();
}

// Undoes UnixTimeStampToDateTime only where local time is UTC: in a UTC+3 zone the stamp 0 reads
// 03:00, which gives 10800 here.
qint64 Utility::DateTimeToUnixTimestamp(const QDateTime &dateTime)
{
    // The wall-clock fields as they stand, whatever zone they belong to.
    const QDateTime asUtc(dateTime.date(), dateTime.time(), QTimeZone::utc());
    return asUtc.toMSecsSinceEpoch() / 1000; // C++ division truncates toward zero
}

QString Utility::parseUserID(const QString &text)
{
    if (text.isNull())
        return QString();
    const qsizetype at = text.indexOf(QLatin1String("::"));
    if (at < 0)
        return QString();
    return text.left(at);
}

QString Utility::parseUserPass(const QString &text)
{
    if (text.isNull())
        return QString();
    // "7::a" gives "a"; "7::a::b" has three pieces and "7::" just one, so both give null.
    const QStringList pieces = text.split(QLatin1String("::"), Qt::SkipEmptyParts);
    return pieces.size() == 2 ? pieces.at(1) : QString();
}

QString Utility::GetAppVersion()
{
    const QStringList parts = Platform::DeviceInfo::appVersion().split(QLatin1Char('.'));
    QStringList out;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const uint n = i < parts.size() ? parts.at(i).toUInt(&ok) : 0;
        out.append(QString::number(ok ? (n & 0xFFFF) : 0));
    }
    return out.join(QLatin1Char('.'));
}

namespace {
// Qt has no address "kind": a text that must be relative may not carry a
// scheme, one that must be absolute must.
std::optional<QUrl> asKind(const QString &text, bool absolute)
{
    const QUrl url(text);
    // QUrl calls an address relative when it has no scheme, so equality here means the wrong kind.
    if (!url.isValid() || url.isRelative() == absolute)
        return std::nullopt;
    return url;
}
} // namespace

std::optional<QUrl> Utility::ConvertToUri(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    if (text.startsWith(QLatin1Char('.')) || text.startsWith(QLatin1Char('/')))
        return asKind(text, false);
    if (text.toLower().startsWith(QLatin1String("http")))
        return asKind(text, true);
    return asKind(text, false);
}

std::optional<QUrl> Utility::StrToUri(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    if (text.startsWith(QLatin1Char('.')) || text.startsWith(QLatin1Char('/')))
        return asKind(text, false);
    return asKind(text, true);
}

QString Utility::Truncate(const QString &text, int length, bool useEllipsis)
{
    if (text.isNull())
        return QStringLiteral("");
    if (text.isEmpty())
        return text;
    const QString trimmed = text.trimmed();
    const int keep = std::max(length, 0);
    if (trimmed.size() <= keep)
        return trimmed;
    QString out = trimmed.left(keep);
    // The dots come on top of the length: "abcdef" cut to 3 gives "abc...", six characters.
    if (useEllipsis)
        out += QLatin1String("...");
    return out;
}

bool Utility::EqualNoCase(const QString &a, const QString &b)
{
    // Null equals nothing here, not even another null; compare() alone would treat null and empty
    // as equal.
    if (a.isNull() || b.isNull())
        return false;
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString Utility::findImageSource(const QString &tag)
{
    // Returns whether the attribute opens at all, not whether it is complete. A src=" without its
    // end therefore yields null at once, and the single-quoted form is not tried.
    const auto quoted = [&tag](const QString &opening, QChar quote, QString *out) {
        const qsizetype at = tag.indexOf(opening);
        if (at < 0)
            return false;
        const qsizetype start = at + opening.size();
        const qsizetype end = tag.indexOf(quote, start);
        // An attribute without its closing quote gives nothing.
        *out = end < 0 ? QString() : tag.mid(start, end - start);
        return true;
    };
    QString value;
    if (quoted(QStringLiteral("alt=\""), QLatin1Char('"'), &value) && value.toLower().startsWith(QLatin1String("qr:")))
        return QString();
    if (quoted(QStringLiteral("src=\""), QLatin1Char('"'), &value))
        return value;
    if (quoted(QStringLiteral("src='"), QLatin1Char('\''), &value))
        return value;
    return QString();
}

QColor Utility::GetDarkerColor(const QColor &color)
{
    // 255 becomes 153 and 100 becomes 60.
    const auto darker = [](int c) { return int(double(c) - double(c) * 0.4); };
    const QColor rgb = color.toRgb();
    return QColor(darker(rgb.red()), darker(rgb.green()), darker(rgb.blue()), 255);
}

QBrush Utility::GetDarkerColor(const QBrush &brush)
{
    // Only the brush's colour is carried over; the result is a solid brush even when the given one
    // had a pattern or gradient.
    return QBrush(GetDarkerColor(brush.color()));
}

QColor Utility::GetSolidColorBrushFromHex(const QString &text)
{
    QString hex = text;
    hex.remove(QLatin1Char('#'));
    static const QRegularExpression eightHex(QStringLiteral("^[0-9A-Fa-f]{8}$"));
    if (!eightHex.match(hex).hasMatch())
        return QColor();
    bool ok = false;
    const uint argb = hex.toUInt(&ok, 16);
    // The top byte is alpha, which QColor takes last: "80FF0000" is red with alpha 128.
    return QColor((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, (argb >> 24) & 0xFF);
}

QString Utility::ColorToHex(const QColor &color)
{
    return color.name(QColor::HexArgb).toUpper();
}

QString Utility::getDeviceId()
{
    // Trimmed so that a line end around the id does not alter the hash.
    const QByteArray machine = Platform::DeviceInfo::machineId().trimmed();
    if (machine.isEmpty())
        return QString();
    // Salted so that the value cannot be matched against the machine's own id
    // or against what other programs derive from it.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // This text is part of the hash input, line feed included; changing a character of it gives
    // every machine a new identifier.
    hash.addData(QByteArrayLiteral("Veltora device identifier\n"));
    hash.addData(machine);
    return QString::fromLatin1(hash.result().toHex().toUpper());
}

QTime Utility::timeOfDayFromSetting(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QTime();
    if (value.metaType().id() == QMetaType::QTime)
        return value.toTime();
    // A text is settled inside this branch: "3600" has no colon and gives an invalid time, though
    // the number 3600 would mean 01:00.
    if (value.metaType().id() == QMetaType::QString) {
        static const QRegularExpression span(QStringLiteral("^\\s*(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.\\d+)?)?\\s*$"));
        const auto m = span.match(value.toString());
        if (!m.hasMatch())
            return QTime();
        const int h = m.captured(1).toInt();
        const int min = m.captured(2).toInt();
        const int s = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
        if (min > 59 || s > 59)
            return QTime();
        // Hours wrap while minutes and seconds above 59 are refused: "24:00" gives 00:00 and
        // "25:30" gives 01:30.
        return QTime(h % 24, min, s);
    }
    bool ok = false;
    const qlonglong seconds = value.toLongLong(&ok);
    if (!ok || seconds < 0)
        return QTime();
    // The remainder is taken before the cast, which keeps it within int; 90000 seconds gives
    // 01:00.
    return QTime(0, 0).addSecs(int(seconds % 86400));
}

bool Utility::CheckSilent(const QTime &now, const QTime &start, const QTime &end)
{
    if (!now.isValid() || !start.isValid() || !end.isValid())
        return false;
    const int s = start.hour() * 60 + start.minute();
    const int e = end.hour() * 60 + end.minute();
    const int n = now.hour() * 60 + now.minute();
    // Must come before the midnight case, whose test would leave out the one minute equal to both
    // bounds.
    if (s == e)
        return true;
    // For 13:00 to 15:00, 13:00 itself is not quiet and 13:01 is. Since seconds are dropped,
    // 13:00:59 still counts as 13:00.
    if (s < e)
        return s < n && n < e;
    // The window crosses midnight, so either side is enough: for 22:00 to 07:00, both 23:00 and
    // 06:59 are quiet, 07:00 is not.
    return n > s || n < e;
}

bool Utility::CheckSilent()
{
    if (!UserSettings::Contains(QStringLiteral("IsSilentEnabled")))
        return false;
    const QTime start = timeOfDayFromSetting(UserSettings::GetValue(QStringLiteral("SilentStartTime")));
    const QTime end = timeOfDayFromSetting(UserSettings::GetValue(QStringLiteral("SilentEndTime")));
    return CheckSilent(QTime::currentTime(), start, end);
}

QUrl Utility::urlToOpen(const QString &url)
{
    QString text = url.trimmed();
    if (text.isEmpty())
        return QUrl();
    if (!text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        && !text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        text.prepend(QLatin1String("http://"));
    const QUrl parsed(text, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.isRelative() || parsed.host().isEmpty())
        return QUrl();
    return parsed;
}

QCoro::Task<> Utility::OpenUrl(QString url)
{
    // A failure inside the launch is thrown again at the co_await, so that has to stay within the
    // try for the log to get it.
    try {
        const QUrl target = urlToOpen(url);
        if (!target.isValid())
            co_return;
        co_await Platform::Launcher::LaunchUriAsync(target);
    } catch (const std::exception &e) {
        AppLogs::WriteError(QStringLiteral("OnUrlClick Failed"), e);
    } catch (...) {
        AppLogs::WriteError(QStringLiteral("OnUrlClick Failed"), QStringLiteral("unknown failure"));
    }
}

int Utility::GetFirstVisibleIndex(QQuickItem *itemsControl)
{
    if (!itemsControl)
        return -1;
    const QVariant count = itemsControl->property("count");
    if (!count.isValid() || count.toInt() <= 0)
        return -1;
    if (itemsControl->width() <= 0 || itemsControl->height() <= 0)
        return -1;
    auto *content = itemsControl->property("contentItem").value<QQuickItem *>();
    if (!content)
        return -1;
    int best = -1;
    // The order of the children need not be the order of the model, so all are looked at and the
    // smallest index wins: 7, 5 and 6 in view give 5.
    for (QQuickItem *child : content->childItems()) {
        if (!child->isVisible())
            continue;
        QQmlContext *context = qmlContext(child);
        if (!context)
            continue;
        bool ok = false;
        const int index = context->contextProperty(QStringLiteral("index")).toInt(&ok);
        // Children without a usable index in their context are not counted as delegates.
        if (!ok || index < 0)
            continue;
        // Mapped into the view's own coordinates, which takes the scroll position into account. A
        // partly shown item counts, from -40 to 10 for instance, but one from -50 to 0 only
        // touches the edge and does not.
        const QRectF r = child->mapRectToItem(itemsControl, QRectF(0, 0, child->width(), child->height()));
        const bool inView = r.left() < itemsControl->width() && r.top() < itemsControl->height() && r.right() > 0
                            && r.bottom() > 0;
        if (inView && (best < 0 || index < best))
            best = index;
    }
    return best;
}

void Utility::ClearImage(QQuickItem *image)
{
    if (!image)
        return;
    // Checked first because setProperty() on an undeclared name would add a dynamic property to
    // the item.
    if (image->property("source").isValid())
        image->setProperty("source", QUrl());
}

SimpleHelper &SimpleHelper::Current()
{
    static SimpleHelper helper;
    return helper;
}

void SimpleHelper::AddNavigation(const QString &pageType, Platform::NavigationFrame *leftFrame,
                                 Platform::NavigationFrame *rightFrame, bool skip)
{
    if (skip)
        return;
    CurrentType = pageType;
    // The left frame wins when both show the page. When neither does, CurrentFrame and
    // CurrentFrameType keep their earlier values and the new entry records those.
    if (leftFrame && leftFrame->SourcePageType() == pageType) {
        CurrentFrame = leftFrame;
        CurrentFrameType = FrameType::Left;
    } else if (rightFrame && rightFrame->SourcePageType() == pageType) {
        CurrentFrame = rightFrame;
        CurrentFrameType = FrameType::Right;
    }
    Navigate entry;
    entry.NavFrame = CurrentFrame;
    entry.NavType = pageType;
    entry.NavFrameType = CurrentFrameType;
    CurrentNavigate = entry;
    // Taken before the append; afterwards last() would be the new entry itself.
    PreviousNavigate = Navigation.isEmpty() ? std::nullopt : std::optional<Navigate>(Navigation.last());
    Navigation.append(entry);
}

// The callers pass CurrentNavigate or PreviousNavigate by reference, so entry changes once those
// members are reassigned below; it may be used only before that.
void SimpleHelper::removeAndPromote(const std::optional<Navigate> &entry)
{
    if (Navigation.isEmpty())
        return;
    if (entry) {
        const qsizetype at = Navigation.indexOf(*entry);
        if (at >= 0)
            Navigation.removeAt(at);
    }
    if (Navigation.isEmpty()) {
        CurrentFrameType = FrameType::Left;
        CurrentType.clear();
        CurrentFrame.clear();
        CurrentNavigate.reset();
        PreviousNavigate.reset();
        return;
    }
    // The members are rebuilt from the list whichever entry went. From A, B, C, removing the
    // current leaves B current and A previous; removing the previous leaves C current and A
    // previous.
    const Navigate &last = Navigation.last();
    CurrentFrameType = last.NavFrameType;
    CurrentType = last.NavType;
    CurrentFrame = last.NavFrame;
    CurrentNavigate = last;
    PreviousNavigate = Navigation.size() > 1 ? std::optional<Navigate>(Navigation.at(Navigation.size() - 2)) : std::nullopt;
}

void SimpleHelper::RemoveCurrentNavigation()
{
    removeAndPromote(CurrentNavigate);
}

void SimpleHelper::RemovePreviousNavigation()
{
    removeAndPromote(PreviousNavigate);
}

} // namespace Veltora::Data
