// Scrolling the feed with the mouse wheel: a reader wheels down over about nine feed pages
// (12.5 notches a second) while they load from the test server (500 articles), then back up
// over the loaded cards. Side by side with a plain GridView of the same cell size showing the
// same picture files (Image asynchronous with sourceSize) under two lines of Text, moved the same
// distance per notch. Each side runs in a fresh process of this executable, in turns; the
// pictures are on disk for both (a first run of each warms the caches).
//
// Per phase: the p95 of a notch's time to its frame (from the moment the notch was due to the
// swap of the first frame synchronised after it was handled; a blocked interface thread delays
// the following notches and counts against them) and the process CPU time (all threads).
// The median of the runs is kept. `ratio` is the worse phase's p95 ratio.
//
//   bench_feed_scroll [RUNS]     (offscreen unless QT_QPA_PLATFORM is set, e.g. xcb under Xvfb)
//   BENCH_SHOT=FILE.png          (the feed side saves its first screen before it scrolls)
//   bench_feed_scroll --serve    (starts the server with its data and prints the command of each side,
//                                 to run one under a profiler)

#include "BenchTiming.h"
#include "App.h"
#include "DevServer.h"
#include "MainPage.h"
#include "SamplePictures.h"
#include "Views/NewsList.h"
#include "Views/ViewsQmlTypes.h"
#include "Controls/ImagingQmlTypes.h"
#include "Controls/ViewerQmlTypes.h"
#include "Controls/PullToRefresh/PullToRefreshListView.h"
#include "data/QmlTypes.h"
#include "framework/WindowBounds.h"
#include "html/HtmlQmlTypes.h"
#include "platform/AppData.h"
#include "platform/NavigationFrame.h"
#include "platform/ServerAddress.h"

#include <QAbstractAnimation>
#include <QAbstractItemModel>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <mutex>
#include <sys/resource.h>
#include <vector>

using namespace Veltora;

