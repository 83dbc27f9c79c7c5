// The feed and comment collections against the test server: the paging addresses, end of
// paging, offline, refused pages and failed pages (asked for again).

#include "DataTestUtil.h"
#include "DevServerFixture.h"
#include "TestEnvironment.h"

#include "data/PagingCollections.h"
#include "platform/Http.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Veltora;
using namespace Veltora::Data;

// Runs NewsCollection and CommentsCollection against a local test server, and checks each result
// from two sides: the requests in the server's journal, and the paging state the collection is
// left with. The address tests only build a collection and ask it for a page address; the others
// load pages through LoadMoreItemsAsync and read the count, the current page and whether more can
// come. Faults set on the server before a load stand for bad replies. Every test function and data
// row gets its own environment and server from init, so journals and faults do not carry over.
class PagingCollectionsTest : public QObject
{
    Q_OBJECT

private:
    // The address already carries a query, so the collections can append their paging parameters
    // with an ampersand.
    QString feed() const { return m_site->url(QStringLiteral("/client/main/get_all.php?isuwp=1")); }
    QString stream() const { return m_site->url(QStringLiteral("/client/main/get_commentlist.php?isuwp=1")); }

    // Gives the query of the latest request for the path, or a null string when the path was not
    // asked, so a missing request shows up as a failed comparison and not as a crash.
    static QString lastQuery(DevServer &server, const QString &path)
    {
        const auto entries = server.journalFor(path);
        return entries.isEmpty() ? QString() : entries.last().query;
    }

private slots:
    // Qt Test calls this before each test function and again before each data row. The environment
    // comes first and the server second; cleanup takes them down in the opposite order.
    void init()
    {
        m_env = std::make_unique<Test::TestEnvironment>();
        m_site = std::make_unique<Test::DevServerFixture>();
        QVERIFY(m_site->ok());
    }
    void cleanup()
    {
        // The time-out is set outside any collection and would outlive the test. A failed QCOMPARE
        // returns from the test at once and skips a reset further down, so it is undone here as
        // well.
        setPagingTimeoutForTests({});
        m_site.reset();
        m_env.reset();
    }

