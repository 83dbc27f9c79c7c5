// The real shell against the test server: start-up, the feed and its paging, refresh, the menu,
// back navigation, offline notices, toast activation, and screenshots for review.
#include "App.h"
#include "DevServerFixture.h"
#include "MainPage.h"
#include "StandInViewer.h"
#include "TestEnvironment.h"
#include "Views/ArticleDetail/ArticleDetail.h"
#include "Views/NewsList.h"
#include "Views/ViewsQmlTypes.h"
#include "Controls/ImagingQmlTypes.h"
#include "Controls/ShellControlsQmlTypes.h"
#include "Controls/ViewerQmlTypes.h"
#include "data/AppCache.h"
#include "data/AppGlobals.h"
#include "data/UserStorage.h"
#include "data/NavigationServices.h"
#include "data/QmlTypes.h"
#include "html/HtmlQmlTypes.h"
#include "data/Utility.h"
#include "ListPages.h"
#include "ListScrolling.h"
#include "framework/ListViewExtensions.h"
#include "platform/Activation.h"
#include "platform/AppData.h"
#include "platform/BackgroundTaskRegistration.h"
#include "platform/BackNavigation.h"
#include "platform/ConnectionStatus.h"
#include "platform/CredentialStore.h"
#include "platform/MemoryCredentialStore.h"
#include "platform/MessageDialog.h"
#include "platform/Theme.h"

#include <QDir>
#include <QFile>
#include <QCoroSignal>
#include <QQmlEngine>
#include <QScopeGuard>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace Veltora;
using Views::App;

namespace {
// Counts the journal entries of one script by their offset value. In these tests offset "0" marks
// a load or reload of the first page and "20" the next page, so a refresh shows as one more "0"
// entry.
int countFor(Test::DevServerFixture &site, const QString &path, const QString &offset)
{
    int n = 0;
    for (const auto &entry : site.server().journalFor(path))
        if (entry.queryValue(QStringLiteral("offset")) == offset)
            ++n;
    return n;
}

// Requests for the feed's pages (the article page asks the same script for its article).
qsizetype feedRequests(Test::DevServerFixture &site)
{
    // Requests that carry a postid are article requests to the same script and are left out.
    // Opening an article therefore does not change the count, and a test can compare it before and
    // after going back.
    const auto all = site.server().journalFor(QStringLiteral("/client/main/get_all.php"));
    return std::count_if(all.begin(), all.end(), [](const auto &e) { return !e.hasQuery(QStringLiteral("postid")); });
}

// The title the article page shows, once its article is there.
QString shownTitle()
{
    // Needs a live shell, since RootPage is used unchecked. A different page in the frame makes
    // the cast null, and an article not yet loaded makes the selected item null; both give an
    // empty string, so callers can poll this until the title arrives.
    auto *page = qobject_cast<Views::ArticleDetail *>(App::RootPage->LeftFrame()->Content());
    auto *shown = page ? page->Model()->PostModel()->SelectedItem() : nullptr;
    return shown ? shown->Title() : QString();
}

// Accepts a null page and passes the null on, so the result of a failed page cast can be handed in
// directly. Callers check the returned pointer before counting.
Data::ObservableCollectionBase *feedItems(Views::ArticleListPage *page)
{
    return page ? page->ViewModel()->ArticleModel()->Items() : nullptr;
}
} // namespace

// Holds a step of the sign-in plumbing until the test lets it go, so that the shell or the
// application can be gone meanwhile.
class Gate : public QObject
{
    Q_OBJECT
signals:
    // A signal is not remembered: emitting it before a coroutine waits on it wakes nobody. A test
    // must first see that the held step has begun and only then emit.
    void released();
};

// Not owned. It points at a gate on the stack of the running test, which sets it before installing
// heldChannelClose and clears it through a scope guard.
Gate *g_closeGate = nullptr;

// A push channel that closes only when the gate opens (no captures: the function outlives none).
QCoro::Task<> heldChannelClose()
{
    // The gate is read from the global once, before suspending, so the waiting coroutine no longer
    // depends on g_closeGate.
    Gate *gate = g_closeGate;
    co_await qCoro(gate, &Gate::released);
}

// A credential store whose removals wait for the gate.
class HeldRemovalStore : public Platform::MemoryCredentialStore
{
public:
    // Public so that the test can open it. It lives inside the store, so the store has to stay
    // alive while a removal is waiting.
    Gate gate;
    // Counts removals begun, not removals finished.
    int removalsAsked = 0;
    QCoro::Task<bool> Remove(QString resource, QString userName) override
    {
        // Counted before suspending, so a test that sees 1 here knows the removal has started and
        // stops at the gate next. The two strings are taken by value and so live in the
        // coroutine's own frame during the wait.
        ++removalsAsked;
        co_await qCoro(&gate, &Gate::released);
        co_return co_await MemoryCredentialStore::Remove(resource, userName);
    }
};


// Each test runs against its own server, environment and dialog recorder, made in init() and
// dropped in cleanup(). A test first prepares stored state (signIn(), settings, goOffline()), then
// calls start(), then polls with the QTRY macros, because loading and navigation finish in the
// event loop. Order matters: what start-up reads must be in place before start().
class tst_Shell : public QObject
{
    Q_OBJECT

    std::unique_ptr<Test::DevServerFixture> site;
    // Built from the address of the site, so it is created after the server and released before
    // it.
    std::unique_ptr<Test::TestEnvironment> env;
    // The application holds this as a raw pointer, so the engine has to outlive it: cleanup() and
    // the restart in offlineStartShowsTheCachedFeed() both reset the application first.
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<App> app;
    // Shared with MessageDialog. It keeps the dialogs shown, so tests can check their number, text
    // and labels without a window having to answer them.
    std::shared_ptr<Platform::ScriptedDialogPresenter> dialogs;

