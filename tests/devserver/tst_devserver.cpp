// The test server must speak the site's scripts as the client expects them; these tests
// talk to it over HTTP exactly like the client does.
#include "DevServer.h"
#include "DevServerFixture.h"
#include "FormCodec.h"
#include "SamplePictures.h"

#include <QBuffer>
#include <QEventLoop>
#include <QFile>
#include <QHttpMultiPart>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

using Veltora::DevServer;
using Veltora::DevServerFault;
using Fields = QList<QPair<QString, QString>>;

namespace {

// A finished reply copied into plain values, so the network reply can be disposed of at once. A
// status of 0 means that no HTTP status line arrived, as for a dropped connection: the missing
// attribute is an invalid variant and converts to 0.
struct Answer
{
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QByteArray contentType;

    // A body that is not JSON, or whose top level is not an object, gives an empty object here
    // instead of an error. Lookups in it then yield 0, an empty string or an empty array, so a
    // test that must tell "missing" from "zero" checks isDouble() or isString() first.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// Percent-encodes a form the way the client does: UTF-8, space as "+".
QByteArray formBody(const Fields &fields)
{
    QByteArray out;
    for (const auto &f : fields) {
        // The separator depends on what has been written so far. Each field adds at least its "=",
        // so the output is non-empty from the second field on, and an empty form gives an empty
        // body.
        if (!out.isEmpty())
            out += '&';
        // The space is excluded from the percent-encoding and then turned into "+". A real plus is
        // already "%2B" by that time, so the replacement cannot confuse the two: "a+b & c=d"
        // becomes "a%2Bb+%26+c%3Dd", the very text journalAndReset() looks for in the raw body.
        out += f.first.toUtf8().toPercentEncoding() + '=' + f.second.toUtf8().toPercentEncoding(" ").replace(' ', '+');
    }
    return out;
}

QString queryValue(const QString &v)
{
    // Encodes one value once, with a space as "%20" rather than "+". The result is plain ASCII, so
    // the Latin-1 conversion loses nothing. login() passes it on to formBody(), which encodes the
    // percent signs again.
    return QString::fromLatin1(v.toUtf8().toPercentEncoding());
}

} // namespace

// Each test function, and each data row of it, runs against its own freshly built server, so tests
// may change comments, favourites or profiles without disturbing one another. Expected values come
// mostly from the server object itself, which is reached directly through the fixture, while the
// behaviour under test is reached over HTTP.
class TestDevServer : public QObject
{
    Q_OBJECT

private:
    // Exists from init() to cleanup(). Tests read ids, accounts and the request journal from it,
    // and rely on the journal being empty and the sample data untouched when they start.
    std::unique_ptr<Veltora::Test::DevServerFixture> site;
    // Shared by all tests and longer-lived than any single server, which is why init() has to
    // empty its connection cache.
    QNetworkAccessManager nam;

    // Runs the event loop until the reply is done, copies what the tests need and takes over
    // disposal of the reply: callers must not touch it afterwards. After 15 seconds without an end
    // it carries on with whatever has arrived, so a hang shows up as a failed comparison in the
    // caller.
    Answer wait(QNetworkReply *reply)
    {
        // A reply that has already finished does not emit its signal a second time, and a spy
        // created now would sit out the full 15 seconds. This matters when a test starts a request
        // and runs the event loop before it calls wait().
        if (!reply->isFinished()) {
            QSignalSpy finished(reply, &QNetworkReply::finished);
            finished.wait(15000);
        }
        Answer a;
        a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        a.error = reply->error();
        a.body = reply->readAll();
        a.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        // Deferred deletion, because the reply may still have events queued. Body, status and
        // header have been copied out by now.
        reply->deleteLater();
        return a;
    }
    // The path and query go into the URL as given. Callers put Cyrillic values in percent-encoded
    // themselves, as the category row of feedPages_data() does.
    Answer get(const QString &pathAndQuery) { return wait(nam.get(QNetworkRequest(QUrl(site->url(pathAndQuery))))); }
    // Returns while the request is still running. The reply belongs to the caller, who has to hand
    // it to wait() so that it is read and deleted.
    QNetworkReply *startPost(const QString &path, const Fields &fields)
    {
        QNetworkRequest req{QUrl(site->url(path))};
        // Set by hand because a raw byte body carries no type of its own. The journal records this
        // header, and journalAndReset() compares it literally.
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        return nam.post(req, formBody(fields));
    }
    Answer post(const QString &path, const Fields &fields) { return wait(startPost(path, fields)); }
    QString auth(const Veltora::DevServerAccount &a) const { return a.authCode(); }
    // Fetches the comments of one article without paging. With a uid the flags "ce" and "cvoted"
    // are worked out for that user; without one nobody counts as the author. A failed request
    // looks the same as an article without comments, namely an empty array.
    QJsonArray comments(const QString &pid, const QString &uid = QString())
    {
        QString q = QStringLiteral("/client/main/get_comments.php?pid=") + pid;
        if (!uid.isEmpty())
            q += QStringLiteral("&uid=") + uid;
        return get(q).json().value(QStringLiteral("comments")).toArray();
    }
    QJsonObject commentById(const QJsonArray &list, const QString &cid)
    {
        for (const QJsonValue &v : list)
            if (v.toObject().value(QStringLiteral("cid")).toString() == cid)
                return v.toObject();
        // An empty object stands for "not in the list". commentLifecycle() uses this to prove that
        // a deleted comment is gone.
        return {};
    }

private slots:
    // Runs before each test function and each data row. If the server does not come up, the check
    // fails here and the test body is not run, so the tests themselves need no check for it.
    void init()
    {
        site = std::make_unique<Veltora::Test::DevServerFixture>();
        QVERIFY(site->ok());
        // The manager keeps finished connections open for reuse. Those of the previous test lead
        // to a server that has been destroyed, and a request sent over one could fail for reasons
        // that have nothing to do with the test.
        nam.clearConnectionCache();
    }
    void cleanup() { site.reset(); }

    void listensOnLoopbackOnly()
    {
        QVERIFY(site->base().startsWith(QStringLiteral("http://127.0.0.1:")));
        // The port is chosen at run time, so the expected address is built from the port the
        // server reports.
        QCOMPARE(site->base(), QStringLiteral("http://127.0.0.1:%1").arg(site->server().port()));
        // A second listen keeps the port.
        QCOMPARE(site->server().listen(0), site->server().port());
    }

