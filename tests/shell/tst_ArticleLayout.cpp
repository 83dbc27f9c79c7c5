// The article page's layout in the real shell against the test server, driven as a reader does:
// the bars across the 600-pixel switch, the picture viewer on every size change, the narrow
// layout's margins, the pivot's tabs while a reply opens, the favourite answer while the
// comments item is shown, and the viewer when the article is left.
#include "ArticlePage.h"
#include "ShellHarness.h"
#include "Controls/ImageViewer/ApplicationView.h"
#include "Controls/ImageViewer/ImageViewer.h"
#include "Views/ArticleDetail/ArticleDetail.h"
#include "Views/ArticleDetail/ArticleTexts.h"
#include "framework/ListViewExtensions.h"
#include "framework/WindowBounds.h"

#include <QFile>
#include <QSignalSpy>

using namespace Veltora;
using Test::ArticlePage;
using Views::App;
using Views::ArticleDetail;
namespace Texts = Views::ArticleTexts;

namespace {
const QStringList articleBarSignedOut{Texts::ShareLabel, Texts::BrowserLabel, Texts::LinkLabel, Texts::RefreshLabel};
const QStringList commentsBar{Texts::FirstCommentLabel, Texts::LastCommentLabel, Texts::RefreshLabel};
} // namespace

class tst_ArticleLayout : public QObject
{
    Q_OBJECT
    Test::ShellHarness shell;

    bool resizeTo(int width, int height = 760)
    {
        Controls::WindowBounds::setForTests(QRectF(0, 0, width, height));
        shell.window()->resize(width, height);
        return QTest::qWaitFor([&] { return shell.window()->width() == width && shell.window()->height() == height; },
                               Test::LoadTimeoutMs);
    }
    bool start(int width, int height = 760)
    {
        Controls::WindowBounds::setForTests(QRectF(0, 0, width, height));
        return shell.start(width, height);
    }
    // The feed's first row that is (or is not) among the signed-in customer's favourites.
    int favouriteRow(bool favourite) const
    {
        const QStringList favourites = shell.site->server().favoriteIds(shell.site->server().customer().uid);
        for (int row = 0; shell.feedArticle(row); ++row)
            if (favourites.contains(shell.feedArticle(row)->PID()) == favourite)
                return row;
        return -1;
    }
    ArticleDetail *openFeedRow(int row)
    {
        Data::NewsSchema *record = shell.feedArticle(row);
        if (!record)
            return nullptr;
        const QString pid = record->PID();
        shell.newsPage()->OnItemSelectionChanged(record);
        return ArticlePage::settled(pid);
    }
    // The item's place inside an ancestor.
    static QRectF placeIn(QQuickItem *item, QQuickItem *ancestor)
    {
        return item->mapRectToItem(ancestor, QRectF(0, 0, item->width(), item->height()));
    }

private slots:
    void initTestCase() { Test::ShellHarness::registerTypes(); }
    void init() { QVERIFY(shell.setUp()); }
    void cleanup()
    {
        Controls::WindowBounds::setForTests(std::nullopt);
        shell.tearDown();
    }

