// The loading policy of the list view models (cached list, then server; refresh; single
// items through a data source) and the data sources themselves.

#include "DataTestUtil.h"
#include "DevServerFixture.h"
#include "TestEnvironment.h"

#include "data/AppCache.h"
#include "data/ViewModelBases.h"

#include "platform/Clock.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

using namespace Veltora;
using namespace Veltora::Data;

namespace {

// Drives the list view models and their data sources against a local test server. A model gets an
// address and perhaps a cache key, a load decides between the cached list and a paging collection,
// and pages are fetched when a test calls LoadMoreItemsAsync in place of a list view. Failures
// come from server faults, a refused port, the online flag or a manual clock, and are read back
// through the model's LoadFailure object. The cache memory, online flag and clock are shared by
// the whole process, so init and cleanup reset them around each test.
class FeedModel : public ArticleBase<NewsSchema>
{
public:
    QList<NewsSchema *> opened;
    // Can be replaced before the first load; singleItem puts a FixedSource here to decide what the
    // model receives.
    std::shared_ptr<IDataSource<NewsSchema>> source = std::make_shared<ArticlesDataSource>();
    int sourcesMade = 0;

protected:
    // Records the item instead of opening a page, so a test can compare what was opened and in
    // which order.
    void NavigateToSelectedItem(NewsSchema *selecteditem) override { opened.append(selecteditem); }
    std::shared_ptr<IDataSource<NewsSchema>> CreateDataSource() override
    {
        // Counts requests for a source, not objects made: each call hands out the same shared
        // source.
        ++sourcesMade;
        return source;
    }
};

// Makes a new source at each call, unlike FeedModel, and keeps no record of it.
class CommentsModel : public CommentsBase<CommentsSchema>
{
protected:
    std::shared_ptr<IDataSource<CommentsSchema>> CreateDataSource() override { return std::make_shared<CommentsDataSource>(); }
};

// A source that hands out what the test gives it.
class FixedSource : public IDataSource<NewsSchema>
{
public:
    // No value stands for a load that brought nothing, which differs from a list without items.
    // LoadData and Refresh both return it, so a test sees the same outcome whichever path the
    // model takes.
    std::optional<ItemList<NewsSchema>> result;
    QCoro::Task<std::optional<ItemList<NewsSchema>>> LoadData() override { co_return result; }
    QCoro::Task<std::optional<ItemList<NewsSchema>>> Refresh() override { co_return result; }
    void setURL(const QString &) override {}
};

// A port on which nothing listens: connections to it are refused.
quint16 closedPort()
{
    QTcpServer probe;
    // Port 0 lets the system choose a free port. The number is read while the probe still listens;
    // the probe's destructor then closes it.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Items with the PIDs c1 to c5. Tests tell cached items from the server's by these names, and by
// the count of 5 against a server page of 20.
ItemList<NewsSchema> fiveCached()
{
    ItemList<NewsSchema> out;
    for (int i = 1; i <= 5; ++i)
        out.append(Test::news(QStringLiteral("c%1").arg(i)));
    return out;
}

} // namespace

class ViewModelBasesTest : public QObject
{
    Q_OBJECT

private:
    QString feed() const { return m_site->url(QStringLiteral("/client/main/get_all.php?isuwp=1")); }
    // Counts by path alone, without the query, so requests for any category or offset are
    // included. The count starts with the fixture or with the last clearJournal().
    int feedRequests() const { return m_site->server().journalFor(QStringLiteral("/client/main/get_all.php")).size(); }

    void storeCache(const QString &key, const ItemList<NewsSchema> &items)
    {
        // Waits for the write to finish, so a model created afterwards finds the list.
        Test::await(AppCache::AddItemsAsync<NewsSchema>(key, items, true));
    }

private slots:
    void init()
    {
        m_env = std::make_unique<Test::TestEnvironment>();
        m_site = std::make_unique<Test::DevServerFixture>();
        QVERIFY(m_site->ok());
        // The memory cache outlives a test environment; without this a list kept by an earlier
        // test under "maincache" could be found here.
        AppCache::clearMemoryForTests();
    }
    void cleanup()
    {
        // A ManualClock lives on the stack of the test that installed it. Qt Test runs cleanup
        // after a failed check too, so the process-wide pointer is reset here even when the test
        // returned before doing so itself.
        Platform::MonotonicClock::setInstance(nullptr);
        Test::setOnline(true);
        AppCache::clearMemoryForTests();
        m_site.reset();
        m_env.reset();
    }

