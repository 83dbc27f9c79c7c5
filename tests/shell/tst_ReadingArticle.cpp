// The article page in the real shell against the test server: opened from the feed in both
// layouts, its comments, the reply path, the layout switch, and the way back.
#include "ArticlePage.h"
#include "ShellHarness.h"
#include "Controls/FUtils.h"
#include "Views/ArticleDetail/ArticleDetail.h"
#include "Views/ArticleDetail/ArticleTexts.h"
#include "platform/BackNavigation.h"
#include "framework/ListViewExtensions.h"
#include "framework/WindowBounds.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

using namespace Veltora;
using Views::App;
using Views::ArticleDetail;
namespace Texts = Views::ArticleTexts;

// Lets a fault travel through QVariant as a test data column, as favouriteStateOnOpening passes it
// to its rows. It stands at namespace scope ahead of the class, because the metatype must be
// declared before the code that uses it is compiled.
Q_DECLARE_METATYPE(DevServerFault)

class tst_ReadingArticle : public QObject
{
    Q_OBJECT
    Test::ShellHarness shell;

    // Null whenever the frame shows some other page, which the tests use to prove that the article
    // page is gone. The pointer is borrowed: the page is destroyed after the frame goes back, so
    // fetch it again after navigating.
    ArticleDetail *article() const { return Test::ShellHarness::current<ArticleDetail>(); }
    // Compares both the model's count and the number of rows in the list, so a filled model that
    // the list has not taken up yet does not pass. A missing page or comment list gives false
    // instead of a crash, which makes it fit for polling with QTRY_VERIFY.
    bool commentsShown(int n) const
    {
        auto *page = article();
        auto *comments = page ? page->Model()->CommentsModel()->Comments() : nullptr;
        return comments && comments->count() == n && Controls::ListViewExtensions::itemCount(page->commentsList()) == n;
    }
    // The article with the most comments, so that its list can scroll.
    QString longestArticle() const
    {
        QString best;
        // Starting below zero lets an article without comments be chosen too, so the result is
        // empty only when the server has no articles. The strict comparison below keeps the first
        // of several with equal counts: with counts 3, 8, 8 the second article wins.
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
    static void open(const QString &pid, const QString &cid = {},
                     Data::PostNavigationType type = Data::PostNavigationType::Unknown)
    {
        Test::ArticlePage::open(pid, cid, type);
    }
    // Waits for the current article page to finish its navigation.
    ArticleDetail *settled(const QString &pid)
    {
        // The page is fetched anew at each poll, since a navigation can replace it while this
        // waits. The pid check keeps an article page that is still showing from passing for the
        // one asked for. On timeout the result is null, so callers verify it before use.
        ArticleDetail *page = nullptr;
        const bool ok = QTest::qWaitFor([&] {
            page = article();
            return page && page->pid() == pid && page->navigationDone();
        }, Test::LoadTimeoutMs);
        return ok ? page : nullptr;
    }
    // Counts the journal entries for a path that carry the value either in the query or in the
    // form, so callers need not know how the request was sent. An entry that has it in both places
    // still counts once.
    int requestsFor(const QString &path, const QString &key, const QString &value) const
    {
        int n = 0;
        for (const auto &e : shell.site->server().journalFor(path))
            if (e.queryValue(key) == value || e.formValue(key) == value)
                ++n;
        return n;
    }

    // Opens the feed's first article as a tap does.
    QString openFirstArticle()
    {
        // The feed must have a first row by now, because the record is used unchecked; call this
        // after the shell has started. The pid is copied out before the selection changes, so the
        // caller's value does not depend on the record afterwards.
        Data::NewsSchema *first = shell.feedArticle(0);
        const QString pid = first->PID();
        shell.newsPage()->OnItemSelectionChanged(first);
        return pid;
    }

private slots:
    void initTestCase() { Test::ShellHarness::registerTypes(); }
    void init()
    {
        QVERIFY(shell.setUp());
    }
    void cleanup()
    {
        // Both overrides are static and would outlive the test that set them. They are undone here
        // and not at the end of the tests because a failed QVERIFY returns early, while cleanup
        // still runs after it.
        Controls::FUtils::setTimeoutForTests(std::chrono::milliseconds(0));
        Controls::WindowBounds::setForTests(std::nullopt);
        shell.tearDown();
    }

    void feedToArticleAndBack_data()
    {
        // The two container names are the object names of the parents that the post and the
        // comment list must have in that layout. The same two views are thus checked for where
        // they sit, not just for being there.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("narrow");
        QTest::addColumn<QString>("postContainer");
        QTest::addColumn<QString>("commentContainer");
        QTest::newRow("narrow pivot") << 360 << true << "PostContainerPivot" << "CommentGridPivot";
        QTest::newRow("wide columns") << 1400 << false << "PostContainer" << "CommentGrid";
    }
    // Follows one visit from the tap in the feed to the way back: the finished load, the placement
    // for the width, the requests sent, the texts shown, and finally the removal of the page and
    // its state file. The width is given both to the window bounds and to the shell before the
    // feed is opened, so the page is laid out for it from the start.
    void feedToArticleAndBack()
    {
        QFETCH(int, width);
        QFETCH(bool, narrow);
        QFETCH(QString, postContainer);
        QFETCH(QString, commentContainer);
        Controls::WindowBounds::setForTests(QRectF(0, 0, width, 760));
        QVERIFY(shell.start(width));
        const QString pid = openFirstArticle();
        QTRY_VERIFY(article());
        ArticleDetail *page = article();
        // Attached as soon as the page exists, because a spy misses what was emitted before it.
        // The count of exactly one below therefore also fails if the page reports the end of its
        // navigation twice.
        QSignalSpy done(page, &ArticleDetail::NavigationDone);
        const int expected = int(shell.site->server().commentIds(pid).size());
        // With no comments the wait below could pass on an empty list, and the check of the
        // comment texts would have nothing to look at.
        QVERIFY(expected > 0);
        QTRY_VERIFY_WITH_TIMEOUT(commentsShown(expected), Test::LoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(done.count() == 1, Test::LoadTimeoutMs);
        QCOMPARE(page->pid(), pid);
        QCOMPARE(page->narrowShown(), narrow);
        QCOMPARE(page->IsPivot(), narrow);
        QVERIFY(page->postItem() && page->commentsList());
        QCOMPARE(page->postItem()->parentItem()->objectName(), postContainer);
        QCOMPARE(page->commentsList()->parentItem()->objectName(), commentContainer);
        // Article and all its comments came from the server with their addresses.
        const auto articleRequests = shell.site->server().journalFor(QStringLiteral("/client/main/get_all.php"));
        // One matching entry among the article requests is enough here. The comments are held to
        // more: a single request, and no offset in it, so the whole list has to come in one
        // answer.
        QVERIFY(std::any_of(articleRequests.begin(), articleRequests.end(),
                            [&](const auto &e) { return e.queryValue(QStringLiteral("postid")) == pid; }));
        const auto commentRequests = shell.site->server().journalFor(QStringLiteral("/client/main/get_comments.php"));
        QCOMPARE(commentRequests.size(), 1);
        QCOMPARE(commentRequests.first().queryValue(QStringLiteral("pid")), pid);
        QVERIFY(!commentRequests.first().hasQuery(QStringLiteral("offset")));
        QVERIFY(!page->ArticleFailed());
        QVERIFY(!page->CommentsFailed());
        // The site keeps comments as HTML; the list shows their text, not their markup.
        QList<QQuickItem *> texts;
        // Walks the tree of visual children with an explicit stack, the last item added being
        // taken first. Rows for which the list has created no item are not in that tree, so the
        // check covers the created rows.
        QList<QQuickItem *> pending{page->commentsList()};
        while (!pending.isEmpty()) {
            QQuickItem *next = pending.takeLast();
            if (next->objectName() == QLatin1String("CommentText"))
                texts.append(next);
            pending.append(next->childItems());
        }
        QVERIFY(!texts.isEmpty());
        for (QQuickItem *text : std::as_const(texts)) {
            const QString shown = text->property("text").toString();
            QVERIFY2(!shown.isEmpty() && !shown.contains(QLatin1String("<p")) && !shown.contains(QLatin1String("</p>")),
                     qPrintable(shown));
        }
        // The post item shows the article's title and body.
        QTRY_COMPARE(page->postItem()->property("PostTitle").toString(), shell.feedArticle(0)->Title());
        // Waiting for the end of rendering alone would accept an article that produced no blocks,
        // so at least one row in the block model is required as well. The model is asked only once
        // rendering has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!page->postItem()->property("Rendering").toBool()
                                     && page->postItem()->property("Blocks").value<QAbstractItemModel *>()->rowCount() > 0,
                                 Test::LoadTimeoutMs);
        QVERIFY(shell.screenshot(QStringLiteral("article-%1").arg(width)));
        if (narrow) {
            page->setPivotIndex(1);
            // The pivot has slid over to the comments.
            QTRY_COMPARE(page->commentsList()->mapToScene(QPointF(0, 0)).x(), 0.0);
            QVERIFY(shell.screenshot(QStringLiteral("article-%1-comments").arg(width)));
        }

        // Back to the feed: the page is gone and so is its saved state.
        const QString state = ArticleDetail::stateFilePath(pid);
        // Without a file planted here, the check that it is gone after going back would pass even
        // if nothing had been deleted. The temporary QFile closes it again at the end of the
        // statement.
        QFile(state).open(QIODevice::WriteOnly); // as if saved before
        QVERIFY(Test::ShellHarness::frame()->GoBack());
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
    // Scrolls both views, leaves for a second article, comes back and expects the same positions
    // without a request, then goes back once more and expects the state file to be removed. So
    // leaving forwards writes the state and leaving backwards deletes it.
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
        // At 360 the comments item of the pivot is selected, so the restored index must be 1. At
        // 1400 the index is left alone and is expected to be 0 after the return.
        if (width < 600)
            page->setPivotIndex(1);
        // Read somewhere in the middle of both.
        QTRY_VERIFY(Controls::ListViewExtensions::scrollViewer(page->commentsList())->property("contentHeight").toDouble() > 900);
        Controls::ListViewExtensions::SetVerticalOffset(page->commentsList(), 300, true);
        Controls::ListViewExtensions::SetVerticalOffset(page->postItem(), 150, true);
        // The offsets are read back instead of assuming 300 and 150, since the views may settle
        // elsewhere; the restored page is compared with what was really reached. They must be
        // above zero, or a page that restored nothing would match as well.
        const double commentsOffset = Controls::ListViewExtensions::GetVerticalOffset(page->commentsList());
        const double postOffset = Controls::ListViewExtensions::GetVerticalOffset(page->postItem());
        QVERIFY(commentsOffset > 0);
        QVERIFY(postOffset > 0);

        // Forwards to another article: the state of the first is written.
        const QString state = ArticleDetail::stateFilePath(pid);
        // Takes the server's first article unless that is the one being read, and then the second.
        // If the longest article is the first of the list, the server must therefore have at least
        // two.
        const QString other = shell.site->server().articleIds().first() == pid ? shell.site->server().articleIds().at(1)
                                                                                : shell.site->server().articleIds().first();
        open(other);
        QVERIFY(settled(other));
        QTRY_VERIFY(QFile::exists(state));
        // Cleared after the first article has loaded and its state is on disk, and before going
        // back. The zero request counts below then speak for the return alone.
        shell.site->server().clearJournal();

        // Back: the same article, its comments and positions, nothing asked of the server.
        QVERIFY(Test::ShellHarness::frame()->GoBack());
        page = settled(pid);
        QVERIFY(page);
        // No events are processed between the return of settled and the creation of these spies,
        // so restore signals that follow the end of the navigation are counted. Putting a wait in
        // between could lose them.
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
        // This content parses and has its fields in place, so a syntax check does not catch it.
        // The page has to compare the stored PID with its own to turn it down.
        QTest::newRow("another article") << QByteArray(R"({"Post":{"PID":"999999"},"Comments":null,"PostVerticalOffset":0,"CommentsVerticalOffset":0,"PivotIndex":0,"IsPivot":false})");
    }
    // Lets the page write a real state file, replaces its content and goes back. The page must
    // then ask the server once for the article and once for the comments, and show the right
    // article, instead of failing or showing what the file held.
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
        // The file must have been written before it is overwritten. Otherwise the page's own write
        // could land after the damaged content and replace it, and the test would restore a good
        // state.
        QTRY_VERIFY(QFile::exists(state));
        QFile file(state);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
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
        QTest::newRow("path") << "../../settings";
        QTest::newRow("query") << "5&uid=1";
        QTest::newRow("empty") << "";
    }
    // An id that is not fit for an address or a file name must make both loads fail without a
    // comments request, and must leave no state file behind. The id is opened, left forwards and
    // returned to, so the writing and the reading of state are both tried with it.
    void unsafeIdsStayOutOfAddressesAndFiles()
    {
        QFETCH(QString, pid);
        QVERIFY(shell.start());
        const QDir root(shell.env->root());
        // Taken after the shell has started, so that what the start itself creates does not count
        // as a difference. The listing is not recursive: it notices entries added to or removed
        // from the root itself.
        const auto before = QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        shell.site->server().clearJournal();
        open(pid);
        QTRY_VERIFY(article() && article()->navigationDone());
        QVERIFY(article()->ArticleFailed());
        QVERIFY(article()->CommentsFailed());
        QVERIFY(shell.findInWindow(QStringLiteral("ErrorArticle"))->isVisible()
                || shell.findInWindow(QStringLiteral("ErrorArticlePivot"))->isVisible());
        // Forwards and back: nothing written, nothing asked.
        open(shell.site->server().articleIds().first());
        QVERIFY(settled(shell.site->server().articleIds().first()));
        QVERIFY(Test::ShellHarness::frame()->GoBack());
        QTRY_VERIFY(article() && article()->navigationDone());
        // The one request belongs to the ordinary article opened in between. The two visits to the
        // page with the bad id must add none.
        QVERIFY(shell.site->server().journalFor(QStringLiteral("/client/main/get_comments.php")).size() == 1);
        QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        const QStringList states = QDir(Platform::AppData::localCacheFolder()).entryList({QStringLiteral("post*")});
        // State files are named "post" followed by the pid. One for the ordinary article is
        // tolerated; any other name would mean that something was written for the bad id.
        QVERIFY2(states.isEmpty() || states == QStringList{QStringLiteral("post") + shell.site->server().articleIds().first()},
                 qPrintable(states.join(',')));
    }