namespace {

using Bench::monotonicNs;
using Bench::median;

constexpr int Articles = 500;
constexpr int FeedPages = 9;
constexpr int NotchIntervalMs = 80; // 12.5 notches a second
constexpr int WindowWidth = 1400;
constexpr int WindowHeight = 900;
constexpr double Notch = Controls::PullToRefreshListView::WheelNotchDistance;

double cpuMs()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return (use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1e3 + (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e3;
}

// With BENCH_TRACE set, the children mark on stderr where each phase ends (to read beside
// QSG_RENDER_TIMING's lines).
const char *g_side = "driver";

void trace(const char *what)
{
    static const bool on = qEnvironmentVariableIsSet("BENCH_TRACE");
    if (on)
        std::fprintf(stderr, "bench: %s %s\n", g_side, what);
}

// Sleeps in the event loop (no polling, which would count as CPU time) until the time has come.
void waitUntil(qint64 dueNs)
{
    const qint64 left = dueNs - monotonicNs();
    if (left <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(int(std::max<qint64>(1, left / 1000000)), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Checks the condition every few milliseconds, sleeping in between; false after the time-out.
bool until(const std::function<bool()> &done, int timeoutMs = 30000)
{
    const qint64 deadline = monotonicNs() + qint64(timeoutMs) * 1000000LL;
    while (!done()) {
        if (monotonicNs() > deadline)
            return false;
        waitUntil(monotonicNs() + 4 * 1000000LL);
    }
    return true;
}

QString pictureName(int i)
{
    return QStringLiteral("photo-%1-480x300.jpg").arg(i);
}

// The frames of a window: when each one's synchronisation began and when it was swapped.
class FrameClock
{
public:
    explicit FrameClock(QQuickWindow *window)
    {
        // Both arrive on the render thread (or the interface thread for the basic loop).
        QObject::connect(window, &QQuickWindow::beforeSynchronizing, window, [this] { m_sync = monotonicNs(); },
                         Qt::DirectConnection);
        QObject::connect(window, &QQuickWindow::afterSynchronizing, window, [this] { m_synced = monotonicNs(); },
                         Qt::DirectConnection);
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [this] {
            std::lock_guard lock(m_mutex);
            m_frames.push_back({m_sync.load(), monotonicNs(), m_synced.load()});
        }, Qt::DirectConnection);
    }
    struct Frame
    {
        qint64 sync;
        qint64 swap;
        qint64 synced;
    };
    std::vector<Frame> frames() const
    {
        std::lock_guard lock(m_mutex);
        return m_frames;
    }
    qint64 lastSwap() const
    {
        std::lock_guard lock(m_mutex);
        return m_frames.empty() ? 0 : m_frames.back().swap;
    }

private:
    std::atomic<qint64> m_sync{0};
    std::atomic<qint64> m_synced{0};
    mutable std::mutex m_mutex;
    std::vector<Frame> m_frames;
};

struct PhaseResult
{
    double p95Ms = 0;
    double cpuMs = 0;
    int notches = 0;
    // The interface thread's CPU time handling one notch (the view moving, cards made), p95.
    double handlingP95Ms = 0;
    // Frames swapped during the phase.
    int frames = 0;
};

double threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

double p95(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(std::ceil(double(v.size()) * 0.95)) - 1)];
}

// Wheels the view by notches, one every NotchIntervalMs, until `more` says stop (asked before
// each notch, given the notches sent). Measures each notch that moved the view.
PhaseResult wheelPhase(QQuickWindow *window, QQuickItem *view, const FrameClock &clock, int direction,
                       const std::function<bool(int)> &more)
{
    const QPointF centre = view->mapToScene(QPointF(view->width() / 2, view->height() / 2));
    struct Notch
    {
        qint64 due;
        qint64 started;
        qint64 handled;
        double handlingMs;
    };
    std::vector<Notch> moved;
    const double cpuBefore = cpuMs();
    const qint64 start = monotonicNs();
    int sent = 0;
    while (more(sent)) {
        const qint64 due = start + qint64(sent) * NotchIntervalMs * 1000000LL;
        waitUntil(due);
        const double before = view->property("contentY").toDouble();
        QWheelEvent wheel(centre, window->mapToGlobal(centre), QPoint(), QPoint(0, direction * -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        const qint64 started = monotonicNs();
        const double cpuStart = threadCpuNs();
        QCoreApplication::sendEvent(window, &wheel);
        const double handling = (threadCpuNs() - cpuStart) / 1e6;
        ++sent;
        if (view->property("contentY").toDouble() != before)
            moved.push_back({due, started, monotonicNs(), handling});
    }
    // The last frames and the pictures still decoding belong to the phase: wait until the
    // window has been quiet for a while.
    const qint64 lastHandled = moved.empty() ? monotonicNs() : moved.back().handled;
    until([&] { return clock.lastSwap() > lastHandled; }, 5000);
    until([&] { return monotonicNs() - clock.lastSwap() > 300 * 1000000LL; }, 10000);
    PhaseResult result;
    result.cpuMs = cpuMs() - cpuBefore;
    result.notches = int(moved.size());
    const auto frames = clock.frames();
    const qint64 end = monotonicNs();
    result.frames = int(std::count_if(frames.begin(), frames.end(), [&](const FrameClock::Frame &f) {
        return f.swap >= start && f.swap <= end;
    }));
    std::vector<double> latencies, handling, late, toSync, render, syncing;
    for (const Notch &n : moved) {
        handling.push_back(n.handlingMs);
        const auto f = std::find_if(frames.begin(), frames.end(), [&](const FrameClock::Frame &fr) { return fr.sync >= n.handled; });
        if (f != frames.end()) {
            latencies.push_back(double(f->swap - n.due) / 1e6);
            late.push_back(double(n.started - n.due) / 1e6);
            toSync.push_back(double(f->sync - n.handled) / 1e6);
            render.push_back(double(f->swap - f->sync) / 1e6);
            syncing.push_back(double(f->synced - f->sync) / 1e6);
        }
    }
    // Where a notch's time went: waiting for the interface thread, then for the frame to start,
    // then the frame itself; and the frames no notch asked for, by tenth of the phase.
    if (qEnvironmentVariableIsSet("BENCH_TRACE")) {
        std::fprintf(stderr, "bench: %s p95 late %.1f, handling %.1f, to sync %.1f, frame %.1f (of it syncing %.1f) ms\n", g_side,
                     p95(late), p95(handling), p95(toSync), p95(render), p95(syncing));
        // The slowest notches, each with where its time went.
        std::vector<size_t> order(latencies.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return latencies[a] > latencies[b]; });
        for (size_t k = 0; k < std::min<size_t>(6, order.size()); ++k) {
            const size_t i = order[k];
            std::fprintf(stderr, "bench: %s slow notch %zu: %.1f = late %.1f + handling %.1f (cpu) + to sync %.1f + frame %.1f (sync %.1f)\n",
                         g_side, i, latencies[i], late[i], handling[i], toSync[i], render[i], syncing[i]);
        }
        std::vector<int> unasked(10, 0);
        size_t next = 0;
        for (const FrameClock::Frame &f : frames) {
            if (f.swap < start || f.swap > end)
                continue;
            while (next < moved.size() && moved[next].handled <= f.sync)
                ++next;
            const bool asked = next > 0 && f.sync - moved[next - 1].handled < 20 * 1000000LL;
            if (!asked)
                ++unasked[std::min<size_t>(9, size_t(double(f.swap - start) / double(end - start) * 10))];
        }
        // Frames between one notch and the next: 0, 1, 2, 3, more.
        std::vector<int> perNotch(5, 0);
        for (size_t i = 0; i + 1 < moved.size(); ++i) {
            const auto n = std::count_if(frames.begin(), frames.end(), [&](const FrameClock::Frame &f) {
                return f.sync >= moved[i].handled && f.sync < moved[i + 1].handled;
            });
            ++perNotch[std::min<size_t>(4, size_t(n))];
        }
        std::fprintf(stderr, "bench: %s frames per notch 0..4+: %d %d %d %d %d\n", g_side, perNotch[0], perNotch[1],
                     perNotch[2], perNotch[3], perNotch[4]);
        std::fprintf(stderr, "bench: %s frames no notch asked for, by tenth:", g_side);
        for (int n : unasked)
            std::fprintf(stderr, " %d", n);
        std::fprintf(stderr, "\n");
    }
    result.p95Ms = p95(latencies);
    result.handlingP95Ms = p95(handling);
    return result;
}

void printPhase(const char *name, const PhaseResult &r)
{
    trace(name);
    std::printf("%s %.3f %.3f %d %.3f %d\n", name, r.p95Ms, r.cpuMs, r.notches, r.handlingP95Ms, r.frames);
    std::fflush(stdout);
}

// The offset the down phase ends at: the end of FeedPages feed pages in this layout.
double downTarget(double viewWidth, double viewHeight, double cellWidth, double cellHeight)
{
    const int columns = std::max(1, int(viewWidth / cellWidth));
    const int rows = (FeedPages * DevServer::feedPageSize + columns - 1) / columns;
    return std::max(0.0, rows * cellHeight - viewHeight);
}

// Both phases on a laid-out view; `loaded` says whether the view has more to wheel into.
void scrollDownAndUp(QQuickWindow *window, QQuickItem *view, const FrameClock &clock)
{
    const double target = downTarget(view->width(), view->height(), view->property("cellWidth").toDouble(),
                                     view->property("cellHeight").toDouble());
    const int planned = int(std::ceil(target / Notch));
    trace("start");
    const auto offset = [view] { return view->property("contentY").toDouble() - view->property("originY").toDouble(); };
    // Down: the planned notches, and a few more while pages that came late let the view move on.
    printPhase("down", wheelPhase(window, view, clock, 1, [&](int sent) {
        return sent < planned || (offset() < target && sent < planned + 40);
    }));
    printPhase("up", wheelPhase(window, view, clock, -1, [&](int sent) { return offset() > 0 && sent < 4 * planned; }));
}

int runOurs(int argc, char **argv, const QString &root, const QString &base)
{
    if (qEnvironmentVariableIsEmpty("QT_QUICK_CONTROLS_STYLE"))
        qputenv("QT_QUICK_CONTROLS_STYLE", "Universal");
    QGuiApplication application(argc, argv);
    Platform::AppData::setRootForTests(root);
    Platform::setServerBaseForTests(base);
    Controls::WindowBounds::setForTests(QRectF(0, 0, WindowWidth, WindowHeight));
    Data::registerDataQmlTypes();
    Controls::registerImagingQmlTypes();
    Controls::registerViewerQmlTypes();
    Html::registerHtmlQmlTypes();
    Views::registerShellQmlTypes();
    QQmlEngine engine;
    Views::App app(&engine);
    app.Start({});
    if (!until([] { return Views::App::RootPage != nullptr && Views::App::RootPage->LeftFrame(); }) || !app.window())
        return 1;
    QQuickWindow *window = app.window();
    window->resize(WindowWidth, WindowHeight);
    FrameClock clock(window);
    auto *feed = qobject_cast<Views::NewsList *>(Views::App::RootPage->LeftFrame()->cachedPage(QStringLiteral("NewsList")));
    QQuickItem *view = nullptr;
    const bool ready = until([&] {
        if (!feed || !feed->ViewModel()->ArticleModel()->Items()
            || feed->ViewModel()->ArticleModel()->Items()->count() < DevServer::feedPageSize)
            return false;
        QQuickItem *list = feed->findElement(QStringLiteral("MainPostsList"));
        view = list ? list->property("view").value<QQuickItem *>() : nullptr;
        return view && view->width() > 0 && view->property("count").toInt() > 0 && clock.lastSwap() > 0;
    });
    if (!ready) {
        std::fprintf(stderr, "the feed did not show\n");
        return 1;
    }
    // The first screen's pictures settle before the wheel starts.
    until([&] { return monotonicNs() - clock.lastSwap() > 500 * 1000000LL; }, 10000);
    // BENCH_SHOT=FILE.png: what the feed looks like in this renderer, to look at.
    if (const QString shot = qEnvironmentVariable("BENCH_SHOT"); !shot.isEmpty())
        window->grabWindow().save(shot);
    std::printf("layout %.0f %.0f %.2f %.2f\n", view->width(), view->height(), view->property("cellWidth").toDouble(),
                view->property("cellHeight").toDouble());
    QTimer probe;
    if (qEnvironmentVariableIsSet("BENCH_PROBE")) {
        QObject::connect(&probe, &QTimer::timeout, [window] {
            QStringList running;
            QList<QObject *> all;
            std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
                all << item << item->findChildren<QObject *>(Qt::FindDirectChildrenOnly);
                for (QQuickItem *c : item->childItems())
                    walk(c);
            };
            walk(window->contentItem());
            all << window->findChildren<QObject *>();
            for (QObject *o : all) {
                const QMetaObject *m = o->metaObject();
                bool on = false;
                if (auto *a = qobject_cast<QAbstractAnimation *>(o))
                    on = a->state() == QAbstractAnimation::Running;
                else if (m->indexOfProperty("running") >= 0 && QByteArray(m->className()).contains("Anim"))
                    on = o->property("running").toBool();
                if (!on)
                    continue;
                QString chain = QString::fromLatin1(m->className());
                for (QObject *p = o->parent(); p && chain.size() < 300; p = p->parent())
                    chain += QLatin1String(" < ") + QString::fromLatin1(p->metaObject()->className()) + QLatin1Char(':') + p->objectName();
                running << chain;
            }
            std::fprintf(stderr, "probe: %d objects, running: %s\n", int(all.size()), qPrintable(running.join(QLatin1String(" || "))));
        });
        probe.start(500);
    }
    scrollDownAndUp(window, view, clock);
    return 0;
}

// The reference: a plain GridView with the same cells, the same picture files and two lines of text.
int runPlain(int argc, char **argv, const QStringList &args)
{
    QGuiApplication application(argc, argv);
    const QString pictures = args.value(0);
    const QString titlesFile = args.value(1);
    const double width = args.value(2).toDouble(), height = args.value(3).toDouble();
    const double cellWidth = args.value(4).toDouble(), cellHeight = args.value(5).toDouble();
    QFile file(titlesFile);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QJsonArray articles = QJsonDocument::fromJson(file.readAll()).array();
    QVariantList model;
    for (int i = 0; i < articles.size(); ++i) {
        const QJsonObject a = articles.at(i).toObject();
        model.append(QVariantMap{{QStringLiteral("picture"), QUrl::fromLocalFile(pictures + QLatin1Char('/') + pictureName(i))},
                                 {QStringLiteral("title"), a.value(QStringLiteral("name")).toString()},
                                 {QStringLiteral("date"), a.value(QStringLiteral("date")).toString()}});
    }
    QQmlApplicationEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("cards"), model);
    engine.rootContext()->setContextProperty(QStringLiteral("gridWidth"), width);
    engine.rootContext()->setContextProperty(QStringLiteral("gridHeight"), height);
    engine.rootContext()->setContextProperty(QStringLiteral("cardWidth"), cellWidth);
    engine.rootContext()->setContextProperty(QStringLiteral("cardHeight"), cellHeight);
    engine.rootContext()->setContextProperty(QStringLiteral("notch"), Notch);
    engine.rootContext()->setContextProperty(QStringLiteral("qEnvNoPictures"), qEnvironmentVariableIsSet("NOPIC"));
    engine.loadData(R"(
import QtQuick
Window {
    visible: true
    width: )" + QByteArray::number(WindowWidth) + "; height: " + QByteArray::number(WindowHeight) + R"(
    GridView {
        id: grid
        objectName: "grid"
        width: gridWidth; height: gridHeight
        cellWidth: cardWidth; cellHeight: cardHeight
        model: cards
        delegate: Item {
            width: grid.cellWidth; height: grid.cellHeight
            Image {
                anchors.fill: parent; anchors.margins: 3
                source: qEnvNoPictures ? "" : modelData.picture
                asynchronous: true
                sourceSize: Qt.size(Math.ceil(width / 32) * 32, Math.ceil(height / 32) * 32)
                fillMode: Image.PreserveAspectCrop
                clip: true
            }
            Column {
                anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom
                anchors.margins: 13
                Text { width: parent.width; text: modelData.title; color: "white"; font.pixelSize: 17; font.bold: true; wrapMode: Text.Wrap }
                Text { text: modelData.date; color: "#dddddd"; font.pixelSize: 12 }
            }
        }
        // The same distance per notch as the feed.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
            onWheel: (wheel) => {
                grid.contentY = Math.max(grid.originY, Math.min(grid.originY + grid.contentHeight - grid.height,
                                                               grid.contentY - wheel.angleDelta.y / 120 * notch))
            }
        }
    }
}
)");
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window)
        return 1;
    FrameClock clock(window);
    QQuickItem *view = window->findChild<QQuickItem *>(QStringLiteral("grid"));
    if (!view || !until([&] { return clock.lastSwap() > 0; }))
        return 1;
    until([&] { return monotonicNs() - clock.lastSwap() > 500 * 1000000LL; }, 10000);
    scrollDownAndUp(window, view, clock);
    return 0;
}

