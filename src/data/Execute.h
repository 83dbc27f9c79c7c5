#pragma once

#include <QCoroTask>
#include <QMutex>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

namespace Veltora::Data {

// The running of an action on the interface thread, to co_await. It starts
// when made (awaiting is optional) and may be awaited from any thread: the
// awaiting coroutine continues where the action finished, on the interface
// thread, or at once when it already finished. An exception from the action
// reaches the awaiter.
class UiExecution
{
public:
    struct Shared
    {
        QMutex lock;
        bool done = false;
        std::coroutine_handle<> waiter;
        std::exception_ptr failure;
        void finish(std::exception_ptr f);
    };

    explicit UiExecution(std::shared_ptr<Shared> shared)
        : m_shared(std::move(shared))
    {
    }

    bool isDone() const;
    bool await_ready() const { return isDone(); }
    bool await_suspend(std::coroutine_handle<> h);
    void await_resume() const;

private:
    std::shared_ptr<Shared> m_shared;
};

class Execute
{
public:
    // On the interface thread the action runs at once, before this returns.
    // Elsewhere it is queued to the interface thread at normal priority.
    // An action that returns QCoro::Task<> is awaited there before the
    // execution ends.
    template<class F>
    static UiExecution ExecuteOnUIThread(F &&action)
    {
        if constexpr (std::is_same_v<std::invoke_result_t<F &>, QCoro::Task<>>)
            return runAsync(std::function<QCoro::Task<>()>(std::forward<F>(action)));
        else
            return runSync(std::function<void()>(std::forward<F>(action)));
    }

private:
    static UiExecution runSync(std::function<void()> action);
    static UiExecution runAsync(std::function<QCoro::Task<>()> action);
};

} // namespace Veltora::Data
