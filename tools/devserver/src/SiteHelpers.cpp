/*
 * Conversions shared by the site state: loading JSON, turning ids into strings, escaping text for
 * HTML and bringing dates into one form. They keep no results between calls. Trouble shows in the
 * return value: readJson returns false with a message, str an empty string, and normaliseBirth the
 * trimmed text it was given.
 */
#include "SiteHelpers.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>

namespace Veltora::DevServerDetail {


// The extern declaration in the header gives this constant external linkage; a namespace-level
// const is otherwise local to its file.
const QString kBase = QStringLiteral("{BASE}");

// Ids may be strings or numbers in the data: 15 and "15" both become "15". Other types give an
// empty string.
QString str(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toInteger());
    return {};
}

// error is written only on failure. doc stays untouched if the file cannot be opened, but is
// overwritten when parsing fails.
bool readJson(const QString &path, QJsonDocument *doc, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    QJsonParseError pe;
    *doc = QJsonDocument::fromJson(f.readAll(), &pe);
    if (doc->isNull()) {
        *error = QStringLiteral("%1: %2").arg(path, pe.errorString());
        return false;
    }
    return true;
}

QHash<QString, QStringList> readLists(const QJsonObject &o)
{
    QHash<QString, QStringList> out;
    for (auto it = o.begin(); it != o.end(); ++it) {
        QStringList ids;
        for (const QJsonValue &v : it.value().toArray())
            ids << str(v);
        out.insert(it.key(), ids);
    }
    return out;
}

// Each character is handled once, so the ampersands of the added entities are not escaped again.
// Apostrophes pass unchanged, so an attribute holding the result needs double quotes.
QString htmlEscape(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

QJsonObject plainAttachment(const QString &url, int w, int h)
{
    return QJsonObject{{"url", url}, {"width", w}, {"height", h},
                       {"turl", ""}, {"twidth", 0}, {"theight", 0},
                       {"murl", ""}, {"mwidth", 0}, {"mheight", 0},
                       {"lurl", ""}, {"lwidth", 0}, {"lheight", 0},
                       {"xlurl", ""}, {"xlwidth", 0}, {"xlheight", 0}};
}

// A birth date the client sends in its culture's date-and-time form, kept as "dd.MM.yyyy".
QString normaliseBirth(const QString &text)
{
    const QString t = text.trimmed();
    // The patterns are tied to the start only, which drops a time that follows. "5.3.1990 0:00:00"
    // and the month-first "3/5/1990 12:00:00 AM" both give 05.03.1990.
    static const QRegularExpression dotted(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})"));
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})"));
    static const QRegularExpression us(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})"));
    QDate d;
    if (auto m = dotted.match(t); m.hasMatch())
        d = QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    else if (auto m2 = iso.match(t); m2.hasMatch())
        d = QDate(m2.captured(1).toInt(), m2.captured(2).toInt(), m2.captured(3).toInt());
    else if (auto m3 = us.match(t); m3.hasMatch())
        d = QDate(m3.captured(3).toInt(), m3.captured(1).toInt(), m3.captured(2).toInt());
    // A date that fits a pattern but does not exist, such as 31.02.1990, is returned as sent,
    // without outer spaces.
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : t;
}

} // namespace Veltora::DevServerDetail