    // Starts the real program as a child process and talks to that one. The fixture's server only
    // supplies the expected token here, which works because both hold the same sample accounts.
    void executablePrintsAddressFirstAndMasksCredentials()
    {
        // The path is relative to the directory of the test binary, not to the working directory,
        // so the test can be started from anywhere. A build without the tool skips the test
        // instead of failing it.
        const QString exe = QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/devserver/veltora-devserver");
        if (!QFile::exists(exe))
            QSKIP("veltora-devserver is not built");
        QProcess process;
        // Keeps standard error out of the data read below. Otherwise a warning from the child
        // could arrive ahead of the address line and be taken for it.
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(exe, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--log")});
        QVERIFY(process.waitForStarted(10000));
        // Waits for a complete line. Reading as soon as some bytes are there could return half an
        // address.
        QTRY_VERIFY_WITH_TIMEOUT(process.canReadLine(), 10000);
        const QString first = QString::fromUtf8(process.readLine()).trimmed();
        QVERIFY2(first.startsWith(QStringLiteral("listening on http://127.0.0.1:")), qPrintable(first));
        // Cuts off the leading words and keeps the bare address. Port 0 lets the system choose a
        // free port, so this line is the one place where the test learns it.
        const QString base = first.mid(QStringLiteral("listening on ").size());
        const auto token = site->server().customer().authCode();
        // Sends the real token in the query, as the log check below needs a request that could
        // have leaked it.
        QVERIFY(wait(nam.get(QNetworkRequest(QUrl(base + QStringLiteral("/client/main/get_replist.php?isuwp=1&auth_code=") + token
                                                       + QStringLiteral("&offset=0&limit=50"))))).status == 200);
        QNetworkRequest req{QUrl(base + QStringLiteral("/client/main/login.php"))};
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        QCOMPARE(wait(nam.post(req, QByteArray("username=ivan_petrov&password=ivanov-2026"))).status, 200);
        // Peeking leaves the data in the buffer, so the readAll() that follows still gets
        // everything. The address line has been taken out already, hence two line breaks mean one
        // log line for each of the two requests.
        QTRY_VERIFY_WITH_TIMEOUT(QString::fromUtf8(process.peek(4096)).count(QLatin1Char('\n')) >= 2, 10000);
        const QString log = QString::fromUtf8(process.readAll());
        QVERIFY2(log.contains(QStringLiteral("GET /client/main/get_replist.php?isuwp=1&auth_code=***&offset=0&limit=50 -> 200")), qPrintable(log));
        // For a posted form the log shows the names of the fields and none of their values; for a
        // query it keeps the values and replaces the secret ones with "***".
        QVERIFY2(log.contains(QStringLiteral("POST /client/main/login.php [username, password] -> 200")), qPrintable(log));
        // Searches the whole log and not just the two expected lines, so the token may not turn up
        // in any other form either.
        QVERIFY(!log.contains(site->server().customer().token));
        QVERIFY(!log.contains(QStringLiteral("ivanov-2026")));
        process.kill();
        // Waits for the child to be gone before the QProcess object is destroyed. If a check above
        // fails and returns early, the QProcess destructor kills the child itself.
        process.waitForFinished(10000);
    }

    // The counts follow from 48 sample articles in pages of 20: offsets 0 and 20 give full pages,
    // offset 40 gives the remaining 8 and offset 60 gives none. Changing the number of articles
    // means changing the third row.
    void feedPages_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("expected");
        QTest::newRow("page 1") << 0 << QString() << 20;
        QTest::newRow("page 2") << 20 << QString() << 20;
        QTest::newRow("page 3, short") << 40 << QString() << 8;
        QTest::newRow("after the end") << 60 << QString() << 0;
        QTest::newRow("category Игры") << 0 << QStringLiteral("4") << 6;
        // The same category as in the row before, named by its percent-encoded UTF-8 title instead
        // of its number. Both ways must find the same count of articles.
        QTest::newRow("category by name") << 0 << QStringLiteral("%D0%98%D0%B3%D1%80%D1%8B") << 6;
        QTest::newRow("unknown category") << 0 << QStringLiteral("99") << 0;
    }
    void feedPages()
    {
        QFETCH(int, offset);
        QFETCH(QString, category);
        QFETCH(int, expected);
        QString q = QStringLiteral("/client/main/get_all.php?isuwp=1&offset=%1").arg(offset);
        // The category is left out altogether when empty, so the plain rows test a request without
        // that parameter and not one with an empty value.
        if (!category.isEmpty())
            q += QStringLiteral("&category=") + category;
        const Answer a = get(q);
        QCOMPARE(a.status, 200);
        QVERIFY(a.contentType.startsWith("application/json"));
        const QJsonObject o = a.json();
        QVERIFY(o.value(QStringLiteral("success")).isDouble());
        QCOMPARE(o.value(QStringLiteral("success")).toInt(), 1);
        const QJsonArray products = o.value(QStringLiteral("products")).toArray();
        QCOMPARE(products.size(), expected);
        // Unfiltered pages must follow the server's own order without gaps: product i of a page is
        // ids[offset + i], so the first product of page 2 is ids[20]. With a category that sum no
        // longer holds, and the category text is checked instead.
        const QStringList ids = site->server().articleIds();
        for (int i = 0; i < products.size(); ++i) {
            const QJsonObject p = products.at(i).toObject();
            if (category.isEmpty())
                QCOMPARE(p.value(QStringLiteral("pid")).toString(), ids.at(offset + i));
            else
                QVERIFY(p.value(QStringLiteral("cats")).toString().contains(QStringLiteral("Игры")));
            // Even the counters and the day arrive as strings, and the client depends on that. The
            // key is passed as the failure message, so a failure names the missing or wrongly
            // typed field.
            for (const char *key : {"pid", "permalink", "name", "userid", "username", "useravatar", "userphone",
                                    "description", "teaser", "image", "cnum", "fnum", "day", "month", "date",
                                    "cats", "infavs"})
                QVERIFY2(p.value(QLatin1String(key)).isString(), key);
            QVERIFY(p.value(QStringLiteral("date")).toString().startsWith(QStringLiteral("Опубликовано ")));
            QVERIFY(p.value(QStringLiteral("cats")).toString().startsWith(QStringLiteral("Категории: ")));
            const QJsonArray atts = p.value(QStringLiteral("attachments")).toArray();
            QVERIFY(!atts.isEmpty());
            const QJsonObject att = atts.first().toObject();
            // Picture sizes are true JSON numbers, unlike the counters of the product around them.
            QVERIFY(att.value(QStringLiteral("width")).isDouble());
            QVERIFY(att.value(QStringLiteral("mwidth")).isDouble());
            QVERIFY(att.value(QStringLiteral("url")).toString().startsWith(site->base() + QStringLiteral("/images/")));
            // "{BASE}" is a placeholder in the sample texts for the server's address. None may be
            // left over in an answer, since the client could not follow such a link.
            QVERIFY(!p.value(QStringLiteral("description")).toString().contains(QStringLiteral("{BASE}")));
        }
        const auto log = site->server().journalFor(QStringLiteral("/client/main/get_all.php"));
        // One entry exactly, because the server was created for this row. The journal is searched
        // by path alone; the query string is looked up separately through queryValue().
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.first().method, QStringLiteral("GET"));
        QCOMPARE(log.first().queryValue(QStringLiteral("offset")), QString::number(offset));
        QCOMPARE(log.first().status, 200);
    }

    // Guards the sample data rather than the server: the renderer can only be tried out on markup
    // that occurs in some article. Removing the last article with a table, say, fails here.
    void sampleArticlesCoverTheRenderer()
    {
        QVERIFY(site->server().articleCount() >= 45);
        // The raw JSON text of all pages is joined and searched without parsing. Needles such as
        // "/vi/" are therefore found only as long as slashes are written unescaped.
        QString all;
        // Steps by the page size of 20. With 48 articles that makes three requests, at offsets 0,
        // 20 and 40.
        for (int offset = 0; offset < site->server().articleCount(); offset += 20)
            all += QString::fromUtf8(get(QStringLiteral("/client/main/get_all.php?isuwp=1&offset=%1").arg(offset)).body);
        for (const char *needle : {"<h2>", "<ul><li>", "<ol>", "<table>", "[bq]", "<img ", "/vi/", "youtube",
                                   "videounavailable.jpg", "anim.gif", "exif-6.jpg", "3000x2000", "?comment=",
                                   "#comment-", "https://example.org"})
            QVERIFY2(all.contains(QLatin1String(needle)), needle);
    }

    // Looking up one article by "postid" uses the same script as the feed. An unknown id is not an
    // HTTP error: the answer keeps its shape, with success 0 and an empty product list.
    void singleArticle_data()
    {
        QTest::addColumn<bool>("known");
        QTest::newRow("known") << true;
        QTest::newRow("unknown") << false;
    }
    void singleArticle()
    {
        QFETCH(bool, known);
        // Article ids are taken from the server, whereas "1" is an id that no sample article has.
        const QString pid = known ? site->server().articleIds().at(3) : QStringLiteral("1");
        const auto customer = site->server().customer();
        const QJsonObject o = get(QStringLiteral("/client/main/get_all.php?isuwp=1&postid=%1&uid=%2").arg(pid, customer.uid)).json();
        const QJsonArray products = o.value(QStringLiteral("products")).toArray();
        QCOMPARE(o.value(QStringLiteral("success")).toInt(), known ? 1 : 0);
        QCOMPARE(products.size(), known ? 1 : 0);
        if (known)
            QCOMPARE(products.first().toObject().value(QStringLiteral("pid")).toString(), pid);
    }

    // Checks field types, then the tree. Comments come as a flat list in which a parent precedes
    // its answers, so a single pass over the list is enough to verify every level.
    void articleCommentsFormatAndNesting()
    {
        const QString pid = site->server().articleIds().first();
        const auto customer = site->server().customer();
        const QJsonArray list = comments(pid, customer.uid);
        QCOMPARE(list.size(), site->server().commentIds(pid).size());
        // Level of each comment seen so far, by id. An answer is looked up here through its
        // parent, which works only because of the order of the list.
        QHash<QString, int> levelOf;
        int maxLevel = 0;
        bool ownEditable = false, votedSeen = false;
        for (const QJsonValue &v : list) {
            const QJsonObject c = v.toObject();
            for (const char *key : {"uid", "cid", "pid", "ptitle", "cauthor", "ccontent", "cdate", "cparent", "cavatar",
                                    "itemtype", "cphone", "stat"})
                QVERIFY2(c.value(QLatin1String(key)).isString(), key);
            // These five are numbers, whereas the ids and the date above are strings. The two
            // loops together fix the type of each field the client reads.
            for (const char *key : {"clevel", "crating", "cvoted", "creported", "ce"})
                QVERIFY2(c.value(QLatin1String(key)).isDouble(), key);
            const int level = c.value(QStringLiteral("clevel")).toInt();
            const QString parent = c.value(QStringLiteral("cparent")).toString();
            if (parent == QLatin1String("0")) {
                QCOMPARE(level, 0);
            } else {
                // This has to come before the level comparison. value() gives 0 for an unknown
                // key, so an answer at level 1 whose parent never appeared would otherwise pass.
                QVERIFY2(levelOf.contains(parent), "a parent comes before its answers");
                // An answer sits exactly one level below its parent: under a comment of level 4 it
                // must have level 5.
                QCOMPARE(level, levelOf.value(parent) + 1);
            }
            levelOf.insert(c.value(QStringLiteral("cid")).toString(), level);
            maxLevel = qMax(maxLevel, level);
            // One's own comments can be edited and carry the vote value 2, which is distinct from
            // the 1 that marks someone else's comment the user has voted for. commentLifecycle()
            // shows the matching rule that rating one's own comment is refused.
            if (c.value(QStringLiteral("uid")).toString() == customer.uid) {
                QCOMPARE(c.value(QStringLiteral("ce")).toInt(), 1);
                QCOMPARE(c.value(QStringLiteral("cvoted")).toInt(), 2);
                ownEditable = true;
            } else {
                QCOMPARE(c.value(QStringLiteral("ce")).toInt(), 0);
                // Collected over the whole list, since most comments need not have a vote; one
                // with the value 1 is enough.
                votedSeen |= c.value(QStringLiteral("cvoted")).toInt() == 1;
            }
        }
        // The sample tree must be at least 20 levels below the top, so that deep nesting is
        // covered by real data.
        QVERIFY(maxLevel > 19);
        QVERIFY(ownEditable);
        QVERIFY(votedSeen);
        // Without a user nobody may edit.
        for (const QJsonValue &v : comments(pid))
            QCOMPARE(v.toObject().value(QStringLiteral("ce")).toInt(), 0);
    }

