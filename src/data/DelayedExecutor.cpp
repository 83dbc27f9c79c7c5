#include "DelayedExecutor.h"

#include "platform/Clock.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QObject>
#include <QThread>

namespace Veltora::Data {

namespace {

// The thread on which the debouncers' timers tick (what a thread-pool timer
// is elsewhere). Started on first use, stopped when the application ends.
QObject *timerContext()
{
    static QObject *context = [] {
        auto *thread = new QThread;
        thread->setObjectName(QStringLiteral("DelayedExecutor timers"));
        thread->start();
        auto *ctx = new QObject;
        ctx->moveToThread(thread);
        qAddPostRoutine([] {
            QObject *c = timerContext();
            QThread *t = c->thread();
            t->quit();
            t->wait();
        });
        return ctx;
    }();
    return context;
}

} // namespace

struct DelayedExecutor::State : std::enable_shared_from_this<State>
{
    Platform::MonotonicClock *clock = nullptr;
    int delay = 0;

    QMutex lock; // m_lockObj: guards info
    std::optional<ExecutionInfo> info;

    QMutex timerLock; // the timer object's lock
    std::atomic<bool> timerIsActive{false};
    quint64 generation = 0; // ticks of an earlier run of the timer are void

    void arm(quint64 gen)
    {
        std::weak_ptr<State> weak = weak_from_this();
        clock->callAfter(delay, timerContext(), [weak, gen] {
            if (auto self = weak.lock())
                self->tick(gen);
        });
    }

    void changeTimer(bool start)
    {
        if (start && !timerIsActive) {
            QMutexLocker l(&timerLock);
            timerIsActive = true;
            arm(++generation);
        } else if (!start && timerIsActive) {
            QMutexLocker l(&timerLock);
            timerIsActive = false;
            ++generation;
        }
    }

    void tick(quint64 gen)
    {
        {
            QMutexLocker l(&timerLock);
            if (gen != generation || !timerIsActive)
                return;
            // Periodic: the next tick keeps the phase of the first.
            arm(gen);
        }
        std::function<void()> action;
        {
            QMutexLocker l(&lock);
            if (info && clock->nowMs() - info->Timestamp > delay) {
                action = std::move(info->Action);
                info.reset();
                changeTimer(false);
            }
        }
        if (!action)
            return;
        try {
            action();
        } catch (...) {
            // A failing action must not take the timer thread down.
        }
    }
};

DelayedExecutor::DelayedExecutor(int delay)
    : m_state(std::make_shared<State>())
{
    m_state->clock = &Platform::MonotonicClock::instance();
    m_state->delay = std::max(delay, 0);
}

DelayedExecutor::~DelayedExecutor() = default;

void DelayedExecutor::AddToDelayedExecution(std::function<void()> action)
{
    {
        QMutexLocker l(&m_state->lock);
        m_state->info = ExecutionInfo{std::move(action), m_state->clock->nowMs()};
    }
    m_state->changeTimer(true);
}

bool DelayedExecutor::IsActive() const
{
    return m_state->timerIsActive;
}

void DelayedExecutorUtil::Execute(std::function<void()> myMethod, int delayInMilliseconds)
{
    if (!myMethod)
        return;
    if (delayInMilliseconds <= 0) {
        myMethod();
        return;
    }
    Platform::MonotonicClock::instance().callAfter(delayInMilliseconds, timerContext(), std::move(myMethod));
}

} // namespace Veltora::Data
