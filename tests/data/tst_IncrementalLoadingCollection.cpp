// The paging machinery on a scripted collection: page counter, cached items, events,
// end of paging, offline, failures, overlapping loads, suspended notifications.

#include "DataTestUtil.h"
#include "TestEnvironment.h"

#include "data/IncrementalLoadingCollection.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <QtTest>

#include <deque>
#include <stdexcept>

using namespace Veltora;
using namespace Veltora::Data;

namespace {

// What one scripted page load does.
enum class Outcome { Items, Empty, NoResult, Throws, Wait };

// One scripted page load. count is read when the outcome is Items; Empty, NoResult and Throws
// ignore it, and Wait overwrites it with 1.
struct Step
{
    Outcome outcome = Outcome::Items;
    int count = 0;
};

// Stands in for a server-backed collection: the base class keeps the page counter, the events and
// the cached items, while the overrides here answer from plain fields. A test sets those fields
// before it calls LoadMoreItemsAsync, then compares what the base did with what was scripted.
class ScriptedCollection : public IncrementalLoadingCollection<NewsSchema>
{
public:
    // Taken from the front, one step per page load. An empty script gives 20 items, so tests about
    // ordinary paging need not fill it.
    std::deque<Step> script;
    // The page numbers the base asked for, in order. A retried page appears twice, as in {1, 2,
    // 2}.
    QList<quint32> requested;
    std::optional<ItemList<NewsSchema>> cached;
    bool hasMore = true;
    bool endOnEmpty = false;
    // Numbers the PIDs across pages: after a page of 20 the next one starts at "21". A load that
    // throws or gives no result leaves it alone, so the retry continues without a gap.
    int made = 0;

protected:
    bool HasMoreItemsOverride() const override { return hasMore; }
    std::optional<ItemList<NewsSchema>> CachedItemOverride() const override { return cached; }
    // A QCoro task starts running at the call. Apart from Wait there is nothing to suspend on, so
    // the outcome is ready by the time the call returns.
    QCoro::Task<std::optional<IncrementalLoadingResult<NewsSchema>>> LoadPageItemsAsync(quint32 currentPage) override
    {
        requested.append(currentPage);
        // Copied, not referenced, because the pop below destroys the front element.
        Step step = script.empty() ? Step{Outcome::Items, 20} : script.front();
        if (!script.empty())
            script.pop_front();
        if (step.outcome == Outcome::Wait) {
            // Lives in the coroutine frame, not in the collection, so it can still be read after
            // the collection is deleted. QPointer turns null at that moment, and the fields used
            // below may be touched only while it is set.
            const QPointer<QObject> self(this);
            // Not the timer's signal itself: its private argument arrives as a null reference.
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            // Like a real collection, a fake one destroyed meanwhile is not touched.
            if (!self)
                co_return std::nullopt;
            // A finished wait becomes a page of one item, which is why loadsNeverOverlap expects
            // 1.
            step = Step{Outcome::Items, 1};
        }
        switch (step.outcome) {
        case Outcome::Throws:
            // The task stores the exception and rethrows it where the base awaits the page.
            // failureIsLogged looks for this text.
            throw std::runtime_error("connection reset");
        case Outcome::NoResult:
            // Not the same as an empty page: without a result the counter goes back from 1 to 0,
            // with an empty result it stays at 1.
            co_return std::nullopt;
        case Outcome::Empty:
            // Set before the result is handed over, so the base already reads false when it looks
            // again after this page.
            if (endOnEmpty)
                hasMore = false;
            co_return IncrementalLoadingResult<NewsSchema>();
        default:
            break;
        }
        // Reached by Items and by a Wait that has ended.
        ItemList<NewsSchema> items;
        for (int i = 0; i < step.count; ++i)
            items.append(Test::news(QString::number(++made)));
        co_return IncrementalLoadingResult<NewsSchema>(items);
    }
};

// The "c" prefix keeps these PIDs apart from the plain numbers of loaded items, so a comparison
// shows which set is in the list.
ItemList<NewsSchema> cachedThree()
{
    return {Test::news(QStringLiteral("c1")), Test::news(QStringLiteral("c2")), Test::news(QStringLiteral("c3"))};
}

// In list order, so comparing the result checks both content and sequence.
QStringList pids(const ScriptedCollection &c)
{
    QStringList out;
    for (const auto &n : c.items())
        out << n->PID();
    return out;
}

} // namespace

