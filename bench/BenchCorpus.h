/*
 * Supplies HTML strings as benchmark input from two independent sources. One reads a JSON array
 * from the source tree at run time, and the other builds its text in memory and needs no file. If
 * the file can't be opened or parsed, the result is an empty list, so callers check for that
 * before using it. Neither keeps state: each call repeats the work, so callers hold on to what
 * they get.
 */
#pragma once

// The article bodies the benchmarks convert and show: the test server's sample
// articles and a generated long article.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace BenchCorpus {

inline QStringList sampleArticles()
{
    QStringList out;
    // The macro has to expand to a string literal, because it is joined to the rest of the path at
    // compile time.
    QFile f(QStringLiteral(VELTORA_SOURCE_DIR "/tools/devserver/data/articles.json"));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    // Malformed JSON gives a null document whose array() is empty, so the loop below is skipped.
    const QJsonArray articles = QJsonDocument::fromJson(f.readAll()).array();
    for (const QJsonValue &a : articles) {
        QString html = a.toObject().value(QStringLiteral("description")).toString();
        html.replace(QStringLiteral("{BASE}"), QStringLiteral("http://127.0.0.1:8765"));
        // An entry without a description string ends up empty here and is dropped, so the list can
        // be shorter than the array.
        if (!html.isEmpty())
            out << html;
    }
    return out;
}

// About 90 000 characters of the markup articles use: headings, styled paragraphs,
// links, pictures, lists, quotes and a measured table per section.
inline QString longArticle()
{
    QString html;
    for (int s = 0; s < 120; ++s) {
        html += QStringLiteral("<h2>Раздел %1</h2>\n").arg(s);
        // arg() fills each %1 with the same number, so for s = 7 the links end in post-7 and id=7.
        html += QStringLiteral("<p style=\"text-align:justify;font-size:1.1em\">Обновление распространяется "
                               "<b>постепенно</b>, поэтому <i>не все</i> пользователи получат его сразу. Подробнее "
                               "<a href=\"/2026/12/post-%1/\">в заметке</a> и на "
                               "<a href=\"https://example.com/news?id=%1&amp;ref=veltora\">сайте</a>.</p>\n")
                    .arg(s);
        html += QStringLiteral("<p><img class=\"aligncenter\" src=\"http://127.0.0.1:8765/images/photo-%1.jpg\" "
                               "width=\"1600\" height=\"1000\" /></p>\n")
                    .arg(s);
        html += QStringLiteral("<ul><li>Быстрее запуск приложений</li><li>Новые <span style=\"color:#c00\">"
                               "настройки</span> экрана</li><li>Исправления ошибок</li></ul>\n");
        html += QStringLiteral("<blockquote><p>[bq]Цитата из обсуждения на форуме, с <em>выделением</em>.</p>"
                               "</blockquote>\n");
        html += QStringLiteral("<table>\n<tr><td width=\"120\">Модель</td><td width=\"80\">Версия</td></tr>\n"
                               "<tr><td width=\"120\">Lumia 950</td><td width=\"80\">10.0.%1</td></tr>\n</table>\n")
                    .arg(s);
    }
    return html;
}

} // namespace BenchCorpus
