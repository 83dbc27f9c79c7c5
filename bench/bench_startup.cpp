// Start-up: from starting the process to the first frame that shows the cached feed,
// offscreen, side by side with an empty Qt Quick window (Window { Text {} }) started the
// same way. Both are this executable started anew (in turns, best of the runs kept); the
// child writes the monotonic clock at its frame and the driver subtracts its own reading
// taken just before the start. The application's files live in a fresh home that holds a
// cached feed page; its server address leads nowhere.
//
//   dbus-run-session -- bench_startup [RUNS]

#include "BenchTiming.h"
#include "App.h"
#include "AppMain.h"
#include "BenchSamples.h"
#include "data/AppCache.h"
#include "data/FeedReaders.h"

#include <QCoroTask>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <unistd.h>

using namespace Veltora;

namespace {

using Bench::monotonicNs;

// With BENCH_TRACE set, the child says when each step was reached.
void trace(const char *what)
{
    static const bool on = qEnvironmentVariableIsSet("BENCH_TRACE");
    if (on)
        std::fprintf(stderr, "%8.1f ms  %s\n", double(monotonicNs()) / 1e6, what);
}

[[noreturn]] void reportAndLeave()
{
    std::printf("frame %lld\n", static_cast<long long>(monotonicNs()));
    std::fflush(stdout);
    _exit(0);
}

// True when a card of the feed with its article is in the scene.
bool showsFeedCard(QQuickItem *item)
{
    if (!item || !item->isVisible())
        return false;
    if (item->objectName() == QLatin1String("FeedItem0") && item->width() > 0
        && item->property("item").value<QObject *>())
        return true;
    const auto children = item->childItems();
    return std::any_of(children.begin(), children.end(), showsFeedCard);
}

// The first frame whose scene (read while the interface thread waits for the sync)
// holds the feed ends the process.
void watchFrames(QQuickWindow *window, bool needsFeed)
{
    static std::atomic<bool> ready{false};
    ready = !needsFeed;
    if (needsFeed) {
        QObject::connect(window, &QQuickWindow::afterSynchronizing, window, [window] {
            if (!ready && showsFeedCard(window->contentItem()))
                ready = true;
        }, Qt::DirectConnection);
    }
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [] {
        trace(ready ? "frame with the feed" : "frame");
        if (ready)
            reportAndLeave();
    }, Qt::DirectConnection);
}

int runApp(int argc, char **argv)
{
    trace("main");
    return Views::runApplication(argc, argv, [](Views::App &app) {
        trace("application object made");
        QObject::connect(&app, &Views::App::ShellBuilt, &app, [&app] {
            trace("shell built");
            if (app.window())
                watchFrames(app.window(), true);
        });
    });
}

int runEmptyWindow(int argc, char **argv, bool controls)
{
    trace("main");
    QGuiApplication app(argc, argv);
    if (controls)
        QQuickStyle::setStyle(QStringLiteral("Universal"));
    QQmlApplicationEngine engine;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &app, [](QObject *made) {
        if (auto *window = qobject_cast<QQuickWindow *>(made))
            watchFrames(window, false);
    });
    trace("engine");
    if (controls)
        engine.loadData("import QtQuick\nimport QtQuick.Controls\n"
                        "ApplicationWindow { visible: true; width: 1000; height: 700; Label { text: \"Лента\" } }");
    else
        engine.loadData("import QtQuick\nWindow { visible: true; width: 1000; height: 700; Text {} }");
    trace("window made");
    return QGuiApplication::exec();
}

// Writes the cached feed page the way the feed leaves it.
int seedCache(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("veltora"));
    QGuiApplication::setOrganizationName(QStringLiteral("veltora"));
    const auto items = Data::NewsReader().LoadFeed(Bench::feedPage());
    if (!items || items->isEmpty())
        return 1;
    QCoro::waitFor(Data::AppCache::AddItemsAsync<Data::NewsSchema>(QStringLiteral("maincache"), *items, true));
    return 0;
}

// One start of a child; its time to the frame in ms, or -1.
double startOnce(const QString &mode, const QProcessEnvironment &env)
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 before = monotonicNs();
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode});
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        return -1;
    }
    const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("frame "))
            return double(line.mid(6).toLongLong() - before) / 1e6;
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0) {
        const QByteArray mode = argv[2];
        int childArgc = 1;
        if (mode == "app")
            return runApp(childArgc, argv);
        if (mode == "window")
            return runEmptyWindow(childArgc, argv, false);
        if (mode == "controls")
            return runEmptyWindow(childArgc, argv, true);
        if (mode == "seed")
            return seedCache(childArgc, argv);
        return 2;
    }

    QCoreApplication driver(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("VELTORA_SERVER_URL"), QStringLiteral("http://127.0.0.1:9"));

    QProcess seed;
    seed.setProcessEnvironment(env);
    seed.setProcessChannelMode(QProcess::ForwardedChannels);
    seed.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), QStringLiteral("seed")});
    if (!seed.waitForFinished(60000) || seed.exitCode() != 0) {
        std::fprintf(stderr, "the cached feed could not be written\n");
        return 1;
    }

    double ours = -1, reference = -1;
    startOnce(QStringLiteral("app"), env); // warms the disk cache and the shader/QML caches alike
    startOnce(QStringLiteral("window"), env);
    QList<double> oursAll, referenceAll, controlsAll;
    for (int i = 0; i < runs; ++i) {
        const double o = startOnce(QStringLiteral("app"), env);
        const double r = startOnce(QStringLiteral("window"), env);
        if (o < 0 || r < 0) {
            std::fprintf(stderr, "a start did not reach its frame\n");
            return 1;
        }
        oursAll << o;
        referenceAll << r;
        controlsAll << startOnce(QStringLiteral("controls"), env);
        ours = ours < 0 ? o : std::min(ours, o);
        reference = reference < 0 ? r : std::min(reference, r);
    }
    std::sort(oursAll.begin(), oursAll.end());
    std::sort(referenceAll.begin(), referenceAll.end());
    std::sort(controlsAll.begin(), controlsAll.end());
    std::printf("cached feed shown   best %7.1f ms  median %7.1f ms\n", ours, oursAll.at(oursAll.size() / 2));
    std::printf("empty Qt Quick      best %7.1f ms  median %7.1f ms\n", reference,
                referenceAll.at(referenceAll.size() / 2));
    // Not part of the ratio: the floor the controls library sets (one styled label).
    std::printf("(Controls window     best %7.1f ms  median %7.1f ms)\n", controlsAll.first(),
                controlsAll.at(controlsAll.size() / 2));
    std::printf("ratio %.2f\n", ours / reference);
    return 0;
}