    // The feed pages by 20, so the offset is (page - 1) * 20: page 3 gives 40. A null and an empty
    // category both leave the category parameter out.
    void newsAddresses_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<quint32>("page");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("page 1, no category") << QString() << 1u << "&offset=0";
        QTest::newRow("page 2, empty category") << QString("") << 2u << "&offset=20";
        QTest::newRow("page 3, category 5") << "5" << 3u << "&offset=40&category=5";
    }

    void newsAddresses()
    {
        QFETCH(QString, category);
        QFETCH(quint32, page);
        QFETCH(QString, suffix);
        NewsCollection c(QStringLiteral("A"), category, std::nullopt);
        QCOMPARE(c.PageAddress(page), QStringLiteral("A") + suffix);
    }

    // The offset steps by the page size, so size 50 puts page 2 at 50 and size 20 puts page 4 at
    // 60. With -1 the step falls back to 20, while the limit is still sent as -1.
    void commentsAddresses_data()
    {
        QTest::addColumn<int>("perpage");
        QTest::addColumn<quint32>("page");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("no size, page 1") << -1 << 1u << "&offset=0&limit=-1";
        QTest::newRow("no size, page 2") << -1 << 2u << "&offset=20&limit=-1";
        QTest::newRow("size 20, page 4") << 20 << 4u << "&offset=60&limit=20";
        QTest::newRow("size 50, page 2") << 50 << 2u << "&offset=50&limit=50";
    }

    void commentsAddresses()
    {
        QFETCH(int, perpage);
        QFETCH(quint32, page);
        QFETCH(QString, suffix);
        CommentsCollection c(QStringLiteral("A"), std::nullopt, perpage);
        QCOMPARE(c.PageAddress(page), QStringLiteral("A") + suffix);
    }

    // What the server is asked, page after page.
    void requestsCarryThePagingParameters()
    {
        // The address brings isuwp=1 itself; offset and category must follow it in this order,
        // because the whole query is compared as text.
        NewsCollection news(feed(), QStringLiteral("2"), std::nullopt);
        Test::await(news.LoadMoreItemsAsync(20));
        QCOMPARE(lastQuery(m_site->server(), QStringLiteral("/client/main/get_all.php")), QStringLiteral("isuwp=1&offset=0&category=2"));

        CommentsCollection comments(stream(), std::nullopt, -1);
        Test::await(comments.LoadMoreItemsAsync(20));
        // The second load on the same collection must move on to page 2, which is offset 20 even
        // though no page size was given.
        Test::await(comments.LoadMoreItemsAsync(20));
        const auto entries = m_site->server().journalFor(QStringLiteral("/client/main/get_commentlist.php"));
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0).query, QStringLiteral("isuwp=1&offset=0&limit=-1"));
        QCOMPARE(entries.at(1).query, QStringLiteral("isuwp=1&offset=20&limit=-1"));
        QCOMPARE(entries.at(0).method, QStringLiteral("GET"));
    }

    void feedEndsAfterAnEmptyPage()
    {
        NewsCollection c(feed(), QString(), std::nullopt);
        const int total = m_site->server().articleCount();
        int pages = 0;
        // The bound of 50 stops the loop if the collection keeps promising more; the check after
        // it then fails instead of the test hanging.
        while (c.HasMoreItems() && pages < 50) {
            Test::await(c.LoadMoreItemsAsync(20));
            ++pages;
        }
        QVERIFY(!c.HasMoreItems());
        QCOMPARE(c.count(), total);
        // Rounds up to whole pages: 40 articles give 59 / 20 = 2, and 41 give 60 / 20 = 3.
        const int fullPages = (total + 19) / 20;
        // Every page, then the empty one that ends the paging (and brings no page).
        QCOMPARE(m_site->server().journalFor(QStringLiteral("/client/main/get_all.php")).size(), fullPages + 1);
        QCOMPARE(c.CurrentPage(), quint32(fullPages));
        // Item views ask through canFetchMore, so it has to agree with HasMoreItems or a view
        // would go on requesting pages.
        QVERIFY(!c.canFetchMore(QModelIndex()));
    }

    void invalidPageEndsTheFeed()
    {
        // The reply is well formed and even holds a product, but success is 0. That ends the
        // paging for good and the product is not taken, unlike the failures in pageWithoutResult,
        // which leave the paging open.
        m_site->server().setFault(QStringLiteral("/client/main/get_all.php"),
                                  DevServer::Fault::rawBody(R"({"success":0,"products":[{"pid":"1"}]})"));
        NewsCollection c(feed(), QString(), std::nullopt);
        QCOMPARE(Test::await(c.LoadMoreItemsAsync(20)), 0u);
        QVERIFY(!c.HasMoreItems());
    }

    void offlineAsksNothing()
    {
        Test::setOnline(false);
        ItemList<NewsSchema> cached{Test::news(QStringLiteral("c1"))};
        // The cached item is handed over but must not appear: offline the load stops before it
        // fills the list, so the count below stays 0 and LoadingCompleted is not raised.
        NewsCollection c(feed(), QString(), cached);
        QSignalSpy completed(&c, &IncrementalLoadingCollectionBase::LoadingCompleted);
        QCOMPARE(Test::await(c.LoadMoreItemsAsync(20)), 0u);
        QCOMPARE(c.CurrentPage(), 0u);
        QCOMPARE(c.count(), 0);
        QCOMPARE(completed.count(), 0);
        QVERIFY(m_site->server().journal().isEmpty());
    }

    // A page that brings nothing takes the counter back, says so, and the next load asks for
    // the same page; the collection keeps working.
    void pageWithoutResult_data()
    {
        // 0 status 404, 1 status 500, 2 not JSON, 3 dropped, 4 wrong type, 5 cut off mid-body,
        // 6 held back past the time-out, 7 past the size cap
        QTest::addColumn<int>("kind");
        // True where the load must leave one entry in the log. The two status rows expect none: a
        // plain HTTP error status is not logged.
        QTest::addColumn<bool>("logged");
        QTest::addColumn<QString>("logLine"); // what the log says, when it matters
        QTest::newRow("status 404") << 0 << false << QString();
        QTest::newRow("status 500") << 1 << false << QString();
        QTest::newRow("unreadable body") << 2 << true << QStringLiteral("Unreadable reply");
        QTest::newRow("dropped connection") << 3 << true << QString();
        QTest::newRow("wrong-typed field") << 4 << true << QStringLiteral("Unreadable reply");
        QTest::newRow("connection lost mid-body") << 5 << true << QString();
        QTest::newRow("time-out") << 6 << true << QStringLiteral("Time-out");
        QTest::newRow("body past the cap") << 7 << true << QStringLiteral("Reply too large");
    }

    void pageWithoutResult()
    {
        QFETCH(int, kind);
        QFETCH(bool, logged);
        QFETCH(QString, logLine);
        const QString path = QStringLiteral("/client/main/get_all.php");
        DevServer::Fault fault;
        switch (kind) {
        case 0: fault = DevServer::Fault::httpStatus(404); break;
        case 1: fault = DevServer::Fault::httpStatus(500); break;
        case 2: fault = DevServer::Fault::notJson(); break;
        case 3: fault = DevServer::Fault::drop(2); break; // the network stack retries a GET once
        case 4: fault = DevServer::Fault::wrongType(QStringLiteral("success"), "\"yes\""); break;
        case 5: fault = DevServer::Fault::truncate(R"({"success":1,"products":[{"pid":"1"})", -1); break;
        case 6: fault = DevServer::Fault::delay(5000, -1); break;
        // One byte over the limit is the smallest body that has to be turned down.
        default: fault = DevServer::Fault::huge(Platform::Http::DataBodyLimit + 1, false, -1); break;
        }
        // Only the time-out row gets the short limit of 200 ms, far below the 5000 ms for which
        // its reply is held back.
        setPagingTimeoutForTests(std::chrono::milliseconds(kind == 6 ? 200 : 0));
        Test::clearLog();
        ItemList<NewsSchema> cached{Test::news(QStringLiteral("c1"))};
        NewsCollection c(feed(), QString(), cached);
        m_site->server().setFault(path, fault);
        // Both spies have to be connected before the load starts, or the LoadingStarted signal
        // could be missed.
        QSignalSpy started(&c, &IncrementalLoadingCollectionBase::LoadingStarted);
        QSignalSpy completed(&c, &IncrementalLoadingCollectionBase::LoadingCompleted);

        QCOMPARE(Test::await(c.LoadMoreItemsAsync(20)), 0u);
        QCOMPARE(c.CurrentPage(), 0u);
        QCOMPARE(started.count(), 1);
        QCOMPARE(completed.count(), 1);
        // The signal carries the number of items that arrived, which is 0 here, the same as the
        // task's result.
        QCOMPARE(completed.first().first().toUInt(), 0u);
        // Paging must stay open after a failure, otherwise the second load below would not ask the
        // server.
        QVERIFY(c.HasMoreItems());
        QCOMPARE(c.count(), 1); // the cached item still shows
        QCOMPARE(Test::logEntries(QStringLiteral("NewsCollection.LoadPageItemsAsync")), logged ? 1 : 0);
        QVERIFY2(Test::logText().contains(logLine), qPrintable(Test::logText()));
        // A transport failure is never taken for an unreadable reply.
        if (kind >= 5)
            QVERIFY(!Test::logText().contains(QStringLiteral("Unreadable reply")));

        // The fault is over: the same page is asked for again and arrives.
        m_site->server().clearFaults();
        setPagingTimeoutForTests({});
        QCOMPARE(Test::await(c.LoadMoreItemsAsync(20)), 20u);
        QCOMPARE(c.CurrentPage(), 1u);
        // The first page that arrives replaces the cached item: 20 items, not 21.
        QCOMPARE(c.count(), 20);
        const auto entries = m_site->server().journalFor(path);
        QCOMPARE(entries.last().status, 200);
        // Offset 0 shows that page 1 was asked for again. Had the counter kept its step, this
        // would read 20.
        QCOMPARE(entries.last().queryValue(QStringLiteral("offset")), QStringLiteral("0"));
    }

    void commentsFailureIsAskedForAgain()
    {
        const QString path = QStringLiteral("/client/main/get_commentlist.php");
        // The page size of 5 given here decides how much is loaded; the 20 passed to
        // LoadMoreItemsAsync does not.
        CommentsCollection c(stream(), std::nullopt, 5);
        QCOMPARE(Test::await(c.LoadMoreItemsAsync(20)), 5u);
        m_site->server().setFault(path, DevServer::Fault::notJson());
        Test::clearLog();
        QCOMPARE(Test::await(c.LoadMoreItemsAsync(20)), 0u);
        // Page 1 was already in, so the failed page 2 takes the counter back to 1 and not to 0.
        QCOMPARE(c.CurrentPage(), 1u);
        QCOMPARE(Test::logEntries(QStringLiteral("CommentsCollection.LoadPageItemsAsync")), 1);
        QCOMPARE(Test::await(c.LoadMoreItemsAsync(20)), 5u);
        const auto entries = m_site->server().journalFor(path);
        QCOMPARE(entries.size(), 3);
        // The failed request and its repeat both ask for page 2, at offset (2 - 1) * 5 = 5.
        QCOMPARE(entries.at(1).queryValue(QStringLiteral("offset")), QStringLiteral("5"));
        QCOMPARE(entries.at(2).queryValue(QStringLiteral("offset")), QStringLiteral("5"));
        QCOMPARE(c.count(), 10);
    }

    void cachedListIsCopied()
    {
        ItemList<NewsSchema> cached{Test::news(QStringLiteral("c1")), Test::news(QStringLiteral("c2"))};
        // A failed page leaves the cached items on show, which lets the test look at them after
        // the load.
        m_site->server().setFault(QStringLiteral("/client/main/get_all.php"), DevServer::Fault::httpStatus(500));
        NewsCollection c(feed(), QString(), cached);
        // The caller's list changes after the collection was built. If the two shared their
        // contents, the second item would now read "other".
        cached.removeLast();
        cached.append(Test::news(QStringLiteral("other")));
        Test::await(c.LoadMoreItemsAsync(20));
        QCOMPARE(c.count(), 2);
        QCOMPARE(c.at(1)->PID(), QStringLiteral("c2"));
    }

    void collectionGoneWhileThePageIsOnItsWay_data()
    {
        QTest::addColumn<bool>("comments");
        QTest::newRow("news") << false;
        QTest::newRow("comments") << true;
    }

    // The collection is destroyed while the server holds its page back: the late answer
    // touches nothing of it.
    void collectionGoneWhileThePageIsOnItsWay()
    {
        QFETCH(bool, comments);
        const QString path = comments ? QStringLiteral("/client/main/get_commentlist.php")
                                      : QStringLiteral("/client/main/get_all.php");
        // Holding the reply back for 300 ms leaves time to delete the collection while the request
        // is under way.
        m_site->server().setFault(path, DevServer::Fault::delay(300));
        IncrementalLoadingCollectionBase *c = nullptr;
        if (comments)
            c = new CommentsCollection(stream(), std::nullopt, 20);
        else
            c = new NewsCollection(feed(), QString(), std::nullopt);
        QCoro::Task<quint32> loading = c->LoadMoreItemsAsync(20);
        // Waits until the request has reached the server, so that the deletion falls between
        // request and reply.
        QTRY_COMPARE(m_site->server().journalFor(path).size(), 1);
        // If the load had already finished, deleting the collection would prove nothing.
        QVERIFY(!loading.isReady());
        delete c;
        // The task outlives its collection and still has to finish, with 0 as its result, or code
        // awaiting it would hang.
        QTRY_VERIFY_WITH_TIMEOUT(loading.isReady(), 5000);
        QCOMPARE(Test::await(std::move(loading)), 0u);
    }

    void disposedCollectionAsksNothing()
    {
        NewsCollection c(feed(), QString(), std::nullopt);
        // After Dispose a load must return 0 straight away, without a request.
        c.Dispose();
        QCOMPARE(Test::await(c.LoadMoreItemsAsync(20)), 0u);
        QVERIFY(m_site->server().journal().isEmpty());
    }

private:
    std::unique_ptr<Test::TestEnvironment> m_env;
    std::unique_ptr<Test::DevServerFixture> m_site;
};

// QTEST_MAIN supplies the application object and event loop that the awaited network calls need.
// The moc include below it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(PagingCollectionsTest)
#include "tst_PagingCollections.moc"