    // Opens the last comment of the longest article, so that the list has to scroll a long way to
    // show it. The journal is cleared after the start, which keeps the shell's own requests out of
    // the counts below.
    void replyOpensAtTheComment()
    {
        shell.signIn();
        Controls::WindowBounds::setForTests(QRectF(0, 0, 360, 760));
        QVERIFY(shell.start(360));
        const QString pid = longestArticle();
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
        // The rows follow the server's order, so the last comment of 12 would be the row named
        // ArticleComment11.
        const int row = int(shell.site->server().commentIds(pid).size()) - 1;
        QTRY_VERIFY(Controls::ListViewExtensions::GetFirstVisibleIndex(page->commentsList()) > 0);
        QQuickItem *list = Controls::ListViewExtensions::scrollViewer(page->commentsList());
        // In view once the comments have grown to their sizes.
        const auto inView = [&] {
            // The row is looked up at each poll, as the list may create it late or replace it. Any
            // overlap with the viewport counts: with contentY 500 and height 700, a row at 1150
            // with height 100 is in view, because 1250 > 500 and 1150 < 1200, while a row starting
            // at 1200 is not.
            QQuickItem *shown = shell.findInWindow(QStringLiteral("ArticleComment%1").arg(row));
            const double top = list->property("contentY").toDouble();
            return shown && shown->y() + shown->height() > top && shown->y() < top + list->height();
        };
        QTRY_VERIFY_WITH_TIMEOUT(inView(), Test::LoadTimeoutMs);
        QVERIFY(shell.screenshot(QStringLiteral("article-360-reply")));
    }

