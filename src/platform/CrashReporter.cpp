/*
 * Passes fatal failures to a configured writer before the process ends. Configure stores the
 * writer and hooks both the Qt message handler and the C++ terminate handler; each hook builds a
 * text and hands it to reportFatal.
 */
#include "CrashReporter.h"

#include <QMutex>
#include <QtGlobal>
#include <cstdlib>
#include <exception>
#include <typeinfo>

namespace Veltora::Platform {

namespace {
struct State
{
    QString appId;
    CrashReporter::Writer writer;
    QtMessageHandler previous = nullptr;
    std::terminate_handler previousTerminate = nullptr;
    bool configured = false;
};

State &state()
{
    static State s;
    return s;
}

void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Reported before the message is passed on, because the process may not survive what follows.
    if (type == QtFatalMsg)
        CrashReporter::reportFatal(message);
    if (state().previous)
        state().previous(type, context, message);
}

[[noreturn]] void terminateHandler()
{
    QString text = QStringLiteral("terminate called");
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            // Rethrowing is how the type of the exception is found. With GCC a
            // std::runtime_error("x") gives "Unhandled exception: St13runtime_error: x". Without a
            // current exception, as after a direct std::terminate(), the first text stays.
            std::rethrow_exception(current);
        } catch (const std::exception &e) {
            text = QStringLiteral("Unhandled exception: %1: %2").arg(QString::fromLatin1(typeid(e).name()), QString::fromUtf8(e.what()));
        } catch (...) {
            text = QStringLiteral("Unhandled exception of an unknown type");
        }
    }
    CrashReporter::reportFatal(text);
    std::abort();
}
} // namespace

void CrashReporter::Configure(const QString &appId, Writer writer)
{
    State &s = state();
    s.appId = appId;
    s.writer = std::move(writer);
    // Hooked once only: a second install would return messageHandler as its own predecessor, and
    // forwarding would recurse without end. Later calls just replace the identifier and the
    // writer.
    if (!s.configured) {
        s.previous = qInstallMessageHandler(messageHandler);
        s.previousTerminate = std::set_terminate(terminateHandler);
        s.configured = true;
    }
}

bool CrashReporter::isConfigured()
{
    return state().configured;
}

QString CrashReporter::appId()
{
    return state().appId;
}

void CrashReporter::reportFatal(const QString &message)
{
    // Lets one thread write at a time. The mutex is not recursive, so the writer must not raise a
    // fatal message itself.
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    if (state().writer)
        state().writer(QStringLiteral("Crash"), message);
}

} // namespace Veltora::Platform