// The test server's sample data with 500 articles, each with a picture of its own.
bool writeData(const QString &dir, const QString &pictures)
{
    const QDir source(QStringLiteral(VELTORA_SOURCE_DIR "/tools/devserver/data"));
    for (const QString &name : source.entryList(QDir::Files)) {
        if (name != QLatin1String("articles.json") && !QFile::copy(source.filePath(name), dir + QLatin1Char('/') + name))
            return false;
    }
    QFile in(source.filePath(QStringLiteral("articles.json")));
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QJsonArray samples = QJsonDocument::fromJson(in.readAll()).array();
    if (samples.isEmpty())
        return false;
    QJsonArray articles;
    const qint64 newest = samples.first().toObject().value(QStringLiteral("time")).toInteger();
    for (int i = 0; i < Articles; ++i) {
        QJsonObject a = samples.at(i % samples.size()).toObject();
        const QString pid = QString::number(100000 + i);
        a[QStringLiteral("pid")] = pid;
        a[QStringLiteral("permalink")] = QStringLiteral("{BASE}/2026/12/article-%1/").arg(pid);
        a[QStringLiteral("time")] = newest - qint64(i) * 600;
        a[QStringLiteral("image")] = QStringLiteral("{BASE}/images/") + pictureName(i);
        articles.append(a);
        const auto picture = DevServerDetail::samplePicture(pictureName(i));
        QFile out(pictures + QLatin1Char('/') + pictureName(i));
        if (picture.isNull() || !out.open(QIODevice::WriteOnly) || out.write(picture.data) != picture.data.size())
            return false;
    }
    QFile out(dir + QStringLiteral("/articles.json"));
    return out.open(QIODevice::WriteOnly) && out.write(QJsonDocument(articles).toJson()) > 0;
}