    // The counterpart of replyOpensAtTheComment: a comment id is passed here too, but with
    // ToComment. It is the navigation type and not the presence of an id that must decide whether
    // the reply is marked as read.
    void plainCommentLinkDoesNotMarkRead()
    {
        shell.signIn();
        QVERIFY(shell.start());
        const QString pid = longestArticle();
        shell.site->server().clearJournal();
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
        // Holding back the comments leaves time to go back while the page is still loading, so the
        // fault has to be set before the article is opened.
        shell.site->server().setFault(QStringLiteral("/client/main/get_comments.php"), DevServerFault::delay(1500));
        open(pid);
        // The page is current as soon as open returns, with no wait needed. QPointer turns null
        // when the page is destroyed, which is how the test sees it go; a plain pointer would be
        // left dangling.
        QPointer<ArticleDetail> page = article();
        QVERIFY(page);
        QVERIFY(Test::ShellHarness::frame()->GoBack());
        QTRY_VERIFY(!page);
        // The late answer arrives with nobody to take it.
        QTRY_VERIFY_WITH_TIMEOUT(!shell.site->server().journalFor(QStringLiteral("/client/main/get_comments.php")).isEmpty(),
                                 Test::LoadTimeoutMs);
        QTest::qWait(0);
        QCOMPARE(Test::ShellHarness::frame()->SourcePageType(), QStringLiteral("NewsList"));
    }

