// The real shell in a window as a desktop user meets it: failures shown on the list pages (with
// screenshots of each in both themes), the keyboard and the wheel, the first frame's menu, the
// mark that follows the page, the scroll position after back, the window's icon and size, and
// the account's counters and addresses.
#include "App.h"
#include "ShellHarness.h"
#include "DevServerFixture.h"
#include "MainPage.h"
#include "StandInViewer.h"
#include "TestEnvironment.h"
#include "Views/NewsList.h"
#include "Views/ArticleDetail/ArticleDetail.h"
#include "Controls/PullToRefresh/PullToRefreshListView.h"
#include "Views/ViewsQmlTypes.h"
#include "Controls/ImagingQmlTypes.h"
#include "Controls/ViewerQmlTypes.h"
#include "data/AppCache.h"
#include "data/AppGlobals.h"
#include "data/QmlTypes.h"
#include "data/UserStorage.h"
#include "framework/ListViewExtensions.h"
#include "platform/AppData.h"
#include "platform/Clock.h"
#include "platform/ConnectionStatus.h"
#include "platform/CredentialStore.h"
#include "platform/MemoryCredentialStore.h"
#include "platform/BackNavigation.h"
#include "platform/MessageDialog.h"
#include "platform/Theme.h"

#include <QDir>
#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QQmlContext>
#include <QQmlProperty>
#include <QSignalSpy>
#include <QTest>

using namespace Veltora;
using Views::App;

namespace {
// Faults are set on this path and journal entries are counted by it, so the feed can fail while
// the server's other paths go on answering.
const QString FeedPath = QStringLiteral("/client/main/get_all.php");

// Walks the visual tree with a stack of its own instead of findChild, since items that views and
// repeaters create hang in childItems() and need not be QObject children of the content item. A
// hidden item of that name is passed over and the search goes on. With several visible ones, the
// last sibling is found first, because takeLast() takes the newest entry. Null when none is
// visible, so it can be polled.
QQuickItem *shownInWindow(QQuickWindow *window, const QString &name)
{
    QList<QQuickItem *> pending{window->contentItem()};
    while (!pending.isEmpty()) {
        QQuickItem *next = pending.takeLast();
        if (next->objectName() == name && next->isVisible())
            return next;
        pending.append(next->childItems());
    }
    return nullptr;
}

// Gives an empty string when the notice has no such label, so a missing text shows up as a plain
// mismatch in the caller's QCOMPARE.
QString textOf(QQuickItem *notice)
{
    for (QQuickItem *child : notice->findChildren<QQuickItem *>())
        if (child->objectName() == QLatin1String("ListFailureText"))
            return child->property("text").toString();
    return {};
}

// Null when the notice has no button.
QQuickItem *retryOf(QQuickItem *notice)
{
    for (QQuickItem *child : notice->findChildren<QQuickItem *>())
        if (child->objectName() == QLatin1String("ListFailureRetry"))
            return child;
    return nullptr;
}

// Scene coordinates are the window's own, so the mapped centre can go straight to mouseClick. The
// item must be laid out already: with no size its centre is its corner, and the click lands beside
// it.
void click(QQuickWindow *window, QQuickItem *item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

// True when the whole item lies inside the window, not just a part of it. In a window 700 high, a
// notice 40 high at y 680 ends at 720 and does not count as seen.
bool onScreen(QQuickWindow *window, QQuickItem *item)
{
    const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return item->isVisible() && r.width() > 0 && QRectF(0, 0, window->width(), window->height()).contains(r);
}


// Gives a port at which a connection is refused at once. Port 0 lets the system choose a free one;
// the probe stops listening when it goes out of scope, after its number has been read.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
} // namespace

// Each data row runs between init() and cleanup() with a shell of its own. The engine, the app,
// the site and the recorded dialogs come from the harness; the class adds the clock and the second
// server, which have to outlive the test body that makes them.
class tst_ShellDesktop : public QObject, public Test::ShellHarness
{
    Q_OBJECT

    std::unique_ptr<Platform::ManualClock> clock;
    // A member, not a local, so that it goes on answering until cleanup() has taken the app down.
    std::unique_ptr<DevServer> revived; // a server that comes up where nothing listened

    // Starts the shell and returns its window once it is exposed, or null when any step times out,
    // which callers check with QVERIFY. Whatever the first load should meet (server base, faults,
    // clock, theme, sign-in) has to be set up before this call, since Start() sets the loading
    // going.
    QQuickWindow *openWindow(int width = 1000, int height = 700)
    {
        // The engine comes first because the app is built on a pointer to it; wherever the two are
        // dropped the order is the reverse.
        engine = std::make_unique<QQmlEngine>();
        app = std::make_unique<App>(engine.get());
        app->Start({});
        if (!QTest::qWaitFor([] { return App::RootPage != nullptr; }, Test::LoadTimeoutMs))
            return nullptr;
        QQuickWindow *window = app->window();
        if (!window)
            return nullptr;
        window->resize(width, height);
        if (!QTest::qWaitForWindowExposed(window))
            return nullptr;
        return window;
    }
    // Counts the articles in the model, not the cards laid out. It gives 0 while the page or its
    // items are not there yet, so a wait can call it from the first moment.
    int feedCount() const
    {
        auto *page = newsPage();
        auto *items = page ? page->ViewModel()->ArticleModel()->Items() : nullptr;
        return items ? items->count() : 0;
    }
    // One run of the feed leaves its first page in the list cache file, as a former run would.
    void leaveACachedFeed()
    {
        QVERIFY(openWindow());
        QTRY_VERIFY_WITH_TIMEOUT(feedCount() > 0, Test::LoadTimeoutMs);
        // The articles are in the model before the file need exist, so the file is waited for as
        // well; taking the app down earlier could leave nothing for the next run to read.
        QTRY_VERIFY(QFile::exists(Data::UserStorage::pathFor(QStringLiteral("maincache"))));
        app.reset();
        engine.reset();
        // The memory side of the cache outlives the app within this process. Without clearing it
        // the next shell could be served from memory, and the saved file would go untested.
        Data::AppCache::clearMemoryForTests();
        // Starts the count of feed requests from zero again, so the former run's requests are not
        // taken for those of the run under test.
        site->server().clearJournal();
    }