// QTest keeps data columns as metatypes, so addColumn and QFETCH need this for Outcome. It stands
// outside the unnamed namespace because the macro specialises a Qt template.
Q_DECLARE_METATYPE(Outcome)

class IncrementalLoadingCollectionTest : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls this before each test function and again before each data row, so no row
    // inherits the online state or log of the one before.
    void init() { m_env = std::make_unique<Test::TestEnvironment>(); }
    void cleanup() { m_env.reset(); }

    // One load from a fresh collection with three cached items.
    void firstLoad_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<int>("pageItems");
        QTest::addColumn<quint32>("result");
        QTest::addColumn<quint32>("page");
        QTest::addColumn<int>("started");
        QTest::addColumn<int>("completedWith"); // -1: not raised
        QTest::addColumn<QStringList>("shown");

        const QStringList cached{"c1", "c2", "c3"};
        QStringList page20;
        for (int i = 1; i <= 20; ++i)
            page20 << QString::number(i);

        // Offline, even the cached items are not put in: the list stays empty and the counter
        // stays 0.
        QTest::newRow("offline: nothing happens") << false << true << Outcome::Items << 20 << 0u << 0u << 0 << -1 << QStringList();
        QTest::newRow("a page replaces the cached items") << true << true << Outcome::Items << 20 << 20u << 1u << 1 << 20 << page20;
        QTest::newRow("no result: counter back, cached stay") << true << true << Outcome::NoResult << 0 << 0u << 0u << 1 << 0 << cached;
        QTest::newRow("empty page: counter kept") << true << true << Outcome::Empty << 0 << 0u << 1u << 1 << 0 << cached;
        QTest::newRow("failure: counter back, completed with 0") << true << true << Outcome::Throws << 0 << 0u << 0u << 1 << 0 << cached;
        // Here the cached items do go in, although no page is asked for and neither event is
        // raised.
        QTest::newRow("no more items: no event") << true << false << Outcome::Items << 20 << 0u << 0u << 0 << -1 << cached;
    }

    void firstLoad()
    {
        QFETCH(bool, online);
        QFETCH(bool, hasMore);
        QFETCH(Outcome, outcome);
        QFETCH(int, pageItems);
        QFETCH(quint32, result);
        QFETCH(quint32, page);
        QFETCH(int, started);
        QFETCH(int, completedWith);
        QFETCH(QStringList, shown);

        Test::setOnline(online);
        ScriptedCollection c;
        c.cached = cachedThree();
        c.hasMore = hasMore;
        // The rows that expect no load still script 20 items, so a load started by mistake would
        // show as a result of 20 instead of 0.
        c.script.push_back({outcome, pageItems});
        QSignalSpy startedSpy(&c, &IncrementalLoadingCollectionBase::LoadingStarted);
        QSignalSpy completedSpy(&c, &IncrementalLoadingCollectionBase::LoadingCompleted);

        // 7 differs from the page size on purpose of the check: LoadingStarted must carry the
        // number asked for, while the result is the number that came, 20 in the full-page row.
        QCOMPARE(Test::await(c.LoadMoreItemsAsync(7)), result);
        QCOMPARE(c.CurrentPage(), page);
        QCOMPARE(startedSpy.count(), started);
        // With no signal recorded, first() would fail on an empty list.
        if (started)
            QCOMPARE(startedSpy.first().first().toUInt(), 7u);
        // -1 stands for no signal; 0 and above mean exactly one signal carrying that number, so
        // "completed with 0" and "not raised" stay distinct.
        QCOMPARE(completedSpy.count(), completedWith < 0 ? 0 : 1);
        if (completedWith >= 0)
            QCOMPARE(completedSpy.first().first().toInt(), completedWith);
        QCOMPARE(pids(c), shown);
        QVERIFY(!c.IsLoading());
    }

    void cachedItemsGoInOneByOneThenOneClear()
    {
        ScriptedCollection c;
        c.cached = cachedThree();
        QSignalSpy inserted(&c, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&c, &QAbstractItemModel::modelReset);
        QCOMPARE(Test::await(c.LoadMoreItemsAsync(20)), 20u);
        // Three cached inserts, one clear, twenty page inserts.
        QCOMPARE(inserted.count(), 23);
        QCOMPARE(reset.count(), 1);
        // Putting in the cached items is not a page request, so page 1 is the single entry. The
        // braces make a list holding 1, not a list of size 1.
        QCOMPARE(c.requested, QList<quint32>{1});
    }

    void laterPagesAppend()
    {
        ScriptedCollection c;
        c.cached = cachedThree();
        QCOMPARE(Test::await(c.LoadMoreItemsAsync(20)), 20u);
        // Created after the first load, so the clear that removed the cached items is not counted
        // and a reset here could come only from the second page.
        QSignalSpy reset(&c, &QAbstractItemModel::modelReset);
        QCOMPARE(Test::await(c.LoadMoreItemsAsync(20)), 20u);
        // 40 and not 43: the cached three left with the first page.
        QCOMPARE(c.count(), 40);
        QCOMPARE(c.CurrentPage(), 2u);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(c.at(0)->PID(), QStringLiteral("1"));
        QCOMPARE(c.at(39)->PID(), QStringLiteral("40"));
        // The extra parentheses keep the macro from splitting its arguments at the comma inside
        // the braces.
        QCOMPARE(c.requested, (QList<quint32>{1, 2}));
    }

    // A page that brought nothing is asked for again, and the cached items are not doubled.
    void failedPageIsAskedForAgain_data()
    {
        QTest::addColumn<Outcome>("first");
        QTest::newRow("no result") << Outcome::NoResult;
        QTest::newRow("failure") << Outcome::Throws;
    }

    void failedPageIsAskedForAgain()
    {
        QFETCH(Outcome, first);
        ScriptedCollection c;
        c.cached = cachedThree();
        c.script = {{first, 0}, {Outcome::Items, 20}};
        QCOMPARE(Test::await(c.LoadMoreItemsAsync(20)), 0u);
        QCOMPARE(pids(c), (QStringList{"c1", "c2", "c3"}));
        QVERIFY(c.canFetchMore(QModelIndex()));
        QCOMPARE(Test::await(c.LoadMoreItemsAsync(20)), 20u);
        // The counter went 1, back to 0, then 1 again, so the same page is asked for twice.
        QCOMPARE(c.requested, (QList<quint32>{1, 1}));
        // 20 shows that the cached items were cleared by the page that came; had they stayed, the
        // count would be 23, or 26 if put in twice.
        QCOMPARE(c.count(), 20);
        QCOMPARE(c.at(0)->PID(), QStringLiteral("1"));
    }

    void failureIsLogged()
    {
        Test::clearLog();
        ScriptedCollection c;
        c.script = {{Outcome::Throws, 0}};
        // Returns normally: LoadMoreItemsAsync catches the exception, and the log entry is the
        // trace of it that is checked here.
        Test::await(c.LoadMoreItemsAsync(20));
        QCOMPARE(Test::logEntries(QStringLiteral("LoadMoreItemsAsync")), 1);
        QVERIFY(Test::logText().contains(QStringLiteral("connection reset")));
    }

    void secondPageFailureKeepsTheFirst()
    {
        ScriptedCollection c;
        c.script = {{Outcome::Items, 20}, {Outcome::Throws, 0}, {Outcome::Items, 20}};
        Test::await(c.LoadMoreItemsAsync(20));
        QCOMPARE(Test::await(c.LoadMoreItemsAsync(20)), 0u);
        // The counter rose to 2 for the failed load and went back to 1, the last page that came,
        // not to 0.
        QCOMPARE(c.CurrentPage(), 1u);
        QCOMPARE(c.count(), 20);
        Test::await(c.LoadMoreItemsAsync(20));
        QCOMPARE(c.requested, (QList<quint32>{1, 2, 2}));
        QCOMPARE(c.count(), 40);
    }

    void endOfPaging()
    {
        ScriptedCollection c;
        c.endOnEmpty = true;
        c.script = {{Outcome::Items, 5}, {Outcome::Empty, 0}};
        QSignalSpy hasMoreChanged(&c, &IncrementalLoadingCollectionBase::HasMoreItemsChanged);
        Test::await(c.LoadMoreItemsAsync(20));
        QVERIFY(c.canFetchMore(QModelIndex()));
        Test::await(c.LoadMoreItemsAsync(20));
        QVERIFY(!c.HasMoreItems());
        QVERIFY(!c.canFetchMore(QModelIndex()));
        // The first load leaves the answer true and raises nothing; the empty second page turns it
        // false and raises the signal once.
        QCOMPARE(hasMoreChanged.count(), 1);
        // The empty page counts as loaded, so the counter is 2 although the list holds only the
        // first page's 5 items.
        QCOMPARE(c.CurrentPage(), 2u);
        // A call that still comes takes the counter back and asks nothing.
        QSignalSpy started(&c, &IncrementalLoadingCollectionBase::LoadingStarted);
        QCOMPARE(Test::await(c.LoadMoreItemsAsync(20)), 0u);
        QCOMPARE(c.CurrentPage(), 2u);
        QCOMPARE(started.count(), 0);
        QCOMPARE(c.requested.size(), 2);
        QCOMPARE(c.count(), 5);
    }

    void noMoreItemsAtZeroStaysZero()
    {
        ScriptedCollection c;
        c.hasMore = false;
        Test::await(c.LoadMoreItemsAsync(20));
        // The second call would show a counter that drifts: it is unsigned, so one step below 0
        // would wrap to 4294967295.
        Test::await(c.LoadMoreItemsAsync(20));
        QCOMPARE(c.CurrentPage(), 0u);
        QVERIFY(c.requested.isEmpty());
    }

    void loadsNeverOverlap()
    {
        ScriptedCollection c;
        c.script = {{Outcome::Wait, 0}};
        // Runs up to the zero timer and suspends there, so the collection is loading as soon as
        // the call returns. The timer cannot fire until the event loop runs.
        auto first = c.LoadMoreItemsAsync(20);
        QVERIFY(c.IsLoading());
        QVERIFY(!c.canFetchMore(QModelIndex()));
        // A view may call this at any moment; during a load it must not ask for another page.
        c.fetchMore(QModelIndex());
        // The overlapping call gives 0 at once and leaves the counter to the first load, which
        // ends at 1.
        QCOMPARE(Test::await(c.LoadMoreItemsAsync(20)), 0u);
        QCOMPARE(c.requested, QList<quint32>{1});
        // A task can be moved but not copied, hence std::move.
        QCOMPARE(Test::await(std::move(first)), 1u);
        QVERIFY(c.canFetchMore(QModelIndex()));
        QCOMPARE(c.CurrentPage(), 1u);
    }

    void destroyedWhileLoading()
    {
        // On the heap so that it can be deleted while its load is suspended.
        auto *c = new ScriptedCollection;
        c->script = {{Outcome::Wait, 0}};
        auto task = c->LoadMoreItemsAsync(20);
        delete c;
        // The task owns the coroutine frame and so outlives the collection. Once resumed, the page
        // load finds its pointer null and gives no result, and the outer load must then end with 0
        // without touching members.
        QCOMPARE(Test::await(std::move(task)), 0u);
    }

    void suspendedChangesAreNotAnnouncedOneByOne()
    {
        ObservableCollection<NewsSchema> list;
        QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
        list.SuspendCollectionChangeNotification();
        list.Add(Test::news(QStringLiteral("a")));
        list.Add(Test::news(QStringLiteral("b")));
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(reset.count(), 0);
        list.ResumeCollectionChangeNotification();
        QCOMPARE(inserted.count(), 0);
        // One reset so that a view reads the list as it now is.
        QCOMPARE(reset.count(), 1);
        QCOMPARE(list.count(), 2);
        // After resuming, a change is announced as a single insert again.
        list.Add(Test::news(QStringLiteral("c")));
        QCOMPARE(inserted.count(), 1);
    }

    void rolesGiveTheRecord()
    {
        ObservableCollection<NewsSchema> list;
        auto n = Test::news(QStringLiteral("7"), QStringLiteral("Заголовок"));
        list.Add(n);
        const auto roles = list.roleNames();
        QCOMPARE(roles.value(ObservableCollectionBase::ItemRole), QByteArray("item"));
        QCOMPARE(roles.value(ObservableCollectionBase::ModelDataRole), QByteArray("modelData"));
        // Read as a QObject pointer, the form in which QML gets the record; it must be the very
        // object that was added, not a copy.
        QObject *o = list.data(list.index(0), ObservableCollectionBase::ItemRole).value<QObject *>();
        QCOMPARE(o, n.data());
        QCOMPARE(list.get(0), n.data());
        // One past the end of a list of one item gives null.
        QCOMPARE(list.get(1), nullptr);
        QCOMPARE(list.property("count").toInt(), 1);
    }

private:
    // A member rather than a local: a failed QCOMPARE returns from the test at once, and cleanup
    // still releases it.
    std::unique_ptr<Test::TestEnvironment> m_env;
};

QTEST_MAIN(IncrementalLoadingCollectionTest)
#include "tst_IncrementalLoadingCollection.moc"
