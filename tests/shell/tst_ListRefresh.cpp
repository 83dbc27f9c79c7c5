// What every reading list keeps when a refresh fails, in the real shell against the test server:
// the feed, the favourites, the comment stream, the replies and an article's comments, with the
// server stopped, answering 500, stalling and with no connection.
#include "ListPages.h"
#include "Views/ArticleDetail/ArticleDetail.h"
#include "data/DataSources.h"
#include "data/PagingCollections.h"
#include "framework/ListViewExtensions.h"
#include "framework/WindowBounds.h"
#include "platform/Clock.h"

using namespace Veltora;
using namespace Veltora::Test;
using Views::ArticleDetail;

namespace {
const QString replist = QStringLiteral("/client/main/get_replist.php");
} // namespace

class tst_ListRefresh : public QObject
{
    Q_OBJECT
    ShellHarness shell;
    std::unique_ptr<Platform::ManualClock> clock;
    std::unique_ptr<DevServer> revived; // the server started again where the stopped one listened

    bool click(QQuickItem *item) { return clickItem(shell.window(), item); }
    Platform::Page *openFromMenu(const QString &pageType) { return Test::openFromMenu(shell, pageType); }
    void pullDown(QQuickItem *list) { Test::pullDown(shell.window(), list); }
    // The server goes away (its port refuses connections); the client keeps its address.
    quint16 stopServer()
    {
        const QString base = shell.site->base();
        const quint16 port = shell.site->server().port();
        shell.site.reset();
        shell.env->setServerBase(base);
        return port;
    }

private slots:
    void initTestCase() { ShellHarness::registerTypes(); }
    void init() { QVERIFY(shell.setUp()); }
    void cleanup()
    {
        Controls::WindowBounds::setForTests(std::nullopt);
        shell.tearDown();
        Platform::MonotonicClock::setInstance(nullptr);
        clock.reset();
        revived.reset();
    }

