// Start-up order: the window's first frame already shows the cached feed, and the work it
// does not need (the menu's counters) waits for that frame.
#include "ShellHarness.h"
#include "data/NewsSchema.h"
#include "platform/FirstFrame.h"

#include <QCoroTask>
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

    Test::ShellHarness shell;

private slots:
    void initTestCase() { Test::ShellHarness::registerTypes(); }
    void init() { QVERIFY(shell.setUp()); }
    void cleanup()
    {
        shell.tearDown();
        Platform::FirstFrame::release();
    }

    void firstFrameShowsTheCachedFeed()
    {
        auto cached = QSharedPointer<Data::NewsSchema>::create();
        cached->setPID(QStringLiteral("77"));
        cached->setTitle(CachedTitle);
        QCoro::waitFor(Data::AppCache::AddItemsAsync<Data::NewsSchema>(QStringLiteral("maincache"), {cached}, true));
        Data::AppCache::clearMemoryForTests(); // read from its file, as a new process does

        shell.engine = std::make_unique<QQmlEngine>();
        shell.app = std::make_unique<App>(shell.engine.get());
        // What the scene held when the first frame was drawn (read while the interface
        // thread waits for the sync).
        auto synced = std::make_shared<QString>();
        auto frames = std::make_shared<std::atomic<int>>(0);
        auto firstFrame = std::make_shared<QString>();
        connect(shell.app.get(), &App::ShellBuilt, this, [this, synced, frames, firstFrame] {
            QQuickWindow *window = shell.app->window();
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
        shell.app->Start({});
        QTRY_VERIFY_WITH_TIMEOUT(*frames > 0, Test::LoadTimeoutMs);
        QCOMPARE(*firstFrame, CachedTitle);
    }

    void countersWaitForTheFirstFrame()
    {
        shell.signIn();
        const QString counters = QStringLiteral("/client/main/get_all_userinfo.php");

        shell.engine = std::make_unique<QQmlEngine>();
        shell.app = std::make_unique<App>(shell.engine.get());
        bool heldAtShell = false;
        connect(shell.app.get(), &App::ShellBuilt, this, [&heldAtShell] { heldAtShell = Platform::FirstFrame::isHeld(); });
        shell.app->Start({});
        QTRY_VERIFY(App::RootPage);
        QVERIFY(heldAtShell);
        // Asked once the window has drawn, and once only.
        QTRY_VERIFY_WITH_TIMEOUT(!Platform::FirstFrame::isHeld(), Test::LoadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(App::RootPage->repliesitem->CounterVisibility(), Data::Visibility::Visible,
                                  Test::LoadTimeoutMs);
        QCOMPARE(shell.site->server().journalFor(counters).size(), 1);
    }
};

QTEST_MAIN(tst_StartupFrame)
#include "tst_StartupFrame.moc"