    // Brings up the application and returns as soon as the shell exists, which is earlier than the
    // end of loading; tests that need the feed poll feedShown() afterwards. Passing false for
    // withWindow gives the application a null engine, for tests that look at state and navigation
    // but touch no window.
    void start(Platform::ActivatedEventArgs args = {}, bool withWindow = true)
    {
        engine = std::make_unique<QQmlEngine>();
        app = std::make_unique<App>(withWindow ? engine.get() : nullptr);
        // Start() is a coroutine and its task is dropped here, so start-up continues in the event
        // loop that the next line spins.
        app->Start(args);
        QTRY_VERIFY(App::RootPage);
    }
    // No connection profile at all (an empty outer optional would mean "no override").
    static void goOffline()
    {
        Platform::ConnectionStatus::setForTests(
            std::optional<std::optional<Platform::ConnectivityLevel>>(std::in_place, std::nullopt));
    }
    // Writes what a former session would have left behind: the user record in the roaming settings
    // and the token in the credential store. It sends nothing to the server and has to run before
    // start(), which picks the user up from there.
    void signIn()
    {
        const auto account = site->server().customer();
        Data::CurrentUser user;
        user.ID = account.uid;
        user.Name = account.name;
        // The address is built from the test server's base and the user's id; an id of 1001 would
        // end in /images/avatars/1001.png.
        user.Avatar = site->base() + QStringLiteral("/images/avatars/") + account.uid + QStringLiteral(".png");
        Platform::AppData::roamingSettings().setValue(QStringLiteral("HighPriority"), QString::fromUtf8(user.toStoredJson()));
        // The token is kept apart from the record: the Password field is not set on the user
        // above, and the store entry is keyed by the application's resource name and the user id.
        env->credentials().Add(Platform::CredentialStore::applicationResource(), account.uid, account.token);
    }
    // Asks the frame's page cache rather than its current content, so the feed page can be reached
    // while an article or another list is in front. The result is null if the cached page is not a
    // NewsList.
    Views::NewsList *newsPage() const
    {
        return qobject_cast<Views::NewsList *>(App::RootPage->LeftFrame()->cachedPage(QStringLiteral("NewsList")));
    }
    // Can be polled from the moment the shell exists: a page or collection that is not there yet
    // counts as "not shown". One item is enough, so it does not prove that a reload has finished.
    bool feedShown() const
    {
        auto *items = feedItems(newsPage());
        return items && items->count() > 0;
    }

    // Searches the visual tree by object name, which also reaches items that have no object
    // parent, such as list delegates. Returns null when nothing matches, so it can be polled.
    static QQuickItem *findInWindow(QQuickWindow *window, const QString &name)
    {
        QList<QQuickItem *> pending{window->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem *next = pending.takeLast();
            if (next->objectName() == name)
                return next;
            // The list is used as a stack, so the last child and its subtree are visited before
            // the first. If two items share a name, the one found need not be the first on screen.
            pending.append(next->childItems());
        }
        return nullptr;
    }

    // Every picture laid out in the window has arrived from the test server.
    static bool picturesShown(QQuickWindow *window)
    {
        // Pictures that passed the checks. The count is what tells "ready" from "nothing laid out
        // yet" at the end.
        int shown = 0;
        // Through the visual tree: the grid's delegates have no object parent.
        QList<QQuickItem *> items;
        // First gathers the whole tree, then checks it in a second pass; items are appended when
        // taken from the stack, parents before their children.
        QList<QQuickItem *> pending{window->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem *next = pending.takeLast();
            items.append(next);
            pending.append(next->childItems());
        }
        for (QQuickItem *item : std::as_const(items)) {
            if (!item->inherits("Veltora::Controls::ImageEx") || !item->isVisible() || item->width() <= 0)
                continue;
            // Only what the window shows (the grid also keeps items beyond its edges).
            const QRectF onScreen = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            // A picture partly inside the window counts, one wholly outside does not: in a window
            // 760 high, a picture starting at y = 900 is skipped and may stay unloaded.
            if (!onScreen.intersects(QRectF(0, 0, window->width(), window->height())))
                continue;
            // One unfinished picture makes the whole answer false; the caller polls, so the check
            // simply runs again later.
            if (!item->property("HasContent").toBool())
                return false;
            // The file is there; its picture element decodes it on its own.
            const auto children = item->childItems();
            // A picture element passes with status 1 alone, so one still being decoded holds the
            // result back although its file has arrived.
            for (QQuickItem *child : children)
                if (child->objectName() == QLatin1String("image") && child->property("status").toInt() != 1)
                    return false;
            ++shown;
        }
        // With no picture on screen the loop above finds nothing to object to, so the count keeps
        // an empty window from passing as complete.
        return shown > 0;
    }

private slots:
    // Runs once, before the first test. The QML types have to be registered before an engine loads
    // markup that uses them, and registration holds for the whole process, so it is not repeated
    // for each test.
    void initTestCase()
    {
        Data::registerDataQmlTypes();
        Controls::registerImagingQmlTypes();
        Controls::registerViewerQmlTypes();
        Html::registerHtmlQmlTypes();
        Views::registerShellQmlTypes();
    }
    // Runs before each test and each data row. The server comes first because the environment is
    // built from its address; the application is not started here, so a test can still prepare its
    // stored state.
    void init()
    {
        site = std::make_unique<Test::DevServerFixture>();
        QVERIFY(site->ok());
        env = std::make_unique<Test::TestEnvironment>(site->base());
        dialogs = std::make_shared<Platform::ScriptedDialogPresenter>();
        // From here on message dialogs go to the recorder. offlineNoticeInTheWindow() replaces it
        // with the window's own presenter.
        Platform::MessageDialog::setPresenter(dialogs);
        // The current user and the memory cache belong to the process, not to the application
        // object. Without these two resets a test could begin with the user or the feed of the one
        // before it.
        Data::AppGlobals::Current().setCurrentUser(std::nullopt);
        Data::AppCache::clearMemoryForTests();
    }
    // Tears down from user to used: the application before the engine it points to, then the
    // environment, and last the server.
    void cleanup()
    {
        app.reset();
        engine.reset();
        // The theme and the connection override also outlive the application. The dark screenshot
        // rows and goOffline() would otherwise carry over into the next test; the empty optional
        // lifts the override.
        Platform::Theme::instance().setRequestedTheme(Platform::ElementTheme::Default);
        Platform::ConnectionStatus::setForTests(std::nullopt);
        env.reset();
        site.reset();
    }

