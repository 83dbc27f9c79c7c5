/*
 * Runs an action on the interface thread and returns an awaitable for its end. On that thread the
 * action starts at once; from elsewhere it is posted. Either way the outcome goes into a Shared
 * state, where finish stores any exception and resumes the waiter, and await_resume rethrows it.
 */
#include "Execute.h"

#include "platform/Dispatcher.h"

namespace Veltora::Data {

using Platform::Dispatcher;

void UiExecution::Shared::finish(std::exception_ptr f)
{
    std::coroutine_handle<> w;
    {
        QMutexLocker l(&lock);
        failure = std::move(f);
        done = true;
        w = std::exchange(waiter, {});
    }
    // Resumed after the lock is released, because the waiter goes on into await_resume, which
    // takes the same lock.
    if (w)
        w.resume();
}

bool UiExecution::isDone() const
{
    QMutexLocker l(&m_shared->lock);
    return m_shared->done;
}

bool UiExecution::await_suspend(std::coroutine_handle<> h)
{
    // Decided under the lock, so a finish on another thread cannot slip
    // between the test and the registration.
    QMutexLocker l(&m_shared->lock);
    // Returning false continues the awaiting coroutine at once; finish has already run and would
    // not wake it.
    if (m_shared->done)
        return false;
    // There is one slot, so a single coroutine may wait at a time.
    m_shared->waiter = h;
    return true;
}

void UiExecution::await_resume() const
{
    QMutexLocker l(&m_shared->lock);
    if (m_shared->failure)
        std::rethrow_exception(m_shared->failure);
}

namespace {
void runNow(const std::shared_ptr<UiExecution::Shared> &shared, const std::function<void()> &action)
{
    std::exception_ptr failure;
    try {
        // An empty action simply counts as finished.
        if (action)
            action();
    } catch (...) {
        failure = std::current_exception();
    }
    shared->finish(failure);
}

// Parameters are taken by value so that they outlive the caller while the action is suspended.
QCoro::Task<> runNowAsync(std::shared_ptr<UiExecution::Shared> shared, std::function<QCoro::Task<>()> action)
{
    std::exception_ptr failure;
    try {
        if (action)
            co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    shared->finish(failure);
}
} // namespace

UiExecution Execute::runSync(std::function<void()> action)
{
    auto shared = std::make_shared<UiExecution::Shared>();
    // Here the action has already ended when runSync returns.
    if (Dispatcher::isUiThread())
        runNow(shared, action);
    else
        Dispatcher::post([shared, action = std::move(action)] { runNow(shared, action); }, Dispatcher::Priority::Normal);
    return UiExecution(shared);
}

UiExecution Execute::runAsync(std::function<QCoro::Task<>()> action)
{
    auto shared = std::make_shared<UiExecution::Shared>();
    // Here the call returns at the action's first real suspension, possibly before it is done.
    if (Dispatcher::isUiThread())
        runNowAsync(shared, std::move(action));
    else
        Dispatcher::post([shared, action = std::move(action)]() mutable { runNowAsync(shared, std::move(action)); },
                         Dispatcher::Priority::Normal);
    return UiExecution(shared);
}

} // namespace Veltora::Data
