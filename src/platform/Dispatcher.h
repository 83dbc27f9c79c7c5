#pragma once

#include <QCoroTask>
#include <coroutine>
#include <functional>

namespace Veltora::Platform {

// Runs work on the interface thread (the thread of the application object).
class Dispatcher
{
public:
    enum class Priority { Low, Normal, High };

    // Queues fn; it never runs inside post itself, even on the interface
    // thread. Pending High work runs before pending Normal work, Normal
    // before Low; equal priorities keep their order.
    static void post(std::function<void()> fn, Priority p = Priority::Normal);
    static bool isUiThread();

    struct UiThreadAwaiter
    {
        Priority priority = Priority::Normal;
        bool await_ready() const noexcept { return Dispatcher::isUiThread(); }
        void await_suspend(std::coroutine_handle<> h) const
        {
            Dispatcher::post([h]() { h.resume(); }, priority);
        }
        void await_resume() const noexcept {}
    };
    // co_await Dispatcher::resumeOnUiThread(): continues on the interface
    // thread (at once when already there). A bare awaiter rather than a task:
    // a task finishing on another thread would race its own continuation.
    static UiThreadAwaiter resumeOnUiThread(Priority p = Priority::Normal) { return UiThreadAwaiter{p}; }

    // Number of queued items not yet run (for tests).
    static int pendingCount();
};

} // namespace Veltora::Platform