    // First start without a stored user: the feed loads anonymously, and the entries that need an
    // account are collapsed.
    void startSignedOut()
    {
        start();
        QTRY_VERIFY_WITH_TIMEOUT(feedShown(), 3000);
        auto *shell = App::RootPage;
        QCOMPARE(shell->LeftFrame()->SourcePageType(), QStringLiteral("NewsList"));
        // Collapsed entries still count: favourites and replies are hidden here but remain among
        // the four. The indexes given to MenuItemClicked() rely on that.
        QCOMPARE(shell->ViewModel()->MenuItems().count(), 4);
        QCOMPARE(shell->favoritesitem->Visibility(), Data::Visibility::Collapsed);
        QCOMPARE(shell->repliesitem->Visibility(), Data::Visibility::Collapsed);
        QVERIFY(shell->AuthorisePageButtonVisible());
        QCOMPARE(shell->repliesitem->CounterVisibility(), Data::Visibility::Collapsed);
        QCOMPARE(shell->newsitem->BorderOpacity(), 1.0);
        const auto feed = site->server().journalFor(QStringLiteral("/client/main/get_all.php"));
        QVERIFY(!feed.isEmpty());
        // The earliest feed request is the one that matters: it must already be anonymous, as
        // later requests would not show how start-up began.
        QVERIFY(!feed.first().hasQuery(QStringLiteral("uid")));
        QVERIFY(!Platform::AppData::localSettings().contains(QStringLiteral("UserID")));
        QVERIFY(app->window() && app->window()->isVisible());
    }

    // Follows one account from start-up to sign-out: feed, menu, counters, favourites, and back to
    // the defaults.
    void startSignedIn()
    {
        signIn();
        start();
        QTRY_VERIFY(feedShown());
        auto *shell = App::RootPage;
        const QString uid = site->server().customer().uid;
        // The very first feed request must carry the user id, which shows that the stored user was
        // restored before the feed was asked for. The wait above guarantees there is a first
        // entry.
        QCOMPARE(site->server().journalFor(QStringLiteral("/client/main/get_all.php")).first().queryValue(QStringLiteral("uid")), uid);
        QTRY_COMPARE(shell->favoritesitem->Visibility(), Data::Visibility::Visible);
        QVERIFY(shell->ProfilePageButtonVisible());
        QCOMPARE(shell->CurrentUserName(), site->server().customer().name);
        // The replies counter comes from the user's counters on the server.
        QTRY_COMPARE(shell->repliesitem->CounterVisibility(), Data::Visibility::Visible);
        QVERIFY(shell->repliesitem->Counter() > 0);
        QVERIFY(!site->server().journalFor(QStringLiteral("/client/main/get_all_userinfo.php")).isEmpty());
        // Compares the beginning of the address up to the "::" after the id; for an id of 1001
        // that part ends in auth_code=1001::. What follows is left unchecked.
        QVERIFY(shell->repliesitem->PageConfig()->URL.startsWith(QStringLiteral("/client/main/get_replist.php?isuwp=1&auth_code=") + uid + "::"));
        // The favourites open from the menu and list the user's articles.
        shell->MenuItemClicked(2);
        // Index 2 is the favourites entry. The page changes within the click itself, so this is
        // compared at once, while its articles arrive later and are polled for.
        QCOMPARE(shell->LeftFrame()->SourcePageType(), QStringLiteral("FavoritesList"));
        auto *favorites = qobject_cast<Views::ArticleListPage *>(shell->LeftFrame()->Content());
        QTRY_VERIFY(feedItems(favorites) && feedItems(favorites)->count() > 0);
        QCOMPARE(shell->favoritesitem->BorderOpacity(), 1.0);
        QCOMPARE(shell->newsitem->BorderOpacity(), 0.0);

        // Sign-out returns the account area to its defaults.
        QCoro::waitFor(shell->LogOut());
        // waitFor() has run the sign-out to its end, so the checks that follow need no polling.
        QCOMPARE(shell->CurrentUserName(), QString::fromUtf8(Views::MainPage::DefaultUserName));
        QCOMPARE(Platform::AppData::roamingSettings().value(QStringLiteral("HighPriority")).toString(), QString());
        QCOMPARE(shell->favoritesitem->Visibility(), Data::Visibility::Collapsed);
    }

    // Starts from a record that still has a Password field and checks both sides of the move: the
    // user in memory keeps the password, the stored record loses it, and the credential store
    // gains it.
    void storedPasswordMovesToTheCredentialStore()
    {
        // An older record kept the password inside: it moves to the credential store.
        const auto account = site->server().customer();
        // The three values are filled in by one arg() call, so a "%1"-like sequence inside a value
        // is not itself replaced, as it could be with chained calls.
        const QString legacy = QStringLiteral(R"({"ID":"%1","Name":"%2","Avatar":"","RepliesCount":null,"UserType":0,"Password":"%3"})")
                                   .arg(account.uid, account.name, account.token);
        Platform::AppData::roamingSettings().setValue(QStringLiteral("HighPriority"), legacy);
        start({}, false);
        QTRY_VERIFY(Data::AppGlobals::Current().CurrentUser().has_value());
        QCOMPARE(Data::AppGlobals::Current().CurrentUser()->Password, account.token);
        // Read without polling: by the time the current user is visible, the stored record must
        // already have been rewritten.
        const QString stored = Platform::AppData::roamingSettings().value(QStringLiteral("HighPriority")).toString();
        QVERIFY(stored.contains(account.uid));
        // Checks for the field name as well as the value, so neither an emptied field nor the
        // password under another name would pass.
        QVERIFY(!stored.contains(QStringLiteral("Password")));
        QVERIFY(!stored.contains(account.token));
        QCOMPARE(env->credentials().peek(Platform::CredentialStore::applicationResource(), account.uid),
                 std::optional<QString>(account.token));
        // The id is also noted in the local settings. signedOutRecordDropsTheStaleEntry() shows
        // its use: it tells a later start whose entry to remove once the record is empty.
        QCOMPARE(Platform::AppData::localSettings().value(QStringLiteral("UserID")).toString(), account.uid);
    }

