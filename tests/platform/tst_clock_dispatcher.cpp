/*
 * Covers the two sources of deferred work: clocks that call back after a delay, and the Dispatcher
 * that queues jobs for the interface thread. ManualClock moves only when advance is called, so its
 * results are exact, while the system clock and the Dispatcher need a running event loop and are
 * awaited with QTRY macros. The clock instance is process-wide and can be replaced. Coroutines
 * reach the interface thread through the same Dispatcher.
 */
#include "platform/Clock.h"
#include "platform/Dispatcher.h"

#include <QCoroTask>
#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>

using namespace Veltora::Platform;

class TestClockDispatcher : public QObject
{
    Q_OBJECT
private slots:
    void manualClockFiresInOrder_data();
    void manualClockFiresInOrder();
    void manualClockChainsWithinOneStep();
    void manualClockSkipsDeadContext();
    void instanceOverride();
    void systemClockIsMonotonic();
    void postNeverRunsInline();
    void priorityOrder();
    void postFromWorkerRunsOnUiThread();
    void resumeOnUiThread();
};

// Each entry "delay:name"; the string is the names in firing order after one
// advance of `step`.
void TestClockDispatcher::manualClockFiresInOrder_data()
{
    QTest::addColumn<QStringList>("schedule");
    QTest::addColumn<qint64>("step");
    QTest::addColumn<QString>("fired");
    QTest::addColumn<int>("left");

    QTest::newRow("by due time") << QStringList{"30:c", "10:a", "20:b"} << qint64(30) << "abc" << 0;
    // The due times are 1010, 1010 and 1005, so x goes first, and a and b keep the order in which
    // they were scheduled.
    QTest::newRow("equal due keeps scheduling order") << QStringList{"10:a", "10:b", "5:x"} << qint64(10) << "xab" << 0;
    QTest::newRow("not yet due stays") << QStringList{"10:a", "11:b"} << qint64(10) << "a" << 1;
    // A step of zero still fires what is already due.
    QTest::newRow("negative delay is now") << QStringList{"-5:a", "0:b"} << qint64(0) << "ab" << 0;
    QTest::newRow("nothing due") << QStringList{"100:a"} << qint64(99) << "" << 1;
}

void TestClockDispatcher::manualClockFiresInOrder()
{
    QFETCH(QStringList, schedule);
    QFETCH(qint64, step);
    QFETCH(QString, fired);
    QFETCH(int, left);

    // A start other than zero shows that delays count from the current time: "30:c" falls due at
    // 1030.
    ManualClock clock(1000);
    QString got;
    for (const QString &s : schedule) {
        const qint64 delay = s.section(':', 0, 0).toLongLong();
        const QString name = s.section(':', 1);
        // The name is captured by value because the loop variables are gone when advance runs the
        // callback. The result string outlives the clock's use of it and can be captured by
        // reference.
        clock.callAfter(delay, nullptr, [&got, name] { got += name; });
    }
    clock.advance(step);
    QCOMPARE(got, fired);
    QCOMPARE(clock.pendingCount(), left);
    QCOMPARE(clock.nowMs(), 1000 + step);
}

void TestClockDispatcher::manualClockChainsWithinOneStep()
{
    ManualClock clock;
    QList<qint64> times;
    // The function refers to itself by reference, so it must stay alive as long as a call is
    // pending.
    std::function<void()> tick = [&] {
        times.append(clock.nowMs());
        if (times.size() < 5)
            clock.callAfter(10, nullptr, tick);
    };
    clock.callAfter(10, nullptr, tick);
    // Callbacks see their own due time, not the end of the step. The call at 10 schedules 20, that
    // one schedules 30, and the next, at 40, stays pending while the clock stops at 35.
    clock.advance(35);
    QCOMPARE(times, (QList<qint64>{10, 20, 30}));
    QCOMPARE(clock.nowMs(), 35);
    // The clock reaches 135, which runs 40 and 50. The fifth entry ends the chain, so nothing is
    // left.
    clock.advance(100);
    QCOMPARE(times, (QList<qint64>{10, 20, 30, 40, 50}));
    QCOMPARE(clock.pendingCount(), 0);
}

void TestClockDispatcher::manualClockSkipsDeadContext()
{
    ManualClock clock;
    int runs = 0;
    auto context = std::make_unique<QObject>();
    // The two callbacks add 1 and 10, so the sum tells which of them ran: 11 would mean the dead
    // context was called too.
    clock.callAfter(5, context.get(), [&] { ++runs; });
    QObject alive;
    clock.callAfter(5, &alive, [&] { runs += 10; });
    context.reset();
    clock.advance(5);
    QCOMPARE(runs, 10);
}

