/*
 * Tests delayed execution and the running of work on the UI thread. The timing tests replace the
 * process clock with a manual one, so nothing waits for real time: a test adds an action, advances
 * the clock and looks at what has run. The Execute tests use coroutines, most of them driven to
 * their end by QCoro::waitFor(), and one starts on a worker thread to check on which thread the
 * action and the awaiting code continue.
 */
#include "data/DelayedExecutor.h"
#include "data/Execute.h"

#include "platform/Clock.h"
#include "platform/Dispatcher.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QTest>
#include <QThread>
#include <memory>
#include <stdexcept>

using namespace Veltora::Data;
using Veltora::Platform::Dispatcher;
using Veltora::Platform::ManualClock;
using Veltora::Platform::MonotonicClock;

using Runs = QList<QPair<int, qint64>>; // (action number, time it ran)

class TestDebouncer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void debounce_data();
    void debounce();
    void restartsAfterRunning();
    void throwingActionKeepsWorking();
    void destroyedWhilePending();
    void delayedUtil();
    void executeOnUiThreadRunsInline();
    void executeFromWorker();
    void executeAsyncAction();
    void executeFailureReachesAwaiter();

private:
    std::unique_ptr<ManualClock> m_clock;
};

void TestDebouncer::init()
{
    // The clock starts at a value other than zero, so debounce() takes its times relative to the
    // start of the test.
    m_clock = std::make_unique<ManualClock>(10000);
    MonotonicClock::setInstance(m_clock.get());
}

void TestDebouncer::cleanup()
{
    // The global pointer is cleared before the clock is destroyed; in the other order it would
    // point to a dead object for a moment.
    MonotonicClock::setInstance(nullptr);
    m_clock.reset();
}

// calls: times (ms after start) of AddToDelayedExecution, action i = index.
void TestDebouncer::debounce_data()
{
    QTest::addColumn<int>("delay");
    QTest::addColumn<QList<qint64>>("calls");
    QTest::addColumn<Runs>("runs");

    // Ticks come every delay from the first call; the action runs at the
    // first tick strictly more than one delay after the last call.
    QTest::newRow("burst keeps only the last") << 500 << QList<qint64>{0, 100, 200} << Runs{{2, 1000}};
    // At 500 ms exactly one delay has passed, which is not strictly more, so the action waits for
    // the tick at 1000.
    QTest::newRow("single call runs at the second tick") << 500 << QList<qint64>{0} << Runs{{0, 1000}};
    // At the tick at 100 just 1 ms has passed since the call at 99. At 200 it is 101 ms, more than
    // the delay, so the second action runs.
    QTest::newRow("call just before a tick waits two more") << 100 << QList<qint64>{0, 99} << Runs{{1, 200}};
    // The tick at 100 sees exactly 100 ms and does nothing, then the new call arrives. At 200
    // exactly 100 ms have passed again, so the action runs at 300.
    QTest::newRow("call on a tick") << 100 << QList<qint64>{0, 100} << Runs{{1, 300}};
    // The first run at 200 stops the ticking. The call at 500 starts a new series: 600 is too
    // early by the strict comparison, and 700 runs.
    QTest::newRow("calls far apart each run") << 100 << QList<qint64>{0, 500} << Runs{{0, 200}, {1, 700}};
}

void TestDebouncer::debounce()
{
    QFETCH(int, delay);
    QFETCH(QList<qint64>, calls);
    QFETCH(Runs, runs);

    const qint64 start = m_clock->nowMs();
    DelayedExecutor executor(delay);
    QVERIFY(!executor.IsActive());
    Runs got;
    for (int i = 0; i < calls.size(); ++i) {
        // Call times count from the start, so the clock moves by the difference. Ticks that fall
        // due on the way run inside this call, before the next action is added.
        m_clock->advance(calls[i] - (m_clock->nowMs() - start));
        executor.AddToDelayedExecution([&got, i, this, start] { got.append({i, m_clock->nowMs() - start}); });
        QVERIFY(executor.IsActive());
    }
    // The margin is far beyond two ticks, so an action that ran twice would show up in the list.
    m_clock->advance(10 * delay + 1000);
    QCOMPARE(got, runs);
    QVERIFY(!executor.IsActive());
    QCOMPARE(m_clock->pendingCount(), 0); // the timer stopped
}

void TestDebouncer::restartsAfterRunning()
{
    DelayedExecutor executor(50);
    int runs = 0;
    executor.AddToDelayedExecution([&] { ++runs; });
    m_clock->advance(100);
    QCOMPARE(runs, 1);
    QVERIFY(!executor.IsActive());
    // Adding 10 tells the two actions apart: a repeat of the first would give 2, not 11. The
    // series starts anew at 100, so the tick at 150 is too early and the action runs at 200,
    // exactly 100 ms later.
    executor.AddToDelayedExecution([&] { runs += 10; });
    QVERIFY(executor.IsActive());
    m_clock->advance(99);
    QCOMPARE(runs, 1);
    m_clock->advance(1);
    QCOMPARE(runs, 11);
}

