// The reading scripts of the test server answer as the pages expect: one article by id, all of an
// article's comments without an offset, the comment stream's article entries, the replies' read
// state, deleting replies (one, several, all) and the counters that follow.
#include "DevServer.h"
#include "DevServerFixture.h"
#include "platform/Http.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Veltora;
using Fields = Platform::FormFields;

// Every data row gets a fixture of its own from init(), so replies deleted or marked read in one
// row are back for the next.
class TestDevServerReading : public QObject
{
    Q_OBJECT

    std::unique_ptr<Test::DevServerFixture> site;

    // The argument goes into the URL as it is, so callers must percent-encode any value that needs
    // it.
    QJsonObject get(const QString &pathAndQuery)
    {
        const auto reply = QCoro::waitFor(Platform::Http::get(QUrl(site->url(pathAndQuery))));
        return QJsonDocument::fromJson(reply.body).object();
    }
    // Returns the raw response and not parsed JSON, because set_userinfo.php answers with a bare
    // number.
    Platform::HttpResponse post(const QString &path, const Fields &fields)
    {
        return QCoro::waitFor(Platform::Http::postForm(QUrl(site->url(path)), fields));
    }
    // The auth code is part of the query here, so it is percent-encoded; a raw & or + in it would
    // change its meaning. The limit of 1000 is meant to fetch the list in one page, as the
    // deletion tests compare it as a whole.
    QJsonArray replies()
    {
        const QString auth = QString::fromLatin1(site->server().customer().authCode().toUtf8().toPercentEncoding());
        return get(QStringLiteral("/client/main/get_replist.php?isuwp=1&auth_code=") + auth + QStringLiteral("&offset=0&limit=1000"))
            .value(QStringLiteral("comments"))
            .toArray();
    }
    // Going through QVariant accepts the counter as a JSON number or as a string. A missing
    // counter gives an empty string.
    QString unreadCount()
    {
        const auto reply = post(QStringLiteral("/client/main/get_all_userinfo.php?isuwp=1"),
                                {{QStringLiteral("uid"), site->server().customer().uid}, {QStringLiteral("type"), QStringLiteral("both")}});
        return QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("repc")).toVariant().toString();
    }
    // Keeps the order of the list, so comparing two results checks the sequence as well as the
    // members.
    static QStringList ids(const QJsonArray &list)
    {
        QStringList out;
        for (const QJsonValue &v : list)
            out << v.toObject().value(QStringLiteral("cid")).toVariant().toString();
        return out;
    }