    QQuickItem *gridOf(Views::ArticleListPage *page) const
    {
        // The named list wraps the view that really scrolls; properties such as contentY,
        // cellHeight and currentIndex are read from that inner item. Null when either is missing.
        QQuickItem *list = page->findElement(QStringLiteral("MainPostsList"));
        return list ? list->findChild<QQuickItem *>(QStringLiteral("ScrollViewer")) : nullptr;
    }
    // Waits until the window has drawn a frame after now (layout and bindings settled).
    static bool nextFrame(QQuickWindow *window)
    {
        // The spy is connected before update() so that the swap can't slip by unseen. The update()
        // itself is needed because a scene in which nothing changes draws no frame, and the wait
        // would then run into its time-out.
        QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
        window->update();
        return swapped.wait(Test::LoadTimeoutMs);
    }

    // The title the article page shows, once its article is there.
    static QString shownTitle()
    {
        // Empty while another page is in the frame or no article is selected yet, which lets a
        // QTRY_COMPARE poll it through the change of page.
        auto *page = qobject_cast<Views::ArticleDetail *>(App::RootPage->LeftFrame()->Content());
        auto *shown = page ? page->Model()->PostModel()->SelectedItem() : nullptr;
        return shown ? shown->Title() : QString();
    }
    // Scrolls the feed to its end until the view has asked for the page after the first.
    bool scrollUntilSecondPageAsked(QQuickItem *list)
    {
        // An offset of 1e7 lies far past the end of the feed. It is set anew on each poll because
        // the end moves while rows are still being laid out. The first page is request one, so a
        // count of 2 means the next page was asked for, whether or not it has been answered.
        return QTest::qWaitFor([&] {
            Controls::ListViewExtensions::SetVerticalOffset(list, 1e7, true);
            return countFeedAsks() >= 2;
        }, Test::LoadTimeoutMs);
    }
    // The grid has laid out enough rows to scroll that far down.
    bool scrollable(QQuickItem *grid, double distance) const
    {
        // The furthest offset a view can reach is its content height less its own height. To
        // scroll by 700, a grid 600 high needs 1300 of content; with less, the offset would stop
        // short and the test would compare the wrong place.
        return QTest::qWaitFor([&] { return grid->property("contentHeight").toDouble() >= distance + grid->height(); },
                               Test::LoadTimeoutMs);
    }
    // A request counts as soon as the server has noted it, even while its answer is held back.
    int countFeedAsks() const { return site->server().journalFor(FeedPath).size(); }

private slots:
    void initTestCase() { registerTypes(); }
    void init() { QVERIFY(setUp()); }
    // Runs after a failed test too, so it undoes what a test may have left half done. The app goes
    // before the engine it was built on. The clock instance is unset before the clock is
    // destroyed, or the global pointer would dangle. The second server and the harness go last,
    // once no client is left to ask them.
    void cleanup()
    {
        app.reset();
        engine.reset();
        Platform::MonotonicClock::setInstance(nullptr);
        clock.reset();
        revived.reset();
        tearDown();
    }

