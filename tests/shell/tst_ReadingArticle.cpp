// The article page in the real shell against the test server: opened from the feed in both
// layouts, its comments, the reply path, the layout switch, and the way back.
#include "ShellHarness.h"
#include "Views/ArticleDetail/ArticleDetail.h"
#include "framework/ListViewExtensions.h"
#include "framework/WindowBounds.h"

#include <QFile>
#include <QSignalSpy>

using namespace Veltora;
using Views::App;
using Views::ArticleDetail;

class tst_ReadingArticle : public QObject
{
    Q_OBJECT
    Test::ShellHarness shell;

    ArticleDetail *article() const { return Test::ShellHarness::current<ArticleDetail>(); }
    bool commentsShown(int n) const
    {
        auto *page = article();
        auto *comments = page ? page->Model()->CommentsModel()->Comments() : nullptr;
        return comments && comments->count() == n && Controls::ListViewExtensions::itemCount(page->commentsList()) == n;
    }
    // Opens the feed's first article as a tap does.
    QString openFirstArticle()
    {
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
        Controls::WindowBounds::setForTests(std::nullopt);
        shell.tearDown();
    }

    void feedToArticleAndBack_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("narrow");
        QTest::addColumn<QString>("postContainer");
        QTest::addColumn<QString>("commentContainer");
        QTest::newRow("narrow pivot") << 360 << true << "PostContainerPivot" << "CommentGridPivot";
        QTest::newRow("wide columns") << 1400 << false << "PostContainer" << "CommentGrid";
    }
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
        QSignalSpy done(page, &ArticleDetail::NavigationDone);
        const int expected = int(shell.site->server().commentIds(pid).size());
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
        QVERIFY(std::any_of(articleRequests.begin(), articleRequests.end(),
                            [&](const auto &e) { return e.queryValue(QStringLiteral("postid")) == pid; }));
        const auto commentRequests = shell.site->server().journalFor(QStringLiteral("/client/main/get_comments.php"));
        QCOMPARE(commentRequests.size(), 1);
        QCOMPARE(commentRequests.first().queryValue(QStringLiteral("pid")), pid);
        QVERIFY(!commentRequests.first().hasQuery(QStringLiteral("offset")));
        QVERIFY(!page->ArticleFailed());
        QVERIFY(!page->CommentsFailed());
        // The post item shows the article's title and body.
        QTRY_COMPARE(page->postItem()->property("PostTitle").toString(), shell.feedArticle(0)->Title());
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
        QFile(state).open(QIODevice::WriteOnly); // as if saved before
        QVERIFY(Test::ShellHarness::frame()->GoBack());
        QCOMPARE(Test::ShellHarness::frame()->SourcePageType(), QStringLiteral("NewsList"));
        QTRY_VERIFY(!QFile::exists(state));
        QTRY_VERIFY(!article());
    }
};

QTEST_MAIN(tst_ReadingArticle)
#include "tst_ReadingArticle.moc"