    // "from" and "count" go straight into QStringList::mid(), where a count of -1 means up to the
    // end. They describe the expected slice of ids, not the request itself.
    void commentPaging_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("count");
        QTest::newRow("no paging: all") << QString() << 0 << -1;
        QTest::newRow("limit -1, page 1") << QStringLiteral("&offset=0&limit=-1") << 0 << 20;
        // A limit of -1 means the default page size of 20 and not "everything", so the second page
        // of 38 comments has 38 - 20 = 18 entries. Only leaving out both parameters returns the
        // complete list.
        QTest::newRow("limit -1, page 2") << QStringLiteral("&offset=20&limit=-1") << 20 << 18;
        QTest::newRow("limit 10, page 3") << QStringLiteral("&offset=20&limit=10") << 20 << 10;
        // An offset beyond the end gives an empty list. The expected slice is written as 0 entries
        // from 0, which is empty whatever the number of comments.
        QTest::newRow("past the end") << QStringLiteral("&offset=500&limit=20") << 0 << 0;
    }
    void commentPaging()
    {
        QFETCH(QString, suffix);
        QFETCH(int, from);
        QFETCH(int, count);
        const QString pid = site->server().articleIds().first();
        const QStringList ids = site->server().commentIds(pid);
        // The count of 18 in the data table rests on this number. If the sample comments change,
        // this line fails first and says why.
        QCOMPARE(ids.size(), 38);
        const QJsonArray list = get(QStringLiteral("/client/main/get_comments.php?pid=") + pid + suffix)
                                    .json().value(QStringLiteral("comments")).toArray();
        const QStringList expected = ids.mid(from, count);
        QStringList got;
        for (const QJsonValue &v : list)
            got << v.toObject().value(QStringLiteral("cid")).toString();
        // Compares ids in order, so a page with the right number of comments but the wrong ones,
        // or in another order, does not pass.
        QCOMPARE(got, expected);
    }

    // The stream mixes articles and comments. Three pages are read, at offsets 0, 20 and 40, and
    // each must be full even though its entries are of two kinds.
    void commentStream()
    {
        QStringList seen;
        int posts = 0;
        for (int offset = 0; offset < 60; offset += 20) {
            const QJsonObject o = get(QStringLiteral("/client/main/get_commentlist.php?isuwp=1&offset=%1&limit=20").arg(offset)).json();
            QCOMPARE(o.value(QStringLiteral("csuccess")).toInt(), 1);
            const QJsonArray list = o.value(QStringLiteral("comments")).toArray();
            QCOMPARE(list.size(), 20);
            for (const QJsonValue &v : list) {
                const QJsonObject c = v.toObject();
                QVERIFY(!c.value(QStringLiteral("ptitle")).toString().isEmpty());
                // Articles are only counted and their ids left out of the list, because the check
                // for repeats below concerns comments.
                if (c.value(QStringLiteral("itemtype")).toString() == QLatin1String("post"))
                    ++posts;
                else
                    seen << c.value(QStringLiteral("cid")).toString();
            }
        }
        QVERIFY(posts > 0);
        // If a comment turned up on two pages, the set would be smaller than the list. This
        // catches pages that overlap at their borders.
        QCOMPARE(QSet<QString>(seen.begin(), seen.end()).size(), seen.size());
        // The first address of the stream page carries an empty "compage".
        QCOMPARE(get(QStringLiteral("/client/main/get_commentlist.php?compage=&offset=0&limit=20"))
                     .json().value(QStringLiteral("comments")).toArray().size(), 20);
    }

    void replies_data()
    {
        QTest::addColumn<bool>("goodAuth");
        QTest::newRow("signed in") << true;
        QTest::newRow("bad token") << false;
    }
    void replies()
    {
        QFETCH(bool, goodAuth);
        const auto customer = site->server().customer();
        // An authorisation code is the user's id and token joined by "::". The bad one keeps a
        // real id, so it is the token that gets refused and not an unknown user.
        const QString code = goodAuth ? customer.authCode() : customer.uid + QStringLiteral("::wrong");
        const QJsonObject o = get(QStringLiteral("/client/main/get_replist.php?isuwp=1&auth_code=%1&offset=0&limit=50").arg(code)).json();
        const QJsonArray list = o.value(QStringLiteral("comments")).toArray();
        // A refused request still answers with valid JSON, csuccess 0 and no comments. The
        // remaining checks make no sense for it, hence the early return.
        if (!goodAuth) {
            QCOMPARE(o.value(QStringLiteral("csuccess")).toInt(), 0);
            QCOMPARE(list.size(), 0);
            return;
        }
        QCOMPARE(list.size(), 50);
        int unread = 0, read = 0;
        for (const QJsonValue &v : list) {
            const QString stat = v.toObject().value(QStringLiteral("stat")).toString();
            // The comparison is added as 0 or 1. As the two counters must sum to 50 further down,
            // a third value of "stat", or a missing one, is noticed.
            unread += stat == QLatin1String("unread");
            read += stat == QLatin1String("read");
            // Replies are written by others, so the user's own comments may not appear among them.
            QVERIFY(v.toObject().value(QStringLiteral("uid")).toString() != customer.uid);
        }
        QVERIFY(unread > 0);
        QVERIFY(read > 0);
        QCOMPARE(unread + read, 50);
        // A second page has to exist, which means that the sample data holds more than 50 replies
        // for this user.
        const QJsonArray second = get(QStringLiteral("/client/main/get_replist.php?isuwp=1&auth_code=%1&offset=50&limit=50").arg(code))
                                      .json().value(QStringLiteral("comments")).toArray();
        QVERIFY(second.size() > 0);
    }

    // An empty password column stands for the account's real password, so that the passwords need
    // not be repeated here; an empty "who" blanks both fields. The codes are 0 for success, 1 for
    // a wrong password and 2 for missing input.
    void login_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("code");
        QTest::newRow("customer") << QStringLiteral("customer") << QString() << 0;
        QTest::newRow("moderator, Cyrillic password") << QStringLiteral("moderator") << QString() << 0;
        QTest::newRow("by e-mail") << QStringLiteral("email") << QString() << 0;
        QTest::newRow("wrong password") << QStringLiteral("customer") << QStringLiteral("nope") << 1;
        QTest::newRow("empty") << QString() << QString() << 2;
    }
    void login()
    {
        QFETCH(QString, who);
        QFETCH(QString, password);
        QFETCH(int, code);
        // The e-mail row and the empty row use the customer's account too. Only the text sent as
        // the user name differs.
        const auto account = who == QLatin1String("moderator") ? site->server().moderator() : site->server().customer();
        QString name = who == QLatin1String("email") ? account.email : account.login;
        QString pass = password.isEmpty() ? account.password : password;
        // Runs last, so that it overrides the real password filled in above for the empty column.
        // After that the values are encoded twice: a Cyrillic letter first becomes "%D0..." and
        // the form then turns each "%" into "%25", so the server has to decode twice to recognise
        // the password.
        if (who.isEmpty())
            name.clear(), pass.clear();
        // The client encodes each value once itself; the form encoding comes on top.
        const QJsonObject o = post(QStringLiteral("/client/main/login.php"),
                                   {{QStringLiteral("username"), queryValue(name)}, {QStringLiteral("password"), queryValue(pass)}})
                                  .json();
        QVERIFY(o.value(QStringLiteral("code")).isDouble());
        QCOMPARE(o.value(QStringLiteral("code")).toInt(), code);
        if (code == 0) {
            // The code must equal the one the account builds itself, since the other tests use
            // that one for their requests without signing in.
            QCOMPARE(o.value(QStringLiteral("auth_code")).toString(), account.authCode());
            QCOMPARE(o.value(QStringLiteral("name")).toString(), account.name);
            QCOMPARE(o.value(QStringLiteral("type")).toString(),
                     account.moderator ? QStringLiteral("moderator") : QStringLiteral("customer"));
            QVERIFY(o.value(QStringLiteral("avatar")).toString().startsWith(site->base()));
        } else {
            QVERIFY(!o.value(QStringLiteral("msg")).toString().isEmpty());
            // A null and an empty QString compare as equal, so this accepts both an empty
            // "auth_code" and a missing one.
            QCOMPARE(o.value(QStringLiteral("auth_code")).toString(), QString());
        }
    }

    // Walks the unread counter down to zero: read it, mark two replies, clear the rest. The steps
    // share one server state and depend on their order.
    void countersAndReadMarks()
    {
        const auto customer = site->server().customer();
        const QString infoPath = QStringLiteral("/client/main/get_all_userinfo.php");
        QJsonObject both = post(infoPath + QStringLiteral("?isuwp=1"), {{QStringLiteral("uid"), customer.uid}, {QStringLiteral("type"), QStringLiteral("both")}}).json();
        // The count is sent as a string. toInt() on the JSON value itself would give 0, hence the
        // way through toString().
        QVERIFY(both.value(QStringLiteral("repc")).isString());
        QCOMPARE(both.value(QStringLiteral("repc")).toString().toInt(), site->server().unreadReplies(customer.uid));
        QCOMPARE(both.value(QStringLiteral("favc")).toString(), QString::number(site->server().favoriteIds(customer.uid).size()));
        const int unread = site->server().unreadReplies(customer.uid);
        // More than two, so that there are two replies to mark and still some left. Otherwise the
        // clearing step below would have nothing to prove.
        QVERIFY(unread > 2);

        // Mark two unread replies as read: the answer is the new count.
        const QJsonArray list = get(QStringLiteral("/client/main/get_replist.php?isuwp=1&auth_code=%1&offset=0&limit=50").arg(customer.authCode()))
                                    .json().value(QStringLiteral("comments")).toArray();
        // Takes the first two unread ids of the page, passing over replies that are already read.
        // Marking a read one would not lower the counter and would upset the expected "unread -
        // 2".
        QStringList ids;
        for (const QJsonValue &v : list)
            if (v.toObject().value(QStringLiteral("stat")).toString() == QLatin1String("unread") && ids.size() < 2)
                ids << v.toObject().value(QStringLiteral("cid")).toString();
        const Answer marked = post(QStringLiteral("/client/main/set_userinfo.php"),
                                   {{QStringLiteral("uid"), customer.uid}, {QStringLiteral("cid"), ids.join(QLatin1Char(','))},
                                    {QStringLiteral("type"), QStringLiteral("rcount")}, {QStringLiteral("counttype"), QString()}});
        // The whole body is the bare number as text, not JSON.
        QCOMPARE(marked.body, QByteArray::number(unread - 2));
        // Clearing sends no "cid", as it applies to all replies of the user. Its answer is
        // ignored; the effect is read back through the counter.
        post(QStringLiteral("/client/main/set_userinfo.php"), {{QStringLiteral("uid"), customer.uid},
                                                               {QStringLiteral("type"), QStringLiteral("clearrcount")},
                                                               {QStringLiteral("counttype"), QString()}});
        both = post(infoPath, {{QStringLiteral("uid"), customer.uid}, {QStringLiteral("type"), QStringLiteral("both")}}).json();
        QCOMPARE(both.value(QStringLiteral("repc")).toString(), QStringLiteral("0"));

        const QJsonObject info = post(infoPath, {{QStringLiteral("uid"), customer.uid}, {QStringLiteral("type"), QStringLiteral("info")}}).json();
        QCOMPARE(info.value(QStringLiteral("success")).toInt(), 1);
        const QJsonObject me = info.value(QStringLiteral("infos")).toArray().first().toObject();
        QCOMPARE(me.value(QStringLiteral("dname")).toString(), customer.name);
        for (const char *key : {"uid", "avatar", "dname", "regdate", "from", "about", "pnum", "cnum", "tnum", "rnum", "pmodel", "birth"})
            QVERIFY2(me.value(QLatin1String(key)).isString(), key);
        // No sample user has the id 42. As with an unknown article, the answer is valid JSON with
        // success 0.
        const QJsonObject nobody = post(infoPath, {{QStringLiteral("uid"), QStringLiteral("42")}, {QStringLiteral("type"), QStringLiteral("info")}}).json();
        QCOMPARE(nobody.value(QStringLiteral("success")).toInt(), 0);
    }

    // The answers are bare text. A refused save must also leave the profile as it was, which the
    // test checks by reading the profile back.
    void profileSave_data()
    {
        QTest::addColumn<bool>("goodAuth");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("saved") << true << QByteArray("1");
        QTest::newRow("bad credentials") << false << QByteArray("badauth");
    }
    void profileSave()
    {
        QFETCH(bool, goodAuth);
        QFETCH(QByteArray, answer);
        const auto customer = site->server().customer();
        const Answer a = post(QStringLiteral("/client/main/set_userinfo.php"),
                              {{QStringLiteral("auth_code"), goodAuth ? customer.authCode() : customer.uid + QStringLiteral("::x")},
                               {QStringLiteral("name"), QStringLiteral("Иван П.")},
                               {QStringLiteral("from"), QStringLiteral("Томск")},
                               {QStringLiteral("birth"), QStringLiteral("05.06.1991 0:00:00 +03:00")},
                               {QStringLiteral("about"), QStringLiteral("Новый текст & символы")},
                               {QStringLiteral("phone"), QStringLiteral("Lumia 640")},
                               {QStringLiteral("type"), QStringLiteral("profile")}});
        // The exact body counts, since the client tells a refused sign-in from a saved profile by
        // this word alone.
        QCOMPARE(a.body, answer);
        const QJsonObject me = post(QStringLiteral("/client/main/get_all_userinfo.php"),
                                    {{QStringLiteral("uid"), customer.uid}, {QStringLiteral("type"), QStringLiteral("info")}})
                                   .json().value(QStringLiteral("infos")).toArray().first().toObject();
        // After a refused save the old name must still be there; after a good one the new name is.
        QCOMPARE(me.value(QStringLiteral("dname")).toString(), goodAuth ? QStringLiteral("Иван П.") : customer.name);
        if (goodAuth) {
            // The client sends a date with time and zone, and the server keeps the date:
            // "05.06.1991 0:00:00 +03:00" comes back as "05.06.1991".
            QCOMPARE(me.value(QStringLiteral("birth")).toString(), QStringLiteral("05.06.1991"));
            // The ampersand returns unchanged. Profile text is not turned into HTML, unlike
            // comment text, where commentLifecycle() expects "&amp;".
            QCOMPARE(me.value(QStringLiteral("about")).toString(), QStringLiteral("Новый текст & символы"));
        }
    }

    void phones()
    {
        const QJsonObject o = post(QStringLiteral("/client/main/get_globals.php"), {{QStringLiteral("type"), QStringLiteral("phones")}}).json();
        QCOMPARE(o.value(QStringLiteral("success")).toInt(), 1);
        const QJsonArray list = o.value(QStringLiteral("phones")).toArray();
        // A lower bound instead of an exact count, so models can be added to the list without
        // touching this test.
        QVERIFY(list.size() > 5);
        QVERIFY(list.first().toObject().value(QStringLiteral("name")).isString());
    }

    // Three scripts with one contract: they differ in their path and, for the exclusions, in the
    // word that asks for the current state.
    void favourites_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("check");
        QTest::newRow("articles") << QStringLiteral("/client/main/process_favorites.php") << QStringLiteral("checkid");
        QTest::newRow("forum") << QStringLiteral("/client/forum/forum_process_favorites.php") << QStringLiteral("checkid");
        QTest::newRow("exclusions") << QStringLiteral("/client/forum/forum_process_exclude.php") << QStringLiteral("checkexclude");
    }
    void favourites()
    {
        QFETCH(QString, path);
        QFETCH(QString, check);
        const auto customer = site->server().customer();
        const QString pid = site->server().articleIds().at(1);
        // Posts one action and returns the raw answer. A null password, the default, means the
        // customer's real token; null and not empty is tested, so a caller could still send an
        // empty one on purpose.
        auto call = [&](const QString &type, const QString &pass = QString()) {
            return post(path, {{QStringLiteral("uid"), customer.uid}, {QStringLiteral("pid"), pid}, {QStringLiteral("type"), type},
                               {QStringLiteral("upass"), pass.isNull() ? customer.token : pass}}).body;
        };
        // The article must not be in the list at the start. From here the calls form a chain:
        // adding answers 1 and adding again 0, because nothing changed; removing behaves in the
        // same way.
        QCOMPARE(call(check), QByteArray("0"));
        QCOMPARE(call(QStringLiteral("add")), QByteArray("1"));
        QCOMPARE(call(QStringLiteral("add")), QByteArray("0"));
        QCOMPARE(call(check), QByteArray("1"));
        // A wrong token answers 0, just as a needless action does. The removal after it still
        // answers 1, so the refused call has changed nothing.
        QCOMPARE(call(QStringLiteral("add"), QStringLiteral("wrong")), QByteArray("0"));
        QCOMPARE(call(QStringLiteral("remove")), QByteArray("1"));
        QCOMPARE(call(QStringLiteral("remove")), QByteArray("0"));
        // Answers 1 although this article was taken out just before: clearing the list counts as
        // done whatever it held.
        QCOMPARE(call(QStringLiteral("removeall")), QByteArray("1"));
        QCOMPARE(call(QStringLiteral("bogus")), QByteArray("0"));
        const auto log = site->server().journalFor(path);
        // The order of the fields matters as well as their names, because the journal keeps them
        // as they were sent.
        QCOMPARE(log.first().formNames(), QStringList({"uid", "pid", "type", "upass"}));
    }

    void favouritesList()
    {
        const auto customer = site->server().customer();
        const QStringList favs = site->server().favoriteIds(customer.uid);
        const QJsonObject o = get(QStringLiteral("/client/main/get_favorites.php?isuwp=1&uid=%1&offset=0").arg(customer.uid)).json();
        const QJsonArray products = o.value(QStringLiteral("products")).toArray();
        // The whole list fits on the first page, so its size can be compared with the number of
        // favourites directly. More sample favourites than one page holds would break this.
        QCOMPARE(products.size(), favs.size());
        // The list is shown from the end: its first product is the last id the server holds. The
        // sample data must give the customer at least one favourite for this line to work.
        QCOMPARE(products.first().toObject().value(QStringLiteral("pid")).toString(), favs.last());
        for (const QJsonValue &v : products)
            QCOMPARE(v.toObject().value(QStringLiteral("infavs")).toString(), QStringLiteral("1"));
        // Without a user the answer is an empty list and not somebody's favourites.
        QCOMPARE(get(QStringLiteral("/client/main/get_favorites.php?uid=&offset=0")).json().value(QStringLiteral("products")).toArray().size(), 0);
    }

    // One comment is followed through its whole life, from posting to deletion. Every step builds
    // on the state left by the one before, so the blocks cannot be reordered or run separately.
    void commentLifecycle()
    {
        const auto customer = site->server().customer();
        const auto moderator = site->server().moderator();
        const QString pid = site->server().articleIds().at(2);
        const int before = comments(pid).size();

        // A new top-level comment, then an answer to it by the moderator.
        QJsonObject r = post(QStringLiteral("/client/main/add_comment.php"),
                             {{QStringLiteral("auth_code"), customer.authCode()}, {QStringLiteral("pid"), pid},
                              {QStringLiteral("comment"), QStringLiteral("Первый & <b>смелый</b>\r\nвторая строка")},
                              {QStringLiteral("device"), QStringLiteral("Desktop")}}).json();
        QCOMPARE(r.value(QStringLiteral("code")).toInt(), 0);
        const QString cid = r.value(QStringLiteral("cid")).toString();
        QVERIFY(!cid.isEmpty());
        // Asked for with the customer's uid, since "ce" is 1 only for the author who is asking.
        QJsonObject mine = commentById(comments(pid, customer.uid), cid);
        QCOMPARE(mine.value(QStringLiteral("clevel")).toInt(), 0);
        QCOMPARE(mine.value(QStringLiteral("ce")).toInt(), 1);
        // Typed text is not markup: "&" and "<" are escaped, a CRLF becomes "<br />" with a line
        // feed, and the whole is wrapped in a paragraph. A client that displays the comment as
        // HTML thus shows the tags as typed.
        QCOMPARE(mine.value(QStringLiteral("ccontent")).toString(),
                 QStringLiteral("<p>Первый &amp; &lt;b&gt;смелый&lt;/b&gt;<br />\nвторая строка</p>"));
        QCOMPARE(comments(pid).size(), before + 1);

        // Read before the moderator answers. The answer goes to the customer's comment, so it has
        // to raise the customer's unread counter by exactly one.
        const int unreadBefore = site->server().unreadReplies(customer.uid);
        r = post(QStringLiteral("/client/main/add_comment.php"),
                 {{QStringLiteral("auth_code"), moderator.authCode()}, {QStringLiteral("pid"), pid},
                  {QStringLiteral("comment"), QStringLiteral("Ответ модератора")}, {QStringLiteral("parent_cid"), cid},
                  {QStringLiteral("device"), QStringLiteral("Mobile")}}).json();
        QCOMPARE(r.value(QStringLiteral("code")).toInt(), 0);
        const QString answer = r.value(QStringLiteral("cid")).toString();
        QCOMPARE(commentById(comments(pid), answer).value(QStringLiteral("clevel")).toInt(), 1);
        // Level and parent are checked separately: a comment could sit at level 1 under the wrong
        // parent.
        QCOMPARE(commentById(comments(pid), answer).value(QStringLiteral("cparent")).toString(), cid);
        QCOMPARE(site->server().unreadReplies(customer.uid), unreadBefore + 1);

        // Edit: own comment yes, someone else's no.
        r = post(QStringLiteral("/client/main/edit_comment.php"), {{QStringLiteral("auth_code"), customer.authCode()},
                                                                   {QStringLiteral("cid"), cid}, {QStringLiteral("comment"), QStringLiteral("Исправлено")}}).json();
        QCOMPARE(r.value(QStringLiteral("code")).toInt(), 0);
        QCOMPARE(commentById(comments(pid), cid).value(QStringLiteral("ccontent")).toString(), QStringLiteral("<p>Исправлено</p>"));
        r = post(QStringLiteral("/client/main/edit_comment.php"), {{QStringLiteral("auth_code"), customer.authCode()},
                                                                   {QStringLiteral("cid"), answer}, {QStringLiteral("comment"), QStringLiteral("x")}}).json();
        // The comment belongs to the moderator, so the customer may not change it. Any code other
        // than 0 means refusal; the test does not pin down which.
        QVERIFY(r.value(QStringLiteral("code")).toInt() != 0);

        // Rating: once, not one's own.
        auto rate = [&](const Veltora::DevServerAccount &who, const QString &c, const QString &action) {
            return post(QStringLiteral("/client/main/rate_comment.php"), {{QStringLiteral("auth_code"), who.authCode()},
                                                                          {QStringLiteral("cid"), c}, {QStringLiteral("action"), action}}).json();
        };
        // Taken just before the vote, so the check is on the change and does not depend on the
        // rating a new comment starts with.
        const int rating = commentById(comments(pid), answer).value(QStringLiteral("crating")).toInt();
        QCOMPARE(rate(customer, answer, QStringLiteral("add")).value(QStringLiteral("code")).toInt(), 0);
        QCOMPARE(commentById(comments(pid), answer).value(QStringLiteral("crating")).toInt(), rating + 1);
        // The vote mark belongs to the user who asks, which is why this list is fetched with a uid
        // and the one for the rating is not.
        QCOMPARE(commentById(comments(pid, customer.uid), answer).value(QStringLiteral("cvoted")).toInt(), 1);
        // The opposite vote is refused as well: one vote per comment, whatever its direction, so
        // "subtract" cannot be used to take an "add" back.
        r = rate(customer, answer, QStringLiteral("subtract"));
        QVERIFY(r.value(QStringLiteral("code")).toInt() != 0);
        QCOMPARE(r.value(QStringLiteral("msg")).toString(), QStringLiteral("Вы уже голосовали за этот комментарий"));
        QVERIFY(rate(customer, cid, QStringLiteral("add")).value(QStringLiteral("code")).toInt() != 0);

        // Delete: only a moderator; the answer moves up.
        QVERIFY(post(QStringLiteral("/client/main/del_comment.php"), {{QStringLiteral("auth_code"), customer.authCode()}, {QStringLiteral("cid"), cid}})
                    .json().value(QStringLiteral("code")).toInt() != 0);
        // The same request as the refused one, now with the moderator's code. That it succeeds
        // shows the first was turned down because of the user and not because of the comment.
        r = post(QStringLiteral("/client/main/del_comment.php"), {{QStringLiteral("auth_code"), moderator.authCode()}, {QStringLiteral("cid"), cid}}).json();
        QCOMPARE(r.value(QStringLiteral("code")).toInt(), 0);
        QCOMPARE(r.value(QStringLiteral("cid")).toString(), cid);
        QVERIFY(commentById(comments(pid), cid).isEmpty());
        // The answer outlives its parent and becomes a top-level comment, going from level 1 to
        // level 0.
        QCOMPARE(commentById(comments(pid), answer).value(QStringLiteral("clevel")).toInt(), 0);
    }

    // An empty code in the table stands for the customer's valid one, used where something other
    // than the sign-in is to be refused. The codes cover a wrong token, a missing separator and a
    // separator with nothing on either side.
    void commentActionErrors_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("authCode");
        QTest::addColumn<bool>("withParent");
        QTest::newRow("add, bad token") << QStringLiteral("/client/main/add_comment.php") << QStringLiteral("1001::nope") << false;
        QTest::newRow("add, no separator") << QStringLiteral("/client/main/add_comment.php") << QStringLiteral("1001") << false;
        QTest::newRow("add, unknown parent") << QStringLiteral("/client/main/add_comment.php") << QString() << true;
        QTest::newRow("edit, bad token") << QStringLiteral("/client/main/edit_comment.php") << QStringLiteral("1001::nope") << false;
        QTest::newRow("rate, bad token") << QStringLiteral("/client/main/rate_comment.php") << QStringLiteral("1001::nope") << false;
        QTest::newRow("delete reply, bad token") << QStringLiteral("/client/main/del_reply.php") << QStringLiteral("::") << false;
    }
    void commentActionErrors()
    {
        QFETCH(QString, path);
        QFETCH(QString, authCode);
        QFETCH(bool, withParent);
        const QString code = authCode.isEmpty() ? site->server().customer().authCode() : authCode;
        const QString pid = site->server().articleIds().first();
        // One set of fields serves all the scripts, and each takes the ones it knows. Article,
        // comment and text are valid throughout, so the refusal can only come from the code or
        // from the parent added below.
        Fields fields{{QStringLiteral("auth_code"), code}, {QStringLiteral("pid"), pid},
                      {QStringLiteral("cid"), site->server().commentIds(pid).first()},
                      {QStringLiteral("comment"), QStringLiteral("текст")}, {QStringLiteral("action"), QStringLiteral("add")}};
        // No comment has this id. An answer to a missing parent must be refused, not stored at the
        // top level.
        if (withParent)
            fields.append({QStringLiteral("parent_cid"), QStringLiteral("424242")});
        const int before = comments(pid).size();
        const QJsonObject r = post(path, fields).json();
        QVERIFY(r.value(QStringLiteral("code")).isDouble());
        // An error needs a numeric code other than 0 and a text for the user. The type is checked
        // first, because a missing code would also read as 0.
        QVERIFY(r.value(QStringLiteral("code")).toInt() != 0);
        QVERIFY(!r.value(QStringLiteral("msg")).toString().isEmpty());
        // A refused action may not leave a comment behind or remove one.
        QCOMPARE(comments(pid).size(), before);
    }

    void deleteReplies()
    {
        const auto customer = site->server().customer();
        // The limit is large enough to get all replies in one answer, so that the sizes before and
        // after can be compared.
        const QString listPath = QStringLiteral("/client/main/get_replist.php?isuwp=1&auth_code=%1&offset=0&limit=500").arg(customer.authCode());
        const QJsonArray all = get(listPath).json().value(QStringLiteral("comments")).toArray();
        const QString a = all.at(0).toObject().value(QStringLiteral("cid")).toString();
        const QString b = all.at(1).toObject().value(QStringLiteral("cid")).toString();
        // Several ids go in one field, separated by commas, in the same form as when marking
        // replies as read.
        QJsonObject r = post(QStringLiteral("/client/main/del_reply.php"), {{QStringLiteral("auth_code"), customer.authCode()},
                                                                            {QStringLiteral("cid"), a + QLatin1Char(',') + b}}).json();
        QCOMPARE(r.value(QStringLiteral("code")).toInt(), 0);
        QCOMPARE(get(listPath).json().value(QStringLiteral("comments")).toArray().size(), all.size() - 2);
        // With the action "all" the id carries no information; the client sends -1 in its place.
        r = post(QStringLiteral("/client/main/del_reply.php"), {{QStringLiteral("auth_code"), customer.authCode()},
                                                                {QStringLiteral("action"), QStringLiteral("all")}, {QStringLiteral("cid"), QStringLiteral("-1")}}).json();
        QCOMPARE(r.value(QStringLiteral("code")).toInt(), 0);
        QCOMPARE(get(listPath).json().value(QStringLiteral("comments")).toArray().size(), 0);
        // Deleted replies may not go on counting as unread.
        QCOMPARE(site->server().unreadReplies(customer.uid), 0);
    }

    // The second row sends a file that is no picture, the third sends none at all. Both must end
    // in the same bare "error", though the server still has to parse the request correctly.
    void multipartUpload_data()
    {
        QTest::addColumn<QByteArrayList>("formats");
        QTest::addColumn<bool>("ok");
        QTest::newRow("two pictures") << QByteArrayList{"jpeg", "png"} << true;
        QTest::newRow("not a picture") << QByteArrayList{"text"} << false;
        QTest::newRow("no file") << QByteArrayList{} << false;
    }
    void multipartUpload()
    {
        QFETCH(QByteArrayList, formats);
        QFETCH(bool, ok);
        const auto customer = site->server().customer();
        auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        // Sizes of the pictures in the order they are sent, to be compared with what the server
        // gives back.
        QList<QSize> sizes;
        for (int i = 0; i < formats.size(); ++i) {
            QByteArray data;
            if (formats.at(i) == "text") {
                data = "just text, not a picture";
            } else {
                // Each picture has its own width, 64 for the first and 74 for the second, so that
                // two swapped uploads would be noticed.
                QImage image(64 + i * 10, 48, QImage::Format_RGB32);
                image.fill(Qt::darkCyan);
                QBuffer buffer(&data);
                buffer.open(QIODevice::WriteOnly);
                image.save(&buffer, formats.at(i).constData());
                sizes << image.size();
            }
            QHttpPart part;
            // The file name has Cyrillic letters and a space, which the server must decode. "%1"
            // occurs twice and the first arg() fills both places, giving "file0" and "фото 0.jpeg"
            // for the first picture.
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"file%1\"; filename=\"фото %1.%2\"").arg(i).arg(QString::fromLatin1(formats.at(i))));
            part.setBody(data);
            multi->append(part);
        }
        QHttpPart userPart;
        // This part has no file name, so the server must treat it as an ordinary field and leave
        // it out of the list of files.
        userPart.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"userid\""));
        userPart.setBody(customer.uid.toUtf8());
        multi->append(userPart);
        QNetworkReply *reply = nam.post(QNetworkRequest(QUrl(site->url(QStringLiteral("/client/main/upload.php")))), multi);
        // The upload reads from the multipart object while it is being sent, so it must live as
        // long as the reply. As a child of the reply it is deleted along with it; deleting it
        // earlier would pull the data away.
        multi->setParent(reply);
        const Answer a = wait(reply);
        QCOMPARE(a.status, 200);

        const auto log = site->server().journalFor(QStringLiteral("/client/main/upload.php"));
        QCOMPARE(log.size(), 1);
        // The boundary arrives in quotes here, a form the server has to understand.
        // multipartParser() covers the quoted and the bare one directly.
        QVERIFY(log.first().contentType.contains("boundary=\""));
        QCOMPARE(log.first().formValue(QStringLiteral("userid")), customer.uid);
        // Holds for the refused file too: it is received and recorded, and only then rejected for
        // its content.
        QCOMPARE(log.first().files.size(), formats.size());
        if (!formats.isEmpty())
            QCOMPARE(log.first().files.first().fileName, QStringLiteral("фото 0.%1").arg(QString::fromLatin1(formats.first())));
        if (!ok) {
            // The status stays 200 on refusal, as checked above, so a client has to look at the
            // body.
            QCOMPARE(a.body, QByteArray("error"));
            return;
        }
        const QJsonArray images = a.json().value(QStringLiteral("images")).toArray();
        QCOMPARE(images.size(), formats.size());
        QString text = QStringLiteral("Смотрите");
        for (int i = 0; i < images.size(); ++i) {
            const QString url = images.at(i).toObject().value(QStringLiteral("url")).toString();
            QVERIFY(url.startsWith(site->base() + QStringLiteral("/uploads/")));
            const Answer pic = wait(nam.get(QNetworkRequest(QUrl(url))));
            QCOMPARE(pic.status, 200);
            // The picture is downloaded and decoded again, which proves that its bytes came
            // through the upload whole and in the right order.
            QCOMPARE(QImage::fromData(pic.body).size(), sizes.at(i));
            // Builds the comment as the client does, with each address on a line of its own after
            // a space and a line break.
            text += QStringLiteral(" \r\n") + url;
        }
        // The client sends the addresses inside the comment; they come back as attachments.
        const QString pid = site->server().articleIds().at(4);
        const QJsonObject r = post(QStringLiteral("/client/main/add_comment.php"),
                                   {{QStringLiteral("auth_code"), customer.authCode()}, {QStringLiteral("pid"), pid},
                                    {QStringLiteral("comment"), text}, {QStringLiteral("device"), QStringLiteral("Desktop")}}).json();
        const QJsonObject c = commentById(comments(pid), r.value(QStringLiteral("cid")).toString());
        const QJsonArray atts = c.value(QStringLiteral("attachments")).toArray();
        QCOMPARE(atts.size(), formats.size());
        QCOMPARE(atts.first().toObject().value(QStringLiteral("width")).toInt(), sizes.first().width());
        // The addresses are taken out of the text along with their line breaks. What remains is
        // the sentence with one space after it, however many pictures there were.
        QCOMPARE(c.value(QStringLiteral("ccontent")).toString(), QStringLiteral("<p>Смотрите </p>"));
    }

    void multipartParser_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("fieldNames");
        QTest::addColumn<int>("files");
        // The first part's content is "AB", a line break, "--b1x" and another line break. "--b1x"
        // begins like the delimiter but goes on with an "x" instead of ending the line, so a
        // parser that looks for the bare prefix would cut the file short there.
        const QByteArray body = "--b1\r\nContent-Disposition: form-data; name=\"file0\"; filename=\"a.jpg\"\r\n"
                                "Content-Type: image/jpeg\r\n\r\nAB\r\n--b1x\r\n\r\n"
                                "--b1\r\nContent-Disposition: form-data; name=\"userid\"\r\n\r\n1001\r\n--b1--\r\n";
        QTest::newRow("quoted boundary") << QByteArray("multipart/form-data; boundary=\"b1\"") << body << true << QStringList{"userid"} << 1;
        QTest::newRow("bare boundary") << QByteArray("multipart/form-data; boundary=b1") << body << true << QStringList{"userid"} << 1;
        QTest::newRow("wrong boundary") << QByteArray("multipart/form-data; boundary=zz") << body << false << QStringList{} << 0;
        // The last 8 bytes are "--b1--" with its line break. Without them the end of the form is
        // missing, and such a body counts as broken as a whole rather than as a form with fewer
        // parts.
        QTest::newRow("not closed") << QByteArray("multipart/form-data; boundary=b1") << body.left(body.size() - 8) << false << QStringList{} << 0;
        QTest::newRow("empty body") << QByteArray("multipart/form-data; boundary=b1") << QByteArray() << false << QStringList{} << 0;
    }
    void multipartParser()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QStringList, fieldNames);
        QFETCH(int, files);
        Veltora::DevServerDetail::Pairs fields;
        QList<Veltora::DevServerFilePart> parts;
        // Two steps as in the server: the boundary is first taken from the header, with or without
        // quotes, and the body is then split by it.
        const bool parsed = Veltora::DevServerDetail::parseMultipart(body, Veltora::DevServerDetail::multipartBoundary(contentType), &fields, &parts);
        QCOMPARE(parsed, ok);
        // After a refusal nothing is checked about the output lists, and the lines below would
        // read the first element of a list that may be empty.
        if (!ok)
            return;
        QStringList names;
        for (const auto &f : fields)
            names << f.first;
        QCOMPARE(names, fieldNames);
        QCOMPARE(parts.size(), files);
        // The part's content may hold text that looks like the boundary without the line break.
        QCOMPARE(parts.first().data, QByteArray("AB\r\n--b1x\r\n"));
        QCOMPARE(parts.first().fileName, QStringLiteral("a.jpg"));
    }

    // The links hold the markers "permalink", "CID" and "ID", because the real ids are known only
    // once the server runs. A link that starts with "/" gets the server's address in front of it.
    void getLink_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("success");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("hasComment");
        QTest::newRow("permalink") << QStringLiteral("permalink") << 1 << QStringLiteral("post") << false;
        QTest::newRow("?p=") << QStringLiteral("/?p=ID") << 1 << QStringLiteral("post") << false;
        QTest::newRow("?comment=") << QStringLiteral("/?comment=CID") << 1 << QStringLiteral("comment") << true;
        QTest::newRow("#comment-") << QStringLiteral("permalink#comment-CID") << 1 << QStringLiteral("comment") << true;
        QTest::newRow("forum topic") << QStringLiteral("/forum/topic/55/") << 1 << QStringLiteral("topic") << false;
        QTest::newRow("unknown comment") << QStringLiteral("/?comment=1") << 0 << QString() << false;
        QTest::newRow("other site") << QStringLiteral("https://example.org/news/2026/update") << 0 << QString() << false;
        QTest::newRow("not an address") << QStringLiteral("::") << 0 << QString() << false;
    }
    void getLink()
    {
        QFETCH(QString, link);
        QFETCH(int, success);
        QFETCH(QString, type);
        QFETCH(bool, hasComment);
        const QString pid = site->server().articleIds().first();
        const QString cid = site->server().commentIds(pid).at(2);
        const QJsonObject article = get(QStringLiteral("/client/main/get_all.php?isuwp=1&postid=") + pid)
                                        .json().value(QStringLiteral("products")).toArray().first().toObject();
        const QString permalink = article.value(QStringLiteral("permalink")).toString();
        // "CID" must be replaced before "ID". The other way round the "ID" inside "CID" would be
        // filled with the article's id, leaving "C" and a number.
        link.replace(QStringLiteral("permalink"), permalink).replace(QStringLiteral("CID"), cid).replace(QStringLiteral("ID"), pid);
        if (link.startsWith(QLatin1Char('/')))
            link = site->base() + link;
        const QJsonObject o = post(QStringLiteral("/client/utils/get_link.php"), {{QStringLiteral("url"), link}}).json();
        QVERIFY(o.value(QStringLiteral("success")).isDouble());
        QCOMPARE(o.value(QStringLiteral("success")).toInt(), success);
        QCOMPARE(o.value(QStringLiteral("type")).toString(), type);
        // Every field is present as a string even when nothing was found, so a client can read
        // them all without checking first.
        for (const char *key : {"type", "forum_id", "forum_title", "topic_id", "topic_title", "reply_id", "post_id", "comment_id"})
            QVERIFY2(o.value(QLatin1String(key)).isString(), key);
        // A link to a comment also names the article it belongs to, so both kinds of link must
        // give the article's id.
        if (type == QLatin1String("post") || type == QLatin1String("comment"))
            QCOMPARE(o.value(QStringLiteral("post_id")).toString(), pid);
        QCOMPARE(o.value(QStringLiteral("comment_id")).toString(), hasComment ? cid : QString());
    }

    void pushRegistration()
    {
        const auto customer = site->server().customer();
        // The channel address contains "?", "&" and "=" itself. It survives only if those are
        // encoded; otherwise the form would fall apart into extra fields.
        const Fields fields{{"uid", customer.uid}, {"did", "abc"}, {"appver", "1.0.0.0"}, {"setrep", "false"},
                            {"channelUri", "https://push.example/ch?x=1&y=2"}, {"unreg", "false"}, {"isuwp", "true"},
                            {"devicetype", "Desktop"}, {"deviceoem", "ACME"}, {"devicemodel", "Box"},
                            {"expiration", "27.12.2026 14:00:00 +00:00"}};
        const Answer a = post(QStringLiteral("/client/main/add_channeluri.php"), fields);
        QCOMPARE(a.status, 200);
        QCOMPARE(a.body, QByteArray("1"));
        const auto log = site->server().journalFor(QStringLiteral("/client/main/add_channeluri.php"));
        QCOMPARE(log.size(), 1);
        // Compares the decoded fields, including their order, and then the raw bytes. The first
        // shows that the server reads the form properly, the second that the journal keeps exactly
        // what was sent.
        QCOMPARE(log.first().form, fields);
        QCOMPARE(log.first().body, formBody(fields));
        QCOMPARE(log.first().method, QStringLiteral("POST"));
    }

    // "status" is what the client sees, and 0 means no answer at all. A body cut off in the middle
    // has status 200 together with an error, as the headers had already arrived. "json" says
    // whether the body can still be parsed.
    void faults_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QNetworkReply::NetworkError>("error");
        QTest::addColumn<bool>("json");
        QTest::newRow("status 500") << int(DevServerFault::Kind::Status) << 500 << QNetworkReply::InternalServerError << false;
        QTest::newRow("not JSON") << int(DevServerFault::Kind::NotJson) << 200 << QNetworkReply::NoError << false;
        QTest::newRow("raw body") << int(DevServerFault::Kind::Body) << 200 << QNetworkReply::NoError << false;
        QTest::newRow("wrong type") << int(DevServerFault::Kind::WrongType) << 200 << QNetworkReply::NoError << true;
        QTest::newRow("dropped") << int(DevServerFault::Kind::Drop) << 0 << QNetworkReply::RemoteHostClosedError << false;
        QTest::newRow("huge body") << int(DevServerFault::Kind::Huge) << 200 << QNetworkReply::NoError << false;
        QTest::newRow("cut off mid-body") << int(DevServerFault::Kind::Truncate) << 200 << QNetworkReply::RemoteHostClosedError << false;
    }
    void faults()
    {
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(QNetworkReply::NetworkError, error);
        QFETCH(bool, json);
        DevServerFault fault;
        switch (DevServerFault::Kind(kind)) {
        // Kinds without a row in the table are listed at the end and leave the fault at its
        // default. There is no default branch, so a compiler can point out a kind that is added
        // later and not handled here.
        case DevServerFault::Kind::Status: fault = DevServerFault::httpStatus(500, "oops"); break;
        case DevServerFault::Kind::NotJson: fault = DevServerFault::notJson(); break;
        case DevServerFault::Kind::Body: fault = DevServerFault::rawBody("{\"products\":"); break;
        case DevServerFault::Kind::WrongType: fault = DevServerFault::wrongType(QStringLiteral("cnum"), "{}"); break;
        // The network stack may retry a dropped request once: drop every attempt.
        case DevServerFault::Kind::Drop: fault = DevServerFault::drop(-1); break;
        case DevServerFault::Kind::Huge: fault = DevServerFault::huge(3 * 1024 * 1024, false); break;
        case DevServerFault::Kind::Truncate: fault = DevServerFault::truncate("{\"products\":["); break;
        case DevServerFault::Kind::Delay:
        case DevServerFault::Kind::Stall:
        case DevServerFault::Kind::LostAnswer: break;
        }
        site->server().setFault(QStringLiteral("/client/main/get_all.php"), fault);
        const QString q = QStringLiteral("/client/main/get_all.php?isuwp=1&offset=0");
        const Answer a = get(q);
        QCOMPARE(a.error, error);
        QCOMPARE(a.status, status);
        QJsonParseError pe;
        const QJsonDocument doc = QJsonDocument::fromJson(a.body, &pe);
        // Parsing fails with a null document. For "raw body" that is the text {"products": which
        // breaks off after the colon.
        QCOMPARE(!doc.isNull(), json);
        // Exactly 3 * 1024 * 1024 = 3145728 bytes must arrive, so a body shortened on the way is
        // noticed.
        if (DevServerFault::Kind(kind) == DevServerFault::Kind::Huge)
            QCOMPARE(a.body.size(), 3 * 1024 * 1024);
        if (json) {
            const QJsonObject p = doc.object().value(QStringLiteral("products")).toArray().first().toObject();
            // The answer stays valid JSON and only the named field changes its type: "cnum" turns
            // from a string into an object, while its neighbour "pid" is still a string.
            QVERIFY(p.value(QStringLiteral("cnum")).isObject());
            QVERIFY(p.value(QStringLiteral("pid")).isString());
        }
        // The journal records the status the client got, including 0 for a dropped connection.
        QCOMPARE(site->server().journal().last().status, status);
        // A negative count means that the fault stays until it is cleared. That is the dropped
        // connection here; the others have used up their single turn and must end by themselves.
        if (fault.times < 0)
            site->server().clearFaults();
        // Used up after one request: the next one is normal.
        const Answer again = get(q);
        QCOMPARE(again.status, 200);
        QVERIFY(again.json().value(QStringLiteral("products")).toArray().first().toObject().value(QStringLiteral("cnum")).isString());
    }

    void faultCountAndWildcard()
    {
        // The star matches every path, and the two failures are counted over all of them together:
        // the list takes the first, the phones the second, and the third request is normal again.
        site->server().setFault(QStringLiteral("*"), DevServerFault::httpStatus(503, {}, 2));
        QCOMPARE(get(QStringLiteral("/client/main/get_commentlist.php?offset=0&limit=20")).status, 503);
        QCOMPARE(post(QStringLiteral("/client/main/get_globals.php"), {{"type", "phones"}}).status, 503);
        QCOMPARE(get(QStringLiteral("/client/main/get_commentlist.php?offset=0&limit=20")).status, 200);
        site->server().setFault(QStringLiteral("/client/main/login.php"), DevServerFault::httpStatus(404, {}, -1));
        // Three requests in a row, to show that a count of -1 does not run out.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(post(QStringLiteral("/client/main/login.php"), {{"username", "a"}, {"password", "b"}}).status, 404);
        site->server().clearFaults();
        // The credentials are wrong, yet the status is 200: a failed sign-in is reported inside
        // the JSON and not through HTTP. That tells it apart from the fault set before.
        QCOMPARE(post(QStringLiteral("/client/main/login.php"), {{"username", "a"}, {"password", "b"}}).status, 200);
        // A path ending in "/" covers every path below it, and only those.
        site->server().setFault(QStringLiteral("/images/"), DevServerFault::httpStatus(503, {}, -1));
        QCOMPARE(get(QStringLiteral("/images/avatars/1001.png")).status, 503);
        QCOMPARE(get(QStringLiteral("/client/main/get_commentlist.php?offset=0&limit=20")).status, 200);
        site->server().clearFaults();
        // A refused script changes nothing.
        const auto customer = site->server().customer();
        site->server().setFault(QStringLiteral("/client/main/process_favorites.php"), DevServerFault::httpStatus(500));
        post(QStringLiteral("/client/main/process_favorites.php"), {{"uid", customer.uid}, {"pid", site->server().articleIds().at(1)},
                                                                    {"type", "add"}, {"upass", customer.token}});
        // Works because this article is not a favourite in the sample data. With the status fault
        // the script is not run at all, unlike the lost answer tested next, where it is.
        QVERIFY(!site->server().favoriteIds(customer.uid).contains(site->server().articleIds().at(1)));
    }

    // The script acts, then the connection closes before a byte of the answer: what a client
    // sees when the answer is lost on the way. A raw socket, so that no client sends it again.
    void lostAnswerActsThenHangsUp()
    {
        const auto customer = site->server().customer();
        const QString pid = site->server().articleIds().first();
        // Counted on the server and not over HTTP, so that no extra request gets into the picture.
        const int before = int(site->server().commentIds(pid).size());
        const QString path = QStringLiteral("/client/main/add_comment.php");
        site->server().setFault(path, DevServerFault::lostAnswer());
        const QByteArray body = formBody({{"auth_code", customer.authCode()}, {"pid", pid}, {"comment", "потерянный ответ"},
                                          {"device", "Desktop"}});
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, site->server().port());
        QVERIFY(socket.waitForConnected(10000));
        // The request is written out by hand. Content-Length must be the number of bytes in the
        // encoded body, as the server has no other way to know where the form ends on an open
        // connection.
        socket.write("POST " + path.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                     "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                     + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        QByteArray received;
        connect(&socket, &QTcpSocket::readyRead, this, [&] { received += socket.readAll(); });
        // Running the event loop here lets the signals be delivered while the test waits for the
        // other side to close. The client never closes the socket itself, so reaching this state
        // proves that the server did.
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 10000);
        // Picks up bytes that may have arrived together with the close, which would otherwise
        // escape the check for an empty answer.
        received += socket.readAll();
        QVERIFY2(received.isEmpty(), received.constData());
        // The comment exists although nothing was received. Status 0 in the journal, together with
        // the single entry, shows one request that was carried out and not answered.
        QCOMPARE(int(site->server().commentIds(pid).size()), before + 1);
        QCOMPARE(site->server().journalFor(path).size(), 1);
        QCOMPARE(site->server().journalFor(path).first().status, 0);
        // Used up: the next request is answered.
        QCOMPARE(post(path, {{"auth_code", customer.authCode()}, {"pid", pid}, {"comment", "второй"}, {"device", "Desktop"}}).status, 200);
        // One comment from the lost request and one from this one, counted from the same starting
        // point.
        QCOMPARE(int(site->server().commentIds(pid).size()), before + 2);
    }

    void delayDoesNotBlockOtherRequests()
    {
        site->server().setFault(QStringLiteral("/client/main/get_all.php"), DevServerFault::delay(1500));
        QNetworkReply *slow = nam.get(QNetworkRequest(QUrl(site->url(QStringLiteral("/client/main/get_all.php?isuwp=1&offset=0")))));
        // Created before the event loop runs again, so the end of the slow request cannot be
        // missed.
        QSignalSpy slowDone(slow, &QNetworkReply::finished);
        // Let the slow request reach the server before the quick one starts.
        QTRY_COMPARE_WITH_TIMEOUT(site->server().journalFor(QStringLiteral("/client/main/get_all.php")).size(), 1, 10000);
        const Answer quick = get(QStringLiteral("/client/main/get_commentlist.php?offset=0&limit=20"));
        QCOMPARE(quick.status, 200);
        // The point of the test: the quick request is complete while the delayed one is still
        // open. It depends on the quick one taking less than the 1500 ms of delay.
        QCOMPARE(slowDone.size(), 0);
        // The delayed answer must still be the complete, normal first page.
        const Answer late = wait(slow);
        QCOMPARE(late.status, 200);
        QCOMPARE(late.json().value(QStringLiteral("products")).toArray().size(), 20);
    }

    void journalAndReset()
    {
        // The text has a plus, an ampersand and an equals sign, the three characters that break a
        // form when they are not encoded.
        const auto customer = site->server().customer();
        const QString pid = site->server().articleIds().first();
        post(QStringLiteral("/client/main/add_comment.php"), {{"auth_code", customer.authCode()}, {"pid", pid},
                                                              {"comment", "a+b & c=d"}, {"parent_cid", site->server().commentIds(pid).first()},
                                                              {"device", "Mobile"}});
        const auto entry = site->server().journal().last();
        QCOMPARE(entry.formNames(), QStringList({"auth_code", "pid", "comment", "parent_cid", "device"}));
        // The decoded value and the raw body are both checked: "+" stands for a space in the raw
        // form, while a real plus has to arrive as "%2B".
        QCOMPARE(entry.formValue(QStringLiteral("comment")), QStringLiteral("a+b & c=d"));
        QVERIFY(entry.body.contains("comment=a%2Bb+%26+c%3Dd"));
        QCOMPARE(entry.contentType, QByteArray("application/x-www-form-urlencoded"));
        // Includes the comment just added, so after the reset the count must be one lower. reset()
        // thus empties the journal and also puts the sample data back.
        const int withNew = site->server().commentIds(pid).size();
        site->server().reset();
        QCOMPARE(site->server().journal().size(), 0);
        QCOMPARE(site->server().commentIds(pid).size(), withNew - 1);
    }

    // The whole value is replaced, so the user id in front of the token disappears with it. Names
    // and order of the parameters stay as they are, and a plain "uid" is left readable.
    void logMasksCredentials_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QString>("masked");
        QTest::newRow("auth_code") << QByteArray("isuwp=1&auth_code=1001::tok&offset=0") << QStringLiteral("isuwp=1&auth_code=***&offset=0");
        QTest::newRow("upass and password") << QByteArray("upass=x&password=y&pass=z") << QStringLiteral("upass=***&password=***&pass=***");
        QTest::newRow("nothing secret") << QByteArray("pid=5&uid=7") << QStringLiteral("pid=5&uid=7");
    }
    void logMasksCredentials()
    {
        QFETCH(QByteArray, query);
        QFETCH(QString, masked);
        QCOMPARE(Veltora::DevServerDetail::maskedQuery(query), masked);
    }

    // The size wanted is part of the file name for most rows. An empty format marks the paths that
    // must give 404, which includes a size beyond what the server is willing to draw.
    void pictures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("size");
        QTest::newRow("photo jpeg") << QStringLiteral("/images/photo-3-480x300.jpg") << QByteArray("jpeg") << QSize(480, 300);
        QTest::newRow("png") << QStringLiteral("/images/photo-3-64x40.png") << QByteArray("png") << QSize(64, 40);
        QTest::newRow("large") << QStringLiteral("/images/big-1-3000x2000.jpg") << QByteArray("jpeg") << QSize(3000, 2000);
        QTest::newRow("avatar") << QStringLiteral("/images/avatars/1001.png") << QByteArray("png") << QSize(96, 96);
        QTest::newRow("video preview") << QStringLiteral("/images/youtube/vi/Xq3bT9kLm2A/hqdefault.jpg") << QByteArray("jpeg") << QSize(480, 360);
        QTest::newRow("gif") << QStringLiteral("/images/anim.gif") << QByteArray("gif") << QSize(200, 120);
        QTest::newRow("exif") << QStringLiteral("/images/exif-6.jpg") << QByteArray("jpeg") << QSize(600, 400);
        QTest::newRow("unknown") << QStringLiteral("/images/nothing.jpg") << QByteArray() << QSize();
        QTest::newRow("too big") << QStringLiteral("/images/photo-1-9000x9000.jpg") << QByteArray() << QSize();
    }
    void pictures()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, format);
        QFETCH(QSize, size);
        const Answer a = get(path);
        if (format.isEmpty()) {
            QCOMPARE(a.status, 404);
            return;
        }
        QCOMPARE(a.status, 200);
        // The type has to match the format word that Qt uses, "jpeg" and not "jpg", which is why
        // the table is written that way.
        QCOMPARE(a.contentType, "image/" + format);
        QByteArray data = a.body;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // The picture is to be judged as stored. The orientation mark is only read out below and
        // not applied, so the table gives the sizes before any turning.
        reader.setAutoTransform(false);
        // The reader works out the format from the bytes, so a picture sent under the wrong name
        // or type is caught here.
        QCOMPARE(reader.format(), format);
        QCOMPARE(reader.size(), size);
        if (format == "gif") {
            QCOMPARE(reader.imageCount(), 4);
            QList<int> delays;
            for (int i = 0; i < 4; ++i) {
                QVERIFY(!reader.read().isNull());
                // After a frame has been read, this gives the time in milliseconds for which that
                // frame is shown. It has to be asked for inside the loop, as it changes with each
                // read.
                delays << reader.nextImageDelay();
            }
            QCOMPARE(delays, QList<int>({500, 200, 100, 1000}));
        }
        // Orientation 6 in the file name means a quarter turn to the right. The other still
        // pictures are decoded once in full, because a correct header does not prove that the data
        // behind it is whole.
        if (path.contains(QLatin1String("exif")))
            QCOMPARE(reader.transformation(), QImageIOHandler::TransformationRotate90);
        else if (format != "gif")
            QVERIFY(!reader.read().isNull());
    }
};

// Runs the tests with a QCoreApplication, which supplies the event loop and the application path
// used above but needs no display. QImage and its readers work without a window system.
QTEST_GUILESS_MAIN(TestDevServer)
#include "tst_devserver.moc"
