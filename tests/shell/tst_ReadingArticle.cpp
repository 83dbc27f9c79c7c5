// The article page in the real shell against the test server: opened from the feed in both
// layouts, its comments, the reply path, the layout switch, and the way back.
#include "ShellHarness.h"
#include "Views/ArticleDetail/ArticleDetail.h"
#include "framework/ListViewExtensions.h"
#include "framework/WindowBounds.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

using namespace Veltora;
using Views::App;
using Views::ArticleDetail;

// Drives the whole shell against a test server and compares what the page shows with what the
// server holds and which requests it recorded. A test typically starts the shell, navigates the
// frame, waits for the page to settle, and then reads the page, the server's journal and the saved
// state file. The single harness member is shared by all tests, but init and cleanup set it up and
// tear it down around each one, and around each data row. Page changes and loads finish
// asynchronously, so most checks poll. Where requests are counted from a point in time, the
// journal is cleared first.
class tst_ReadingArticle : public QObject
{
    Q_OBJECT
    Test::ShellHarness shell;

    // Null while some other page is current, which the tests also use to detect that the article
    // page has gone.
    ArticleDetail *article() const { return Test::ShellHarness::current<ArticleDetail>(); }
    bool commentsShown(int n) const
    {
        // Compares the model and the list control separately, since the model can be filled before
        // the list has taken over its rows. A missing page or collection gives false rather than a
        // crash, so this can be polled from the moment navigation starts.
        auto *page = article();
        auto *comments = page ? page->Model()->CommentsModel()->Comments() : nullptr;
        return comments && comments->count() == n && Controls::ListViewExtensions::itemCount(page->commentsList()) == n;
    }
    // The article with the most comments, so that its list can scroll.
    QString longestArticle() const
    {
        QString best;
        // Starts below zero so that an article without comments can still be chosen. The strict
        // comparison keeps the first of equals: counts of 3, 7 and 7 give the second article. With
        // no articles the result is an empty string.
        qsizetype most = -1;
        for (const QString &pid : shell.site->server().articleIds()) {
            const auto n = shell.site->server().commentIds(pid).size();
            if (n > most) {
                most = n;
                best = pid;
            }
        }
        return best;
    }
    // Only starts the navigation. The loads go on afterwards, so callers follow it with settled()
    // or a wait of their own.
    static void open(const QString &pid, const QString &cid = {},
                     Data::PostNavigationType type = Data::PostNavigationType::Unknown)
    {
        Data::PostNavigation navigation;
        navigation.PostID = pid;
        navigation.CommentID = cid;
        navigation.NavType = type;
        Test::ShellHarness::frame()->Navigate(QStringLiteral("ArticleDetail"), QVariant::fromValue(navigation));
    }
    // Waits for the current article page to finish its navigation.
    ArticleDetail *settled(const QString &pid)
    {
        ArticleDetail *page = nullptr;
        const bool ok = QTest::qWaitFor([&] {
            // Read again on every poll, because navigation replaces the current page. Comparing
            // the id keeps the page being left, which may long be done, from being taken for the
            // new one.
            page = article();
            return page && page->pid() == pid && page->navigationDone();
        }, Test::LoadTimeoutMs);
        // A timeout gives null, so each caller has to verify the pointer before using it. Done
        // does not mean loaded: a page whose requests failed settles as well.
        return ok ? page : nullptr;
    }
    int requestsFor(const QString &path, const QString &key, const QString &value) const
    {
        int n = 0;
        // Looks in both the query string and the form body, so GET and POST endpoints are counted
        // alike. A request that matches in both places still counts once.
        for (const auto &e : shell.site->server().journalFor(path))
            if (e.queryValue(key) == value || e.formValue(key) == value)
                ++n;
        return n;
    }

