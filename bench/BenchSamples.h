/*
 * Builds the JSON replies for a feed page and a comments page in memory, so that readers can be
 * timed without a server. Both page functions load records through the same file reader, reshape
 * them and wrap the array in an object with a success field. A data file that can't be read gives
 * a page with an empty array, not an error, so callers have to check the record count. Nothing is
 * cached between calls.
 */
#pragma once

// Sample pages for the benches, built from the test server's Russian sample data in the
// shapes its scripts send.

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace Veltora::Bench {

// Being inline, this is one object shared by the sources that include the header.
inline const QString Base = QStringLiteral("http://127.0.0.1:8765");

inline QJsonArray sample(const char *name)
{
    QFile f(QStringLiteral(VELTORA_SOURCE_DIR "/tools/devserver/data/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray text = f.readAll();
    // The replacement runs on the raw bytes before parsing, so it reaches every field at once.
    // That works because the address has no quote or backslash that JSON would need escaped.
    text.replace("{BASE}", Base.toUtf8());
    return QJsonDocument::fromJson(text).array();
}

// The article fields as the feed script sends them (its counters are text).
inline QByteArray feedPage()
{
    const QJsonArray articles = sample("articles.json");
    QJsonArray products;
    // Stops at 20 products or at the end of the sample, whichever comes first.
    for (int i = 0; i < articles.size() && products.size() < 20; ++i) {
        QJsonObject a = articles.at(i).toObject();
        a.remove(QStringLiteral("time"));
        a.remove(QStringLiteral("category_ids"));
        // Counters go out as strings: the article at i = 5 gets "15" and "5".
        a[QStringLiteral("cnum")] = QString::number(i * 3);
        a[QStringLiteral("fnum")] = QString::number(i);
        a[QStringLiteral("infavs")] = QStringLiteral("0");
        products.append(a);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("products"), products}, {QStringLiteral("success"), 1}})
        .toJson(QJsonDocument::Compact);
}

// Comments as the comment script sends them.
inline QByteArray commentsPage()
{
    const QJsonArray all = sample("comments.json");
    QJsonArray comments;
    for (int i = 0; i < all.size() && comments.size() < 40; ++i) {
        const QJsonObject c = all.at(i).toObject();
        // A key that the sample record lacks is left out of the new object, except attachments,
        // which becomes an empty array. clevel cycles through 0, 1 and 2, so i = 4 gets 1.
        comments.append(QJsonObject{
            {"uid", c.value("uid")},
            {"cid", c.value("cid")},
            {"pid", c.value("pid")},
            {"ptitle", QStringLiteral("Вышло накопительное обновление системы")},
            {"cauthor", QStringLiteral("Ольга Смирнова")},
            {"ccontent", c.value("ccontent")},
            {"cdate", c.value("cdate")},
            {"cparent", c.value("cparent")},
            {"cavatar", Base + QStringLiteral("/images/avatars/1002.png")},
            {"itemtype", "comment"},
            {"clevel", i % 3},
            {"crating", c.value("crating")},
            {"cvoted", 0},
            {"creported", c.value("creported")},
            {"ce", 0},
            {"cphone", QStringLiteral("Lumia 930")},
            {"stat", QString()},
            {"attachments", c.value("attachments").toArray()},
        });
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("comments"), comments}, {QStringLiteral("csuccess"), 1}})
        .toJson(QJsonDocument::Compact);
}


} // namespace Veltora::Bench
