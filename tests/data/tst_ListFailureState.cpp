// What a paged list shows when its pages fail: the reason, first page or later page, a saved
// copy, and that a successful retry clears it. Against the test server and a closed port.

#include "DataTestUtil.h"
#include "DevServerFixture.h"
#include "TestEnvironment.h"

#include "data/ListFailureState.h"
#include "data/PagingCollections.h"
#include "platform/Clock.h"

#include <QTcpServer>
#include <QtTest>

using namespace Veltora;
using namespace Veltora::Data;

Q_DECLARE_METATYPE(Veltora::DevServerFault)

namespace {
// A port on which nothing listens: connections to it are refused.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

ItemList<NewsSchema> savedList()
{
    ItemList<NewsSchema> list;
    auto item = QSharedPointer<NewsSchema>::create();
    item->setTitle(QStringLiteral("Сохранённая статья"));
    list.append(item);
    return list;
}
} // namespace

class ListFailureStateTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Test::TestEnvironment> m_env;
    std::unique_ptr<Test::DevServerFixture> m_site;

    QString feedPath() const { return QStringLiteral("/client/main/get_all.php"); }

private slots:
    void init()
    {
        m_env = std::make_unique<Test::TestEnvironment>();
        m_site = std::make_unique<Test::DevServerFixture>();
        QVERIFY(m_site->ok());
    }
    void cleanup()
    {
        Platform::MonotonicClock::setInstance(nullptr);
        m_site.reset();
        m_env.reset();
    }

    void failures_data()
    {
        QTest::addColumn<QString>("fault"); // refused, stall, or a server fault below
        QTest::addColumn<DevServerFault>("serverFault");
        QTest::addColumn<bool>("saved");    // a saved copy shows before the first page
        QTest::addColumn<int>("failedPage");
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("retryText");
        const DevServerFault none;
        QTest::newRow("refused") << "refused" << none << false << 1 << int(LoadFailure::Connection)
                                 << "Не удалось связаться с сервером" << "Обновить";
        QTest::newRow("500") << "server" << DevServerFault::httpStatus(500) << false << 1 << int(LoadFailure::Server)
                             << "Сервер ответил ошибкой" << "Обновить";
        QTest::newRow("404") << "server" << DevServerFault::httpStatus(404) << false << 1 << int(LoadFailure::Server)
                             << "Сервер ответил ошибкой" << "Обновить";
        QTest::newRow("not JSON") << "server" << DevServerFault::notJson() << false << 1 << int(LoadFailure::Server)
                                  << "Сервер ответил ошибкой" << "Обновить";
        // (A dropped connection is asked again once by the network stack: drop both.)
        QTest::newRow("dropped") << "server" << DevServerFault::drop(2) << false << 1 << int(LoadFailure::Connection)
                                 << "Не удалось связаться с сервером" << "Обновить";
        QTest::newRow("stall past the time-out") << "stall" << none << false << 1 << int(LoadFailure::Timeout)
                                                 << "Сервер не отвечает" << "Обновить";
        QTest::newRow("500 over a saved copy") << "server" << DevServerFault::httpStatus(500) << true << 1
                                               << int(LoadFailure::Server)
                                               << "Показан сохранённый список: сервер ответил ошибкой" << "Обновить";
        QTest::newRow("later page 500") << "server" << DevServerFault::httpStatus(500) << false << 2
                                        << int(LoadFailure::Server)
                                        << "Продолжение не загрузилось: сервер ответил ошибкой" << "Повторить";
        QTest::newRow("later page refused") << "refused" << none << false << 2 << int(LoadFailure::Connection)
                                            << "Продолжение не загрузилось: не удалось связаться с сервером"
                                            << "Повторить";
    }
    void failures()
    {
        QFETCH(QString, fault);
        QFETCH(DevServerFault, serverFault);
        QFETCH(bool, saved);
        QFETCH(int, failedPage);
        QFETCH(int, failure);
        QFETCH(QString, message);
        QFETCH(QString, retryText);

        const QString good = m_site->url(feedPath() + QStringLiteral("?isuwp=1"));
        const QString refused = QStringLiteral("http://127.0.0.1:%1%2?isuwp=1").arg(closedPort()).arg(feedPath());
        // A later page fails on an address that served the first: the refused case moves the
        // collection's address by showing a list from the good one first.
        const bool laterPage = failedPage == 2;
        auto cached = saved ? std::optional<ItemList<NewsSchema>>(savedList()) : std::nullopt;
        NewsCollection collection(fault == QLatin1String("refused") && !laterPage ? refused : good, QString(), cached);
        ListFailureState state;
        state.watch(&collection);
        QSignalSpy retried(&state, &ListFailureState::RetryRequested);

        if (laterPage) {
            QVERIFY(Test::await(collection.LoadMoreItemsAsync(20)) > 0);
            QVERIFY(!state.FirstPageFailed() && !state.LaterPageFailed());
        }
        const int shownBefore = collection.count();
        Platform::ManualClock clock;
        if (fault == QLatin1String("server")) {
            m_site->server().setFault(feedPath(), serverFault);
        } else if (fault == QLatin1String("stall")) {
            m_site->server().setFault(feedPath(), DevServerFault::delay(10 * 60 * 1000));
            Platform::MonotonicClock::setInstance(&clock);
        } else if (laterPage) {
            m_site.reset(); // the server went away between two pages
        }
        const int asked = m_site ? m_site->server().journalFor(feedPath()).size() : 0;
        QCoro::Task<quint32> load = collection.LoadMoreItemsAsync(20);
        if (fault == QLatin1String("stall")) {
            QTRY_COMPARE_WITH_TIMEOUT(m_site->server().journalFor(feedPath()).size(), asked + 1, Test::LoadTimeoutMs);
            clock.advance(NewsCollection::RequestTimeout.count() + 1);
        }
        QTRY_VERIFY_WITH_TIMEOUT(load.isReady(), Test::LoadTimeoutMs);

        QCOMPARE(int(state.Failure()), failure);
        QCOMPARE(state.FirstPageFailed(), failedPage == 1);
        QCOMPARE(state.LaterPageFailed(), failedPage == 2);
        QCOMPARE(state.ShowsSavedCopy(), saved);
        QCOMPARE(state.Message(), message);
        QCOMPARE(state.RetryText(), retryText);
        // What the list showed stays: the saved copy (put in by the first load), or the pages that came.
        QCOMPARE(collection.count(), saved ? 1 : shownBefore);
        if (!m_site || fault == QLatin1String("refused"))
            return; // nothing to retry against

        // The button asks the same page again; once it comes the notice goes.
        Platform::MonotonicClock::setInstance(nullptr);
        m_site->server().clearFaults();
        QSignalSpy completed(&collection, &IncrementalLoadingCollectionBase::LoadingCompleted);
        state.Retry();
        QVERIFY(completed.wait(Test::LoadTimeoutMs) || completed.count() > 0);
        QCOMPARE(retried.count(), 0);
        QCOMPARE(state.Failure(), LoadFailure::None);
        QVERIFY(!state.FirstPageFailed() && !state.LaterPageFailed());
        QVERIFY(collection.count() > (saved ? 1 : shownBefore));
        const auto asks = m_site->server().journalFor(feedPath());
        QCOMPARE(asks.last().queryValue(QStringLiteral("offset")), QString::number((failedPage - 1) * 20));
    }

    void endOfListIsNoFailure()
    {
        NewsCollection collection(m_site->url(feedPath() + QStringLiteral("?isuwp=1")), QString(), std::nullopt);
        ListFailureState state;
        state.watch(&collection);
        // A readable page without items: the list has ended, nothing failed.
        m_site->server().setFault(feedPath(), DevServerFault::rawBody(R"({"success":1,"products":[]})"));
        Test::await(collection.LoadMoreItemsAsync(20));
        QVERIFY(!collection.HasMoreItems());
        QCOMPARE(state.Failure(), LoadFailure::None);
        QVERIFY(state.Message().isEmpty());
    }

    void offlineAndNewCollection()
    {
        ListFailureState state;
        QSignalSpy retried(&state, &ListFailureState::RetryRequested);
        state.showOffline(true);
        QVERIFY(state.ShowsSavedCopy());
        QCOMPARE(state.Message(), QStringLiteral("Показан сохранённый список: нет подключения к интернету"));
        // Nothing to ask again: the page's own refresh runs.
        state.Retry();
        QCOMPARE(retried.count(), 1);
        state.showOffline(false);
        QCOMPARE(state.Message(), QStringLiteral("Нет подключения к интернету"));
        // A fresh collection (a refresh) starts clean.
        NewsCollection collection(m_site->url(feedPath() + QStringLiteral("?isuwp=1")), QString(), std::nullopt);
        state.watch(&collection);
        QCOMPARE(state.Failure(), LoadFailure::None);
    }
};

QTEST_MAIN(ListFailureStateTest)
#include "tst_ListFailureState.moc"