struct Run
{
    PhaseResult down, up;
    QStringList layout;
    bool ok = false;
};

Run runChild(const QStringList &args)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--child")} + args);
    Run run;
    if (!child.waitForFinished(180000)) {
        child.kill();
        child.waitForFinished();
        return run;
    }
    int phases = 0;
    const QByteArray output = child.readAllStandardOutput();
    for (const QByteArray &line : output.split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.first() == "layout" && f.size() == 5) {
            for (int i = 1; i < 5; ++i)
                run.layout << QString::fromLatin1(f.at(i));
        } else if ((f.first() == "down" || f.first() == "up") && f.size() == 6) {
            PhaseResult &p = f.first() == "down" ? run.down : run.up;
            p.p95Ms = f.at(1).toDouble();
            p.cpuMs = f.at(2).toDouble();
            p.notches = f.at(3).toInt();
            p.handlingP95Ms = f.at(4).toDouble();
            p.frames = f.at(5).toInt();
            ++phases;
        }
    }
    run.ok = child.exitCode() == 0 && phases == 2;
    if (!run.ok)
        std::fprintf(stderr, "%s run: exit %d, %d phases\n", qPrintable(args.first()), child.exitCode(), phases);
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0) {
        QStringList args;
        for (int i = 3; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        int childArgc = 1;
        g_side = argv[2];
        if (qstrcmp(argv[2], "ours") == 0)
            return runOurs(childArgc, argv, args.value(0), args.value(1));
        if (qstrcmp(argv[2], "plain") == 0)
            return runPlain(childArgc, argv, args);
        return 2;
    }

    QCoreApplication driver(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir work;
    const QString data = work.filePath(QStringLiteral("data"));
    const QString pictures = work.filePath(QStringLiteral("pictures"));
    const QString root = work.filePath(QStringLiteral("root"));
    QDir().mkpath(data);
    QDir().mkpath(pictures);
    QDir().mkpath(root);
    if (!writeData(data, pictures)) {
        std::fprintf(stderr, "the sample data could not be written\n");
        return 1;
    }
    DevServer server(data);
    if (!server.listen() || !server.dataLoaded() || server.articleCount() != Articles) {
        std::fprintf(stderr, "test server did not start\n");
        return 1;
    }
    const QStringList ours{QStringLiteral("ours"), root, server.baseUrl()};
    if (argc > 1 && qstrcmp(argv[1], "--serve") == 0) {
        // For profiling one side by hand: the server and its files stay until the process is ended.
        std::printf("%s --child %s\n%s --child plain %s %s/articles.json VIEW_W VIEW_H CELL_W CELL_H\n",
                    argv[0], qPrintable(ours.join(QLatin1Char(' '))), argv[0], qPrintable(pictures), qPrintable(data));
        std::fflush(stdout);
        return QCoreApplication::exec();
    }
    // Warms the picture cache, the disk cache and the QML caches; gives the layout.
    const Run first = runChild(ours);
    if (!first.ok || first.layout.size() != 4) {
        std::fprintf(stderr, "the feed run failed\n");
        return 1;
    }
    const QStringList plain = QStringList{QStringLiteral("plain"), pictures, data + QStringLiteral("/articles.json")}
                              + first.layout;
    runChild(plain);

    std::vector<double> oDown, oUp, pDown, pUp, oDownCpu, oUpCpu, pDownCpu, pUpCpu;
    for (int i = 0; i < runs; ++i) {
        const Run o = runChild(ours);
        const Run p = runChild(plain);
        if (!o.ok || !p.ok) {
            std::fprintf(stderr, "a run failed\n");
            return 1;
        }
        const auto line = [i](const char *side, const Run &r) {
            std::printf("run %d %-5s  down: p95 %6.1f ms, handling p95 %5.1f ms, cpu %6.0f ms, %4d frames, %d notches"
                        "   up: p95 %6.1f ms, handling p95 %5.1f ms, cpu %6.0f ms, %4d frames, %d notches\n",
                        i + 1, side, r.down.p95Ms, r.down.handlingP95Ms, r.down.cpuMs, r.down.frames, r.down.notches,
                        r.up.p95Ms, r.up.handlingP95Ms, r.up.cpuMs, r.up.frames, r.up.notches);
        };
        line("feed", o);
        line("plain", p);
        std::fflush(stdout);
        oDown.push_back(o.down.p95Ms);
        oUp.push_back(o.up.p95Ms);
        pDown.push_back(p.down.p95Ms);
        pUp.push_back(p.up.p95Ms);
        oDownCpu.push_back(o.down.cpuMs);
        oUpCpu.push_back(o.up.cpuMs);
        pDownCpu.push_back(p.down.cpuMs);
        pUpCpu.push_back(p.up.cpuMs);
    }
    const double downRatio = median(oDown) / std::max(0.001, median(pDown));
    const double upRatio = median(oUp) / std::max(0.001, median(pUp));
    const double downCpu = median(oDownCpu) / std::max(0.001, median(pDownCpu));
    const double upCpu = median(oUpCpu) / std::max(0.001, median(pUpCpu));
    std::printf("layout: view %s x %s, cells %s x %s (median of %d runs)\n", qPrintable(first.layout.at(0)),
                qPrintable(first.layout.at(1)), qPrintable(first.layout.at(2)), qPrintable(first.layout.at(3)), runs);
    std::printf("down, pages loading   frame p95  feed %6.1f ms  plain grid %6.1f ms  %.2fx   cpu %6.0f / %6.0f ms  %.2fx\n",
                median(oDown), median(pDown), downRatio, median(oDownCpu), median(pDownCpu), downCpu);
    std::printf("back up, loaded cards frame p95  feed %6.1f ms  plain grid %6.1f ms  %.2fx   cpu %6.0f / %6.0f ms  %.2fx\n",
                median(oUp), median(pUp), upRatio, median(oUpCpu), median(pUpCpu), upCpu);
    std::printf("cpu ratio %.2f\n", std::max(downCpu, upCpu));
    std::printf("ratio %.2f\n", std::max(downRatio, upRatio));
    return 0;
}