    // An empty record together with a leftover UserID means that the user signed out elsewhere or
    // earlier; start-up must then clear both the id and that user's credential entry.
    void signedOutRecordDropsTheStaleEntry()
    {
        // Signed out ("HighPriority" empty) with what a former user left behind.
        Platform::AppData::roamingSettings().setValue(QStringLiteral("HighPriority"), QString());
        // This id has to match the one the entry below is stored under, since it is how start-up
        // finds the entry.
        Platform::AppData::localSettings().setValue(QStringLiteral("UserID"), QStringLiteral("1001"));
        QCoro::waitFor(env->credentials().Add(Platform::CredentialStore::applicationResource(), QStringLiteral("1001"),
                                              QStringLiteral("old")));
        start({}, false);
        // Polled separately from the credential entry, because removal from the store is
        // asynchronous and the two need not vanish together.
        QTRY_VERIFY(!Platform::AppData::localSettings().contains(QStringLiteral("UserID")));
        QTRY_VERIFY(!env->credentials().contains(Platform::CredentialStore::applicationResource(), QStringLiteral("1001")));
        QVERIFY(!Data::AppGlobals::Current().CurrentUser());
        QCOMPARE(App::RootPage->favoritesitem->Visibility(), Data::Visibility::Collapsed);
    }

    // Suspends a sign-out at the closing of the push channel, destroys the application, then lets
    // the sign-out go on. The remaining steps must complete without touching the shell.
    void signOutCompletesAfterTheShellIsGone()
    {
        signIn();
        start({}, false);
        // Valid until app.reset() below; the user id is copied beforehand because the later checks
        // need it.
        auto *shell = App::RootPage;
        QTRY_COMPARE(shell->favoritesitem->Visibility(), Data::Visibility::Visible);
        const QString uid = site->server().customer().uid;
        // Declared before the sign-out task, so it is destroyed after it and the suspended
        // coroutine does not outlast its gate.
        Gate gate;
        g_closeGate = &gate;
        App::setPushChannelCloser(heldChannelClose);
        // Runs on early returns too: a failing check leaves the function at once, and the next
        // test must not meet a closer that waits on a destroyed gate.
        const auto restore = qScopeGuard([] {
            App::setPushChannelCloser({});
            g_closeGate = nullptr;
        });
        // The task is kept, not awaited: waiting here would block for ever, as the gate is opened
        // further down. A QCoro task starts running at the call, so it has already reached its
        // first wait when control returns.
        QCoro::Task<> signingOut = shell->LogOut();
        app.reset(); // the shell goes while the channel is still closing
        QVERIFY(!App::RootPage);
        emit gate.released();
        // Completion is checked before the results. The user, the stored record and the credential
        // entry must then be cleared although nothing of the shell is left.
        QTRY_VERIFY(signingOut.isReady());
        QVERIFY(!Data::AppGlobals::Current().CurrentUser());
        QCOMPARE(Platform::AppData::roamingSettings().value(QStringLiteral("HighPriority")).toString(), QString());
        QVERIFY(!env->credentials().contains(Platform::CredentialStore::applicationResource(), uid));
    }

    // The same idea for start-up: the application is destroyed while the removal of a stale
    // credential entry is waiting, and the removal must still be carried out.
    void staleEntryRemovalOutlivesTheApplication()
    {
        Platform::AppData::roamingSettings().setValue(QStringLiteral("HighPriority"), QString());
        Platform::AppData::localSettings().setValue(QStringLiteral("UserID"), QStringLiteral("1001"));
        // Held by a shared pointer here as well, so the store and its gate outlive the
        // application.
        auto store = std::make_shared<HeldRemovalStore>();
        QCoro::waitFor(store->Add(Platform::CredentialStore::applicationResource(), QStringLiteral("1001"),
                                  QStringLiteral("old")));
        // Takes the place of the environment's store and has to be set before the application
        // starts, so that start-up meets the held removal.
        Platform::CredentialStore::setInstance(store);
        engine = std::make_unique<QQmlEngine>();
        app = std::make_unique<App>(nullptr);
        // start() is not used because it drops the task; this test needs the task to see start-up
        // finish after the application has gone.
        QCoro::Task<> starting = app->Start({});
        // Waits until the removal has really begun. Released earlier, the gate's signal would be
        // lost and the task would wait for ever.
        QTRY_COMPARE(store->removalsAsked, 1);
        app.reset(); // the application ends while the store is still removing
        emit store->gate.released();
        // Start-up must run to its end even though the application object it began in no longer
        // exists.
        QTRY_VERIFY(starting.isReady());
        QVERIFY(!store->contains(Platform::CredentialStore::applicationResource(), QStringLiteral("1001")));
        Platform::CredentialStore::setInstance(nullptr);
    }

    // A second launch of a running application must reuse the shell and must not register the
    // background task again.
    void launchingTwiceKeepsOneShellAndOneTask()
    {
        start({}, false);
        auto *shell = App::RootPage;
        QCoro::waitFor(app->OnLaunched());
        // Compares pointers: a rebuilt shell would fail even if it looked the same.
        QCOMPARE(App::RootPage, shell);
        // Compares the whole list, so a duplicate registration fails as surely as an absent one.
        QCOMPARE(Platform::BackgroundTaskRegistration::AllTasks(), QStringList{QStringLiteral("ToastBackgroundTask")});
        QCOMPARE(Platform::BackgroundTaskRegistration::entryPoint(QStringLiteral("ToastBackgroundTask")),
                 QStringLiteral("BackgroundTaskComponent.ToastNotificationBackgroundTask"));
        QCOMPARE(Platform::BackgroundTaskRegistration::trigger(QStringLiteral("ToastBackgroundTask")),
                 QStringLiteral("ToastNotificationActionTrigger"));
        // The darker accent the markup uses is derived from the accent.
        const QColor accent = Platform::Theme::instance().AccentColor();
        QCOMPARE(Platform::Theme::instance().DarkerAccentColor(), Data::Utility::GetDarkerColor(accent));
        QVERIFY(Platform::Theme::instance().DarkerAccentColor() != accent);
    }

    // Reaching the end of the list loads the next page: offset 0 first, then offset 20.
    void feedPagesAsItScrolls()
    {
        start();
        QTRY_VERIFY(feedShown());
        const int first = feedItems(newsPage())->count();
        // Settles the starting point: exactly one request for the first page before scrolling
        // begins.
        QTRY_COMPARE(countFor(*site, QStringLiteral("/client/main/get_all.php"), QStringLiteral("0")), 1);
        QVERIFY(Test::scrollListToEnd(newsPage()->findElement(QStringLiteral("MainPostsList"))));
        // Exactly one request is expected for the second page, so a scroll that asked for it twice
        // would fail here.
        QTRY_COMPARE(countFor(*site, QStringLiteral("/client/main/get_all.php"), QStringLiteral("20")), 1);
        QTRY_VERIFY(feedItems(newsPage())->count() > first);
    }