    // The first load: what Items is, what kind of data it shows, the progress bar.
    void firstLoad_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("cached");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("paging");
        QTest::addColumn<int>("shown"); // -1: no Items
        QTest::addColumn<Visibility>("progress");
        // Shows 0 although five items are cached: by the end of the load Items is the paging
        // collection, which has asked for no page yet. The progress bar stays visible for that
        // first page.
        QTest::newRow("online with cache") << true << true << int(KindOfDataLoaded::FromDataSource) << true << 0 << Visibility::Visible;
        QTest::newRow("online without cache") << true << false << int(KindOfDataLoaded::FromDataSource) << true << 0 << Visibility::Visible;
        QTest::newRow("offline with cache") << false << true << int(KindOfDataLoaded::FromCache) << false << 5 << Visibility::Collapsed;
        // Offline with nothing stored leaves Items null, written as -1 to keep it apart from an
        // empty list.
        QTest::newRow("offline without cache") << false << false << int(KindOfDataLoaded::Empty) << false << -1 << Visibility::Collapsed;
    }

    void firstLoad()
    {
        QFETCH(bool, online);
        QFETCH(bool, cached);
        QFETCH(int, kind);
        QFETCH(bool, paging);
        QFETCH(int, shown);
        QFETCH(Visibility, progress);
        if (cached)
            storeCache(QStringLiteral("maincache"), fiveCached());
        Test::setOnline(online);
        FeedModel vm;
        vm.SetData(feed(), QString());
        vm.setCacheKey(QStringLiteral("maincache"));
        // Attached after the address and key are set, so it counts the changes made by the load
        // alone.
        QSignalSpy itemsChanged(&vm, &ArticleBaseObject::ItemsChanged);

        Test::await(vm.LoadItems(online, true));
        QCOMPARE(int(vm.kindOfDataLoaded()), kind);
        QCOMPARE(vm.pagingCollection() != nullptr, paging);
        QCOMPARE(vm.Items() ? vm.Items()->count() : -1, shown);
        QCOMPARE(vm.ProgressBarVisibility(), progress);
        // With a cache, the cached list is shown first (one change), then the paging one.
        QCOMPARE(itemsChanged.count(), (cached ? 1 : 0) + (paging ? 1 : 0));
        QCOMPARE(feedRequests(), 0); // the list view asks for pages, not the load
    }

    // Shows what the cached items are for when paging starts: they stand in if the first page
    // fails, and give way once a page arrives.
    void pagingStartsWithTheCachedItems()
    {
        storeCache(QStringLiteral("maincache"), fiveCached());
        FeedModel vm;
        vm.SetData(feed(), QString());
        vm.setCacheKey(QStringLiteral("maincache"));
        Test::await(vm.LoadItems(true, true));
        auto *paging = vm.pagingCollection();
        QVERIFY(paging);
        QSignalSpy progress(&vm, &ArticleBaseObject::ProgressBarVisibilityChanged);
        // Given without a count, the fault is used up by one request; the second load below
        // succeeds without clearFaults().
        m_site->server().setFault(QStringLiteral("/client/main/get_all.php"), DevServer::Fault::httpStatus(500));
        Test::await(paging->LoadMoreItemsAsync(20));
        // The page failed, so the collection shows the five cached items, and the progress bar
        // goes away all the same.
        QCOMPARE(paging->count(), 5);
        QCOMPARE(paging->at(0)->PID(), QStringLiteral("c1"));
        QCOMPARE(vm.ProgressBarVisibility(), Visibility::Collapsed);
        Test::await(paging->LoadMoreItemsAsync(20));
        // 20 and not 25: the server's first page replaces the cached items rather than following
        // them.
        QCOMPARE(paging->count(), 20);
        QVERIFY(paging->at(0)->PID() != QLatin1String("c1"));
    }

    void firstPageBecomesTheCache()
    {
        FeedModel vm;
        vm.SetData(feed(), QString());
        vm.setCacheKey(QStringLiteral("maincache"));
        Test::await(vm.LoadItems(true, true));
        Test::await(vm.pagingCollection()->LoadMoreItemsAsync(20));
        const QString first = vm.pagingCollection()->at(0)->PID();
        // A second page is read on purpose. The cache must still hold 20 items and not 40 when the
        // next model loads it.
        Test::await(vm.pagingCollection()->LoadMoreItemsAsync(20));

        // The next start shows the first page, offline too.
        AppCache::clearMemoryForTests();
        // With the memory copy dropped and the connection off, the list can come only from what
        // was stored on disk.
        Test::setOnline(false);
        FeedModel next;
        next.SetData(feed(), QString());
        next.setCacheKey(QStringLiteral("maincache"));
        Test::await(next.LoadItems(false, true));
        QCOMPARE(int(next.kindOfDataLoaded()), int(KindOfDataLoaded::FromCache));
        QVERIFY(next.Items());
        QCOMPARE(next.Items()->count(), 20);
        QCOMPARE(next.ItemsList().first()->PID(), first);
    }