void TestClockDispatcher::instanceOverride()
{
    MonotonicClock &system = MonotonicClock::instance();
    {
        ManualClock manual(42);
        // The clock is a local object, so the registration must not outlive this block.
        MonotonicClock::setInstance(&manual);
        QCOMPARE(&MonotonicClock::instance(), static_cast<MonotonicClock *>(&manual));
        QCOMPARE(MonotonicClock::instance().nowMs(), 42);
    }
    // A destroyed override does not linger.
    QCOMPARE(&MonotonicClock::instance(), &system);
    ManualClock again;
    MonotonicClock::setInstance(&again);
    MonotonicClock::setInstance(nullptr);
    QCOMPARE(&MonotonicClock::instance(), &system);
}

void TestClockDispatcher::systemClockIsMonotonic()
{
    MonotonicClock &clock = MonotonicClock::instance();
    const qint64 a = clock.nowMs();
    const qint64 b = clock.nowMs();
    QVERIFY(a >= 0);
    QVERIFY(b >= a);
    bool fired = false;
    clock.callAfter(0, this, [&] { fired = true; });
    // Even a delay of zero waits for the event loop and never calls back from inside callAfter.
    QVERIFY(!fired);
    QTRY_VERIFY(fired);
}

void TestClockDispatcher::postNeverRunsInline()
{
    QVERIFY(Dispatcher::isUiThread());
    bool ran = false;
    Dispatcher::post([&] { ran = true; });
    // No event loop runs between post and this check, so the flag could only be set by an inline
    // call.
    QVERIFY(!ran);
    QTRY_VERIFY(ran);
}

void TestClockDispatcher::priorityOrder()
{
    QString order;
    Dispatcher::post([&] { order += 'l'; }, Dispatcher::Priority::Low);
    // A post without a priority counts as Normal, so n and m share one level and keep their order.
    // With both High jobs first and Low last this gives hinml.
    Dispatcher::post([&] { order += 'n'; });
    Dispatcher::post([&] { order += 'h'; }, Dispatcher::Priority::High);
    Dispatcher::post([&] { order += 'm'; }, Dispatcher::Priority::Normal);
    Dispatcher::post([&] { order += 'i'; }, Dispatcher::Priority::High);
    QTRY_COMPARE(order.size(), 5);
    QCOMPARE(order, QStringLiteral("hinml"));
    QCOMPARE(Dispatcher::pendingCount(), 0);
}

void TestClockDispatcher::postFromWorkerRunsOnUiThread()
{
    // Starts as true so that the check fails if the worker never stores its answer.
    std::atomic<bool> workerSawUi{true};
    QThread *ranOn = nullptr;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        workerSawUi = Dispatcher::isUiThread();
        // This job runs after the worker's function has returned. It touches only a local of the
        // test, which is still alive then.
        Dispatcher::post([&] { ranOn = QThread::currentThread(); });
    }));
    worker->start();
    // Waiting blocks without processing events, so the posted job is still queued afterwards. The
    // plain pointer is then written and read on the interface thread alone.
    QVERIFY(worker->wait());
    QVERIFY(!workerSawUi);
    QTRY_VERIFY(ranOn != nullptr);
    QCOMPARE(ranOn, QCoreApplication::instance()->thread());
}

namespace {
// A QCoro task starts at once on the calling thread and runs to its first suspension. The pointers
// are parameters so that they are copied into the coroutine frame and stay valid after the caller
// returns.
QCoro::Task<> hopToUi(std::atomic<QThread *> *before, std::atomic<QThread *> *after)
{
    *before = QThread::currentThread();
    co_await Dispatcher::resumeOnUiThread();
    *after = QThread::currentThread();
}
} // namespace

void TestClockDispatcher::resumeOnUiThread()
{
    // Already on the interface thread: no detour through the queue.
    std::atomic<QThread *> before{nullptr}, after{nullptr};
    // The result is read without running the event loop, so resumeOnUiThread must not suspend
    // here.
    hopToUi(&before, &after);
    QCOMPARE(after.load(), QThread::currentThread());

    before = nullptr;
    after = nullptr;
    // The returned task is dropped, but the coroutine goes on. The worker ends at the suspension,
    // and the rest runs from the interface thread's queue.
    std::unique_ptr<QThread> worker(QThread::create([&] { hopToUi(&before, &after); }));
    worker->start();
    QVERIFY(worker->wait());
    QVERIFY(before.load() == worker.get());
    QTRY_VERIFY(after.load() != nullptr);
    QCOMPARE(after.load(), QCoreApplication::instance()->thread());
}

QTEST_GUILESS_MAIN(TestClockDispatcher)
#include "tst_clock_dispatcher.moc"
