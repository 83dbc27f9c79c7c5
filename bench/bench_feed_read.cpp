// Reading a feed page (20 articles with attachments) and a comments page (40 comments)
// from the server's JSON text into view records, side by side with Qt's bare parse of
// the same bytes (QJsonDocument::fromJson). The last line is the larger of the two ratios.
//
//   bench_feed_read [ROUNDS]

#include "BenchSamples.h"
#include "BenchTiming.h"
#include "data/FeedReaders.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>

using namespace Veltora;

namespace {
// Every text of the document as a QString, every number as a number.
qsizetype takeEveryValue(const QJsonValue &v)
{
    qsizetype n = 0;
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.constBegin(); it != o.constEnd(); ++it)
            n += takeEveryValue(it.value());
    } else if (v.isArray()) {
        const QJsonArray a = v.toArray();
        for (const QJsonValue &e : a)
            n += takeEveryValue(e);
    } else if (v.isString()) {
        n += v.toString().size();
    } else {
        n += qsizetype(v.toDouble());
    }
    return n;
}
qsizetype takeEveryValue(const QJsonDocument &doc)
{
    return takeEveryValue(QJsonValue(doc.object()));
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 300;

    const QByteArray feed = Bench::feedPage();
    const QByteArray comments = Bench::commentsPage();
    Data::NewsReader newsReader;
    Data::CommentsReader commentsReader;
    {
        const auto n = newsReader.LoadFeed(feed);
        const auto c = commentsReader.LoadFeed(comments);
        if (!n || n->size() != 20 || !c || c->size() != 40) {
            std::fprintf(stderr, "sample pages did not read (%lld articles, %lld comments)\n",
                         n ? qlonglong(n->size()) : -1LL, c ? qlonglong(c->size()) : -1LL);
            return 1;
        }
    }
    std::printf("feed page %lld bytes, comments page %lld bytes, %d rounds\n", qlonglong(feed.size()),
                qlonglong(comments.size()), rounds);

    const Bench::Pair f = Bench::race([&] { auto items = newsReader.LoadFeed(feed); },
                                      [&] { auto doc = QJsonDocument::fromJson(feed); }, rounds, 4);
    Bench::report("feed page (20 articles)", f);
    const Bench::Pair c = Bench::race([&] { auto items = commentsReader.LoadFeed(comments); },
                                      [&] { auto doc = QJsonDocument::fromJson(comments); }, rounds, 4);
    Bench::report("comments page (40 comments)", c);
    // Where the time goes: the records of the reply alone, before the view records are made.
    Bench::report("  of which reply records", Bench::race([&] { auto page = Data::Json::read<Data::ComObject>(comments); },
                                                         [&] { auto doc = QJsonDocument::fromJson(comments); }, rounds, 4));
    // The least any reader on top of Qt's parse does: take every value of every comment out once.
    Bench::report("  parse + values taken out", Bench::race([&] { takeEveryValue(QJsonDocument::fromJson(comments)); },
                                                           [&] { auto doc = QJsonDocument::fromJson(comments); }, rounds, 4));
    std::printf("ratio %.2f\n", std::max(f.ratio(), c.ratio()));
    return 0;
}
