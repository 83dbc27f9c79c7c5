#include "Dispatcher.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutex>
#include <QThread>
#include <deque>

namespace Veltora::Platform {

namespace {
void runOne();

struct Queue
{
    QMutex lock;
    std::deque<std::function<void()>> byPriority[3];
    int size = 0;
    int scheduled = 0; // runs queued on the application object
};

Queue &queue()
{
    static Queue q;
    return q;
}

void schedule(Queue &q)
{
    // Called with q.lock held.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        ++q.scheduled;
        QMetaObject::invokeMethod(app, &runOne, Qt::QueuedConnection);
    }
}

void runOne()
{
    std::function<void()> fn;
    {
        Queue &q = queue();
        QMutexLocker lock(&q.lock);
        --q.scheduled;
        // Work queued before the application object existed has no run yet.
        if (q.size > q.scheduled + 1)
            schedule(q);
        for (int p = 2; p >= 0; --p) {
            if (!q.byPriority[p].empty()) {
                fn = std::move(q.byPriority[p].front());
                q.byPriority[p].pop_front();
                --q.size;
                break;
            }
        }
    }
    // One item per event so that other events interleave with long queues.
    if (fn)
        fn();
}
} // namespace

void Dispatcher::post(std::function<void()> fn, Priority p)
{
    if (!fn)
        return;
    Queue &q = queue();
    QMutexLocker lock(&q.lock);
    q.byPriority[int(p)].push_back(std::move(fn));
    ++q.size;
    // Every queued item schedules one run; the run takes the most urgent item,
    // which is how High overtakes Normal.
    schedule(q);
}

bool Dispatcher::isUiThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

int Dispatcher::pendingCount()
{
    Queue &q = queue();
    QMutexLocker lock(&q.lock);
    return q.size;
}

} // namespace Veltora::Platform