private slots:
    void init()
    {
        site = std::make_unique<Test::DevServerFixture>();
        QVERIFY(site->ok());
    }
    void cleanup() { site.reset(); }

    void oneArticleById_data()
    {
        QTest::addColumn<QString>("postid");
        QTest::addColumn<int>("count");
        // Qt Test calls the data function before init(), when there is no server to ask for an id.
        // The empty string stands for a known article and is filled in by the test.
        QTest::newRow("known") << QString() << 1;
        QTest::newRow("unknown") << "999999" << 0;
        QTest::newRow("not a number") << "abc" << 0;
    }
    void oneArticleById()
    {
        QFETCH(QString, postid);
        QFETCH(int, count);
        if (postid.isEmpty())
            postid = site->server().articleIds().at(3);
        const QJsonObject answer = get(QStringLiteral("/client/main/get_all.php?isuwp=1&postid=") + postid);
        const QJsonArray products = answer.value(QStringLiteral("products")).toArray();
        QCOMPARE(products.size(), count);
        // Checks that the single article is the one asked for, whether its pid arrives as a number
        // or as a string.
        if (count)
            QCOMPARE(products.first().toObject().value(QStringLiteral("pid")).toVariant().toString(), postid);
    }

    void commentsWithoutOffsetAreAll()
    {
        QString pid;
        // There is no break, so the last article with more than 20 comments is taken.
        for (const QString &id : site->server().articleIds())
            if (site->server().commentIds(id).size() > 20)
                pid = id;
        // With 20 comments or fewer, the full list and the first page would be the same and the
        // test would prove nothing.
        QVERIFY2(!pid.isEmpty(), "an article with more than a page of comments");
        const auto all = get(QStringLiteral("/client/main/get_comments.php?pid=") + pid).value(QStringLiteral("comments")).toArray();
        QCOMPARE(ids(all), site->server().commentIds(pid));
        const auto page = get(QStringLiteral("/client/main/get_comments.php?pid=") + pid + QStringLiteral("&offset=0&limit=20"))
                              .value(QStringLiteral("comments"))
                              .toArray();
        QCOMPARE(page.size(), 20);
    }

    // Fetches two neighbouring pages, entries 0 to 19 and 20 to 39, and requires both to be full.
    void streamHoldsArticleEntries()
    {
        const auto first = get(QStringLiteral("/client/main/get_commentlist.php?compage=&offset=0&limit=20")).value(QStringLiteral("comments")).toArray();
        const auto second = get(QStringLiteral("/client/main/get_commentlist.php?compage=&offset=20&limit=20")).value(QStringLiteral("comments")).toArray();
        QCOMPARE(first.size(), 20);
        QCOMPARE(second.size(), 20);
        int posts = 0;
        for (const QJsonArray &page : {first, second})
            for (const QJsonValue &v : page) {
                const QJsonObject e = v.toObject();
                if (e.value(QStringLiteral("itemtype")).toString() == QLatin1String("post")) {
                    ++posts;
                    QVERIFY(site->server().articleIds().contains(e.value(QStringLiteral("pid")).toVariant().toString()));
                }
            }
        // Without this the loop would also pass on a stream that holds no article entries at all.
        QVERIFY(posts > 0);
        // The entry that opens the second page must not have been on the first, or the offset is
        // not applied. A cid of "0" is exempt from the comparison.
        QVERIFY(!ids(first).contains(ids(second).first()) || ids(second).first() == QLatin1String("0"));
    }

    void readingARepliesLowersTheCount()
    {
        const QString before = unreadCount();
        // At least two unread replies are needed: one to read singly, and another so that clearing
        // still has something to do.
        QVERIFY(before.toInt() > 1);
        QString unread;
        // Any state other than "read" counts as unread; the first such reply is used.
        for (const QJsonValue &v : replies())
            if (v.toObject().value(QStringLiteral("stat")).toString() != QLatin1String("read")) {
                unread = v.toObject().value(QStringLiteral("cid")).toVariant().toString();
                break;
            }
        QVERIFY(!unread.isEmpty());
        const auto answer = post(QStringLiteral("/client/main/set_userinfo.php"),
                                 {{QStringLiteral("uid"), site->server().customer().uid},
                                  {QStringLiteral("cid"), unread},
                                  {QStringLiteral("type"), QStringLiteral("rcount")},
                                  {QStringLiteral("counttype"), QString()}});
        // The script answers with the new count as plain text: from 5 unread the body must be "4",
        // and a fresh query must agree.
        QCOMPARE(QString::fromUtf8(answer.body), QString::number(before.toInt() - 1));
        QCOMPARE(unreadCount(), QString::number(before.toInt() - 1));
        // Clearing takes no cid, as it applies to all replies of the user.
        post(QStringLiteral("/client/main/set_userinfo.php"), {{QStringLiteral("uid"), site->server().customer().uid},
                                                               {QStringLiteral("type"), QStringLiteral("clearrcount")},
                                                               {QStringLiteral("counttype"), QString()}});
        // A cleared counter may come back either empty or as "0"; both are accepted.
        QVERIFY(unreadCount().isEmpty() || unreadCount() == QLatin1String("0"));
    }

    void deletingReplies_data()
    {
        QTest::addColumn<bool>("all");
        // How many replies to delete from the top of the list; the "all" row leaves it at 0.
        QTest::addColumn<int>("several");
        QTest::newRow("one") << false << 1;
        QTest::newRow("several") << false << 3;
        QTest::newRow("all") << true << 0;
    }
    void deletingReplies()
    {
        QFETCH(bool, all);
        QFETCH(int, several);
        const QStringList before = ids(replies());
        // Strictly greater, so that "one" and "several" leave something behind to compare and
        // "all" does not start from an empty list.
        QVERIFY(before.size() > several);
        Fields fields{{QStringLiteral("auth_code"), site->server().customer().authCode()}};
        if (all)
            fields.append({QStringLiteral("action"), QStringLiteral("all")});
        // In the "all" row this is mid(0, 0), an empty list, so the loop further down removes
        // nothing.
        const QStringList chosen = before.mid(0, several);
        // Several ids go in one field joined by commas, as in "7,8,9". Deleting all sends -1
        // together with action=all.
        fields.append({QStringLiteral("cid"), all ? QStringLiteral("-1") : chosen.join(',')});
        const auto answer = QJsonDocument::fromJson(post(QStringLiteral("/client/main/del_reply.php"), fields).body).object();
        // The default of -1 makes an answer without a code fail; toInt() alone would read it as
        // success.
        QCOMPARE(answer.value(QStringLiteral("code")).toInt(-1), 0);
        QStringList expected = before;
        if (all)
            expected.clear();
        for (const QString &id : chosen)
            expected.removeAll(id);
        // The replies not chosen must remain, and in their former order.
        QCOMPARE(ids(replies()), expected);
    }

    // Asks for the most far-reaching deletion with a bad token, so that any effect would show in
    // the list.
    void deletingWithoutSignInIsRefused()
    {
        const QStringList before = ids(replies());
        const auto answer = QJsonDocument::fromJson(post(QStringLiteral("/client/main/del_reply.php"),
                                                         {{QStringLiteral("auth_code"), QStringLiteral("1::wrong")},
                                                          {QStringLiteral("action"), QStringLiteral("all")},
                                                          {QStringLiteral("cid"), QStringLiteral("-1")}})
                                                        .body)
                                .object();
        // Here the default is 0, the opposite of deletingReplies(): an answer without a code must
        // not pass for a refusal.
        QVERIFY(answer.value(QStringLiteral("code")).toInt(0) != 0);
        QCOMPARE(ids(replies()), before);
    }
};

// Unlike the guiless variant, this macro creates the application class that fits the Qt modules
// linked in.
QTEST_MAIN(TestDevServerReading)
#include "tst_devserverReading.moc"
