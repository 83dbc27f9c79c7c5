// Start-up order: the window's first frame already shows the cached feed, and the work it
// does not need (the menu's counters) waits for that frame.
#include "App.h"
#include "DevServerFixture.h"
#include "MainPage.h"
#include "TestEnvironment.h"
#include "Controls/ImagingQmlTypes.h"
#include "Controls/ViewerQmlTypes.h"
#include "Views/ViewsQmlTypes.h"
#include "data/AppCache.h"
#include "data/AppGlobals.h"
#include "data/CurrentUser.h"
#include "data/NewsSchema.h"
#include "data/QmlTypes.h"
#include "platform/AppData.h"
#include "platform/CredentialStore.h"
#include "platform/FirstFrame.h"
#include "platform/MemoryCredentialStore.h"

#include <QCoroTask>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <atomic>

using namespace Veltora;
using Views::App;

namespace {

const QString CachedTitle = QStringLiteral("Заметка из кэша");

// The title of the first feed card in the scene, if there is one.
QString firstCardTitle(QQuickItem *root)
{
    QList<QQuickItem *> pending{root};
    while (!pending.isEmpty()) {
        QQuickItem *next = pending.takeLast();
        if (next->objectName() == QLatin1String("FeedItem0") && next->isVisible() && next->width() > 0) {
            if (auto *item = qobject_cast<Data::NewsSchema *>(next->property("item").value<QObject *>()))
                return item->Title();
        }
        pending.append(next->childItems());
    }
    return {};
}

} // namespace

class tst_StartupFrame : public QObject
{
    Q_OBJECT

    std::unique_ptr<Test::DevServerFixture> site;
    std::unique_ptr<Test::TestEnvironment> env;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<App> app;

private slots:
    void initTestCase()
    {
        Data::registerDataQmlTypes();
        Controls::registerImagingQmlTypes();
        Controls::registerViewerQmlTypes();
        Views::registerShellQmlTypes();
    }
    void init()
    {
        site = std::make_unique<Test::DevServerFixture>();
        QVERIFY(site->ok());
        env = std::make_unique<Test::TestEnvironment>(site->base());
        Data::AppGlobals::Current().setCurrentUser(std::nullopt);
        Data::AppCache::clearMemoryForTests();
    }
    void cleanup()
    {
        app.reset();
        engine.reset();
        Platform::FirstFrame::release();
        env.reset();
        site.reset();
    }

    void firstFrameShowsTheCachedFeed()
    {
        auto cached = QSharedPointer<Data::NewsSchema>::create();
        cached->setPID(QStringLiteral("77"));
        cached->setTitle(CachedTitle);
        QCoro::waitFor(Data::AppCache::AddItemsAsync<Data::NewsSchema>(QStringLiteral("maincache"), {cached}, true));
        Data::AppCache::clearMemoryForTests(); // read from its file, as a new process does

        engine = std::make_unique<QQmlEngine>();
        app = std::make_unique<App>(engine.get());
        // What the scene held when the first frame was drawn (read while the interface
        // thread waits for the sync).
        auto synced = std::make_shared<QString>();
        auto frames = std::make_shared<std::atomic<int>>(0);
        auto firstFrame = std::make_shared<QString>();
        connect(app.get(), &App::ShellBuilt, this, [this, synced, frames, firstFrame] {
            QQuickWindow *window = app->window();
            QVERIFY(window);
            connect(window, &QQuickWindow::afterSynchronizing, window, [window, synced, frames] {
                if (*frames == 0)
                    *synced = firstCardTitle(window->contentItem());
            }, Qt::DirectConnection);
            connect(window, &QQuickWindow::frameSwapped, window, [synced, frames, firstFrame] {
                if ((*frames)++ == 0)
                    *firstFrame = *synced;
            }, Qt::DirectConnection);
        });
        app->Start({});
        QTRY_VERIFY_WITH_TIMEOUT(*frames > 0, Test::LoadTimeoutMs);
        QCOMPARE(*firstFrame, CachedTitle);
    }

    void countersWaitForTheFirstFrame()
    {
        const auto account = site->server().customer();
        Data::CurrentUser user;
        user.ID = account.uid;
        user.Name = account.name;
        Platform::AppData::roamingSettings().setValue(QStringLiteral("HighPriority"), QString::fromUtf8(user.toStoredJson()));
        env->credentials().Add(Platform::CredentialStore::applicationResource(), account.uid, account.token);
        const QString counters = QStringLiteral("/client/main/get_all_userinfo.php");

        engine = std::make_unique<QQmlEngine>();
        app = std::make_unique<App>(engine.get());
        bool heldAtShell = false;
        connect(app.get(), &App::ShellBuilt, this, [&heldAtShell] { heldAtShell = Platform::FirstFrame::isHeld(); });
        app->Start({});
        QTRY_VERIFY(App::RootPage);
        QVERIFY(heldAtShell);
        // Asked once the window has drawn, and once only.
        QTRY_VERIFY_WITH_TIMEOUT(!Platform::FirstFrame::isHeld(), Test::LoadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(App::RootPage->repliesitem->CounterVisibility(), Data::Visibility::Visible,
                                  Test::LoadTimeoutMs);
        QCOMPARE(site->server().journalFor(counters).size(), 1);
    }
};

QTEST_MAIN(tst_StartupFrame)
#include "tst_StartupFrame.moc"