    // The button appears after scrolling down by more than half the window's height, and a click
    // on it returns the list to the top. In a window 700 high the test scrolls to 700 * 0.5 + 40 =
    // 390, past the limit of 350.
    void goToTopAfterScrolling()
    {
        start();
        QQuickWindow *window = app->window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY(feedShown());
        QQuickItem *list = newsPage()->findElement(QStringLiteral("MainPostsList"));
        QQuickItem *button = newsPage()->findElement(QStringLiteral("GoToTop"));
        QVERIFY(list && button);
        // Filled and laid out: room to scroll more than half the window's height (below).
        QTRY_VERIFY(Controls::ListViewExtensions::scrollViewer(list)->property("contentHeight").toDouble()
                        - Controls::ListViewExtensions::scrollViewer(list)->height() > window->height() * 0.5 + 40);
        // At the top the button is fully transparent; this is also the state the last check
        // returns to.
        QCOMPARE(button->opacity(), 0.0);
        // More than half the window's height down: the button fades in, not quite opaque.
        Controls::ListViewExtensions::SetVerticalOffset(list, window->height() * 0.5 + 40, true);
        // Waits for the end of the fade, so the click below lands on a button that has settled.
        QTRY_COMPARE(button->opacity(), 0.8);
        // Mouse events take window coordinates, while the button's size is in its own, hence the
        // mapping of its centre.
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        QTRY_COMPARE(Controls::ListViewExtensions::GetVerticalOffset(list), 0.0);
        QTRY_COMPARE(button->opacity(), 0.0);
    }

