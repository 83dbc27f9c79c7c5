// A picture server that stops answering: the shell's data calls go on regardless.
#include "ShellHarness.h"
#include "platform/Http.h"

using namespace Veltora;
using Views::App;

class tst_StalledPictures : public QObject
{
    Q_OBJECT
    Test::ShellHarness shell;

    // Counts the requests for a feed page at the given offset. Requests to the same script that
    // carry a postid are left out.
    int feedRequests(const QString &offset) const
    {
        int n = 0;
        for (const auto &entry : shell.site->server().journalFor(QStringLiteral("/client/main/get_all.php")))
            if (entry.queryValue(QStringLiteral("offset")) == offset && !entry.hasQuery(QStringLiteral("postid")))
                ++n;
        return n;
    }
    // Relies on the journal listing a request on arrival, since a stalled one gets no answer.
    int stalledPictures() const
    {
        int n = 0;
        for (const auto &entry : shell.site->server().journal())
            if (entry.path.startsWith(QStringLiteral("/images/")))
                ++n;
        return n;
    }

private slots:
    void initTestCase() { Test::ShellHarness::registerTypes(); }
    void init() { QVERIFY(shell.setUp()); }
    void cleanup()
    {
        // The fault is lifted while the server still exists; tearDown() destroys it.
        shell.site->server().clearFaults();
        shell.tearDown();
    }

    // More stalled pictures than connections to one host: a refresh and the favourites
    // still reach the server and show.
    void dataCallsPassStalledPictures()
    {
        // Set before the start, so that the first pictures stall already.
        shell.site->server().setFault(QStringLiteral("/images/"), DevServerFault::stall());
        shell.signIn();
        QVERIFY(shell.start());
        QTRY_VERIFY_WITH_TIMEOUT(stalledPictures() >= 6, Test::LoadTimeoutMs);

        // The start has asked for offset 0 as well, so the refresh can only be seen as an
        // increase, say from 1 to 2.
        const int before = feedRequests(QStringLiteral("0"));
        shell.newsPage()->GridView_RefreshCommand();
        QTRY_VERIFY_WITH_TIMEOUT(feedRequests(QStringLiteral("0")) > before, Test::LoadTimeoutMs);
        // A request that reached the server is not enough: the list must also leave its loading
        // state, which takes an answer.
        QTRY_VERIFY_WITH_TIMEOUT(!shell.newsPage()->ViewModel()->ArticleModel()->Items()->property("IsLoading").toBool(),
                                 Test::LoadTimeoutMs);
        QVERIFY(shell.feedShown());

        App::RootPage->MenuItemClicked(2);
        QCOMPARE(Test::ShellHarness::frame()->SourcePageType(), QStringLiteral("FavoritesList"));
        auto *favorites = Test::ShellHarness::current<Views::ArticleListPage>();
        QVERIFY(favorites);
        // Items() may still be null while the page loads, so each poll tests it before asking for
        // the count.
        QTRY_VERIFY_WITH_TIMEOUT(favorites->ViewModel()->ArticleModel()->Items()
                                     && favorites->ViewModel()->ArticleModel()->Items()->count() > 0,
                                 Test::LoadTimeoutMs);
        // Rows alone do not tell where they came from; the journal shows that the server was
        // asked.
        QVERIFY(!shell.site->server().journalFor(QStringLiteral("/client/main/get_favorites.php")).isEmpty());
    }
};

QTEST_MAIN(tst_StalledPictures)
#include "tst_StalledPictures.moc"