    void barsFollowTheLayoutSwitch_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("restoredAtComments");
        QTest::newRow("wide to narrow") << 1400 << 400 << false;
        QTest::newRow("narrow to wide") << 400 << 1400 << false;
        // Saved on the narrow comments item, restored in the wide layout, then made narrow.
        QTest::newRow("restored at the comments item, then narrow") << 400 << 400 << true;
    }
    void barsFollowTheLayoutSwitch()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, restoredAtComments);
        QVERIFY(start(from));
        const QString pid = shell.site->server().articleIds().first();
        ArticleDetail *page = openFeedRow(0);
        QVERIFY(page);
        if (restoredAtComments) {
            QVERIFY(shell.clickNamed(QStringLiteral("PivotCommentsTab")));
            QTRY_COMPARE(page->PivotIndex(), 1);
            const QString other = shell.site->server().articleIds().at(1);
            ArticlePage::open(other);
            QVERIFY(ArticlePage::settled(other));
            QTRY_VERIFY(QFile::exists(ArticleDetail::stateFilePath(pid)));
            QVERIFY(resizeTo(1400));
            QVERIFY(Test::ShellHarness::frame()->GoBack());
            page = ArticlePage::settled(pid);
            QVERIFY(page);
            QCOMPARE(page->PivotIndex(), 1);
            QTRY_COMPARE(ArticlePage::shownBar(shell, QStringLiteral("cb")), articleBarSignedOut);
        }
        QVERIFY(resizeTo(to));
        QTRY_COMPARE(page->narrowShown(), to < 600);
        if (to < 600) {
            QTRY_COMPARE(ArticlePage::shownBar(shell, QStringLiteral("cb3")), restoredAtComments ? commentsBar : articleBarSignedOut);
        } else {
            QTRY_COMPARE(ArticlePage::shownBar(shell, QStringLiteral("cb")), articleBarSignedOut);
            QTRY_COMPARE(ArticlePage::shownBar(shell, QStringLiteral("cb1")), commentsBar);
        }
    }

    void viewerFollowsEverySizeChange_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("shorter") << 1400 << 600;
        QTest::newRow("taller") << 1400 << 900;
        QTest::newRow("narrower, on the same side of 600") << 1100 << 760;
    }
    void viewerFollowsEverySizeChange()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QVERIFY(start(1400));
        ArticleDetail *page = openFeedRow(0);
        QVERIFY(page);
        auto *viewer = ArticlePage::openViewer(shell, page);
        QVERIFY(viewer && viewer->IsOpen);
        QVERIFY(resizeTo(width, height));
        // The viewer takes the window less its chrome, whichever side changed.
        QTRY_COMPARE(viewer->ViewerHeight(), height - 48.0);
        QTRY_COMPARE(viewer->ViewerWidth(), width - 48.0);
        QVERIFY(!page->narrowShown());
    }

    void narrowItemsReachTheWindowEdge()
    {
        QVERIFY(start(360));
        ArticleDetail *page = openFeedRow(0);
        QVERIFY(page);
        QQuickItem *newsItem = shell.findInWindow(QStringLiteral("NewsItem"));
        QQuickItem *commentsItem = shell.findInWindow(QStringLiteral("CommentsItem"));
        QVERIFY(newsItem && commentsItem);
        // The placement's right margin of -12 is kept: the article and the list end at the
        // pivot's right edge (their scroll bars at the window's edge), not 12 short of it.
        QCOMPARE(page->postItem()->property("marginRight").toDouble(), -12.0);
        QCOMPARE(page->commentsList()->property("marginRight").toDouble(), -12.0);
        QTRY_COMPARE(placeIn(page->postItem(), newsItem).right(), newsItem->width());
        QCOMPARE(placeIn(page->postItem(), newsItem).left(), 0.0);
        QVERIFY(shell.clickNamed(QStringLiteral("PivotCommentsTab")));
        QTRY_COMPARE(page->PivotIndex(), 1);
        QTRY_COMPARE(placeIn(page->commentsList(), commentsItem).right(), commentsItem->width());
        QCOMPARE(placeIn(page->commentsList(), commentsItem).left(), 0.0);
        QCOMPARE(commentsItem->width(), 360.0);
    }

    // A reply opened from a notice or the replies page selects the comments item once its two
    // requests are over; a tap on the article's tab meanwhile does not leave the pivot behind.
    void tabTappedWhileAReplyOpens()
    {
        shell.signIn();
        QVERIFY(start(360));
        const QString pid = shell.site->server().articleIds().first();
        const QString cid = shell.site->server().commentIds(pid).last();
        const QString marking = QStringLiteral("/client/main/set_userinfo.php");
        shell.site->server().setFault(marking, DevServerFault::delay(5000));
        Test::AnswersSeen marked(marking);
        ArticlePage::open(pid, cid, Data::PostNavigationType::FromReply);
        QTRY_VERIFY(ArticlePage::current() && ArticlePage::current()->Item());
        QVERIFY(shell.clickNamed(QStringLiteral("PivotArticleTab")));
        QCOMPARE(marked.count, 0); // the tap came while the reply was being marked read
        ArticleDetail *page = ArticlePage::settled(pid);
        QVERIFY(page);
        QCOMPARE(marked.count, 1);
        QCOMPARE(page->PivotIndex(), 1);
        // The pivot shows what the page says it shows, and the bar is the comments item's.
        QTRY_COMPARE(shell.findInWindow(QStringLiteral("PivotContainer"))->property("currentIndex").toInt(), 1);
        QTRY_COMPARE(ArticlePage::shownBar(shell, QStringLiteral("cb3")), commentsBar);
        // The tabs still work.
        QVERIFY(shell.clickNamed(QStringLiteral("PivotArticleTab")));
        QTRY_COMPARE(shell.findInWindow(QStringLiteral("PivotContainer"))->property("currentIndex").toInt(), 0);
        QCOMPARE(page->PivotIndex(), 0);
    }

    // In the narrow layout the bar is the article's or the comments', as the pivot shows: a
    // favourite answer that arrives while the comments item is shown leaves its bar alone.
    void favouriteAnswerLeavesTheCommentsBar()
    {
        shell.signIn();
        QVERIFY(start(400));
        const int row = favouriteRow(false);
        QVERIFY(row >= 0);
        ArticleDetail *page = openFeedRow(row);
        QVERIFY(page);
        Data::NewsSchema *shown = page->Model()->PostModel()->SelectedItem();
        QCOMPARE(shown->InFavs(), QStringLiteral("0"));
        const QString favourites = QStringLiteral("/client/main/process_favorites.php");
        shell.site->server().setFault(favourites, DevServerFault::delay(5000));
        Test::AnswersSeen answered(favourites);
        QVERIFY(ArticlePage::click(shell, ArticlePage::shownBarButton(shell, QStringLiteral("cb3"), Texts::AddFavoriteLabel)));
        QVERIFY(shell.clickNamed(QStringLiteral("PivotCommentsTab")));
        QTRY_COMPARE(page->PivotIndex(), 1);
        QCOMPARE(answered.count, 0);
        QTRY_COMPARE_WITH_TIMEOUT(shown->InFavs(), QStringLiteral("1"), Test::LoadTimeoutMs);
        QTRY_COMPARE(page->Model()->PostModel()->ProgressBarVisibility(), Data::Visibility::Collapsed);
        QCOMPARE(ArticlePage::shownBar(shell, QStringLiteral("cb3")), commentsBar);
        QCOMPARE(page->cb3()->PrimaryCommands().first()->Glyph(), 0xE74A);
        // Back on the article: its bar shows the new state.
        QVERIFY(shell.clickNamed(QStringLiteral("PivotArticleTab")));
        QTRY_COMPARE(ArticlePage::shownBar(shell, QStringLiteral("cb3")).value(0), Texts::RemoveFavoriteLabel);
    }

    void leavingClosesTheViewer_data()
    {
        QTest::addColumn<bool>("fullScreen");
        QTest::newRow("viewer open") << false;
        QTest::newRow("viewer in full screen") << true;
    }
    void leavingClosesTheViewer()
    {
        QFETCH(bool, fullScreen);
        QVERIFY(start(1400));
        ArticleDetail *page = openFeedRow(0);
        QVERIFY(page);
        auto *viewer = ArticlePage::openViewer(shell, page);
        QVERIFY(viewer);
        QTRY_VERIFY(Controls::ImageViewer::IsViewerLoaded());
        if (fullScreen) {
            viewer->EnterFS(Controls::ApplicationView::GetForCurrentView(), false);
            QTRY_COMPARE(shell.window()->visibility(), QWindow::FullScreen);
        }
        // Away to the comment stream while the picture is shown (in full screen the menu is
        // hidden: the shell's own navigation, as a toast's, takes the reader away).
        if (fullScreen)
            App::RootPage->MenuItemClicked(1);
        else
            QVERIFY(shell.clickNamed(QStringLiteral("MenuEntry_CommentsList")));
        QTRY_COMPARE(Test::ShellHarness::frame()->SourcePageType(), QStringLiteral("CommentsList"));
        QTRY_VERIFY(!App::RootPage->IV());
        QVERIFY(!Controls::ImageViewer::IsViewerLoaded());
        QVERIFY(Controls::ImageViewer::currentUri().isEmpty());
        QTRY_VERIFY(shell.window()->visibility() != QWindow::FullScreen);
        QVERIFY(!Controls::ApplicationView::GetForCurrentView()->IsFullScreenMode());
    }
};

QTEST_MAIN(tst_ArticleLayout)
#include "tst_ArticleLayout.moc"
