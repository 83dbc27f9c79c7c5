/*
 * Supplies a millisecond clock with delayed callbacks, in a real form and a hand-driven one.
 * MonotonicClock reads the steady clock and schedules with QTimer; ManualClock keeps its own time
 * and a list of entries that run inside advance. Callers of instance() get the clock given to
 * setInstance, or else a shared real one, so the two can be exchanged without changing the
 * callers.
 */
#include "Clock.h"

#include <QTimer>
#include <QThread>
#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>

namespace Veltora::Platform {

namespace {
std::atomic<MonotonicClock *> g_override{nullptr};

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

MonotonicClock::MonotonicClock()
    : m_startNs(steadyNs())
{
}

MonotonicClock::~MonotonicClock()
{
    // Clears the override only if it still points here, so destroying one clock leaves another's
    // override alone.
    MonotonicClock *self = this;
    g_override.compare_exchange_strong(self, nullptr);
}

qint64 MonotonicClock::nowMs() const
{
    return (steadyNs() - m_startNs) / 1000000;
}

void MonotonicClock::callAfter(qint64 ms, QObject *context, std::function<void()> fn)
{
    if (!fn)
        return;
    const auto toDelay = [](qint64 v) { return int(std::clamp<qint64>(v, 0, std::numeric_limits<int>::max())); };
    // Without a context the timer belongs to the calling thread, which then needs an event loop.
    if (!context) {
        QTimer::singleShot(toDelay(ms), std::move(fn));
        return;
    }
    if (context->thread() == QThread::currentThread()) {
        QTimer::singleShot(toDelay(ms), context, std::move(fn));
        return;
    }
    // Start the timer in the context's own thread (the calling thread may
    // have no event loop), counting the hop against the delay.
    const qint64 due = nowMs() + std::max<qint64>(ms, 0);
    QPointer<QObject> guard(context);
    QMetaObject::invokeMethod(
        context,
        [this, due, guard, toDelay, fn = std::move(fn)]() mutable {
            // With a 500 ms delay and a 20 ms hop, the timer gets 480 ms.
            if (guard)
                QTimer::singleShot(toDelay(due - nowMs()), guard.data(), std::move(fn));
        },
        Qt::QueuedConnection);
}

MonotonicClock &MonotonicClock::instance()
{
    if (MonotonicClock *c = g_override.load())
        return *c;
    static MonotonicClock system;
    return system;
}

void MonotonicClock::setInstance(MonotonicClock *clock)
{
    // The pointer is not owned; null brings the system clock back.
    g_override.store(clock);
}

ManualClock::ManualClock(qint64 startMs)
    : m_now(startMs)
{
}

qint64 ManualClock::nowMs() const
{
    QMutexLocker lock(&m_lock);
    return m_now;
}

void ManualClock::callAfter(qint64 ms, QObject *context, std::function<void()> fn)
{
    if (!fn)
        return;
    QMutexLocker lock(&m_lock);
    Entry e;
    e.due = m_now + std::max<qint64>(ms, 0);
    e.seq = m_seq++;
    // Lets advance drop an entry whose context has since become null, yet still run one that was
    // given none.
    e.hasContext = context != nullptr;
    e.context = context;
    e.fn = std::move(fn);
    m_entries.push_back(std::move(e));
}

void ManualClock::advance(qint64 ms)
{
    qint64 target;
    {
        QMutexLocker lock(&m_lock);
        target = m_now + std::max<qint64>(ms, 0);
    }
    for (;;) {
        Entry next;
        {
            QMutexLocker lock(&m_lock);
            // Earliest due first, then order of scheduling. Time moves to each due moment before
            // its callback: from 0, advance(20) with entries at 10 and 20, where the first
            // schedules 5 more, runs 10, 15 and 20.
            auto it = std::min_element(m_entries.begin(), m_entries.end(), [](const Entry &a, const Entry &b) {
                return a.due != b.due ? a.due < b.due : a.seq < b.seq;
            });
            if (it == m_entries.end() || it->due > target) {
                m_now = target;
                return;
            }
            next = std::move(*it);
            m_entries.erase(it);
            m_now = std::max(m_now, next.due);
        }
        // Run outside the lock: the callback may schedule again.
        if (next.hasContext && !next.context)
            continue;
        next.fn();
    }
}

int ManualClock::pendingCount() const
{
    QMutexLocker lock(&m_lock);
    // Entries whose context is gone still count until advance reaches them.
    return int(m_entries.size());
}

} // namespace Veltora::Platform