    // Failed loads still have to finish the navigation, or settled would time out here. Both error
    // flags are then set, and after the two retries they must be cleared again along with the
    // arrival of the content.
    void failedLoadsOfferRetry()
    {
        QVERIFY(shell.start());
        const QString pid = longestArticle();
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
        QTRY_VERIFY_WITH_TIMEOUT(commentsShown(n), Test::LoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(page->Model()->PostModel()->SelectedItem(), Test::LoadTimeoutMs);
        QVERIFY(!page->ArticleFailed());
        QVERIFY(!page->CommentsFailed());
    }

    // The jumps between a reply and the comment it answers move the list to that comment.
    void jumpsMoveTheList()
    {
        Controls::WindowBounds::setForTests(QRectF(0, 0, 1400, 600));
        QVERIFY(shell.start(1400, 600));
        const QString pid = longestArticle();
        open(pid);
        ArticleDetail *page = settled(pid);
        QVERIFY(page);
        const auto comments = page->Model()->CommentsModel()->CommentsList();
        QTRY_COMPARE(Controls::ListViewExtensions::itemCount(page->commentsList()), int(comments.size()));
        // The reply farthest below the comment it answers.
        int reply = -1;
        int parent = -1;
        // Finds the answered comment with the widest gap to its reply, starting from a gap of 0.
        // If row 4 answers row 3, the gap of 1 is taken; if row 7 then answers row 2, its gap of 5
        // replaces it. Equal gaps keep the earlier pair, and without any reply the index stays at
        // -1 and the check below fails.
        for (int i = 0; i < comments.size(); ++i)
            for (int j = 0; j < i; ++j)
                if (!comments.at(i)->ComParent().isEmpty() && comments.at(j)->ComID() == comments.at(i)->ComParent()
                    && i - j > reply - parent) {
                    reply = i;
                    parent = j;
                }
        QVERIFY(reply > 0);
        const QString replyRow = QStringLiteral("ArticleComment%1").arg(reply);
        const QString parentRow = QStringLiteral("ArticleComment%1").arg(parent);
        QQuickItem *list = page->commentsList();
        QMetaObject::invokeMethod(Controls::ListViewExtensions::scrollViewer(list), "positionViewAtIndex", Q_ARG(int, reply),
                                  Q_ARG(int, 2 /* ListView.End */));
        QTRY_VERIFY(Test::ArticlePage::rowInView(list, replyRow));
        // If the answered comment were already in view, a jump that did nothing would pass. This
        // is why the pair with the widest gap was chosen.
        QVERIFY2(!Test::ArticlePage::rowInView(list, parentRow), "the answered comment must start out of view");

        // Searched for inside the reply's own row, because other rows can hold a button with the
        // same object name. The list must also have come to rest before the click, so that the
        // jump starts from a steady position.
        QQuickItem *up = Test::ArticlePage::findIn(Test::ArticlePage::rowInView(list, replyRow), QStringLiteral("GoToParent"));
        QTRY_VERIFY(Test::ArticlePage::wholeInView(list, up) && Test::ArticlePage::still(list));
        // The button's own click, as its press would give it: a mouse press does not reach a row
        // that lies past the list's content box once the list's origin has moved (see the note).
        QVERIFY(QMetaObject::invokeMethod(up, "clicked"));
        QTRY_VERIFY_WITH_TIMEOUT(Test::ArticlePage::rowInView(list, parentRow), Test::LoadTimeoutMs);
        QQuickItem *back = Test::ArticlePage::findIn(Test::ArticlePage::rowInView(list, parentRow), QStringLiteral("GoToChild"));
        QVERIFY(back);
        // The way back is offered on the answered comment once the jump has reached it: its button
        // fades in to full opacity. After the jump back the comment's childOp must return to 0,
        // which the last line checks.
        QTRY_COMPARE(back->opacity(), 1.0);
        QTRY_VERIFY(Test::ArticlePage::wholeInView(list, back) && Test::ArticlePage::still(list));
        QVERIFY(!Test::ArticlePage::rowInView(list, replyRow));

        QVERIFY(QMetaObject::invokeMethod(back, "clicked"));
        QTRY_VERIFY_WITH_TIMEOUT(Test::ArticlePage::rowInView(list, replyRow), Test::LoadTimeoutMs);
        QTRY_COMPARE(comments.at(parent)->childOp(), 0.0);
    }

    // Signed in, the article bar's favourite button shows the state the feed's record brought
    // and then what the server says when asked; a failed check keeps the record's.
    void favouriteStateOnOpening_data()
    {
        QTest::addColumn<bool>("inFeed");
        // Tells whether the check column replaces the server's own answer; where it is false, the
        // fault in that column goes unused. In the last two rows the server contradicts the feed,
        // and the server's word is the one expected.
        QTest::addColumn<bool>("checkAnswers");
        QTest::addColumn<DevServerFault>("check");
        QTest::addColumn<bool>("favourite");
        QTest::newRow("a favourite, the server agrees") << true << false << DevServerFault{} << true;
        QTest::newRow("no favourite, the server agrees") << false << false << DevServerFault{} << false;
        QTest::newRow("a favourite, the check fails") << true << true << DevServerFault::httpStatus(500) << true;
        QTest::newRow("no favourite, the check fails") << false << true << DevServerFault::httpStatus(500) << false;
        QTest::newRow("no favourite in the feed, the server says it is") << false << true << DevServerFault::rawBody("1") << true;
        QTest::newRow("a favourite in the feed, the server says it is not") << true << true << DevServerFault::rawBody("0") << false;
    }
    void favouriteStateOnOpening()
    {
        QFETCH(bool, inFeed);
        QFETCH(bool, checkAnswers);
        QFETCH(DevServerFault, check);
        QFETCH(bool, favourite);
        shell.signIn();
        QVERIFY(shell.start());
        const QStringList favourites = shell.site->server().favoriteIds(shell.site->server().customer().uid);
        int row = 0;
        // Walks the feed to the first article whose place among the favourites matches the row.
        // With the feed B, A and A as the sole favourite, inFeed true stops at row 1 and false at
        // row 0. If no article fits, the walk ends on a null record and the check below fails.
        while (shell.feedArticle(row) && favourites.contains(shell.feedArticle(row)->PID()) != inFeed)
            ++row;
        Data::NewsSchema *record = shell.feedArticle(row);
        QVERIFY(record);
        QCOMPARE(record->InFavs(), inFeed ? QStringLiteral("1") : QStringLiteral("0"));
        const QString path = QStringLiteral("/client/main/process_favorites.php");
        if (checkAnswers)
            shell.site->server().setFault(path, check);
        shell.site->server().clearJournal();
        shell.newsPage()->OnItemSelectionChanged(record);
        ArticleDetail *page = settled(record->PID());
        QVERIFY(page);
        QCOMPARE(requestsFor(path, QStringLiteral("type"), QStringLiteral("checkid")), 1);
        // The label names what a press would do, not the present state, so a favourite shows the
        // label for removing it. The comparison is retried because the answer to the check can
        // reach the bar a little later.
        const QString label = favourite ? Texts::RemoveFavoriteLabel : Texts::AddFavoriteLabel;
        QTRY_COMPARE(Test::ArticlePage::shownBar(shell, QStringLiteral("cb")).value(0), label);
        QCOMPARE(page->cb()->PrimaryCommands().first()->Glyph(), favourite ? 0xE007 : 0xE0A5);
        QCOMPARE(page->Model()->PostModel()->SelectedItem()->InFavs(), favourite ? QStringLiteral("1") : QStringLiteral("0"));
    }

    // A link of the article whose page was left while the server looked the link up opens
    // nothing: neither the article it names nor the browser.
    void linkOfAPageLeftOpensNothing_data()
    {
        QTest::addColumn<QString>("pid");
        QTest::addColumn<QString>("part");
        QTest::newRow("link to an article") << "5193" << "5200";
        QTest::newRow("link to a comment") << "5179" << "?comment=90007";
        QTest::newRow("link the server never answers") << "5179" << "#comment-90007";
    }
    // Clicks a link, makes sure that the lookup is under way, leaves, and then waits for the
    // lookup to end before checking that nothing was opened. Checking right after leaving would
    // prove nothing, since the answer would still be outstanding.
    void linkOfAPageLeftOpensNothing()
    {
        QFETCH(QString, pid);
        QFETCH(QString, part);
        QVERIFY(shell.start());
        open(pid);
        ArticleDetail *page = settled(pid);
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(!page->postItem()->property("Rendering").toBool(), Test::LoadTimeoutMs);
        const auto at = Test::ArticlePage::linkInArticle(page->postItem(), part);
        QVERIFY(at);
        const QString resolver = QStringLiteral("/client/utils/get_link.php");
        // The answer comes late, or never: then the browser would take over once the wait ends.
        const bool never = part.startsWith(u'#');
        // The stalled row has no answer to wait for, so the wait itself has to end within the
        // test; cleanup takes this setting back. Both this and the fault must be in place before
        // the click starts the lookup.
        if (never)
            Controls::FUtils::setTimeoutForTests(std::chrono::milliseconds(3000));
        shell.site->server().setFault(resolver, never ? DevServerFault::stall(1) : DevServerFault::delay(3000));
        Test::AnswersSeen answered(resolver);
        shell.site->server().clearJournal();
        QVERIFY(Test::ArticlePage::clickAt(shell, *at));
        QTRY_COMPARE(shell.site->server().journalFor(resolver).size(), 1);
        // Shows that the lookup is still open when the page is left. Had the answer been here
        // already, the test would not cover the case it is meant for.
        QCOMPARE(answered.count, 0);
        QCOMPARE(page->Model()->PostModel()->ProgressBarVisibility(), Data::Visibility::Visible);
        // Back to the feed before the answer.
        QVERIFY(Platform::SystemNavigationManager::instance().RequestBack());
        QTRY_COMPARE(Test::ShellHarness::frame()->SourcePageType(), QStringLiteral("NewsList"));
        QTRY_COMPARE_WITH_TIMEOUT(answered.count, 1, Test::LoadTimeoutMs);
        // Lets the work that the end of the lookup has queued run first, so that a late navigation
        // or browser start would be seen by the checks below.
        QVERIFY(Test::ArticlePage::drainEvents());
        QCOMPARE(Test::ShellHarness::frame()->SourcePageType(), QStringLiteral("NewsList"));
        QVERIFY(!article());
        QVERIFY(shell.env->launchedUris().isEmpty());
        QVERIFY(shell.site->server().journalFor(QStringLiteral("/client/main/get_all.php")).isEmpty());
    }

    // What the link resolver answers for a comment link decides where it opens.
    void commentLinkAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer"); // empty: the server's own
        QTest::addColumn<bool>("inTheApp");
        QTest::newRow("the comment's article") << QByteArray() << true;
        // This row and the two after it each lack one thing: the comment id, the article id, or
        // the success flag. None of them may open in the app, so all three are needed for that.
        QTest::newRow("a comment without its id") << QByteArray(R"({"success":1,"type":"comment","forum_id":"","forum_title":"","topic_id":"","topic_title":"","reply_id":"","post_id":"5200","comment_id":""})")
                                                  << false;
        QTest::newRow("a comment without its article") << QByteArray(R"({"success":1,"type":"comment","post_id":"","comment_id":"90007"})")
                                                       << false;
        QTest::newRow("not resolved") << QByteArray(R"({"success":0,"type":"comment","post_id":"5200","comment_id":"90007"})")
                                      << false;
    }
    void commentLinkAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, inTheApp);
        QVERIFY(shell.start());
        const QString pid = QStringLiteral("5179");
        open(pid);
        ArticleDetail *page = settled(pid);
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(!page->postItem()->property("Rendering").toBool(), Test::LoadTimeoutMs);
        const auto at = Test::ArticlePage::linkInArticle(page->postItem(), QStringLiteral("?comment=90007"));
        QVERIFY(at);
        const QString resolver = QStringLiteral("/client/utils/get_link.php");
        if (!answer.isEmpty())
            shell.site->server().setFault(resolver, DevServerFault::rawBody(answer));
        QVERIFY(Test::ArticlePage::clickAt(shell, *at));
        QTRY_COMPARE(shell.site->server().journalFor(resolver).size(), 1);
        if (inTheApp) {
            // The new page is of the same type as the old one, so the wait goes by the pid, 5200
            // instead of 5179. The comment id from the answer must have come along with it.
            ArticleDetail *next = settled(QStringLiteral("5200"));
            QVERIFY(next);
            QCOMPARE(next->cid(), QStringLiteral("90007"));
            QVERIFY(shell.env->launchedUris().isEmpty());
            return;
        }
        // The whole list is compared, so the link must have gone to the browser exactly once and
        // with its original address. After that the same page object must still be current, with
        // its progress bar hidden again.
        QTRY_COMPARE(shell.env->launchedUris(), QStringList{shell.site->url(QStringLiteral("/?comment=90007"))});
        QVERIFY(Test::ArticlePage::drainEvents());
        QCOMPARE(article(), page);
        QCOMPARE(page->Model()->PostModel()->ProgressBarVisibility(), Data::Visibility::Collapsed);
    }
};

QTEST_MAIN(tst_ReadingArticle)
#include "tst_ReadingArticle.moc"