    void noCacheWrittenWithoutAddcache()
    {
        FeedModel vm;
        vm.SetData(feed(), QString());
        vm.setCacheKey(QStringLiteral("maincache"));
        // The second argument decides whether the first page is stored. With false, the cache has
        // no entry even after a page was read successfully.
        Test::await(vm.LoadItems(true, false));
        Test::await(vm.pagingCollection()->LoadMoreItemsAsync(20));
        QVERIFY(!Test::await(AppCache::GetItemsAsync<NewsSchema>(QStringLiteral("maincache"))));
    }

    void secondLoadKeepsTheServerList()
    {
        FeedModel vm;
        vm.SetData(feed(), QString());
        Test::await(vm.LoadItems(true, true));
        ObservableCollectionBase *first = vm.Items();
        Test::await(vm.LoadItems(true, true));
        // Compares the pointers: a second load must not build a new collection, which would lose
        // the pages read so far and the reader's place.
        QCOMPARE(vm.Items(), first);
    }

    void refreshStartsFromTheFirstPage()
    {
        storeCache(QStringLiteral("maincache"), fiveCached());
        FeedModel vm;
        // The second argument is the category; it comes back below as the "category" value of the
        // refresh request.
        vm.SetData(feed(), QStringLiteral("1"));
        vm.setCacheKey(QStringLiteral("maincache"));
        Test::await(vm.LoadItems(true, true));
        Test::await(vm.pagingCollection()->LoadMoreItemsAsync(20));
        Test::await(vm.pagingCollection()->LoadMoreItemsAsync(20));
        ObservableCollectionBase *before = vm.Items();

        const int shown = before->count();
        // More than the five cached items, so the list about to be refreshed really came from the
        // server.
        QVERIFY(shown > 5);
        // Cleared so that the single entry expected below belongs to the refresh and not to the
        // pages read before it.
        m_site->server().clearJournal();
        // Returns before the page has arrived. The checks that follow directly see the state while
        // it is pending; the switch is waited for after them.
        vm.RefreshItems();
        // The list read so far stays until the first page is there; then the new one shows.
        QCOMPARE(vm.Items(), before);
        QCOMPARE(vm.Items()->count(), shown);
        QCOMPARE(int(vm.kindOfDataLoaded()), int(KindOfDataLoaded::FromDataSource));
        QTRY_VERIFY_WITH_TIMEOUT(vm.Items() != before, Test::LoadTimeoutMs);
        // The new list holds one page however many the old one had: with 40 items shown before, 20
        // are expected.
        QCOMPARE(vm.Items()->count(), std::min(shown, 20));
        QCOMPARE(vm.LoadFailure()->Failure(), LoadFailure::None);
        const auto entries = m_site->server().journalFor(QStringLiteral("/client/main/get_all.php"));
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().queryValue(QStringLiteral("offset")), QStringLiteral("0"));
        QCOMPARE(entries.first().queryValue(QStringLiteral("category")), QStringLiteral("1"));
        QVERIFY(vm.pagingCollection()->at(0)->PID() != QLatin1String("c1"));
    }

    // A refresh over a list the reader sees: a failed first page (or no connection) keeps the
    // list and says so over it; its button asks for the refresh again; the next refresh that
    // works shows the new list and clears the line. A list that ended shows as ended.
    void refreshOverAShownList_data()
    {
        QTest::addColumn<bool>("comments");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message"); // empty: no failure
        const struct
        {
            const char *fault, *message;
        } faults[] = {
            {"refused", "Список не обновлён: не удалось связаться с сервером"},
            {"500", "Список не обновлён: сервер ответил ошибкой"},
            {"stall", "Список не обновлён: сервер не отвечает"},
            {"offline", "Список не обновлён: нет подключения к интернету"},
            {"ended", ""},
        };
        // Ten rows: each of the five outcomes for the feed and again for the comments, since the
        // two models must behave alike.
        for (bool comments : {false, true})
            for (const auto &f : faults)
                QTest::newRow(qPrintable(QString::fromLatin1(comments ? "comments, " : "feed, ") + QString::fromLatin1(f.fault)))
                    << comments << QString::fromLatin1(f.fault) << QString::fromUtf8(f.message);
    }

    // Takes one list through a failed refresh, a press of the retry button and a refresh that
    // works. The lambdas hide which model is in use, so the steps and checks are the same for feed
    // and comments.
    void refreshOverAShownList()
    {
        QFETCH(bool, comments);
        QFETCH(QString, fault);
        QFETCH(QString, message);
        const QString path = comments ? QStringLiteral("/client/main/get_commentlist.php") : QStringLiteral("/client/main/get_all.php");
        const QString good = m_site->url(path + QStringLiteral("?isuwp=1"));
        FeedModel feedModel;
        CommentsModel commentsModel;
        auto setUrl = [&](const QString &url) {
            // A page size of 20 matches the feed's, so the counts below hold for both models.
            if (comments)
                commentsModel.SetData(url, 20);
            else
                feedModel.SetData(url, QString());
        };
        auto shown = [&] { return comments ? commentsModel.Comments() : feedModel.Items(); };
        auto refresh = [&] { comments ? commentsModel.RefreshItems() : feedModel.RefreshItems(); };
        // Fetched once and used to the end: the model has to keep reporting through this same
        // object across refreshes, or a view bound to it would miss the news.
        ListFailureState *failure = comments ? commentsModel.LoadFailure() : feedModel.LoadFailure();
        setUrl(good);
        if (comments) {
            Test::await(commentsModel.LoadItems(true, true));
            Test::await(commentsModel.pagingCollection()->LoadMoreItemsAsync(20));
        } else {
            Test::await(feedModel.LoadItems(true, true));
            Test::await(feedModel.pagingCollection()->LoadMoreItemsAsync(20));
        }
        ObservableCollectionBase *before = shown();
        QCOMPARE(before->count(), 20);
        // Kept to show that the items themselves survive a failed refresh, not merely a list of
        // equal length.
        const QObject *firstShown = before->get(0);

        Platform::ManualClock clock;
        if (fault == QLatin1String("refused"))
            setUrl(QStringLiteral("http://127.0.0.1:%1%2?isuwp=1").arg(closedPort()).arg(path));
        else if (fault == QLatin1String("500"))
            m_site->server().setFault(path, DevServerFault::httpStatus(500, {}, -1));
        else if (fault == QLatin1String("stall")) {
            // The delay is ten minutes of real time, far longer than the test waits; the time-out
            // is reached by moving the manual clock instead.
            m_site->server().setFault(path, DevServerFault::delay(10 * 60 * 1000));
            Platform::MonotonicClock::setInstance(&clock);
        } else if (fault == QLatin1String("offline"))
            Test::setOnline(false);
        else if (fault == QLatin1String("ended"))
            m_site->server().setFault(path, DevServerFault::rawBody(comments ? R"({"csuccess":1,"comments":[]})"
                                                                             : R"({"success":1,"products":[]})"));
        m_site->server().clearJournal();
        QSignalSpy changed(failure, &ListFailureState::Changed);
        refresh();
        if (fault == QLatin1String("stall")) {
            // Time is moved only after the request has reached the server, so that it is the
            // waiting request that runs out of time. One millisecond past the limit is enough.
            QTRY_VERIFY_WITH_TIMEOUT(!m_site->server().journalFor(path).isEmpty(), Test::LoadTimeoutMs);
            clock.advance(NewsCollection::RequestTimeout.count() + 1);
        }
        // An empty but readable page is a success: unlike a failure it replaces the twenty items,
        // and the new list shows none.
        if (message.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(shown() != before, Test::LoadTimeoutMs);
            QCOMPARE(shown()->count(), 0);
            QCOMPARE(failure->Failure(), LoadFailure::None);
            return;
        }
        // A failed refresh also counts as a failed first page, but the rows on screen belong to
        // the older collection and have to stay.
        QTRY_VERIFY_WITH_TIMEOUT(failure->RefreshFailed(), Test::LoadTimeoutMs);
        // The list stays as it was, with the line over it.
        QCOMPARE(shown(), before);
        QCOMPARE(shown()->count(), 20);
        QCOMPARE(shown()->get(0), firstShown);
        QVERIFY(failure->FirstPageFailed());
        QVERIFY(!failure->LaterPageFailed());
        QCOMPARE(failure->Message(), message);
        QCOMPARE(failure->RetryText(), QStringLiteral("Обновить"));
        QVERIFY(comments ? commentsModel.ProgressBarVisibility() == Visibility::Collapsed
                         : feedModel.ProgressBarVisibility() == Visibility::Collapsed);
        // Its button asks for the refresh, not for a page of the list shown.
        QSignalSpy retried(failure, &ListFailureState::RetryRequested);
        const int asked = int(m_site->server().journalFor(path).size());
        // With a failed refresh, Retry emits RetryRequested and sends nothing itself. In a plain
        // page failure, as in ListFailureStateTest, it asks the watched collection directly and
        // the signal stays at 0.
        failure->Retry();
        QCOMPARE(retried.count(), 1);
        QCOMPARE(int(m_site->server().journalFor(path).size()), asked);

        // The server is back: the next refresh shows the new first page and the line goes.
        Platform::MonotonicClock::setInstance(nullptr);
        // The clock, the connection, the faults and the address are all put back whichever case
        // ran; for the cases that did not change them this has no effect.
        Test::setOnline(true);
        m_site->server().clearFaults();
        setUrl(good);
        refresh();
        QTRY_VERIFY_WITH_TIMEOUT(shown() != before, Test::LoadTimeoutMs);
        QCOMPARE(shown()->count(), 20);
        QCOMPARE(failure->Failure(), LoadFailure::None);
        QVERIFY(!failure->FirstPageFailed());
        QCOMPARE(m_site->server().journalFor(path).last().queryValue(QStringLiteral("offset")), QStringLiteral("0"));
    }

    // Nothing shown yet (or an empty list): the refresh's collection shows at once.
    void refreshOverNothingShowsAtOnce()
    {
        // The counterpart of the pending refresh: with no rows to protect, Items changes within
        // the call, so the checks follow without any waiting.
        FeedModel vm;
        vm.SetData(feed(), QString());
        vm.setItems(new ObservableCollection<NewsSchema>());
        ObservableCollectionBase *before = vm.Items();
        vm.RefreshItems();
        QVERIFY(vm.Items() != before);
        QVERIFY(vm.pagingCollection());
        QCOMPARE(vm.Items()->count(), 0);
    }

    // A list shown by other means while a refresh waits for its first page stays: the late
    // page does not replace it.
    void newerListWinsOverAPendingRefresh()
    {
        FeedModel vm;
        vm.SetData(feed(), QString());
        // Five items are shown, so the refresh has to hold its collection back until the first
        // page comes.
        vm.setItems(new ObservableCollection<NewsSchema>(fiveCached()));
        vm.RefreshItems();
        // The waiting collection is already a child of the model though Items does not show it,
        // which is how the test can observe it.
        QCOMPARE(vm.findChildren<NewsCollection *>().size(), 1);
        // Setting this list has to cancel the waiting refresh. Otherwise its page would arrive
        // later and put an older request's result over the newer list.
        auto *newer = new ObservableCollection<NewsSchema>(ItemList<NewsSchema>{Test::news(QStringLiteral("n"))});
        vm.setItems(newer);
        // The refresh's collection goes, so its page can never come.
        QTRY_VERIFY_WITH_TIMEOUT(vm.findChildren<NewsCollection *>().isEmpty(), Test::LoadTimeoutMs);
        QCOMPARE(vm.Items(), newer);
        QCOMPARE(vm.Items()->count(), 1);
    }

    void commentsRefreshFlagsRefreshing()
    {
        CommentsModel vm;
        vm.SetData(m_site->url(QStringLiteral("/client/main/get_commentlist.php?isuwp=1")), 10);
        QCOMPARE(vm.PerPage(), 10);
        vm.RefreshItems();
        QVERIFY(vm.IsRefreshing());
        QVERIFY(vm.pagingCollection());
        // The page size given to SetData must reach the collection the refresh creates. It decides
        // the page: 20 items are asked for below, and 10 come.
        QCOMPARE(vm.pagingCollection()->PerPage(), 10);
        Test::await(vm.pagingCollection()->LoadMoreItemsAsync(20));
        QCOMPARE(vm.Comments()->count(), 10);
    }

    // One item through the data source: the status shows when nothing came.
    void singleItem_data()
    {
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("refresh");
        QTest::newRow("found") << true << false;
        QTest::newRow("found on refresh") << true << true;
        QTest::newRow("nothing") << false << false;
    }

    void singleItem()
    {
        QFETCH(bool, found);
        QFETCH(bool, refresh);
        auto source = std::make_shared<FixedSource>();
        // One article, so success shows as a list of one in place of the five; without it the
        // source returns no value and the five must stay.
        if (found)
            source->result = ItemList<NewsSchema>{Test::news(QStringLiteral("42"))};
        FeedModel vm;
        vm.source = source;
        vm.setItems(new ObservableCollection<NewsSchema>(fiveCached()));
        ObservableCollectionBase *before = vm.Items();
        QSignalSpy progress(&vm, &ArticleBaseObject::ProgressBarVisibilityChanged);
        // Done after the spy is attached, so it is the first of the three changes counted;
        // LoadItem adds the other two by showing the bar and hiding it again.
        vm.setProgressBarVisibility(Visibility::Collapsed);

        Test::await(vm.LoadItem(refresh));
        QCOMPARE(vm.StatusVisibility(), found ? Visibility::Collapsed : Visibility::Visible);
        QCOMPARE(vm.ProgressBarVisibility(), Visibility::Collapsed);
        QCOMPARE(progress.count(), 3); // collapsed, visible, collapsed
        if (found) {
            QVERIFY(vm.Items() != before);
            QCOMPARE(vm.ItemsList().size(), 1);
            QCOMPARE(vm.ItemsList().first()->PID(), QStringLiteral("42"));
        } else {
            QCOMPARE(vm.Items(), before);
        }
        // Loading a single item leaves the kind of data alone, even when it replaced the list.
        QCOMPARE(int(vm.kindOfDataLoaded()), int(KindOfDataLoaded::Empty));
    }

    void articleThroughTheServer()
    {
        FeedModel vm;
        const QString pid = QStringLiteral("5200");
        vm.SetURL(m_site->url(QStringLiteral("/client/main/get_all.php?isuwp=1&postid=") + pid));
        Test::await(vm.LoadItem(false));
        QCOMPARE(vm.ItemsList().size(), 1);
        QCOMPARE(vm.ItemsList().first()->PID(), pid);
        // Nothing has been selected, so the current item falls back to the first in the list.
        QCOMPARE(vm.GetCurrentItem(), vm.ItemsList().first().data());
        // One load asks for a data source once.
        QCOMPARE(vm.sourcesMade, 1);
    }

    void postCommentsThroughTheServer()
    {
        CommentsModel vm;
        vm.SetURL(m_site->url(QStringLiteral("/client/main/get_comments.php?pid=5200")));
        Test::await(vm.LoadPostComments(false));
        QVERIFY(vm.Comments());
        QCOMPARE(vm.StatusVisibility(), Visibility::Collapsed);
        const int count = vm.Comments()->count();
        QVERIFY(count > 0);
        // Lasts for one request, which the refresh below uses up.
        m_site->server().setFault(QStringLiteral("/client/main/get_comments.php"), DevServer::Fault::httpStatus(500));
        // Here the source has an earlier good list to fall back on, so the model receives comments
        // and must still report that the refresh failed.
        Test::await(vm.RefreshComments(Visibility::Visible));
        // The failed refresh hands out the earlier list again, and says so.
        QCOMPARE(vm.Comments()->count(), count);
        QCOMPARE(vm.ProgressBarVisibility(), Visibility::Collapsed);
        QCOMPARE(vm.LoadFailure()->Message(), QStringLiteral("Список не обновлён: сервер ответил ошибкой"));
    }

    // An article's comments, loaded in one piece: a reload that fails keeps the comments shown
    // (the last good list, or a list shown without the source) and says so over them.
    void postCommentsReloadFailure_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("fromSource"); // the comments shown came through the source
        QTest::addColumn<QString>("message");
        QTest::newRow("refused") << "refused" << true << "Список не обновлён: не удалось связаться с сервером";
        QTest::newRow("500") << "500" << true << "Список не обновлён: сервер ответил ошибкой";
        QTest::newRow("stall") << "stall" << true << "Список не обновлён: сервер не отвечает";
        QTest::newRow("offline") << "offline" << true << "Список не обновлён: нет подключения к интернету";
        // The comments were set directly, so the source has no good list to return. The model
        // itself must keep them and still give the same message.
        QTest::newRow("500, a restored list") << "500" << false << "Список не обновлён: сервер ответил ошибкой";
    }
    void postCommentsReloadFailure()
    {
        QFETCH(QString, fault);
        QFETCH(bool, fromSource);
        QFETCH(QString, message);
        const QString path = QStringLiteral("/client/main/get_comments.php");
        const QString good = m_site->url(path + QStringLiteral("?pid=5200"));
        CommentsModel vm;
        vm.SetURL(good);
        if (fromSource)
            Test::await(vm.LoadPostComments(false));
        else
            vm.setComments(new ObservableCollection<CommentsSchema>(ItemList<CommentsSchema>{Test::comment(QStringLiteral("1"))}));
        // One comment in the restored case, otherwise as many as the server sent; a failed reload
        // must leave this number unchanged.
        const int count = vm.Comments()->count();
        QVERIFY(count > 0);
        QCOMPARE(vm.LoadFailure()->Failure(), LoadFailure::None);

        Platform::ManualClock clock;
        const QString refused = QStringLiteral("http://127.0.0.1:%1%2?pid=5200").arg(closedPort()).arg(path);
        if (fault == QLatin1String("refused")) {
            vm.SetURL(refused);
        } else if (fault == QLatin1String("offline")) {
            // No connection: nothing answers, and the system says so.
            vm.SetURL(refused);
            Test::setOnline(false);
        } else if (fault == QLatin1String("500")) {
            // The count of -1 keeps the fault until clearFaults(), so a request repeated by the
            // network stack fails as well.
            m_site->server().setFault(path, DevServerFault::httpStatus(500, {}, -1));
        } else {
            m_site->server().setFault(path, DevServerFault::delay(10 * 60 * 1000));
            Platform::MonotonicClock::setInstance(&clock);
        }
        m_site->server().clearJournal();
        // As the article page reloads its comments.
        QCoro::Task<> reload = vm.LoadPostComments(true);
        if (fault == QLatin1String("stall")) {
            // The reload is held as a task, not awaited, because the test has to move the clock
            // while it is pending. Data sources have their own limit, DataSourceTimeout, separate
            // from the one of the paging collections.
            QTRY_VERIFY_WITH_TIMEOUT(!m_site->server().journalFor(path).isEmpty(), Test::LoadTimeoutMs);
            clock.advance(DataSourceTimeout.count() + 1);
        }
        QTRY_VERIFY_WITH_TIMEOUT(reload.isReady(), Test::LoadTimeoutMs);
        QVERIFY(vm.Comments());
        QCOMPARE(vm.Comments()->count(), count);
        // The count alone would also fit a reload that worked; this flag shows that it failed and
        // that the old comments were kept.
        QVERIFY(vm.LoadFailure()->RefreshFailed());
        QCOMPARE(vm.LoadFailure()->Message(), message);

        // Back: the next reload shows the comments and the line goes.
        Platform::MonotonicClock::setInstance(nullptr);
        Test::setOnline(true);
        m_site->server().clearFaults();
        vm.SetURL(good);
        Test::await(vm.LoadPostComments(true));
        QCOMPARE(vm.LoadFailure()->Failure(), LoadFailure::None);
        QVERIFY(vm.Comments()->count() > 0);
    }

    // Setting NavigationItem selects the article, passes it to NavigateToSelectedItem and leaves
    // NavigationItem null again. The selection itself stays.
    void navigationItemOpensAndClears()
    {
        FeedModel vm;
        auto article = Test::news(QStringLiteral("7"));
        QSignalSpy spy(&vm, &BindableBase::PropertyChanged);
        vm.setNavigationItem(article.data());
        QCOMPARE(vm.SelectedItem(), article.data());
        QCOMPARE(vm.opened, QList<NewsSchema *>{article.data()});
        QCOMPARE(vm.NavigationItem(), nullptr);
        QStringList names;
        for (const auto &a : spy)
            names << a.first().toString();
        // Exactly two notifications in this order: the selection is announced first, and
        // NavigationItem once, with no separate signal for its return to null.
        QCOMPARE(names, (QStringList{QStringLiteral("SelectedItem"), QStringLiteral("NavigationItem")}));
        QVERIFY(vm.IsItemSelected());
    }

    // Follows the fallbacks in turn: null without a list, null for an empty list, the first item
    // when nothing is selected, then the selected item.
    void currentItem()
    {
        FeedModel vm;
        QCOMPARE(vm.GetCurrentItem(), nullptr);
        vm.setItems(new ObservableCollection<NewsSchema>());
        QCOMPARE(vm.GetCurrentItem(), nullptr);
        // Keeps the shared items alive and lets the test compare addresses, since the collection
        // holds the same objects.
        auto list = fiveCached();
        vm.setItems(new ObservableCollection<NewsSchema>(list));
        QCOMPARE(vm.GetCurrentItem(), list.first().data());
        vm.setSelectedItem(list.at(2).data());
        QCOMPARE(vm.GetCurrentItem(), list.at(2).data());
    }

    void offlineSearchDoesNothing()
    {
        FeedModel vm;
        vm.SetURL(feed());
        // False stands for no connection: Items stays null, and not even an empty collection is
        // created. With true the same model gets a server list.
        Test::await(vm.LoadSearches(false));
        QCOMPARE(vm.Items(), nullptr);
        Test::await(vm.LoadSearches(true));
        QVERIFY(vm.Items());
        QCOMPARE(int(vm.kindOfDataLoaded()), int(KindOfDataLoaded::FromDataSource));
    }

    // ---- data sources ----

    void sourceLoadsOnceUntilRefreshed()
    {
        ArticlesDataSource source;
        source.setURL(feed());
        const auto a = Test::await(source.LoadData());
        const auto b = Test::await(source.LoadData());
        QVERIFY(a && b);
        QCOMPARE(a->size(), 20);
        QCOMPARE(feedRequests(), 1);
        // Same object, not just equal content: the second LoadData is answered from the list in
        // memory, which is why one request was counted.
        QCOMPARE(a->first().data(), b->first().data());
        const auto c = Test::await(source.Refresh());
        QCOMPARE(feedRequests(), 2);
        // The variable a still holds the first items, so their addresses cannot be reused and
        // different pointers prove that new objects were read.
        QVERIFY(c && c->first().data() != a->first().data());
    }

    void sourceFallsBackToTheLastGoodList_data()
    {
        QTest::addColumn<int>("kind"); // 0 status 404, 1 not JSON, 2 dropped
        QTest::newRow("status 404") << 0;
        QTest::newRow("unreadable") << 1;
        QTest::newRow("dropped") << 2;
    }

    void sourceFallsBackToTheLastGoodList()
    {
        QFETCH(int, kind);
        // Faults are set by path alone, while feed() adds the host and the query to it.
        const QString path = QStringLiteral("/client/main/get_all.php");
        // Until cleared: Qt sends a GET again by itself when a reused connection is dropped, so a
        // counted drop may or may not be used up by one load.
        auto fault = kind == 0 ? DevServer::Fault::httpStatus(404, {}, -1)
                   : kind == 1 ? DevServer::Fault::notJson("<html><body>Internal error</body></html>", -1)
                               : DevServer::Fault::drop(-1);
        // Starts the log count from zero; the numbers below are totals since this point.
        Test::clearLog();
        ArticlesDataSource source;
        source.setURL(feed());

        m_site->server().setFault(path, fault);
        // Nothing has been loaded yet, so there is no list to fall back on: the result has no
        // value and one log entry is written.
        QVERIFY(!Test::await(source.LoadData()));
        QCOMPARE(Test::logEntries(QStringLiteral("NewsListDataSourceDataSource.LoadData")), 1);

        m_site->server().clearFaults();
        const auto good = Test::await(source.LoadData());
        QVERIFY(good);
        m_site->server().setFault(path, fault);
        const auto again = Test::await(source.Refresh());
        QVERIFY(again);
        // The failed refresh returns the very objects of the last good load. The caller sees a
        // value either way, so the log is where the failure shows here.
        QCOMPARE(again->first().data(), good->first().data());
        // Two entries for three requests: the good load wrote none, and a failed Refresh is logged
        // under LoadData as well.
        QCOMPARE(Test::logEntries(QStringLiteral("NewsListDataSourceDataSource.LoadData")), 2);
    }

    void commentsSourceLogsUnderItsName()
    {
        Test::clearLog();
        CommentsDataSource source;
        // An unusable address is enough to make the load fail without a server; it ends in an
        // empty result and a log entry.
        source.setURL(QStringLiteral("not an address"));
        QVERIFY(!Test::await(source.LoadData()));
        QCOMPARE(Test::logEntries(QStringLiteral("CommentsDataSourceDataSource.LoadData")), 1);
    }

private:
    // Declared before the site, so that if both are destroyed with the object the site goes first,
    // the same order as in cleanup.
    std::unique_ptr<Test::TestEnvironment> m_env;
    std::unique_ptr<Test::DevServerFixture> m_site;
};

QTEST_MAIN(ViewModelBasesTest)
#include "tst_ViewModelBases.moc"