    // Opens the feed's first article as a tap does.
    QString openFirstArticle()
    {
        // Needs a started shell whose feed has loaded. The selection handler is called directly,
        // so no pointer event is involved.
        Data::NewsSchema *first = shell.feedArticle(0);
        const QString pid = first->PID();
        shell.newsPage()->OnItemSelectionChanged(first);
        return pid;
    }

private slots:
    // Runs once, before the first init().
    void initTestCase() { Test::ShellHarness::registerTypes(); }
    void init()
    {
        QVERIFY(shell.setUp());
    }
    void cleanup()
    {
        // The forced bounds are set through a static call and do not belong to the harness.
        // Clearing them here, which also happens after a failed check has left the test early,
        // keeps a width of 360 from reaching a later test that forces none.
        Controls::WindowBounds::setForTests(std::nullopt);
        shell.tearDown();
    }

    void feedToArticleAndBack_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("narrow");
        QTest::addColumn<QString>("postContainer");
        QTest::addColumn<QString>("commentContainer");
        // Each row names the containers that should hold the post and the comments at that width,
        // so the test can tell the layouts apart by where the items sit.
        QTest::newRow("narrow pivot") << 360 << true << "PostContainerPivot" << "CommentGridPivot";
        QTest::newRow("wide columns") << 1400 << false << "PostContainer" << "CommentGrid";
    }
    void feedToArticleAndBack()
    {
        QFETCH(int, width);
        QFETCH(bool, narrow);
        QFETCH(QString, postContainer);
        QFETCH(QString, commentContainer);
        // The forced bounds and the width given to start() must agree, so both come from the same
        // column.
        Controls::WindowBounds::setForTests(QRectF(0, 0, width, 760));
        QVERIFY(shell.start(width));
        const QString pid = openFirstArticle();
        QTRY_VERIFY(article());
        ArticleDetail *page = article();
        // A spy counts only signals emitted after it is created, so it is attached as soon as the
        // page exists. Waiting with settled() first would let the signal pass unseen.
        QSignalSpy done(page, &ArticleDetail::NavigationDone);
        const int expected = int(shell.site->server().commentIds(pid).size());
        // With no comments expected, the count check below would already hold for an empty list
        // and prove nothing.
        QVERIFY(expected > 0);
        QTRY_VERIFY_WITH_TIMEOUT(commentsShown(expected), Test::LoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(done.count() == 1, Test::LoadTimeoutMs);
        QCOMPARE(page->pid(), pid);
        QCOMPARE(page->narrowShown(), narrow);
        QCOMPARE(page->IsPivot(), narrow);
        QVERIFY(page->postItem() && page->commentsList());
        // The parent's name shows which layout the item has really been placed in, beyond what the
        // page's flags say.
        QCOMPARE(page->postItem()->parentItem()->objectName(), postContainer);
        QCOMPARE(page->commentsList()->parentItem()->objectName(), commentContainer);
        // Article and all its comments came from the server with their addresses.
        const auto articleRequests = shell.site->server().journalFor(QStringLiteral("/client/main/get_all.php"));
        QVERIFY(std::any_of(articleRequests.begin(), articleRequests.end(),
                            [&](const auto &e) { return e.queryValue(QStringLiteral("postid")) == pid; }));
        const auto commentRequests = shell.site->server().journalFor(QStringLiteral("/client/main/get_comments.php"));
        // Must come before first(): a mismatch ends the test here, so an empty journal is never
        // indexed.
        QCOMPARE(commentRequests.size(), 1);
        QCOMPARE(commentRequests.first().queryValue(QStringLiteral("pid")), pid);
        QVERIFY(!commentRequests.first().hasQuery(QStringLiteral("offset")));
        QVERIFY(!page->ArticleFailed());
        QVERIFY(!page->CommentsFailed());
        // The site keeps comments as HTML; the list shows their text, not their markup.
        QList<QQuickItem *> texts;
        // Walks the visual tree with an explicit stack, because the texts belong to delegates
        // created at run time. Only delegates that exist at this moment are found.
        QList<QQuickItem *> pending{page->commentsList()};
        while (!pending.isEmpty()) {
            QQuickItem *next = pending.takeLast();
            if (next->objectName() == QLatin1String("CommentText"))
                texts.append(next);
            pending.append(next->childItems());
        }
        // Without this, a walk that found nothing would pass the loop below unnoticed.
        QVERIFY(!texts.isEmpty());
        for (QQuickItem *text : std::as_const(texts)) {
            const QString shown = text->property("text").toString();
            QVERIFY2(!shown.isEmpty() && !shown.contains(QLatin1String("<p")) && !shown.contains(QLatin1String("</p>")),
                     qPrintable(shown));
        }
        // The post item shows the article's title and body.
        QTRY_COMPARE(page->postItem()->property("PostTitle").toString(), shell.feedArticle(0)->Title());
        // Waits for rendering to end and for it to have produced at least one block. The order
        // matters: the block model is read only once rendering has stopped.
        QTRY_VERIFY_WITH_TIMEOUT(!page->postItem()->property("Rendering").toBool()
                                     && page->postItem()->property("Blocks").value<QAbstractItemModel *>()->rowCount() > 0,
                                 Test::LoadTimeoutMs);
        QVERIFY(shell.screenshot(QStringLiteral("article-%1").arg(width)));
        if (narrow) {
            // Index 1 is the comments item and 0 the article.
            page->setPivotIndex(1);
            // The pivot has slid over to the comments.
            QTRY_COMPARE(page->commentsList()->mapToScene(QPointF(0, 0)).x(), 0.0);
            QVERIFY(shell.screenshot(QStringLiteral("article-%1-comments").arg(width)));
        }

        // Back to the feed: the page is gone and so is its saved state.
        const QString state = ArticleDetail::stateFilePath(pid);
        // This test never leaves the article forwards, so no state has been written. The temporary
        // closes at the end of the statement and leaves an empty file; without it, the check for
        // removal would pass with nothing to remove.
        QFile(state).open(QIODevice::WriteOnly); // as if saved before
        QVERIFY(Test::ShellHarness::frame()->GoBack());
        // The frame reports the feed at once, while removing the file and destroying the page may
        // take further turns of the event loop and are polled.
        QCOMPARE(Test::ShellHarness::frame()->SourcePageType(), QStringLiteral("NewsList"));
        QTRY_VERIFY(!QFile::exists(state));
        QTRY_VERIFY(!article());
    }

    void savedStateRoundTrip_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 360;
        QTest::newRow("wide") << 1400;
    }
    void savedStateRoundTrip()
    {
        QFETCH(int, width);
        Controls::WindowBounds::setForTests(QRectF(0, 0, width, 760));
        QVERIFY(shell.start(width));
        const QString pid = longestArticle();
        open(pid);
        ArticleDetail *page = settled(pid);
        QVERIFY(page);
        const int n = int(shell.site->server().commentIds(pid).size());
        QTRY_VERIFY_WITH_TIMEOUT(commentsShown(n), Test::LoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!page->postItem()->property("Rendering").toBool(), Test::LoadTimeoutMs);
        // Only the narrow layout has a pivot to move. The index is part of what must come back: 1
        // at width 360, 0 at 1400.
        if (width < 600)
            page->setPivotIndex(1);
        // Read somewhere in the middle of both.
        QTRY_VERIFY(Controls::ListViewExtensions::scrollViewer(page->commentsList())->property("contentHeight").toDouble() > 900);
        // The offsets are read back afterwards instead of being taken as 300 and 150, so the later
        // comparison uses the positions the lists really held.
        Controls::ListViewExtensions::SetVerticalOffset(page->commentsList(), 300, true);
        Controls::ListViewExtensions::SetVerticalOffset(page->postItem(), 150, true);
        const double commentsOffset = Controls::ListViewExtensions::GetVerticalOffset(page->commentsList());
        const double postOffset = Controls::ListViewExtensions::GetVerticalOffset(page->postItem());
        // A position of zero would look the same as one that was never restored.
        QVERIFY(commentsOffset > 0);
        QVERIFY(postOffset > 0);

        // Forwards to another article: the state of the first is written.
        const QString state = ArticleDetail::stateFilePath(pid);
        // Picks any article but the current one: with ids A, B, C, leaving A opens B, and leaving
        // C opens A. The server needs at least two articles.
        const QString other = shell.site->server().articleIds().first() == pid ? shell.site->server().articleIds().at(1)
                                                                                : shell.site->server().articleIds().first();
        open(other);
        QVERIFY(settled(other));
        QTRY_VERIFY(QFile::exists(state));
        // Cleared only after the second article has settled, so its own requests cannot count
        // against the return.
        shell.site->server().clearJournal();

        // Back: the same article, its comments and positions, nothing asked of the server.
        QVERIFY(Test::ShellHarness::frame()->GoBack());
        page = settled(pid);
        QVERIFY(page);
        // Attached after the navigation is done, so the test relies on both restore signals coming
        // later than that.
        QSignalSpy commentsRestored(page, &ArticleDetail::CommentsOffsetRestored);
        QSignalSpy postRestored(page, &ArticleDetail::PostOffsetRestored);
        QTRY_VERIFY_WITH_TIMEOUT(commentsShown(n), Test::LoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(commentsRestored.count() == 1, Test::LoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(postRestored.count() == 1, Test::LoadTimeoutMs);
        QCOMPARE(page->PivotIndex(), width < 600 ? 1 : 0);
        QCOMPARE(Controls::ListViewExtensions::GetVerticalOffset(page->commentsList()), commentsOffset);
        QCOMPARE(Controls::ListViewExtensions::GetVerticalOffset(page->postItem()), postOffset);
        QCOMPARE(requestsFor(QStringLiteral("/client/main/get_all.php"), QStringLiteral("postid"), pid), 0);
        QCOMPARE(requestsFor(QStringLiteral("/client/main/get_comments.php"), QStringLiteral("pid"), pid), 0);
        QVERIFY(shell.site->server().journalFor(QStringLiteral("/client/main/process_favorites.php")).isEmpty());
        QVERIFY(!QFile::exists(ArticleDetail::stateFilePath(other))); // left backwards
        QVERIFY(shell.screenshot(QStringLiteral("article-%1-restored").arg(width)));

        // Back again, to the feed: the state is gone.
        QVERIFY(Test::ShellHarness::frame()->GoBack());
        QTRY_VERIFY(!QFile::exists(state));
    }

    void damagedStateReloads_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("truncated") << QByteArray("{\"Post\":{\"PID\":\"1");
        QTest::newRow("not json") << QByteArray("\x00\x01garbage");
        // This row is well-formed JSON, so parsing alone cannot reject it; the id inside has to be
        // compared with the article being opened.
        QTest::newRow("another article") << QByteArray(R"({"Post":{"PID":"999999"},"Comments":null,"PostVerticalOffset":0,"CommentsVerticalOffset":0,"PivotIndex":0,"IsPivot":false})");
    }
    void damagedStateReloads()
    {
        QFETCH(QByteArray, content);
        QVERIFY(shell.start());
        const QString pid = longestArticle();
        open(pid);
        QVERIFY(settled(pid));
        open(shell.site->server().articleIds().last());
        QVERIFY(settled(shell.site->server().articleIds().last()));
        const QString state = ArticleDetail::stateFilePath(pid);
        // The page's own write has to be finished first, or it could land on top of the damaged
        // content.
        QTRY_VERIFY(QFile::exists(state));
        QFile file(state);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        // Closing flushes the content to disk before going back makes the page read it.
        file.close();
        shell.site->server().clearJournal();
        QVERIFY(Test::ShellHarness::frame()->GoBack());
        ArticleDetail *page = settled(pid);
        QVERIFY(page);
        // Loaded afresh.
        QCOMPARE(requestsFor(QStringLiteral("/client/main/get_all.php"), QStringLiteral("postid"), pid), 1);
        QCOMPARE(requestsFor(QStringLiteral("/client/main/get_comments.php"), QStringLiteral("pid"), pid), 1);
        QVERIFY(page->Model()->PostModel()->SelectedItem());
        QCOMPARE(page->Model()->PostModel()->SelectedItem()->PID(), pid);
    }

    void unsafeIdsStayOutOfAddressesAndFiles_data()
    {
        QTest::addColumn<QString>("pid");
        // Ids that would change the meaning of a path or address if pasted in as they are: the
        // first climbs out of its folder, the second adds a uid parameter of its own.
        QTest::newRow("path") << "../../settings";
        QTest::newRow("query") << "5&uid=1";
        QTest::newRow("empty") << "";
    }
    void unsafeIdsStayOutOfAddressesAndFiles()
    {
        QFETCH(QString, pid);
        QVERIFY(shell.start());
        const QDir root(shell.env->root());
        // Taken after start(), so that whatever the shell creates on starting is already included.
        // The listing covers the top level of the root only.
        const auto before = QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        shell.site->server().clearJournal();
        open(pid);
        QTRY_VERIFY(article() && article()->navigationDone());
        QVERIFY(article()->ArticleFailed());
        QVERIFY(article()->CommentsFailed());
        // Either layout's error line will do, as this test forces no width.
        QVERIFY(shell.findInWindow(QStringLiteral("ErrorArticle"))->isVisible()
                || shell.findInWindow(QStringLiteral("ErrorArticlePivot"))->isVisible());
        // Forwards and back: nothing written, nothing asked.
        open(shell.site->server().articleIds().first());
        QVERIFY(settled(shell.site->server().articleIds().first()));
        QVERIFY(Test::ShellHarness::frame()->GoBack());
        QTRY_VERIFY(article() && article()->navigationDone());
        // The one request belongs to the valid article opened in between, so neither visit to the
        // bad id sent any.
        QVERIFY(shell.site->server().journalFor(QStringLiteral("/client/main/get_comments.php")).size() == 1);
        QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        const QStringList states = QDir(Platform::AppData::localCacheFolder()).entryList({QStringLiteral("post*")});
        // The valid article's file is tolerated because it was left backwards and its removal may
        // still be pending. A file for any other id fails.
        QVERIFY2(states.isEmpty() || states == QStringList{QStringLiteral("post") + shell.site->server().articleIds().first()},
                 qPrintable(states.join(',')));
    }

    void replyOpensAtTheComment()
    {
        shell.signIn();
        Controls::WindowBounds::setForTests(QRectF(0, 0, 360, 760));
        QVERIFY(shell.start(360));
        const QString pid = longestArticle();
        // The last comment lies furthest down, so the list has to scroll to reach it.
        const QString cid = shell.site->server().commentIds(pid).last();
        shell.site->server().clearJournal();
        open(pid, cid, Data::PostNavigationType::FromReply);
        ArticleDetail *page = settled(pid);
        QVERIFY(page);
        // The server heard that the reply was read, and the counters were asked again after it.
        const auto marks = shell.site->server().journalFor(QStringLiteral("/client/main/set_userinfo.php"));
        QCOMPARE(marks.size(), 1);
        QCOMPARE(marks.first().formValue(QStringLiteral("type")), QStringLiteral("rcount"));
        QCOMPARE(marks.first().formValue(QStringLiteral("cid")), cid);
        QVERIFY(!shell.site->server().journalFor(QStringLiteral("/client/main/get_all_userinfo.php")).isEmpty());
        // The comments item is shown, scrolled to the comment.
        QCOMPARE(page->PivotIndex(), 1);
        // Rows count from zero: with 12 comments the last is row 11, and its delegate is named
        // ArticleComment11.
        const int row = int(shell.site->server().commentIds(pid).size()) - 1;
        // Shows only that the list has left its top. The last row need not become the first
        // visible one, so the exact place is checked separately.
        QTRY_VERIFY(Controls::ListViewExtensions::GetFirstVisibleIndex(page->commentsList()) > 0);
        QQuickItem *list = Controls::ListViewExtensions::scrollViewer(page->commentsList());
        // In view once the comments have grown to their sizes.
        const auto inView = [&] {
            // Looked up on each poll, since the delegate may not exist yet and its position shifts
            // as the rows above it grow.
            QQuickItem *shown = shell.findInWindow(QStringLiteral("ArticleComment%1").arg(row));
            const double top = list->property("contentY").toDouble();
            // True when any part of the row overlaps the viewport. With the top at 500 and a
            // height of 600, a row at 1050 is in view and one at 1100 is not.
            return shown && shown->y() + shown->height() > top && shown->y() < top + list->height();
        };
        QTRY_VERIFY_WITH_TIMEOUT(inView(), Test::LoadTimeoutMs);
        QVERIFY(shell.screenshot(QStringLiteral("article-360-reply")));
    }

    void plainCommentLinkDoesNotMarkRead()
    {
        shell.signIn();
        QVERIFY(shell.start());
        const QString pid = longestArticle();
        shell.site->server().clearJournal();
        // Signed in and given a comment id just like the reply test; the navigation type is what
        // must keep the read mark from being sent.
        open(pid, shell.site->server().commentIds(pid).first(), Data::PostNavigationType::ToComment);
        QVERIFY(settled(pid));
        QVERIFY(shell.site->server().journalFor(QStringLiteral("/client/main/set_userinfo.php")).isEmpty());
        // The favourite state was asked for the signed-in user.
        QCOMPARE(requestsFor(QStringLiteral("/client/main/process_favorites.php"), QStringLiteral("type"), QStringLiteral("checkid")), 1);
    }

    void pageGoneWhileItsLoadIsHeld()
    {
        QVERIFY(shell.start());
        const QString pid = longestArticle();
        // Set before opening, so the comments request is still unanswered when the page is left.
        shell.site->server().setFault(QStringLiteral("/client/main/get_comments.php"), DevServerFault::delay(1500));
        open(pid);
        // Turns null when the page is destroyed, which is what the wait below watches for. A plain
        // pointer would dangle.
        QPointer<ArticleDetail> page = article();
        QVERIFY(page);
        QVERIFY(Test::ShellHarness::frame()->GoBack());
        QTRY_VERIFY(!page);
        // The late answer arrives with nobody to take it.
        QTRY_VERIFY_WITH_TIMEOUT(!shell.site->server().journalFor(QStringLiteral("/client/main/get_comments.php")).isEmpty(),
                                 Test::LoadTimeoutMs);
        // Gives queued events a pass through the loop before the final check.
        QTest::qWait(0);
        QCOMPARE(Test::ShellHarness::frame()->SourcePageType(), QStringLiteral("NewsList"));
    }

    void failedLoadsOfferRetry()
    {
        QVERIFY(shell.start());
        const QString pid = longestArticle();
        // Both faults are in place before the page opens, so its article and comments loads each
        // fail.
        shell.site->server().setFault(QStringLiteral("/client/main/get_comments.php"), DevServerFault::httpStatus(500));
        shell.site->server().setFault(QStringLiteral("/client/main/get_all.php"), DevServerFault::httpStatus(500));
        open(pid);
        ArticleDetail *page = settled(pid);
        QVERIFY(page);
        QVERIFY(page->ArticleFailed());
        QVERIFY(page->CommentsFailed());
        QTRY_VERIFY(shell.findInWindow(QStringLiteral("ErrorComments"))->isVisible());
        QVERIFY(shell.screenshot(QStringLiteral("article-1400-failed")));
        // The retry lines load again (the faults were for one request each).
        page->ErrorComments_Click();
        page->ErrorArticle_Click();
        const int n = int(shell.site->server().commentIds(pid).size());
        // Both loads must have delivered before the flags are read, since each retry runs
        // asynchronously.
        QTRY_VERIFY_WITH_TIMEOUT(commentsShown(n), Test::LoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(page->Model()->PostModel()->SelectedItem(), Test::LoadTimeoutMs);
        QVERIFY(!page->ArticleFailed());
        QVERIFY(!page->CommentsFailed());
    }
};

// Supplies main() and runs the private slots as tests. The moc include after it is needed because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(tst_ReadingArticle)
#include "tst_ReadingArticle.moc"