    // Opens an article by a real mouse click and returns twice, once by key and once by the top
    // bar's button. The list must be the same one after each return.
    void articleByClickAndBackByKeyAndButton()
    {
        start();
        QQuickWindow *window = app->window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY(feedShown());
        auto *page = newsPage();
        // Kept as a pointer on purpose: comparing it after going back shows that the collection
        // was not rebuilt, which equal contents would not prove.
        auto *items = feedItems(page);
        QQuickItem *first = nullptr;
        // The search is repeated at each poll until the first delegate exists and has a width.
        // Without a width its centre could not be worked out correctly.
        QTRY_VERIFY((first = findInWindow(window, QStringLiteral("FeedItem0"))) && first->width() > 0);
        const auto *article = qobject_cast<Data::NewsSchema *>(items->get(0));
        QVERIFY(article);
        // Copied before the click, so the article page is compared with what the list showed.
        const QString title = article->Title();
        const QPointF centre = first->mapToScene(QPointF(first->width() / 2, first->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        QTRY_COMPARE(App::RootPage->LeftFrame()->SourcePageType(), QStringLiteral("ArticleDetail"));
        QTRY_COMPARE(shownTitle(), title);
        // Alt+Left goes back to the same list, untouched.
        QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
        QTRY_COMPARE(App::RootPage->LeftFrame()->SourcePageType(), QStringLiteral("NewsList"));
        QCOMPARE(feedItems(page), items);
        // Again, and back by the top bar's button, shown only while there is somewhere to go back to.
        QTRY_VERIFY(first->isVisible());
        // Reuses the centre worked out for the first click; that holds because the list comes back
        // with its scroll position unchanged.
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        QTRY_COMPARE(App::RootPage->LeftFrame()->SourcePageType(), QStringLiteral("ArticleDetail"));
        QQuickItem *back = App::RootPage->findElement(QStringLiteral("BackButton"));
        QQuickItem *paneButton = App::RootPage->findElement(QStringLiteral("PaneButton"));
        QVERIFY(back && paneButton);
        // Shown, and the bar laid out again (until then it still sits on top of the pane button).
        QTRY_VERIFY(back->isVisible() && back->x() >= paneButton->x() + paneButton->width());
        const QPointF backCentre = back->mapToScene(QPointF(back->width() / 2, back->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, backCentre.toPoint());
        QTRY_COMPARE(App::RootPage->LeftFrame()->SourcePageType(), QStringLiteral("NewsList"));
        // Back on the first page there is nowhere to return to, so the button must hide again.
        QTRY_VERIFY(!back->isVisible());
        QCOMPARE(feedItems(page), items);
    }

    // Refreshes twice, by the command bar and by the pull control, counting first-page requests: 1
    // after start, 2 after the button, 3 after the pull.
    void refreshByButtonAndByPull()
    {
        start();
        QTRY_VERIFY(feedShown());
        auto *page = newsPage();
        // The initial request has to be counted first, or it could be mistaken for the one caused
        // by the click.
        QTRY_COMPARE(countFor(*site, QStringLiteral("/client/main/get_all.php"), QStringLiteral("0")), 1);
        page->cb()->PrimaryCommands().first()->click();
        QCOMPARE(page->cb()->PrimaryCommands().first()->Label(), QStringLiteral("Обновить"));
        QTRY_COMPARE(countFor(*site, QStringLiteral("/client/main/get_all.php"), QStringLiteral("0")), 2);
        // A refresh may empty the list for a while, so the test waits for articles before starting
        // the pull.
        QTRY_VERIFY(feedShown());
        // The pull as the grid's template feeds it.
        auto *pull = page->MainPostsListControl();
        pull->Scroller_DirectManipulationStarted(0);
        pull->CompositionTarget_Rendering(-40, 40);
        pull->Scroller_DirectManipulationCompleted();
        QTRY_COMPARE(countFor(*site, QStringLiteral("/client/main/get_all.php"), QStringLiteral("0")), 3);
        QTRY_VERIFY(feedShown());
        // With a connection neither way of refreshing may raise a notice.
        QVERIFY(dialogs->shown.isEmpty());
    }

    // The pull once more, but through touch events sent to the window, so it also covers the path
    // from the finger to the pull control that refreshByButtonAndByPull() bypasses.
    void refreshByATouchPull()
    {
        start();
        QQuickWindow *window = app->window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY(feedShown());
        QTRY_COMPARE(countFor(*site, QStringLiteral("/client/main/get_all.php"), QStringLiteral("0")), 1);
        QQuickItem *list = newsPage()->findElement(QStringLiteral("MainPostsList"));
        QVERIFY(list);
        Test::pullDown(window, list);
        QTRY_COMPARE(countFor(*site, QStringLiteral("/client/main/get_all.php"), QStringLiteral("0")), 2);
        QTRY_VERIFY(feedShown());
    }

    // Moves through menu, article and pane, and checks after each step who takes a back request:
    // the frame, the pane, or nobody.
    void menuAndBackKeepTheFeed()
    {
        start();
        QTRY_VERIFY(feedShown());
        auto *shell = App::RootPage;
        auto *page = newsPage();
        auto *items = feedItems(page);
        // The baseline for "no reload": the count must be the same after two trips away from the
        // feed.
        const auto requests = feedRequests(*site);
        shell->MenuItemClicked(1);
        QCOMPARE(shell->LeftFrame()->SourcePageType(), QStringLiteral("CommentsList"));
        QCOMPARE(shell->commentsitem->BorderOpacity(), 1.0);
        QVERIFY(Platform::SystemNavigationManager::instance().AppViewBackButtonVisible());
        // Opening an article keeps the list's mark (found through the back stack).
        shell->LeftFrame()->GoBack();
        QCOMPARE(shell->LeftFrame()->Content(), page);
        auto *article = qobject_cast<Data::NewsSchema *>(items->get(0));
        // Calls the page's selection handler directly; the mouse path is covered by
        // articleByClickAndBackByKeyAndButton().
        page->OnItemSelectionChanged(article);
        QTRY_COMPARE(shell->LeftFrame()->SourcePageType(), QStringLiteral("ArticleDetail"));
        QTRY_COMPARE(shownTitle(), article->Title());
        // The article page has no menu entry of its own, so the mark stays on the list it was
        // opened from.
        QCOMPARE(shell->newsitem->BorderOpacity(), 1.0);
        // The selection must not stay set on the list once the article is open.
        QVERIFY(!page->ViewModel()->ArticleModel()->property("SelectedItem").value<QObject *>());
        // Back (Alt+Left and the top bar's button raise the same request).
        QVERIFY(Platform::SystemNavigationManager::instance().RequestBack());
        QCOMPARE(shell->LeftFrame()->Content(), page);
        QCOMPARE(feedItems(page), items);
        // Neither the comments page nor the article may have caused the feed to load again.
        QCOMPARE(feedRequests(*site), requests);
        QVERIFY(!Platform::SystemNavigationManager::instance().AppViewBackButtonVisible());
        QVERIFY(!Platform::SystemNavigationManager::instance().RequestBack()); // nothing left: unhandled

        // The pane opens by its button and a back request closes it first.
        shell->ViewModel()->ToggleSplitViewPaneCommand()->Execute({});
        QVERIFY(shell->SplitView()->IsSwipeablePaneOpen());
        // The feed is the first page, so nothing but the open pane can account for this request
        // being handled.
        QVERIFY(Platform::SystemNavigationManager::instance().RequestBack());
        QVERIFY(!shell->SplitView()->IsSwipeablePaneOpen());
        // Choosing the shown list again reloads it.
        shell->MenuItemClicked(0);
        QTRY_VERIFY(site->server().journalFor(QStringLiteral("/client/main/get_all.php")).size() > requests);
    }

    // Goes offline after the feed has loaded, then refreshes by button and by pull. Each attempt
    // must give one notice, and the articles must stay.
    void offlineNotices()
    {
        start();
        QTRY_VERIFY(feedShown());
        auto *page = newsPage();
        auto *items = feedItems(page);
        // Taken before going offline, to show that a failed pull removes nothing.
        const int shownCount = items->count();
        goOffline();
        page->cb()->PrimaryCommands().first()->click();
        QTRY_COMPARE(dialogs->shown.size(), 1);
        QCOMPARE(dialogs->shown.first().Content, QStringLiteral("Нет подключения к интернету для подгрузки новостей"));
        QCOMPARE(dialogs->shown.first().Labels, QStringList{QStringLiteral("OK")});
        // A pull offline keeps the list and says why.
        auto *pull = page->MainPostsListControl();
        pull->Scroller_DirectManipulationStarted(0);
        pull->CompositionTarget_Rendering(-40, 40);
        pull->Scroller_DirectManipulationCompleted();
        // The recorder keeps the earlier notice, so the pull's notice brings the total to 2.
        QTRY_COMPARE(dialogs->shown.size(), 2);
        QCOMPARE(feedItems(page)->count(), shownCount);
    }

    // Uses the dialog drawn in the window in place of the recorder, and closes it by clicking its
    // command.
    void offlineNoticeInTheWindow()
    {
        // The window's own dialog, answered by a click on its command.
        auto presenter = Controls::shellDialogPresenter();
        // Set before start(), because the notice is raised during start-up itself.
        Platform::MessageDialog::setPresenter(presenter);
        goOffline();
        start();
        QQuickWindow *window = app->window();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY(presenter->Showing());
        QQuickItem *content = nullptr;
        QQuickItem *ok = nullptr;
        // Both parts are looked up afresh at each poll, since the dialog's items appear some time
        // after the presenter reports that it is showing.
        QTRY_VERIFY((content = findInWindow(window, QStringLiteral("MessageDialogContent")))
                    && (ok = findInWindow(window, QStringLiteral("DialogCommand0"))) && ok->isVisible());
        QCOMPARE(content->property("text").toString(), QStringLiteral("Нет подключения к интернету"));
        QCOMPARE(ok->property("text").toString(), QStringLiteral("OK"));
        QTRY_VERIFY(ok->width() > 0 && ok->opacity() == 1.0); // the popup's entry transition ended
        const QPointF centre = ok->mapToScene(QPointF(ok->width() / 2, ok->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        QTRY_VERIFY(!presenter->Showing());
    }

    // Runs the application twice in one process: the first run fills the cache file online, the
    // second must show the same feed offline.
    void offlineStartShowsTheCachedFeed()
    {
        {
            start();
            QTRY_VERIFY(feedShown());
            // The file may be written after the articles appear, so the first run must not end
            // before it exists.
            QTRY_VERIFY(QFile::exists(Data::UserStorage::pathFor(QStringLiteral("maincache"))));
        }
        // The next process finds the list in its file, not in this one's memory.
        Data::AppCache::clearMemoryForTests();
        // Read while the first application still owns its items; after the reset below they are no
        // longer available.
        const QString title = qobject_cast<Data::NewsSchema *>(feedItems(newsPage())->get(0))->Title();
        app.reset();
        engine.reset();
        goOffline();
        // Cleared between the runs, so the empty journal at the end speaks for the second run
        // alone.
        site->server().clearJournal();
        start();
        QTRY_VERIFY(App::RootPage->LeftFrame()->SourcePageType() == QStringLiteral("NewsList"));
        QTRY_COMPARE(dialogs->shown.size(), 1);
        QCOMPARE(dialogs->shown.first().Content, QStringLiteral("Нет подключения к интернету"));
        QTRY_VERIFY(feedShown());
        QCOMPARE(qobject_cast<Data::NewsSchema *>(feedItems(newsPage())->get(0))->Title(), title);
        // Shows that the articles came from the cache: the second run sent no feed request.
        QVERIFY(site->server().journalFor(QStringLiteral("/client/main/get_all.php")).isEmpty());
    }

    // Opens the pane by a touch swipe from the left edge in a narrow window, then closes it by
    // choosing a menu entry.
    void menuOpensByEdgeSwipe()
    {
        start();
        QQuickWindow *window = app->window();
        QVERIFY(window);
        // Narrow enough for the overlay layout, in which the pane waits outside the window and can
        // be swiped in.
        window->resize(360, 700);
        QTRY_COMPARE(window->width(), 360);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *split = App::RootPage->SplitView();
        QTRY_VERIFY(split->TranslateX() < 0); // overlay: the pane waits beyond the left edge
        QVERIFY(!split->IsSwipeablePaneOpen());
        // A finger from the window's left edge towards the middle.
        static QPointingDevice *finger = QTest::createTouchDevice();
        const int y = 400;
        QTest::touchEvent(window, finger).press(0, QPoint(4, y));
        // Moves in steps of 15 from x = 14 to 224, fifteen events in all, as a finger would. Each
        // temporary sequence sends its event when it is destroyed, so the moves arrive one by one,
        // and the release follows at the last position.
        for (int x = 14; x <= 224; x += 15)
            QTest::touchEvent(window, finger).move(0, QPoint(x, y));
        QTest::touchEvent(window, finger).release(0, QPoint(224, y));
        QTRY_VERIFY(split->IsSwipeablePaneOpen());
        QTRY_COMPARE(split->TranslateX(), 0.0);
        // The view model has to follow a pane opened by the finger, not just one opened by its
        // command.
        QVERIFY(App::RootPage->ViewModel()->IsSplitViewPaneOpen());
        // A tap on a menu entry navigates and closes the pane.
        App::RootPage->MenuItemClicked(1);
        QCOMPARE(App::RootPage->LeftFrame()->SourcePageType(), QStringLiteral("CommentsList"));
        QTRY_VERIFY(!split->IsSwipeablePaneOpen());
    }

    void viewerFirstOnBack()
    {
        start();
        QTRY_VERIFY(feedShown());
        auto &nav = Platform::SystemNavigationManager::instance();
        Test::StandInViewer viewer;
        App::RootPage->setIV(&viewer);
        QVERIFY(!nav.AppViewBackButtonVisible());
        // On the first page the back button shows only while the viewer is open.
        viewer.open();
        QVERIFY(nav.AppViewBackButtonVisible());
        App::RootPage->ViewModel()->ToggleSplitViewPaneCommand()->Execute({});
        QVERIFY(App::RootPage->SplitView()->IsSwipeablePaneOpen());
        QVERIFY(nav.RequestBack()); // the viewer goes before the pane
        QCOMPARE(viewer.hidden, 1);
        QVERIFY(App::RootPage->SplitView()->IsSwipeablePaneOpen());
        // The pane is still open here, yet the button hides: an open pane alone does not bring it
        // up on the first page.
        QVERIFY(!nav.AppViewBackButtonVisible());
        QVERIFY(nav.RequestBack());
        QVERIFY(!App::RootPage->SplitView()->IsSwipeablePaneOpen());
        // Viewer and pane are closed and the frame is on its first page, so the request goes
        // unhandled.
        QVERIFY(!nav.RequestBack());
        // The hardware button in full screen leaves full screen and keeps the viewer.
        viewer.open();
        app->window()->showFullScreen();
        QTRY_COMPARE(app->window()->visibility(), QWindow::FullScreen);
        Platform::BackRequestedEventArgs press;
        app->OnBackPressed(press);
        QVERIFY(press.Handled);
        QCOMPARE(viewer.leftFullScreen, 1);
        // Still 1 from the first part of the test: leaving full screen must not hide the viewer as
        // well.
        QCOMPARE(viewer.hidden, 1);
        // The viewer is a local object and goes before cleanup() destroys the application, so the
        // shell must let go of it here.
        App::RootPage->setIV(nullptr);
    }

    // Covers toasts that start the application ("cold") and toasts that reach a running one. An
    // article opens when the action is gotocomment and a comment id is present; the other rows
    // stay on the feed. The ";" row checks the second separator between pairs.
    void toastActivation_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("cold");
        QTest::addColumn<QString>("page");
        QTest::newRow("cold, a comment opens the article") << "action=gotocomment&postid=5&commentid=7" << true << "ArticleDetail";
        QTest::newRow("cold, no action shows the feed") << "postid=5&commentid=7" << true << "NewsList";
        QTest::newRow("cold, empty comment shows the feed") << "action=gotocomment&postid=5&commentid=" << true << "NewsList";
        QTest::newRow("cold, other action shows the feed") << "action=open&postid=5&commentid=7" << true << "NewsList";
        QTest::newRow("running, a comment opens the article") << "action=gotocomment;postid=5;commentid=7" << false << "ArticleDetail";
        QTest::newRow("running, no comment keeps the page") << "action=gotocomment&postid=5" << false << "NewsList";
    }
    // Cold rows hand the toast to start-up, running rows deliver it through OnActivated() after
    // the feed is shown. Both must end on the same kind of page.
    void toastActivation()
    {
        QFETCH(QString, argument);
        QFETCH(bool, cold);
        QFETCH(QString, page);
        const Platform::ActivatedEventArgs toast{Platform::ActivationKind::ToastNotification, argument};
        if (cold) {
            start(toast, false);
        } else {
            start();
            QTRY_VERIFY(feedShown());
            app->OnActivated(toast);
        }
        QTRY_COMPARE(App::RootPage->LeftFrame()->SourcePageType(), page);
        // The feed rows can match at the first look, before a wrong navigation has had time to
        // happen. The short wait and second comparison catch a page that changes afterwards.
        QTest::qWait(20);
        QCOMPARE(App::RootPage->LeftFrame()->SourcePageType(), page);
        if (page == QLatin1String("ArticleDetail")) {
            // A parameter of another type would give a default-made value here, and the id
            // comparisons below would then fail.
            const auto nav = App::RootPage->LeftFrame()->CurrentParameter().value<Data::PostNavigation>();
            QCOMPARE(nav.PostID, QStringLiteral("5"));
            QCOMPARE(nav.CommentID, QStringLiteral("7"));
            QCOMPARE(nav.NavType, Data::PostNavigationType::FromReply);
        }
        // The user's next menu tap is never swallowed.
        QVERIFY(!App::FromToast);
        App::RootPage->MenuItemClicked(1);
        QCOMPARE(App::RootPage->LeftFrame()->SourcePageType(), QStringLiteral("CommentsList"));
    }

    // Checks the decoding rules: percent sequences are UTF-8, "+" is a space, and a pair is split
    // at its first "=", so x=a=b gives "a=b".
    void toastArgumentsDecode()
    {
        const auto args = Platform::ToastArguments::parse(QStringLiteral("action=gotocomment&message=%D0%9F%D1%80%D0%B8+%D0%B2%D0%B5%D1%82&flag&x=a=b"));
        QCOMPARE(args.value(QStringLiteral("message")), std::optional<QString>(QStringLiteral("При вет")));
        // A key without "=" is present with an empty value, which differs from the absent postid
        // below, where there is no value at all.
        QCOMPARE(args.value(QStringLiteral("flag")), std::optional<QString>(QString()));
        QCOMPARE(args.value(QStringLiteral("x")), std::optional<QString>(QStringLiteral("a=b")));
        QVERIFY(!args.value(QStringLiteral("postid")));
        // The option is split at its first "=" too, so the "=" inside the toast's own argument
        // survives.
        const auto cli = Platform::Activation::fromCommandLine({QStringLiteral("veltora"), QStringLiteral("--toast-activation=action=gotocomment")});
        QCOMPARE(cli.Kind, Platform::ActivationKind::ToastNotification);
        QCOMPARE(cli.Argument, QStringLiteral("action=gotocomment"));
    }

    // Three widths with the default theme, two of them again in dark; the row's values also form
    // the file names.
    void screenshots_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("theme"); // the stored setting; empty: the system's
        QTest::newRow("360") << 360 << QString();
        QTest::newRow("800") << 800 << QString();
        QTest::newRow("1400") << 1400 << QString();
        QTest::newRow("800 dark") << 800 << QStringLiteral("Dark");
        QTest::newRow("360 dark") << 360 << QStringLiteral("Dark");
    }
    // Saves pictures of the signed-in shell for people to look at. The checks make sure that the
    // window is complete before it is grabbed; the image content is not compared.
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(QString, theme);
        if (!theme.isEmpty())
            Platform::AppData::localSettings().setValue(QStringLiteral("Theme"), theme);
        signIn();
        start();
        // Right after start-up the stored theme must be in force. Rows without a stored theme
        // expect a light one.
        QCOMPARE(Platform::Theme::instance().IsDark(), theme == QLatin1String("Dark"));
        QQuickWindow *window = app->window();
        QVERIFY(window);
        window->resize(width, 760);
        QTRY_COMPARE(window->width(), width);
        // The replies entry appears once the user is restored, so the picture shows the signed-in
        // menu.
        QTRY_COMPARE(App::RootPage->repliesitem->Visibility(), Data::Visibility::Visible);
        QTRY_VERIFY_WITH_TIMEOUT(feedShown(), Test::LoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(picturesShown(window), Test::LoadTimeoutMs);
        const QImage shot = window->grabWindow();
        QVERIFY(!shot.isNull());
        const QString dir = QDir::currentPath() + QStringLiteral("/screenshots");
        QDir().mkpath(dir);
        // Width 800 with "Dark" gives main-800-dark.png, and without a theme main-800.png, so the
        // rows do not overwrite each other.
        const QString name = theme.isEmpty() ? QString::number(width) : QStringLiteral("%1-%2").arg(width).arg(theme.toLower());
        QVERIFY(shot.save(dir + QStringLiteral("/main-%1.png").arg(name)));
        // In the wide window the pane widens in place, so IsPaneOpen and the width are checked;
        // the narrow rows below check the swipeable overlay pane instead.
        if (width == 1400 && theme.isEmpty()) {
            App::RootPage->ViewModel()->ToggleSplitViewPaneCommand()->Execute({});
            QTRY_VERIFY(App::RootPage->SplitView()->IsPaneOpen());
            QQuickItem *paneRoot = App::RootPage->findElement(QStringLiteral("PaneRoot"));
            QVERIFY(paneRoot);
            QTRY_COMPARE(paneRoot->width(), App::RootPage->SplitView()->OpenPaneLength()); // widened
            QVERIFY(window->grabWindow().save(dir + QStringLiteral("/main-1400-menu.png")));
        }
        // Runs for the light and the dark row alike, hence the theme in the file name:
        // main-360-menu.png and main-360-dark-menu.png.
        if (width == 360) {
            // The pane button of the top bar, clicked as a user would.
            QQuickItem *button = App::RootPage->findElement(QStringLiteral("PaneButton"));
            QVERIFY(button);
            const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
            QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
            QTRY_VERIFY(App::RootPage->SplitView()->IsSwipeablePaneOpen());
            QTRY_COMPARE(App::RootPage->SplitView()->TranslateX(), 0.0); // the opening animation ran
            QVERIFY(window->grabWindow().save(dir + QStringLiteral("/main-%1-menu.png").arg(name)));
        }
    }
};

// Supplies main(), which runs the private slots as tests. The classes with Q_OBJECT are declared
// in this source file, so the generated moc code has to be included after them.
QTEST_MAIN(tst_Shell)
#include "tst_Shell.moc"
