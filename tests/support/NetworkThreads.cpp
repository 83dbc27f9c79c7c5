#include "NetworkThreads.h"

#include "platform/Http.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

namespace Veltora::Test {

namespace {

// Qt names the thread after its object, "QNetworkAccessManager thread", cut to what the
// kernel keeps of a name.
constexpr char NetworkThreadName[] = "QNetworkAccessM";

// True when no network thread is runnable. A thread asleep in its event loop has handled
// everything queued to it: queuing wakes it.
bool networkThreadsAsleep()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    const QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &id : ids) {
        QFile comm(tasks.filePath(id + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith(NetworkThreadName))
            continue;
        QFile stat(tasks.filePath(id + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ...": the state follows the name's closing parenthesis.
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0 || close + 2 >= line.size())
            continue;
        const char state = line.at(close + 2);
        if (state != 'S')
            return false;
    }
    return true;
}

void settle()
{
    Platform::Http::endAll();
    // Two looks in a row, a moment apart: a thread can be caught between two calls.
    QDeadlineTimer deadline(5000);
    int asleep = 0;
    while (asleep < 2 && !deadline.hasExpired()) {
        asleep = networkThreadsAsleep() ? asleep + 1 : 0;
        QThread::msleep(2);
    }
}

} // namespace

void settleNetworkThreadsAtExit()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    qAddPostRoutine(settle);
}

} // namespace Veltora::Test
