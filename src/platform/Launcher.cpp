#include "Launcher.h"

#include <QCoroProcess>
#include <QCoroTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>

namespace Veltora::Platform {

namespace {
QMutex g_mutex;
std::function<bool(const QUrl &)> g_handler;

QCoro::Task<bool> openWithDesktop(QUrl uri)
{
    auto *process = new QProcess;
    process->setProgram(QStringLiteral("xdg-open"));
    // One argument, never a shell: an absolute address cannot pass for an option.
    process->setArguments({uri.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start();
    // Started, or failed to (a program that is not there): that takes a fork and an exec, not a
    // wait on anything outside. (Awaiting stateChanged, a private signal, trips UBSan in QCoro.)
    if (process->state() == QProcess::Starting)
        process->waitForStarted(Launcher::HandOverMs);
    if (process->error() == QProcess::FailedToStart || process->state() == QProcess::Starting) {
        // Resumed inside the process's own signal: it goes on the next turn.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        delete process;
        co_return false;
    }
    if (process->state() == QProcess::Running
        && !co_await qCoro(*process).waitForFinished(std::chrono::milliseconds(Launcher::HandOverMs))) {
        // The handler runs on; the object goes once it ends, and is never the one to end it.
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        co_return true;
    }
    const bool ok = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    delete process;
    co_return ok;
}

} // namespace

QCoro::Task<bool> Launcher::LaunchUriAsync(const QUrl &uri)
{
    std::function<bool(const QUrl &)> handler;
    {
        QMutexLocker lock(&g_mutex);
        handler = g_handler;
    }
    if (!uri.isValid() || uri.isEmpty() || uri.isRelative())
        co_return false;
    if (handler)
        co_return handler(uri);
    co_return co_await openWithDesktop(uri);
}

void Launcher::setHandlerForTests(std::function<bool(const QUrl &)> handler)
{
    QMutexLocker lock(&g_mutex);
    g_handler = std::move(handler);
}

} // namespace Veltora::Platform
