#pragma once

#include <QMutex>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace Veltora::Platform {
class MonotonicClock;
}

namespace Veltora::Data {

// A debouncer: only the most recently queued action runs, once more than the
// delay has passed since it was queued. A timer ticks every `delay` ms while
// something is pending, so the action runs between one and two delays after
// the last call. Time comes from Platform::MonotonicClock (the clock in use
// when the executor is made). Ticks and actions run on the timer thread, not
// the interface thread: an action that touches the interface marshals itself.
class DelayedExecutor
{
public:
    struct ExecutionInfo
    {
        std::function<void()> Action;
        qint64 Timestamp = 0; // monotonic milliseconds when queued
    };

    explicit DelayedExecutor(int delay);
    ~DelayedExecutor();
    DelayedExecutor(const DelayedExecutor &) = delete;
    DelayedExecutor &operator=(const DelayedExecutor &) = delete;

    // Any thread. Replaces an action still pending.
    void AddToDelayedExecution(std::function<void()> action);
    bool IsActive() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

class DelayedExecutorUtil
{
public:
    // Runs myMethod once after the delay, on the timer thread; a delay <= 0
    // runs it at once on the caller's thread.
    static void Execute(std::function<void()> myMethod, int delayInMilliseconds);
};

} // namespace Veltora::Data
