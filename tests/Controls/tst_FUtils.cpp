/*
 * Sends links to a local server through the real resolver and checks three things after each call:
 * the result, the requests in the server's journal, and the log file. An empty optional means that
 * no usable answer came; an answer saying that the link is unknown is still a result, with success
 * 0. Server and environment are built anew for each data row, so request counts and log contents
 * belong to that one row.
 */
#include "Controls/FUtils.h"
#include "DevServer.h"
#include "TestEnvironment.h"
#include "data/AppLogs.h"
#include "platform/AppData.h"
#include "platform/ConnectionStatus.h"

#include <QCoroTask>
#include <QFile>
#include <QtTest>

using Veltora::Controls::FUtils;
using Veltora::Controls::UrlInfo;
using Fault = Veltora::DevServerFault;

namespace {
// A log file that does not exist gives an empty string, so an empty result means that nothing was
// logged.
QString logText()
{
    QFile f(Veltora::Platform::AppData::localFolder() + QLatin1Char('/') + Veltora::Data::AppLogs::fileName());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
} // namespace

// The link resolver against the test server's link script.
class tst_FUtils : public QObject
{
    Q_OBJECT
    std::unique_ptr<Veltora::DevServer> server;
    // Declared after the server, whose address it is built with, so it is also destroyed first.
    std::unique_ptr<Veltora::Test::TestEnvironment> env;

    std::optional<UrlInfo> resolve(const QString &link)
    {
        return QCoro::waitFor(FUtils::GetLink(link));
    }
    int linkRequests() const
    {
        int n = 0;
        // Counts by path, so other requests in the journal do not disturb the number.
        for (const auto &e : server->journal())
            n += e.path == FUtils::path() ? 1 : 0;
        return n;
    }

private slots:
    void init()
    {
        server = std::make_unique<Veltora::DevServer>();
        // The server must be listening before the environment is built, because the environment
        // takes its base address.
        QVERIFY(server->listen());
        env = std::make_unique<Veltora::Test::TestEnvironment>(server->baseUrl());
    }
    void cleanup()
    {
        // The time-out is set through a static function and would outlive the row: without this
        // reset, the 100 ms of the slow case would also apply to the tests that follow.
        FUtils::setTimeoutForTests(std::chrono::milliseconds(0));
        env.reset();
        server.reset();
    }

    void links_data()
    {
        // Qt Test runs the data function before init, when no server exists yet. The rows
        // therefore carry a placeholder, which the test replaces with the real address.
        QTest::addColumn<QString>("link"); // {BASE} is the server's address
        QTest::addColumn<int>("success");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("postId");
        QTest::addColumn<QString>("commentId");
        QTest::addColumn<bool>("opensInApp");
        QTest::newRow("article by permalink") << QStringLiteral("{BASE}/2026/12/обзор-флагмана-5193/") << 1 << "post" << "5193" << "" << true;
        QTest::newRow("article by number") << QStringLiteral("{BASE}/?p=5200") << 1 << "post" << "5200" << "" << true;
        // A comment link gives both numbers: the comment itself and the article it belongs to,
        // 5200.
        QTest::newRow("comment") << QStringLiteral("{BASE}/?comment=90001") << 1 << "comment" << "5200" << "90001" << true;
        // The server answers but does not know the comment, so the result is present with success
        // 0 and empty fields, and the link is not opened in the app.
        QTest::newRow("unknown comment") << QStringLiteral("{BASE}/?comment=1") << 0 << "" << "" << "" << false;
        QTest::newRow("another site") << QStringLiteral("https://example.org/news/2026/update") << 0 << "" << "" << "" << false;
    }
    void links()
    {
        QFETCH(QString, link);
        QFETCH(int, success);
        QFETCH(QString, type);
        QFETCH(QString, postId);
        QFETCH(QString, commentId);
        QFETCH(bool, opensInApp);
        link.replace(QLatin1String("{BASE}"), server->baseUrl());
        const std::optional<UrlInfo> info = resolve(link);
        QVERIFY(info);
        QCOMPARE(info->success, success);
        QCOMPARE(info->type, type);
        QCOMPARE(info->post_id, postId);
        QCOMPARE(info->comment_id, commentId);
        QCOMPARE(info->designatesArticleOrComment(), opensInApp);
        // One POST with the one field "url" holding the link as given.
        const auto journal = server->journal();
        QCOMPARE(linkRequests(), 1);
        QCOMPARE(journal.last().method, QStringLiteral("POST"));
        QCOMPARE(journal.last().formNames(), QStringList{QStringLiteral("url")});
        QCOMPARE(journal.last().formValue(QStringLiteral("url")), link);
        // A link that the server does not recognise is an ordinary answer, so even the rows with
        // success 0 must leave the log empty.
        QVERIFY(logText().isEmpty());
    }