    // The fault names steer the branches of failureStates(): a leading "cached" asks for a former
    // run to leave its list, and a trailing "refused" for a server to come up later on the refused
    // port. A new row has to keep to both habits.
    void failureStates_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("notice"); // the element that shows it
        QTest::addColumn<QString>("message");
        struct Row
        {
            const char *name, *fault, *notice, *message;
        };
        const Row rows[] = {
            {"refused", "refused", "ListFailureLine", "Не удалось связаться с сервером"},
            {"500", "500", "ListFailureLine", "Сервер ответил ошибкой"},
            {"not JSON", "notjson", "ListFailureLine", "Сервер ответил ошибкой"},
            {"stall", "stall", "ListFailureLine", "Сервер не отвечает"},
            {"later page", "later", "ListFailureEnd", "Продолжение не загрузилось: сервер ответил ошибкой"},
            {"cached, refused", "cached-refused", "ListFailureLine", "Показан сохранённый список: не удалось связаться с сервером"},
            {"cached, offline", "cached-offline", "ListFailureLine", "Показан сохранённый список: нет подключения к интернету"},
        };
        // Seven faults in two themes make 14 rows. The messages hold Cyrillic text and so are read
        // as UTF-8; the other columns are plain ASCII.
        for (const Row &row : rows)
            for (bool dark : {false, true})
                QTest::newRow(qPrintable(QString::fromLatin1(row.name) + (dark ? QStringLiteral(" dark") : QString())))
                    << QString::fromLatin1(row.fault) << dark << QString::fromLatin1(row.notice)
                    << QString::fromUtf8(row.message);
    }
    // Runs one fault from start to recovery: the fault is put in place, the shell starts, the
    // notice is checked for place, text and button, a picture is taken, then the fault is lifted
    // and the button pressed. The order of the first steps matters, since most faults must be
    // there before the first request.
    void failureStates()
    {
        QFETCH(QString, fault);
        QFETCH(bool, dark);
        QFETCH(QString, notice);
        QFETCH(QString, message);
        // Written to the settings before any shell is built, so the page comes up in this theme
        // instead of changing to it.
        if (dark)
            Platform::AppData::localSettings().setValue(QStringLiteral("Theme"), QStringLiteral("Dark"));
        const quint16 refusedPort = closedPort();
        const QString refusedBase = QStringLiteral("http://127.0.0.1:%1").arg(refusedPort);
        // Done before any fault is set, because this former run needs a server that answers.
        if (fault.startsWith(QLatin1String("cached")))
            leaveACachedFeed();
        // Both refused rows send the client to the port where nothing listens. The site's own
        // server keeps running but is not asked.
        if (fault == QLatin1String("refused") || fault == QLatin1String("cached-refused"))
            env->setServerBase(refusedBase);
        else if (fault == QLatin1String("cached-offline"))
            goOffline();
        else if (fault == QLatin1String("500"))
            site->server().setFault(FeedPath, DevServerFault::httpStatus(500));
        else if (fault == QLatin1String("notjson"))
            site->server().setFault(FeedPath, DevServerFault::notJson());
        else if (fault == QLatin1String("stall")) {
            // Only the feed stalls; the time-out runs on a clock the test moves.
            site->server().setFault(FeedPath, DevServerFault::delay(10 * 60 * 1000));
            // Installed before the shell starts, so that the request's time-out is measured on
            // this clock from its beginning. The answer is held back for 600,000 ms, far longer
            // than the test waits.
            clock = std::make_unique<Platform::ManualClock>();
            Platform::MonotonicClock::setInstance(clock.get());
        }

        QQuickWindow *window = openWindow();
        QVERIFY(window);
        if (fault == QLatin1String("stall")) {
            // The clock may move only after the request has gone out. Moved earlier, it would
            // merely shift the request's starting time, and the time-out would still lie ahead.
            QTRY_COMPARE_WITH_TIMEOUT(site->server().journalFor(FeedPath).size(), 1, Test::LoadTimeoutMs);
            // One past the limit, so that a comparison by "greater" and one by "greater or equal"
            // both see it as expired.
            clock->advance(Data::NewsCollection::RequestTimeout.count() + 1);
        }
        // Here the first page has to arrive whole, so the fault is set between the first page and
        // the scroll that asks for the second.
        if (fault == QLatin1String("later")) {
            QTRY_VERIFY_WITH_TIMEOUT(feedCount() > 0, Test::LoadTimeoutMs);
            site->server().setFault(FeedPath, DevServerFault::httpStatus(500));
            QQuickItem *list = newsPage()->findElement(QStringLiteral("MainPostsList"));
            // The model fills before the view does; scrolling an empty view would ask for nothing.
            QTRY_VERIFY(Controls::ListViewExtensions::itemCount(list) > 0);
            QVERIFY(scrollUntilSecondPageAsked(list));
            // The notice sits after the last item: the end of the list shows it.
            QTRY_VERIFY(shownInWindow(window, notice));
            // The notice adds to the length of the list, so the end reached before it appeared is
            // no longer the end.
            Controls::ListViewExtensions::SetVerticalOffset(list, 1e7, true);
        }

        QQuickItem *shown = nullptr;
        // Found and placed are polled together: the notice may exist for a moment before its
        // layout puts it inside the window. The assignment keeps the item of the last try for the
        // checks below.
        QTRY_VERIFY_WITH_TIMEOUT((shown = shownInWindow(window, notice)) && onScreen(window, shown), Test::LoadTimeoutMs);
        QCOMPARE(textOf(shown), message);
        QQuickItem *retry = retryOf(shown);
        QVERIFY(retry && retry->isVisible());
        // The notice at the end of the list offers to repeat the one failed page, the line offers
        // to refresh the whole list, and the caption tells them apart.
        QCOMPARE(retry->property("text").toString(),
                 notice == QLatin1String("ListFailureEnd") ? QStringLiteral("Повторить") : QStringLiteral("Обновить"));
        // What the list shows stays: nothing, the saved copy, or the pages that came.
        const bool listed = fault.startsWith(QLatin1String("cached")) || fault == QLatin1String("later");
        // Checked in both directions: the cached rows and the later page must still have articles,
        // while a first load that failed, such as "500", must have none.
        QCOMPARE(feedCount() > 0, listed);
        // Turns the row's tag into a file name: "cached, refused dark" becomes
        // "cached,-refused-dark" and then "cached-refused-dark". The theme is part of the tag, so
        // the two pictures of a fault don't overwrite each other.
        const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))
                                 .replace(QLatin1Char(','), QString());
        QVERIFY(screenshot(QStringLiteral("failure-") + name));

        // The server is back: the button brings the list and the notice goes.
        Platform::MonotonicClock::setInstance(nullptr);
        // With the real clock back, the retry is timed in the ordinary way. The manual clock
        // object itself lives on until cleanup().
        site->server().clearFaults();
        // The client still points at the refused port, so recovery means a server starting on that
        // very port. The comparison makes sure it got this port and not another.
        if (fault.endsWith(QLatin1String("refused"))) {
            revived = std::make_unique<DevServer>();
            QCOMPARE(revived->listen(refusedPort), refusedPort);
        }
        // Ends the offline state of the "cached-offline" row; the other rows failed for reasons
        // that have nothing to do with the connection level.
        Platform::ConnectionStatus::setForTests(std::optional<Platform::ConnectivityLevel>(Platform::ConnectivityLevel::InternetAccess));
        const int before = feedCount();
        // A button that has not been laid out again would be clicked at its corner.
        QTRY_VERIFY(retry->width() > 0);
        click(window, retry);
        QTRY_VERIFY_WITH_TIMEOUT(!shownInWindow(window, notice), Test::LoadTimeoutMs);
        // After a failed later page the list must grow: with 20 articles before, 20 are not
        // enough. A cached list is replaced by a fresh one that may be just as long, so there any
        // article will do, as it will for a list that was empty.
        QTRY_VERIFY_WITH_TIMEOUT(feedCount() > (listed ? (fault == QLatin1String("later") ? before : 0) : 0),
                                 Test::LoadTimeoutMs);
        QVERIFY(dialogs->shown.size() <= 1); // at most the offline start's own notice
    }

    // The same line and button on another list page. The feed loads undisturbed first, then the
    // fault is set on the comments path before that page is opened, so its very first request
    // fails.
    void commentStreamFailure()
    {
        QQuickWindow *window = openWindow(1000, 700);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(feedCount() > 0, Test::LoadTimeoutMs);
        const QString stream = QStringLiteral("/client/main/get_commentlist.php");
        site->server().setFault(stream, DevServerFault::httpStatus(500, {}, -1));
        App::RootPage->MenuItemClicked(1);
        QTRY_COMPARE(App::RootPage->LeftFrame()->SourcePageType(), QStringLiteral("CommentsList"));
        QQuickItem *line = nullptr;
        // Looked for in the window as a whole and required to be fully in sight, since an item of
        // this name may belong to a page that isn't shown.
        QTRY_VERIFY_WITH_TIMEOUT((line = shownInWindow(window, QStringLiteral("ListFailureLine"))) && onScreen(window, line),
                                 Test::LoadTimeoutMs);
        QCOMPARE(textOf(line), QStringLiteral("Сервер ответил ошибкой"));
        QVERIFY(screenshot(QStringLiteral("failure-comment-stream")));
        site->server().clearFaults();
        click(window, retryOf(line));
        QTRY_VERIFY_WITH_TIMEOUT(!shownInWindow(window, QStringLiteral("ListFailureLine")), Test::LoadTimeoutMs);
        // The notice going away could also mean that a new load has merely begun. A last request
        // answered with 200 shows that the button really asked again and got its list.
        QTRY_VERIFY(!site->server().journalFor(stream).isEmpty() && site->server().journalFor(stream).last().status == 200);
    }

    // Checks what the window hands to the desktop: the icon's sizes and the lower limits for
    // resizing.
    void windowIconAndMinimumSize()
    {
        QQuickWindow *window = openWindow();
        QVERIFY(window);
        // The icon the window hands the desktop (set once the first frame is shown), at its
        // small and large sizes.
        QTRY_VERIFY_WITH_TIMEOUT(!window->icon().isNull(), Test::LoadTimeoutMs);
        const QList<QSize> sizes = window->icon().availableSizes();
        QVERIFY(sizes.contains(QSize(16, 16)));
        QVERIFY(sizes.contains(QSize(256, 256)));
        // QIcon scales a picture down but not up, so getting the full 48 shows that a larger
        // source is used and not the 16 one.
        QCOMPARE(window->icon().pixmap(QSize(48, 48)).size(), QSize(48, 48));
        // No narrower than the phone layout the pages have.
        QCOMPARE(window->minimumWidth(), Views::MainPage::MinimumWidth);
        QCOMPARE(window->minimumHeight(), Views::MainPage::MinimumHeight);
    }

    // The expected width is what can be seen of the pane, not what it is set to: 0 for a pane that
    // is hidden or lies outside the window, 48 for the rail.
    void firstFrameMenu_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("shownPane"); // the pane's width on screen in the first frame
        QTest::newRow("400: overlay, hidden") << 400 << 0.0;
        QTest::newRow("1400: the icon rail") << 1400 << 48.0;
    }
    // Does the work of openWindow() itself, because its handlers have to be connected before
    // Start() and openWindow() returns after frames may already have been drawn.
    void firstFrameMenu()
    {
        QFETCH(int, width);
        QFETCH(double, shownPane);
        engine = std::make_unique<QQmlEngine>();
        app = std::make_unique<App>(engine.get());
        // -1 stands for "not read yet"; 0 can't serve, as it is the right answer for the hidden
        // pane.
        double firstPane = -1;
        // The window gets its size before it shows; the pane is read before its first frame.
        connect(app.get(), &App::ShellBuilt, this, [&] {
            QQuickWindow *window = app->window();
            window->resize(width, 700);
            // afterAnimating comes on the GUI thread for each frame, after animations have moved
            // and before the scene is handed to rendering, so item geometry can be read here as
            // that frame will show it. The window is captured by value because it is a local of
            // the outer handler, which has returned by then.
            connect(window, &QQuickWindow::afterAnimating, this, [&, window] {
                if (firstPane >= 0)
                    return;
                // Just the first frame is measured. The pane's rectangle is cut to the window's,
                // so a pane 320 wide standing at x -320 counts as 0 and not as 320.
                QQuickItem *pane = App::RootPage->findElement(QStringLiteral("PaneRoot"));
                const QRectF shown = pane && pane->isVisible()
                                         ? pane->mapRectToScene(QRectF(0, 0, pane->width(), pane->height()))
                                               .intersected(QRectF(0, 0, window->width(), window->height()))
                                         : QRectF();
                firstPane = shown.width();
            });
        });
        app->Start({});
        QTRY_VERIFY_WITH_TIMEOUT(firstPane >= 0, Test::LoadTimeoutMs);
        QCOMPARE(firstPane, shownPane);
        // And it stays so.
        QQuickItem *pane = App::RootPage->findElement(QStringLiteral("PaneRoot"));
        // A pane that starts right and then slides or resizes would be caught here.
        QVERIFY(nextFrame(app->window()));
        // This time the pane's own width is read without cutting it to the window, so at 400 the
        // pane must really be invisible and not just pushed out of sight.
        QCOMPARE(pane->isVisible() ? pane->width() : 0.0, shownPane == 0.0 ? 0.0 : shownPane);
    }

    // Indexes count from card 0, where the keyboard lands. The window is wide enough for three
    // columns, so Down goes from 0 to 3. Page down leaves the index open, since the card it ends
    // on depends on the layout.
    void keyboard_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("index");     // the current card afterwards (-1: not looked at)
        QTest::addColumn<bool>("scrolled"); // the list moved down
        QTest::addColumn<QString>("page");
        QTest::newRow("right") << QList<int>{Qt::Key_Right} << 1 << false << "NewsList";
        QTest::newRow("down a row of three") << QList<int>{Qt::Key_Down} << 3 << false << "NewsList";
        QTest::newRow("right and back") << QList<int>{Qt::Key_Right, Qt::Key_Left} << 0 << false << "NewsList";
        QTest::newRow("page down") << QList<int>{Qt::Key_PageDown} << -1 << true << "NewsList";
        QTest::newRow("end, then home") << QList<int>{Qt::Key_End, Qt::Key_Home} << 0 << false << "NewsList";
        QTest::newRow("enter opens") << QList<int>{Qt::Key_Right, Qt::Key_Return} << 1 << false << "ArticleDetail";
    }
    // Reaches the list by keyboard alone, plays the row's keys, then looks either at the opened
    // article or at the current card and the scroll position.
    void keyboard()
    {
        QFETCH(QList<int>, keys);
        QFETCH(int, index);
        QFETCH(bool, scrolled);
        QFETCH(QString, page);
        QQuickWindow *window = openWindow(1000, 700);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(feedCount() > 10, Test::LoadTimeoutMs);
        auto *list = newsPage();
        QQuickItem *grid = gridOf(list);
        QVERIFY(grid);
        // Tab walks the controls until it reaches the list.
        // (The list is a focus scope: the keyboard lands on its current card.)
        for (int i = 0; i < 30 && !grid->hasActiveFocus(); ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        // The loop above gives up after 30 tabs, so leaving it doesn't prove that the list was
        // reached.
        QVERIFY(grid->hasActiveFocus());
        // All expected indexes are counted from this card.
        QTRY_COMPARE(grid->property("currentIndex").toInt(), 0);
        QQuickItem *frame = nullptr;
        QTRY_VERIFY((frame = shownInWindow(window, QStringLiteral("FocusFrame"))) && onScreen(window, frame));
        // Taken once the focus has settled, so that any scrolling caused by the focus itself is
        // not put down to the keys.
        const double before = Controls::ListViewExtensions::GetVerticalOffset(list->findElement(QStringLiteral("MainPostsList")));
        for (int key : keys)
            QTest::keyClick(window, Qt::Key(key));
        QTRY_COMPARE(App::RootPage->LeftFrame()->SourcePageType(), page);
        if (page == QLatin1String("ArticleDetail")) {
            // The article is looked up by its place in the model, which ties the opened page to
            // the card that was current when Enter was pressed.
            auto *article = qobject_cast<Data::NewsSchema *>(list->ViewModel()->ArticleModel()->Items()->get(index));
            QTRY_COMPARE_WITH_TIMEOUT(shownTitle(), article->Title(), Test::LoadTimeoutMs);
            return;
        }
        if (index >= 0)
            QCOMPARE(grid->property("currentIndex").toInt(), index);
        const double after = Controls::ListViewExtensions::GetVerticalOffset(list->findElement(QStringLiteral("MainPostsList")));
        // Works both ways: "end, then home" has to come back to the start, and moving within the
        // rows in sight must not scroll at all.
        QCOMPARE(after > before, scrolled);
        if (scrolled) {
            // A page less one line, and the focus stays on a card in sight.
            QCOMPARE(after - before, grid->height() - Controls::PullToRefreshListView::PageOverlap);
            QTRY_VERIFY((frame = shownInWindow(window, QStringLiteral("FocusFrame"))) && onScreen(window, frame));
        }
    }

    // Wheel steps must add up exactly, without the gathering speed of a flick: five quick notches
    // move five times the distance of one.
    void wheelStepsSteadily()
    {
        QQuickWindow *window = openWindow(1000, 700);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(feedCount() >= 20, Test::LoadTimeoutMs);
        QQuickItem *list = newsPage()->findElement(QStringLiteral("MainPostsList"));
        QQuickItem *grid = gridOf(newsPage());
        // With too little content laid out, the list would stop at its end before the fifth notch.
        QVERIFY(scrollable(grid, 5 * Controls::PullToRefreshListView::WheelNotchDistance));
        const QPointF centre = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
        // Five quick notches down.
        for (int i = 0; i < 5; ++i) {
            // An angle delta of 120 is one wheel notch in Qt, and a negative one turns the wheel
            // towards the user, which scrolls down. The pixel delta stays empty, as with an
            // ordinary mouse.
            QWheelEvent wheel(centre, window->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            // sendEvent() delivers before it returns, so the offset can be compared straight after
            // the loop without waiting.
            QCoreApplication::sendEvent(window, &wheel);
        }
        QCOMPARE(Controls::ListViewExtensions::GetVerticalOffset(list), 5 * Controls::PullToRefreshListView::WheelNotchDistance);
        // A view still flicking would have the right offset just in passing.
        QVERIFY(!grid->property("flicking").toBool());
        // And back up past the top: it stops there.
        for (int i = 0; i < 7; ++i) {
            // Seven notches up against five down leave two to spare at the top; the offset must
            // end at 0 and not below.
            QWheelEvent wheel(centre, window->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(window, &wheel);
        }
        QCOMPARE(Controls::ListViewExtensions::GetVerticalOffset(list), 0.0);
    }

    // The card under the pointer is lightened, one at a time. Wheeling under a still pointer
    // moves the lightening to the card that came under it in the frame that shows the move, and
    // a card that scrolled away (and is made again for another article) keeps none of it.
    void pointerLightensTheCardUnderIt()
    {
        QQuickWindow *window = openWindow(1000, 700);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(feedCount() >= 20, Test::LoadTimeoutMs);
        auto *page = newsPage();
        QQuickItem *grid = gridOf(page);
        // The test wheels a little over two rows, so three rows of travel keep the end of the list
        // out of its way.
        QVERIFY(grid && scrollable(grid, 3 * grid->property("cellHeight").toDouble()));
        QVERIFY(nextFrame(window));
        // Goes through the cards that exist at this moment, since a grid makes them and drops them
        // as it scrolls. The name filter leaves out other children of the content item.
        const auto cards = [grid] {
            QList<QQuickItem *> found;
            for (QQuickItem *item : grid->property("contentItem").value<QQuickItem *>()->childItems())
                if (item->objectName().startsWith(QLatin1String("FeedItem")))
                    found << item;
            return found;
        };
        // The lightening is read from the layer over the card: the lower its opacity, the lighter
        // the card.
        const auto dimming = [](QQuickItem *card) { return findIn(card, QStringLiteral("CanvasBlock"))->opacity(); };
        // The cards lightened, each by the index of its article.
        const auto lightened = [&] {
            // Returns every lightened card, not the first one found, so comparing it with a list
            // of one also proves that no second card is lit.
            QList<int> shown;
            for (QQuickItem *card : cards())
                if (dimming(card) < 0.2)
                    shown << card->property("index").toInt();
            return shown;
        };
        QQuickItem *first = findIn(grid, QStringLiteral("FeedItem0"));
        QVERIFY(first);
        const QPoint pointer = first->mapToScene(QPointF(first->width() / 2, first->height() / 2)).toPoint();
        // The pointer stays at this spot through the wheeling and the jump below; only the content
        // moves under it.
        QTest::mouseMove(window, pointer);
        QTRY_COMPARE(lightened(), QList<int>{0});

        const double cell = grid->property("cellHeight").toDouble();
        // Rounded up so that at least two whole rows pass. With cells 310 high and notches of 120,
        // 620 / 120 is 5.17 and gives 6 notches.
        const int notches = int(std::ceil(2 * cell / Controls::PullToRefreshListView::WheelNotchDistance));
        for (int i = 0; i < notches; ++i) {
            QWheelEvent wheel(pointer, window->mapToGlobal(QPointF(pointer)), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(window, &wheel);
        }
        // Before any frame: the step that moved the list moved the lightening.
        const int columns = int(grid->width() / grid->property("cellWidth").toDouble());
        // Works out from geometry which article lies under the pointer, apart from what the cards
        // themselves report. The point is taken into the grid and moved by the scroll offset, then
        // split into row and column. With three columns and cells 300 high, y 150 at offset 720 is
        // 870, so row 2; in column 0 that gives index 6.
        const auto underPointer = [&] {
            const QPointF at = grid->mapFromScene(QPointF(pointer)) + QPointF(0, grid->property("contentY").toDouble());
            return int(at.y() / cell) * columns + int(at.x() / grid->property("cellWidth").toDouble());
        };
        const int under = underPointer();
        // The pointer began in row 0 and at least two rows have passed, so with three columns the
        // index is 6 or more. This guards the check below from passing on a list that hardly
        // moved.
        QVERIFY(under >= 2 * columns);
        QCOMPARE(lightened(), QList<int>{under});
        QVERIFY(nextFrame(window));
        // Drawing the frame must neither bring back the old card nor light a second one.
        QCOMPARE(lightened(), QList<int>{under});

        // A jump to the end makes the cards there anew, one of them right under the still pointer.
        Controls::ListViewExtensions::SetVerticalOffset(page->findElement(QStringLiteral("MainPostsList")), 1e7, true);
        // At least two more rows on, so the jump has really left the former card behind.
        QTRY_VERIFY(underPointer() >= under + 2 * columns);
        // Both sides are worked out again on each try, so the list may still be settling while
        // this waits.
        QTRY_COMPARE(lightened(), QList<int>{underPointer()});

        // In the gap between two cards (the margins of their cells): neither is lightened.
        const double cellWidth = grid->property("cellWidth").toDouble();
        // One cell width from the grid's left edge is the border between the first two columns,
        // where the cells' margins meet.
        const QPointF gap = grid->mapToScene(QPointF(cellWidth, grid->height() / 2));
        QTest::mouseMove(window, gap.toPoint());
        QTRY_COMPARE(lightened(), QList<int>{});
        QTest::mouseMove(window, pointer);
        // Coming back from the gap has to light the card again, although the list hasn't moved
        // since.
        QTRY_COMPARE(lightened(), QList<int>{underPointer()});

        // Off the list: nothing lightened.
        QTest::mouseMove(window, QPoint(2, window->height() - 2));
        QTRY_COMPARE(lightened(), QList<int>{});
    }

    // Each row names what lies over the page when Esc is pressed; the last has two layers and
    // needs two presses.
    void escapeCloses_data()
    {
        QTest::addColumn<QString>("overlay");
        QTest::newRow("the menu") << "menu";
        QTest::newRow("the picture viewer") << "viewer";
        QTest::newRow("full screen, then the picture viewer") << "fullscreen";
    }
    // Esc must take away one layer at a time, and do nothing to the page once none is left.
    void escapeCloses()
    {
        QFETCH(QString, overlay);
        QQuickWindow *window = openWindow(1000, 700);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(feedCount() > 0, Test::LoadTimeoutMs);
        auto *shell = App::RootPage;
        // Lives in this function, so the shell is made to let go of it at the end, before it is
        // destroyed.
        Test::StandInViewer viewer;
        if (overlay == QLatin1String("menu")) {
            shell->ViewModel()->ToggleSplitViewPaneCommand()->Execute({});
            QTRY_VERIFY(shell->SplitView()->IsPaneOpen());
        } else {
            shell->setIV(&viewer);
            viewer.open();
            if (overlay == QLatin1String("fullscreen")) {
                window->showFullScreen();
                // The change of window state comes from the platform a little later; Esc pressed
                // too early would meet an ordinary window.
                QTRY_COMPARE(window->visibility(), QWindow::FullScreen);
            }
        }
        QTest::keyClick(window, Qt::Key_Escape);
        if (overlay == QLatin1String("menu")) {
            QVERIFY(!shell->SplitView()->IsSwipeablePaneOpen());
            QTRY_VERIFY(!shell->SplitView()->IsPaneOpen());
        } else if (overlay == QLatin1String("fullscreen")) {
            // Full screen goes first; the picture stays until the next Esc.
            QCOMPARE(viewer.leftFullScreen, 1);
            QCOMPARE(viewer.hidden, 0);
            // The test itself brings the window back to normal here, so that the second Esc finds
            // the picture alone.
            window->showNormal();
            QTRY_VERIFY(window->visibility() != QWindow::FullScreen);
            QTest::keyClick(window, Qt::Key_Escape);
            QCOMPARE(viewer.hidden, 1);
        } else {
            QCOMPARE(viewer.hidden, 1);
        }
        // Nothing is left over the page: Esc does not go back or change the page.
        QTest::keyClick(window, Qt::Key_Escape);
        // The key is delivered before keyClick() returns, so a page changed by Esc would show at
        // once.
        QCOMPARE(shell->LeftFrame()->SourcePageType(), QStringLiteral("NewsList"));
        // 0 in the menu row, where the viewer was not opened, and 1 in the other two: the extra
        // Esc must not hide it a second time.
        QVERIFY(viewer.hidden <= 1);
        shell->setIV(nullptr);
    }

    // Two ways to go back that must end at the same page.
    void backByKeyAndMouseButton_data()
    {
        QTest::addColumn<bool>("mouse");
        QTest::newRow("Alt+Left") << false;
        QTest::newRow("the mouse's back button") << true;
    }
    void backByKeyAndMouseButton()
    {
        QFETCH(bool, mouse);
        QQuickWindow *window = openWindow(1000, 700);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(feedCount() > 0, Test::LoadTimeoutMs);
        // Opens the first article through the page's own selection handler, so that there is a
        // page to go back from.
        newsPage()->OnItemSelectionChanged(newsPage()->ViewModel()->ArticleModel()->Items()->get(0));
        QTRY_COMPARE(App::RootPage->LeftFrame()->SourcePageType(), QStringLiteral("ArticleDetail"));
        if (mouse)
            QTest::mouseClick(window, Qt::BackButton, {}, QPoint(window->width() / 2, window->height() / 2));
        else
            QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
        QTRY_COMPARE(App::RootPage->LeftFrame()->SourcePageType(), QStringLiteral("NewsList"));
    }

    // Hovers over an entry of the narrow pane and expects its title as a tooltip, then opens the
    // pane and expects the tooltip to go while the pointer stays put.
    void railTooltips()
    {
        QQuickWindow *window = openWindow(1000, 700);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(feedCount() > 0, Test::LoadTimeoutMs);
        QQuickItem *entry = nullptr;
        QTRY_VERIFY((entry = shownInWindow(window, QStringLiteral("MenuEntry_CommentsList"))) && entry->width() > 0);
        // 24 is the middle of a rail 48 wide. The middle of the entry itself could lie outside the
        // rail if the entry is laid out wider than what shows.
        const QPointF centre = entry->mapToScene(QPointF(24, entry->height() / 2));
        QTest::mouseMove(window, centre.toPoint());
        // ToolTip is an attached property, and its name can be resolved only in a QML context that
        // imports it; hence the entry's own context is passed along.
        const QQmlProperty tipShown(entry, QStringLiteral("ToolTip.visible"), qmlContext(entry));
        const QQmlProperty tipText(entry, QStringLiteral("ToolTip.text"), qmlContext(entry));
        // Polled, because a tooltip may come up after a delay.
        QTRY_VERIFY(tipShown.read().toBool());
        QCOMPARE(tipText.read().toString(), QStringLiteral("Комментарии"));
        // With the pane open the titles show beside the glyphs: no tooltip then.
        App::RootPage->ViewModel()->ToggleSplitViewPaneCommand()->Execute({});
        QTRY_VERIFY(!tipShown.read().toBool());
    }

    // Follows the mark through the menu, the settings, a step back and an article, and expects
    // exactly one mark at each stop.
    void markFollowsThePage()
    {
        QQuickWindow *window = openWindow(1000, 700);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(feedCount() > 0, Test::LoadTimeoutMs);
        auto *shell = App::RootPage;
        // Gathers the marks of the four menu entries and of the account page into one list.
        // Compared with a list of one, it shows both that the right page is marked and that
        // nothing else still is.
        auto marks = [shell] {
            QStringList marked;
            for (Views::MenuItem *item : {shell->newsitem, shell->commentsitem, shell->favoritesitem, shell->repliesitem})
                if (item->BorderOpacity() > 0)
                    marked << item->PageType();
            if (!shell->AccountPageShown().isEmpty())
                marked << shell->AccountPageShown();
            return marked;
        };
        QCOMPARE(marks(), QStringList{QStringLiteral("NewsList")});
        shell->MenuItemClicked(1);
        QCOMPARE(marks(), QStringList{QStringLiteral("CommentsList")});
        shell->SettingsPageButton_Click_1();
        QTRY_COMPARE(shell->LeftFrame()->SourcePageType(), QStringLiteral("Settings"));
        QCOMPARE(marks(), QStringList{QStringLiteral("Settings")});
        QQuickItem *mark = nullptr;
        // Besides the shell's own state, the item on screen must be fully drawn.
        QTRY_VERIFY((mark = shownInWindow(window, QStringLiteral("SettingsPageMark"))) && mark->opacity() == 1.0);
        // Back to the comments: their entry is marked again.
        QVERIFY(Platform::SystemNavigationManager::instance().RequestBack());
        QCOMPARE(marks(), QStringList{QStringLiteral("CommentsList")});
        // The same item as above, now clear; the mark has moved instead of being doubled.
        QCOMPARE(mark->opacity(), 0.0);
        // An article opened from the feed keeps the feed marked.
        shell->MenuItemClicked(0);
        QTRY_VERIFY_WITH_TIMEOUT(feedCount() > 0, Test::LoadTimeoutMs); // chosen again: reloaded
        // An article has no menu entry of its own, which is why the page it was opened from has to
        // keep the mark.
        newsPage()->OnItemSelectionChanged(newsPage()->ViewModel()->ArticleModel()->Items()->get(0));
        QTRY_COMPARE(shell->LeftFrame()->SourcePageType(), QStringLiteral("ArticleDetail"));
        QCOMPARE(marks(), QStringList{QStringLiteral("NewsList")});
    }

    // The arrow appears beside the menu button and must not push it aside, or a quick second click
    // would open the menu.
    void backButtonKeepsThePlaceOfTheMenuButton()
    {
        QQuickWindow *window = openWindow(1000, 700);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(feedCount() > 0, Test::LoadTimeoutMs);
        QQuickItem *paneButton = App::RootPage->findElement(QStringLiteral("PaneButton"));
        QQuickItem *back = App::RootPage->findElement(QStringLiteral("BackButton"));
        const QPointF menuAt = paneButton->mapToScene(QPointF(0, 0));
        newsPage()->OnItemSelectionChanged(newsPage()->ViewModel()->ArticleModel()->Items()->get(0));
        // Visible is not enough: until the row is laid out the arrow may still stand over the menu
        // button.
        QTRY_VERIFY(back->isVisible() && back->x() >= paneButton->x() + paneButton->width());
        QCOMPARE(paneButton->mapToScene(QPointF(0, 0)), menuAt);
        // A double click on the back arrow: the second lands where the arrow was, not on the menu.
        const QPointF backCentre = back->mapToScene(QPointF(back->width() / 2, back->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, backCentre.toPoint());
        QTRY_COMPARE(App::RootPage->LeftFrame()->SourcePageType(), QStringLiteral("NewsList"));
        QTRY_VERIFY(!back->isVisible());
        // The layout has closed up by the time this frame is drawn, so the second click meets
        // whatever has taken the arrow's place.
        QVERIFY(nextFrame(window));
        QTest::mouseClick(window, Qt::LeftButton, {}, backCentre.toPoint());
        QVERIFY(!App::RootPage->SplitView()->IsSwipeablePaneOpen());
        QCOMPARE(paneButton->mapToScene(QPointF(0, 0)), menuAt);
    }

    void backLandsWhereTheReaderLeft_data()
    {
        QTest::addColumn<double>("offset"); // -1: the end of the list
        QTest::newRow("inside the list") << 700.0;
        QTest::newRow("at the end of the list") << -1.0;
    }
    // Leaves the feed at a known offset, opens an article, goes back and expects the very same
    // offset.
    void backLandsWhereTheReaderLeft()
    {
        QFETCH(double, offset);
        QQuickWindow *window = openWindow(1000, 700);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(feedCount() >= 20, Test::LoadTimeoutMs);
        auto *page = newsPage();
        QQuickItem *list = page->findElement(QStringLiteral("MainPostsList"));
        QTRY_VERIFY(Controls::ListViewExtensions::itemCount(list) > 0);
        if (offset < 0) {
            // The list ends after its first page.
            site->server().setFault(FeedPath, DevServerFault::rawBody(R"({"success":1,"products":[]})", -1));
            // The second page comes back empty, which ends the paging. Otherwise the end would
            // keep moving away as pages arrive, and there would be no fixed place to come back to.
            QVERIFY(scrollUntilSecondPageAsked(list));
            auto *paging = page->ViewModel()->ArticleModel()->pagingCollection();
            QTRY_VERIFY_WITH_TIMEOUT(!paging->HasMoreItems() && !paging->IsLoading(), Test::LoadTimeoutMs);
            QVERIFY(nextFrame(window));
            // Set again after the load has ended and a frame is drawn, since the end may have
            // shifted once the list knew there was no more to come.
            Controls::ListViewExtensions::SetVerticalOffset(list, 1e7, true);
        } else {
            // Once the grid has laid out enough rows to scroll that far.
            QVERIFY(scrollable(gridOf(page), offset));
            Controls::ListViewExtensions::SetVerticalOffset(list, offset, true);
        }
        QVERIFY(nextFrame(window));
        // Read back from the view, because the offset of the end isn't known beforehand. The check
        // that it is above 0 keeps the test from passing on a list that never left the top.
        const double left = Controls::ListViewExtensions::GetVerticalOffset(list);
        QVERIFY(left > 0);
        if (offset >= 0)
            QCOMPARE(left, offset);
        page->OnItemSelectionChanged(page->ViewModel()->ArticleModel()->Items()->get(4));
        QTRY_COMPARE(App::RootPage->LeftFrame()->SourcePageType(), QStringLiteral("ArticleDetail"));
        // The article page is really drawn before going back, so the list has been out of sight
        // for at least one frame.
        QVERIFY(nextFrame(window));
        QVERIFY(Platform::SystemNavigationManager::instance().RequestBack());
        // Compares pointers: the same page object must return, not a new one built for the feed.
        QCOMPARE(App::RootPage->LeftFrame()->Content(), page);
        // Two frames give a late layout or a late scroll the chance to move the list before the
        // offset is compared.
        QVERIFY(nextFrame(window));
        QVERIFY(nextFrame(window));
        QCOMPARE(Controls::ListViewExtensions::GetVerticalOffset(list), left);
    }

    // The expected addresses end in an empty "uid=" or "auth_code=": once signed out, nothing of
    // the account may be left in them.
    void accountCountersAndAddresses_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("signedOutUrl");
        QTest::newRow("favourites") << "FavoritesList" << "/client/main/get_favorites.php?uid=";
        QTest::newRow("replies") << "RepliesList" << "/client/main/get_replist.php?isuwp=1&auth_code=";
    }
    // Starts signed in, checks the counter and the request for the favourites, then signs out and
    // checks that the entry is hidden and its address emptied.
    void accountCountersAndAddresses()
    {
        QFETCH(QString, item);
        QFETCH(QString, signedOutUrl);
        signIn();
        QQuickWindow *window = openWindow(1000, 700);
        QVERIFY(window);
        auto *shell = App::RootPage;
        const QString uid = site->server().customer().uid;
        QTRY_COMPARE(shell->favoritesitem->Visibility(), Data::Visibility::Visible);
        // The replies counter is the server's count of unread replies (not the favourites').
        const int unread = site->server().unreadReplies(uid);
        // With equal counts, a counter that showed the favourites by mistake would pass the check
        // below.
        QVERIFY2(unread != site->server().favoriteIds(uid).size(), "the sample data must tell the two counts apart");
        QTRY_COMPARE(shell->repliesitem->CounterVisibility(), Data::Visibility::Visible);
        QCOMPARE(shell->repliesitem->Counter(), unread);
        Views::MenuItem *entry = item == QLatin1String("FavoritesList") ? shell->favoritesitem : shell->repliesitem;
        // Only the favourites row looks at a request; the replies row goes straight to signing
        // out.
        if (entry == shell->favoritesitem) {
            // The signed-in favourites are asked for with the client's flag and the user.
            shell->MenuItemClicked(2);
            QTRY_VERIFY(!site->server().journalFor(QStringLiteral("/client/main/get_favorites.php")).isEmpty());
            const auto asked = site->server().journalFor(QStringLiteral("/client/main/get_favorites.php")).first();
            QCOMPARE(asked.queryValue(QStringLiteral("isuwp")), QStringLiteral("1"));
            QCOMPARE(asked.queryValue(QStringLiteral("uid")), uid);
        }
        // LogOut() is a coroutine; waitFor() keeps the event loop running until it is done, so the
        // address and the visibility below are the final ones.
        QCoro::waitFor(shell->LogOut());
        QCOMPARE(entry->PageConfig()->URL, signedOutUrl);
        QCOMPARE(entry->Visibility(), Data::Visibility::Collapsed);
    }
};

// Supplies main() with the application object and runs the private slots as tests. The .moc file
// has to be included below because the class with Q_OBJECT is declared in this source file and not
// in a header.
QTEST_MAIN(tst_ShellDesktop)
#include "tst_ShellDesktop.moc"
