#pragma once

#include <QtGlobal>
#include <QObject>
#include <QPointer>
#include <QMutex>
#include <functional>
#include <vector>

namespace Veltora::Platform {

// Monotonic time for everything that measures intervals (debouncing, slide
// shows, toasts, frame timing). Tests install a ManualClock and drive it.
class MonotonicClock
{
public:
    MonotonicClock();
    virtual ~MonotonicClock();

    // Milliseconds since an arbitrary fixed point; never goes backwards.
    virtual qint64 nowMs() const;

    // Calls fn once, ms from now, on the thread of context (or the calling
    // thread when context is null). Nothing is called if context is gone.
    virtual void callAfter(qint64 ms, QObject *context, std::function<void()> fn);

    static MonotonicClock &instance();
    // nullptr restores the system clock. The caller keeps ownership.
    static void setInstance(MonotonicClock *clock);

private:
    qint64 m_startNs = 0;
};

// A clock that only moves when told to.
class ManualClock : public MonotonicClock
{
public:
    explicit ManualClock(qint64 startMs = 0);

    qint64 nowMs() const override;
    void callAfter(qint64 ms, QObject *context, std::function<void()> fn) override;

    // Moves time forward, firing every callback that falls due, in order of
    // due time (then of scheduling). Callbacks scheduled while advancing
    // fire too if they fall due within the step.
    void advance(qint64 ms);
    int pendingCount() const;

private:
    struct Entry
    {
        qint64 due = 0;
        quint64 seq = 0;
        bool hasContext = false;
        QPointer<QObject> context;
        std::function<void()> fn;
    };
    mutable QMutex m_lock;
    qint64 m_now = 0;
    quint64 m_seq = 0;
    std::vector<Entry> m_entries;
};

} // namespace Veltora::Platform