void TestDebouncer::throwingActionKeepsWorking()
{
    DelayedExecutor executor(10);
    executor.AddToDelayedExecution([] { throw std::runtime_error("fails"); });
    // 20 ms reaches the second tick. The exception must not leave advance(), and the executor must
    // still become idle, or the next action would never start a series.
    m_clock->advance(20);
    QVERIFY(!executor.IsActive());
    bool ran = false;
    executor.AddToDelayedExecution([&] { ran = true; });
    m_clock->advance(20);
    QVERIFY(ran);
}

void TestDebouncer::destroyedWhilePending()
{
    bool ran = false;
    {
        DelayedExecutor executor(10);
        executor.AddToDelayedExecution([&] { ran = true; });
    }
    // Destroying the executor drops its action. Advancing afterwards also shows that the clock no
    // longer calls into the destroyed object.
    m_clock->advance(100);
    QVERIFY(!ran);
}

// A delay of zero or less runs the action before Execute() returns. A positive delay runs it once
// at exactly that time, unlike DelayedExecutor, which waits for a tick after the delay has passed.
void TestDebouncer::delayedUtil()
{
    int runs = 0;
    DelayedExecutorUtil::Execute([&] { ++runs; }, 0);
    QCOMPARE(runs, 1);
    DelayedExecutorUtil::Execute([&] { ++runs; }, -5);
    QCOMPARE(runs, 2);
    DelayedExecutorUtil::Execute([&] { runs += 10; }, 100);
    QCOMPARE(runs, 2);
    m_clock->advance(99);
    QCOMPARE(runs, 2);
    m_clock->advance(1);
    QCOMPARE(runs, 12);
}

void TestDebouncer::executeOnUiThreadRunsInline()
{
    bool ran = false;
    const int queued = Dispatcher::pendingCount();
    UiExecution e = Execute::ExecuteOnUIThread([&] { ran = true; });
    QVERIFY(ran);
    QVERIFY(e.isDone());
    QCOMPARE(Dispatcher::pendingCount(), queued); // not through the queue
    // Awaiting an execution that is already done must complete. The lambda is a temporary whose
    // captures the coroutine reads, which works because waitFor() finishes within the same
    // expression.
    QCoro::waitFor([&]() -> QCoro::Task<> { co_await e; }());
}

namespace {
// The targets are passed as pointers because parameters are kept in the coroutine frame, while the
// captures of a lambda would be gone once the worker has returned and the coroutine is resumed.
QCoro::Task<> awaitFromWorker(std::atomic<QThread *> *ranOn, std::atomic<QThread *> *resumedOn, std::atomic<bool> *finished)
{
    co_await Execute::ExecuteOnUIThread([ranOn] { *ranOn = QThread::currentThread(); });
    *resumedOn = QThread::currentThread();
    *finished = true;
}
} // namespace

void TestDebouncer::executeFromWorker()
{
    std::atomic<QThread *> ranOn{nullptr}, resumedOn{nullptr};
    std::atomic<bool> finished{false};
    std::unique_ptr<QThread> worker(QThread::create([&] { awaitFromWorker(&ranOn, &resumedOn, &finished); }));
    worker->start();
    // wait() blocks this thread without handling events, so the worker has to finish although its
    // action has not run yet. This shows that the await suspends and does not block the worker;
    // QTRY_VERIFY then runs the event loop that delivers the action.
    QVERIFY(worker->wait());
    QTRY_VERIFY(finished.load());
    QCOMPARE(ranOn.load(), QCoreApplication::instance()->thread());
    // After the await the coroutine goes on in the UI thread, not in the worker it started in.
    QCOMPARE(resumedOn.load(), QCoreApplication::instance()->thread());
}

void TestDebouncer::executeAsyncAction()
{
    QStringList steps;
    auto inner = [&]() -> QCoro::Task<> {
        steps << "start";
        co_await Dispatcher::resumeOnUiThread(); // already there: no suspension
        steps << "end";
    };
    QCoro::waitFor([&]() -> QCoro::Task<> {
        // Awaiting covers the whole inner coroutine, so "end" must come before "after"; waiting
        // just for its start would not be enough.
        co_await Execute::ExecuteOnUIThread(inner);
        steps << "after";
    }());
    QCOMPARE(steps, (QStringList{"start", "end", "after"}));
}

void TestDebouncer::executeFailureReachesAwaiter()
{
    bool caught = false;
    QCoro::waitFor([&]() -> QCoro::Task<> {
        try {
            // The exception from the action is kept and thrown again at the co_await, where an
            // ordinary catch can take it.
            co_await Execute::ExecuteOnUIThread([] { throw std::runtime_error("boom"); });
        } catch (const std::runtime_error &) {
            caught = true;
        }
    }());
    QVERIFY(caught);
}

QTEST_GUILESS_MAIN(TestDebouncer)
#include "tst_debouncer.moc"
