// Opening an article: from the feed's tap to the article page with its post rendered and its
// first comments shown, against the test server on loopback, offscreen; and the same article
// reached back from its saved reading position. Prints both and their ratio (restore / fresh).
//
//   bench_article_open [ROUNDS]

#include "BenchTiming.h"
#include "App.h"
#include "DevServer.h"
#include "MainPage.h"
#include "Views/ArticleDetail/ArticleDetail.h"
#include "Views/NewsList.h"
#include "Views/ViewsQmlTypes.h"
#include "Controls/ImagingQmlTypes.h"
#include "Controls/ViewerQmlTypes.h"
#include "data/AppCache.h"
#include "data/QmlTypes.h"
#include "framework/ListViewExtensions.h"
#include "framework/WindowBounds.h"
#include "html/HtmlQmlTypes.h"
#include "platform/AppData.h"
#include "platform/NavigationFrame.h"
#include "platform/ServerAddress.h"

#include <QAbstractItemModel>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace Veltora;

namespace {

using Bench::median;

// Runs the event loop until the condition holds; false after the time-out.
bool until(const std::function<bool()> &done, int timeoutMs = 30000)
{
    // The condition is tested before the deadline, so one that already holds returns true without
    // running the loop, and one met in the last pass still counts.
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// RootPage is used without a null check, so this may only be called once main has waited for it to
// be set.
Platform::NavigationFrame *frame()
{
    return Views::App::RootPage->LeftFrame();
}

// Null when the frame holds no page or a page of another type; looked up anew on each call because
// navigation changes the content.
Views::ArticleDetail *article()
{
    return qobject_cast<Views::ArticleDetail *>(frame()->Content());
}

// The page shows its article's body and its first comments.
bool shown(const QString &pid)
{
    // The pid is compared because the previous article can still be the frame's content just after
    // a navigation.
    Views::ArticleDetail *page = article();
    if (!page || page->pid() != pid || !page->postItem() || !page->commentsList())
        return false;
    // Rows alone are not enough: the Rendering flag must also have dropped, and the comments list
    // must hold an item.
    auto *blocks = page->postItem()->property("Blocks").value<QAbstractItemModel *>();
    return blocks && blocks->rowCount() > 0 && !page->postItem()->property("Rendering").toBool()
           && Controls::ListViewExtensions::itemCount(page->commentsList()) > 0;
}

} // namespace

// The exit code tells the step that failed: 1 set-up, 2 the fresh opening, 3 the other article or
// the saved state, 4 the way back, 5 the return to the feed.
int main(int argc, char **argv)
{
    // Qt reads these variables when the application starts up, so they are set before it is
    // constructed; values from the caller win.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_CONTROLS_STYLE"))
        qputenv("QT_QUICK_CONTROLS_STYLE", "Universal");
    QGuiApplication application(argc, argv);
    // At least 3 rounds: an argument of 1, or one that is no number and so reads as 0, gives 3.
    const int rounds = argc > 1 ? std::max(3, QString::fromLocal8Bit(argv[1]).toInt()) : 15;

    QTemporaryDir root;
    Platform::AppData::setRootForTests(root.path());
    DevServer server;
    if (!server.listen() || !server.dataLoaded()) {
        std::fprintf(stderr, "test server did not start\n");
        return 1;
    }
    Platform::setServerBaseForTests(server.baseUrl());
    Controls::WindowBounds::setForTests(QRectF(0, 0, 1400, 800));

    Data::registerDataQmlTypes();
    Controls::registerImagingQmlTypes();
    Controls::registerViewerQmlTypes();
    Html::registerHtmlQmlTypes();
    Views::registerShellQmlTypes();
    QQmlEngine engine;
    Views::App app(&engine);
    app.Start({});
    if (!until([] { return Views::App::RootPage != nullptr; }))
        return 1;
    app.window()->resize(1400, 800);
    auto *feed = qobject_cast<Views::NewsList *>(frame()->cachedPage(QStringLiteral("NewsList")));
    // Two articles are needed, one to measure and one to leave it for. A null feed fails here too,
    // once the time-out has run.
    if (!until([&] { return feed && feed->ViewModel()->ArticleModel()->Items() && feed->ViewModel()->ArticleModel()->Items()->count() > 1; })) {
        std::fprintf(stderr, "the feed did not load\n");
        return 1;
    }
    auto *first = qobject_cast<Data::NewsSchema *>(feed->ViewModel()->ArticleModel()->Items()->get(0));
    auto *second = qobject_cast<Data::NewsSchema *>(feed->ViewModel()->ArticleModel()->Items()->get(1));
    const QString pid = first->PID();
    const QString other = second->PID();
    // Empties the back stack, so that the next round's tap starts from the feed again.
    const auto toFeed = [] {
        while (frame()->CanGoBack())
            frame()->GoBack();
        return until([] { return frame()->SourcePageType() == QLatin1String("NewsList"); });
    };

    std::vector<double> fresh;
    std::vector<double> restored;
    // One round more than asked for: 15 runs 16 and keeps 15 values, which matches the count
    // printed.
    for (int round = 0; round < rounds + 1; ++round) {
        // Fresh: the feed's tap, the article and its comments from the server.
        QElapsedTimer clock;
        clock.start();
        feed->OnItemSelectionChanged(first);
        if (!until([&] { return shown(pid); }))
            return 2;
        // Taken before the wait for navigationDone, so the rest of the navigation is not counted.
        const double freshMs = clock.nsecsElapsed() / 1e6;
        if (!until([] { return article()->navigationDone(); }))
            return 2;

        // Forwards to another article (the first one's position is saved), then back to it.
        Data::PostNavigation next;
        next.PostID = other;
        frame()->Navigate(QStringLiteral("ArticleDetail"), QVariant::fromValue(next));
        if (!until([&] { return shown(other) && article()->navigationDone(); }))
            return 3;
        const QString state = Views::ArticleDetail::stateFilePath(pid);
        if (!until([&] { return QFile::exists(state); }))
            return 3;
        // Restarted only now, so the trip to the other article and the wait for the state file
        // stay out of the restore time.
        clock.restart();
        frame()->GoBack();
        if (!until([&] { return shown(pid); }))
            return 4;
        const double restoreMs = clock.nsecsElapsed() / 1e6;
        if (!toFeed())
            return 5;
        if (round > 0) { // the first round warms the caches
            fresh.push_back(freshMs);
            restored.push_back(restoreMs);
        }
    }
    // For an even number of rounds this is the upper middle value: of 4 sorted times, the third.
    const double f = median(fresh);
    const double r = median(restored);
    std::printf("article open from the feed: %.1f ms (median of %d)\n", f, rounds);
    std::printf("article back from its saved state: %.1f ms (median of %d)\n", r, rounds);
    // Below 1 the way back is quicker: 20 ms against 40 ms fresh prints 0.50.
    std::printf("ratio %.2f\n", f > 0 ? r / f : 0.0);
    return 0;
}