    void failures_data()
    {
        QTest::addColumn<int>("fault"); // 0 none, 1 status 404, 2 not JSON, 3 dropped, 4 slow
        QTest::addColumn<bool>("logged");
        QTest::newRow("404 gives none without a log entry") << 1 << false;
        QTest::newRow("a body that is not JSON") << 2 << true;
        QTest::newRow("dropped connection") << 3 << true;
        QTest::newRow("no answer within the time-out") << 4 << true;
    }
    void failures()
    {
        QFETCH(int, fault);
        QFETCH(bool, logged);
        switch (fault) {
        // The body claims success on purpose: the status 404 has to win, and the body must not be
        // used.
        case 1: server->setFault(FUtils::path(), Fault::httpStatus(404, "{\"success\":1}")); break;
        case 2: server->setFault(FUtils::path(), Fault::notJson()); break;
        case 3: server->setFault(FUtils::path(), Fault::drop(-1)); break; // the network layer may resend once
        case 4:
            FUtils::setTimeoutForTests(std::chrono::milliseconds(100));
            // The answer comes after 2000 ms, well beyond the 100 ms allowed, so the time-out is
            // certain to come first.
            server->setFault(FUtils::path(), Fault::delay(2000));
            break;
        }
        QVERIFY(!resolve(server->baseUrl() + QStringLiteral("/?p=5200")));
        const QString log = logText();
        // Looks for the resolver's own source name, so entries from elsewhere do not count. The
        // 404 row must have none.
        QCOMPARE(log.contains(FUtils::logSource()), logged);
        if (logged)
            QVERIFY(log.contains(QLatin1String("Error")));
    }

    void missingCommentKeyIsNone()
    {
        server->setFault(FUtils::path(), Fault::rawBody("{\"success\":1,\"type\":\"post\",\"post_id\":5200}"));
        const auto info = resolve(server->baseUrl() + QStringLiteral("/?p=5200"));
        QVERIFY(info);
        // The number 5200 in the JSON arrives as the string "5200".
        QCOMPARE(info->post_id, QStringLiteral("5200"));
        // Tests for null, which is stricter than empty: a missing key differs from a key with an
        // empty value.
        QVERIFY(info->comment_id.isNull());
    }

    void offline()
    {
        // The level None is wrapped in both optionals explicitly; written without the outer type,
        // it would be less clear which layer is filled.
        Veltora::Platform::ConnectionStatus::setForTests(
            std::optional<std::optional<Veltora::Platform::ConnectivityLevel>>(Veltora::Platform::ConnectivityLevel::None));
        QVERIFY(!resolve(server->baseUrl() + QStringLiteral("/?p=5200")));
        // The connection is checked before anything is sent, so the server sees no request
        // although it is reachable.
        QCOMPARE(linkRequests(), 0);
        const QString log = logText();
        QVERIFY(log.contains(FUtils::logSource() + QStringLiteral(": No network connection")));
        QVERIFY(log.contains(QLatin1String("Error")));
    }

    void noLink()
    {
        // A null link ends before the request and, unlike being offline, counts as nothing to do:
        // no result and no log entry.
        QVERIFY(!resolve(QString()));
        QCOMPARE(linkRequests(), 0);
        QVERIFY(logText().isEmpty());
    }
};

QTEST_MAIN(tst_FUtils)
#include "tst_FUtils.moc"