    // A refresh that fails over a list the reader sees keeps the list, with one line over it
    // saying why, and the list stays usable; the line's button brings the new list once the
    // server is back. The refresh is the page's button, or offline a pull (the feed's and the
    // favourites' refresh then only say there is no connection).
    void failedRefreshKeepsTheList_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message"); // of the line; empty: the offline dialog instead
        const char *lists[] = {"feed", "favourites", "stream", "replies", "article"};
        for (const char *list : lists) {
            const bool articles = QByteArray(list) == "feed" || QByteArray(list) == "favourites";
            const struct
            {
                const char *fault, *message;
            } faults[] = {
                {"refused", "Список не обновлён: не удалось связаться с сервером"},
                {"500", "Список не обновлён: сервер ответил ошибкой"},
                {"stall", "Список не обновлён: сервер не отвечает"},
                {"offline", articles ? "" : "Список не обновлён: нет подключения к интернету"},
            };
            for (const auto &f : faults)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QString::fromLatin1(list), QString::fromLatin1(f.fault))))
                    << QString::fromLatin1(list) << QString::fromLatin1(f.fault) << QString::fromUtf8(f.message);
        }
        // The narrow article: the comments' item of the pivot.
        QTest::newRow("narrow article, 500") << "narrow article" << "500" << "Список не обновлён: сервер ответил ошибкой";
    }
    void failedRefreshKeepsTheList()
    {
        QFETCH(QString, list);
        QFETCH(QString, fault);
        QFETCH(QString, message);
        const bool signedIn = list == QLatin1String("favourites") || list == QLatin1String("replies");
        if (signedIn)
            shell.signIn();
        const bool narrow = list == QLatin1String("narrow article");
        if (narrow) {
            list = QStringLiteral("article");
            Controls::WindowBounds::setForTests(QRectF(0, 0, 400, 760));
        }
        QVERIFY(shell.start(narrow ? 400 : 1400));
        const QString path = list == QLatin1String("feed")         ? QStringLiteral("/client/main/get_all.php")
                           : list == QLatin1String("favourites")   ? QStringLiteral("/client/main/get_favorites.php")
                           : list == QLatin1String("stream")       ? QStringLiteral("/client/main/get_commentlist.php")
                           : list == QLatin1String("replies")      ? replist
                                                                   : QStringLiteral("/client/main/get_comments.php");
        const QString pageType = list == QLatin1String("feed")       ? QStringLiteral("NewsList")
                               : list == QLatin1String("favourites") ? QStringLiteral("FavoritesList")
                               : list == QLatin1String("stream")     ? QStringLiteral("CommentsList")
                                                                     : QStringLiteral("RepliesList");
        // The list on screen, and what it shows.
        Platform::Page *page = nullptr;
        std::function<QStringList()> shownIds;
        if (list == QLatin1String("article")) {
            // An article with comments, opened by its card.
            const QStringList ids = shell.site->server().articleIds();
            int row = 0;
            while (row < 8 && shell.site->server().commentIds(ids.at(row)).size() < 3)
                ++row;
            QVERIFY(row < 8);
            QQuickItem *card = nullptr;
            QTRY_VERIFY((card = shownBelow(shell.newsPage()->Item(), QStringLiteral("FeedItem%1").arg(row))));
            QVERIFY(click(card));
            QTRY_VERIFY_WITH_TIMEOUT(ShellHarness::current<ArticleDetail>()
                                         && ShellHarness::current<ArticleDetail>()->navigationDone(),
                                     Test::LoadTimeoutMs);
            auto *article = ShellHarness::current<ArticleDetail>();
            page = article;
            if (narrow) {
                // The pivot's comments item, by its header.
                QQuickItem *header = nullptr;
                QList<QQuickItem *> pending{article->Item()};
                while (!pending.isEmpty() && !header) {
                    QQuickItem *next = pending.takeFirst();
                    if (next->inherits("QQuickTabButton") && next->property("text").toString() == QStringLiteral("Комментарии")
                        && next->isVisible())
                        header = next;
                    pending.append(next->childItems());
                }
                QVERIFY(click(header));
                QTRY_COMPARE(article->findElement(QStringLiteral("PivotContainer"))->property("currentIndex").toInt(), 1);
                // The comments' item has slid in.
                QQuickItem *comments = article->findElement(QStringLiteral("CommentsItem"));
                QVERIFY(comments);
                QTRY_COMPARE(comments->mapToScene(QPointF(0, 0)).x(), article->Item()->mapToScene(QPointF(0, 0)).x());
            }
            QPointer<ArticleDetail> weak(article);
            shownIds = [weak] {
                QStringList out;
                if (weak)
                    for (const auto &c : weak->Model()->CommentsModel()->CommentsList())
                        out << c->ComID();
                return out;
            };
        } else {
            if (list != QLatin1String("feed")) {
                if (signedIn)
                    QVERIFY(menuEntryShown(shell, pageType));
                page = openFromMenu(pageType);
            } else {
                page = shell.newsPage();
            }
            QVERIFY(page);
            QPointer<Platform::Page> weak(page);
            if (auto *articles = qobject_cast<Views::ArticleListPage *>(page))
                shownIds = [weak, articles] { return weak ? shownArticleIds(articles) : QStringList(); };
            else
                shownIds = [weak, page] { return weak ? idsOf(shownComments(qobject_cast<Views::CommentListPage *>(page))) : QStringList(); };
        }
        QTRY_VERIFY_WITH_TIMEOUT(shownIds().size() > 2, Test::LoadTimeoutMs);
        // Settled first: a list shorter than a page (the favourites) asks for the page after it at
        // once, and a fault set before that request would meet it instead of the refresh.
        Data::IncrementalLoadingCollectionBase *paging = nullptr;
        if (auto *articles = qobject_cast<Views::ArticleListPage *>(page))
            paging = articles->ViewModel()->ArticleModel()->pagingCollection();
        else if (auto *comments = qobject_cast<Views::CommentListPage *>(page))
            paging = comments->ViewModel()->CommentsModel()->pagingCollection();
        if (paging)
            QTRY_VERIFY_WITH_TIMEOUT(!paging->IsLoading()
                                         && (paging->count() >= int(Data::IncrementalLoadingCollectionBase::FetchCount)
                                             || !paging->HasMoreItems()),
                                     LoadTimeoutMs);
        const QStringList before = shownIds();
        QVERIFY(!shownBelow(page->Item(), QStringLiteral("ListFailureLine")));

        // The fault.
        quint16 port = 0;
        if (fault == QLatin1String("refused")) {
            port = stopServer();
        } else if (fault == QLatin1String("offline")) {
            port = stopServer();
            ShellHarness::goOffline();
        } else if (fault == QLatin1String("500")) {
            shell.site->server().setFault(path, DevServerFault::httpStatus(500, {}, -1));
        } else {
            shell.site->server().setFault(path, DevServerFault::delay(10 * 60 * 1000));
            clock = std::make_unique<Platform::ManualClock>();
            Platform::MonotonicClock::setInstance(clock.get());
        }
        const int asked = shell.site ? int(shell.site->server().journalFor(path).size()) : 0;

        // The refresh, as the reader asks for it.
        const bool byPull = fault == QLatin1String("offline") && list != QLatin1String("article");
        if (byPull) {
            QQuickItem *view = page->findElement(list == QLatin1String("feed") || list == QLatin1String("favourites")
                                                     ? QStringLiteral("MainPostsList") : QStringLiteral("CommentsList"));
            QVERIFY(view);
            pullDown(view);
        } else {
            QQuickItem *bar = page->findElement(narrow ? QStringLiteral("cb3") : list == QLatin1String("article") ? QStringLiteral("cb1")
                                                                                                              : QStringLiteral("cb"));
            QVERIFY(bar);
            QQuickItem *button = nullptr;
            QTRY_VERIFY((button = shownBelow(bar, QStringLiteral("AppBarButton_Обновить"))));
            QVERIFY(click(button));
        }
        // A stalled request's time passes while the line is awaited: once is not enough when the
        // request's own clock starts after the server saw it.
        const auto timePasses = [&] {
            if (fault != QLatin1String("stall"))
                return;
            const auto timeout = list == QLatin1String("article") ? Data::DataSourceTimeout : Data::NewsCollection::RequestTimeout;
            clock->advance(timeout.count() + 1);
        };
        if (fault == QLatin1String("stall"))
            QTRY_VERIFY_WITH_TIMEOUT(int(shell.site->server().journalFor(path).size()) > asked, LoadTimeoutMs);

        QQuickItem *line = nullptr;
        if (message.isEmpty()) {
            // Offline the feed's refresh only says so; the list stays.
            QTRY_COMPARE(shell.dialogs->shown.size(), 1);
            QCOMPARE(shell.dialogs->shown.first().Content, QStringLiteral("Нет подключения к интернету для подгрузки новостей"));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT((timePasses(), line = shownBelow(page->Item(), QStringLiteral("ListFailureLine"))),
                                     LoadTimeoutMs);
            QCOMPARE(textBelow(line, QStringLiteral("ListFailureText")), message);
            // Whole, also in a narrow window.
            QTRY_VERIFY(!shownBelow(line, QStringLiteral("ListFailureText"))->property("truncated").toBool());
            QCOMPARE(textBelow(line, QStringLiteral("ListFailureRetry")), QStringLiteral("Обновить"));
            // Above the list, at its top: no item hides under it.
            QVERIFY(line->mapToScene(QPointF(0, 0)).y() < page->Item()->mapToScene(QPointF(0, page->Item()->height() / 3)).y());
            QQuickItem *shownList = list == QLatin1String("article") ? ShellHarness::current<ArticleDetail>()->commentsList()
                                  : page->findElement(list == QLatin1String("stream") || list == QLatin1String("replies")
                                                          ? QStringLiteral("CommentsList") : QStringLiteral("MainPostsList"));
            const double lineBottom = line->mapToScene(QPointF(0, line->height())).y();
            QTRY_VERIFY(shownList->mapToScene(QPointF(0, 0)).y() >= lineBottom - 0.5);
        }
        // The list the reader had stays, and its items still open.
        QCOMPARE(shownIds(), before);
        if (fault == QLatin1String("500"))
            QVERIFY(shell.screenshot(QStringLiteral("refresh-failed-") + (narrow ? QStringLiteral("narrow-") : QString()) + list));
        if (list == QLatin1String("feed") || list == QLatin1String("favourites")) {
            QQuickItem *card = shownBelow(page->Item(), QStringLiteral("FeedItem0"));
            QVERIFY(card);
            if (list == QLatin1String("feed") && fault == QLatin1String("refused"))
                QVERIFY(shell.screenshot(QStringLiteral("refresh-failed-feed-refused")));
            if (fault != QLatin1String("offline") && fault != QLatin1String("refused")) {
                QVERIFY(click(card));
                QTRY_COMPARE(ShellHarness::frame()->SourcePageType(), QStringLiteral("ArticleDetail"));
                QVERIFY(ShellHarness::frame()->GoBack());
                QTRY_VERIFY(ShellHarness::frame()->Content() == page);
                QCOMPARE(shownIds(), before);
                QVERIFY((line = shownBelow(page->Item(), QStringLiteral("ListFailureLine"))));
            }
        } else if (list != QLatin1String("article")) {
            QTRY_VERIFY(Controls::ListViewExtensions::itemCount(page->findElement(QStringLiteral("CommentsList"))) > 0);
        }
        if (!line)
            return;

        // The server is back: the line's button brings the list again and the line goes.
        Platform::MonotonicClock::setInstance(nullptr);
        if (port) {
            revived = std::make_unique<DevServer>();
            QCOMPARE(revived->listen(port), port);
        } else {
            shell.site->server().clearFaults();
        }
        Platform::ConnectionStatus::setForTests(std::optional<Platform::ConnectivityLevel>(Platform::ConnectivityLevel::InternetAccess));
        DevServer &server = revived ? *revived : shell.site->server();
        server.clearJournal();
        QVERIFY(click(shownBelow(line, QStringLiteral("ListFailureRetry"))));
        QTRY_VERIFY_WITH_TIMEOUT(!shownBelow(page->Item(), QStringLiteral("ListFailureLine")), Test::LoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!server.journalFor(path).isEmpty() && server.journalFor(path).last().status == 200,
                                 Test::LoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(shownIds().size() > 2, Test::LoadTimeoutMs);
    }
};

QTEST_MAIN(tst_ListRefresh)
#include "tst_ListRefresh.moc"
