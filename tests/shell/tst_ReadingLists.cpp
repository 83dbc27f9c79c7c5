// The comment lists in the real shell against the test server: the comment stream and the
// replies (paging, opening, copying links, selection, marking read and deleting, also when the
// server refuses), opening a list again from the menu, the comment lists' pictures and article
// titles. (What the lists keep when a refresh fails: tst_ListRefresh.)
#include "ListPages.h"
#include "Views/ArticleDetail/ArticleDetail.h"
#include "Views/CommentsList.h"
#include "Views/RepliesList.h"
#include "Controls/ImageViewer/ImageViewer.h"
#include "ListScrolling.h"
#include "framework/ListViewExtensions.h"
#include "framework/WindowBounds.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

using namespace Veltora;
using Test::idsOf;
using Test::shownBelow;
using Test::shownComments;
using Views::App;
using Views::ArticleDetail;
using Views::CommentsList;
using Views::RepliesList;

namespace {
// These paths serve twice: setFault() takes them to arm a failure, and journalFor() takes them to
// read back what was asked. Both have to name the same script, so they are kept in one place.
const QString replist = QStringLiteral("/client/main/get_replist.php");
const QString setUserInfo = QStringLiteral("/client/main/set_userinfo.php");
const QString delReply = QStringLiteral("/client/main/del_reply.php");

// Gives the labels in the bar's own order, so comparing the result with a list checks the number
// of buttons and their places as well as their texts.
QStringList labelsOf(Platform::CommandBar *bar)
{
    QStringList labels;
    for (auto *b : bar->PrimaryCommands())
        labels << b->Label();
    return labels;
}
} // namespace

// One object runs all the test functions, so the harness is a shared member: init() sets it up
// before each data row and cleanup() tears it down after it. Nothing a row leaves in the shell may
// be counted on by the next one.
class tst_ReadingLists : public QObject
{
    Q_OBJECT
    Test::ShellHarness shell;

    // Both look up the shown page at each call, so the result changes with navigation. Callers
    // check it for null, or keep the pointer when they need the same page later.
    CommentsList *stream() const { return Test::ShellHarness::current<CommentsList>(); }
    RepliesList *replies() const { return Test::ShellHarness::current<RepliesList>(); }

    bool click(QQuickItem *item) { return Test::clickItem(shell.window(), item); }
    Platform::Page *openFromMenu(const QString &pageType) { return Test::openFromMenu(shell, pageType); }

    // Signed in, on the replies page with its first page shown.
    RepliesList *openReplies(int width = 1400)
    {
        // Signing in comes before start(), because the menu's replies entry has to become visible
        // for the signed-in user before it can be chosen.
        shell.signIn();
        // Failures are returned as null rather than checked with QVERIFY, which does a plain
        // return and so cannot stand in a function with a result. Every caller has to verify the
        // pointer.
        if (!shell.start(width))
            return nullptr;
        if (!QTest::qWaitFor([] { return App::RootPage->repliesitem->Visibility() == Data::Visibility::Visible; },
                             Test::LoadTimeoutMs))
            return nullptr;
        // Menu index 3 is the replies page; index 1, used further down, is the comment stream.
        App::RootPage->MenuItemClicked(3);
        RepliesList *page = replies();
        // At least three replies are needed: the delete test picks items 2 and 0, the mark-as-read
        // test items 0 and 1.
        if (!page || !QTest::qWaitFor([page] { return shownComments(page).size() > 2; }, Test::LoadTimeoutMs))
            return nullptr;
        return page;
    }

private slots:
    void initTestCase() { Test::ShellHarness::registerTypes(); }
    // A QVERIFY that fails in init() makes Qt Test skip the test function, so no test runs on a
    // half-built shell.
    void init() { QVERIFY(shell.setUp()); }
    void cleanup()
    {
        // The bounds set by screenshots() are reset here and not at its end, because a failed
        // check returns from the test function early and would leave them set for the tests after
        // it.
        Controls::WindowBounds::setForTests(std::nullopt);
        shell.tearDown();
    }

    // Choosing a list in the menu again, after another one, asks the server for it again
    // (from its first page); back to it keeps it as it was.
    void menuAsksAgain_data()
    {
        QTest::addColumn<QString>("pageType");
        QTest::addColumn<QString>("path");
        QTest::newRow("feed") << "NewsList" << "/client/main/get_all.php";
        QTest::newRow("comments") << "CommentsList" << "/client/main/get_commentlist.php";
        QTest::newRow("favourites") << "FavoritesList" << "/client/main/get_favorites.php";
        QTest::newRow("replies") << "RepliesList" << "/client/main/get_replist.php";
    }
    void menuAsksAgain()
    {
        QFETCH(QString, pageType);
        QFETCH(QString, path);
        shell.signIn();
        QVERIFY(shell.start(1400));
        QVERIFY(Test::menuEntryShown(shell, QStringLiteral("RepliesList")));
        // Counts only answered requests for the first page: later pages have another offset, and
        // failed requests another status. The journal is not cleared in this test, so the number
        // adds up: 1 after the first load, still 1 after going back, 2 after the second choice in
        // the menu.
        auto firstPages = [&] {
            int n = 0;
            for (const auto &e : shell.site->server().journalFor(path))
                if (e.queryValue(QStringLiteral("offset")) == QLatin1String("0") && e.status == 200)
                    ++n;
            return n;
        };
        // The feed row takes its page from the harness instead of choosing it in the menu; the
        // other three rows open theirs from the menu.
        Platform::Page *page = pageType == QLatin1String("NewsList") ? shell.newsPage() : openFromMenu(pageType);
        QVERIFY(page);
        QTRY_COMPARE_WITH_TIMEOUT(firstPages(), 1, Test::LoadTimeoutMs);
        // The list in between must differ from the one under test, so the comments row goes to the
        // feed and the other rows go to the comments.
        const QString other = pageType == QLatin1String("CommentsList") ? QStringLiteral("NewsList") : QStringLiteral("CommentsList");
        QVERIFY(openFromMenu(other));
        // Back to it: the same list, nothing asked.
        QVERIFY(Test::ShellHarness::frame()->GoBack());
        QTRY_COMPARE(Test::ShellHarness::frame()->Content(), page);
        QCOMPARE(firstPages(), 1);
        QVERIFY(openFromMenu(other));
        // From the menu again: the same page asks the server again.
        QCOMPARE(openFromMenu(pageType), page);
        QTRY_COMPARE_WITH_TIMEOUT(firstPages(), 2, Test::LoadTimeoutMs);
    }

    // A picture of a comment in the comment stream and in the replies opens the viewer over the
    // page with that comment's pictures and text.
    void pictureTapOpensTheViewer_data()
    {
        QTest::addColumn<QString>("pageType");
        QTest::newRow("comment stream") << "CommentsList";
        QTest::newRow("replies") << "RepliesList";
    }
    void pictureTapOpensTheViewer()
    {
        QFETCH(QString, pageType);
        shell.signIn();
        QVERIFY(shell.start(1400));
        // Only the replies entry has to be waited for, since it appears with the sign-in.
        if (pageType == QLatin1String("RepliesList"))
            QVERIFY(Test::menuEntryShown(shell, QStringLiteral("RepliesList")));
        auto *page = qobject_cast<Views::CommentListPage *>(openFromMenu(pageType));
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(shownComments(page).size() > 2, Test::LoadTimeoutMs);
        // The second comment with pictures (not simply the first one with any).
        QQuickItem *list = page->findElement(QStringLiteral("CommentsList"));
        // Set by the search below; it stays -1 only if the search times out, and then the QVERIFY
        // around it ends the test before it is used.
        int index = -1;
        int withPictures = 0;
        QVERIFY(QTest::qWaitFor([&] {
            const auto comments = shownComments(page);
            // The counter goes up only for comments that have pictures, because && stops at the
            // empty ones. With pictures at positions 1, 4 and 6 it reaches 2 at position 4, and
            // that is the index kept.
            for (int i = 0; i < comments.size(); ++i)
                if (!comments.at(i)->Photos().isEmpty() && ++withPictures == 2) {
                    index = i;
                    return true;
                }
            // The next try scans again from the first comment, so the count has to start over.
            // Without this, a list with a single pictured comment would count it once per try and
            // take it for the second one.
            withPictures = 0;
            // Reaching the end makes the list ask for its next page, so each retry may see more
            // comments than the one before.
            Test::scrollListToEnd(list);
            return false;
        }, Test::LoadTimeoutMs));
        Data::CommentsSchema *comment = shownComments(page).at(index);
        // The item view inside the list control, which has the positionViewAtIndex and itemAtIndex
        // methods called by name below.
        QQuickItem *view = Controls::ListViewExtensions::scrollViewer(list);
        // The comment at the top, its picture on screen and still: the items above it have
        // their heights (texts and pictures come in as they load).
        QQuickItem *picture = nullptr;
        // This start value cannot match a picture in view, whose centre has a positive y. The
        // first frame in view therefore counts 0, and it takes four equal frames in a row (0, 1,
        // 2, 3) to finish.
        QPointF lastCentre(-1, -1);
        int stillFrames = 0;
        QVERIFY(QTest::qWaitFor([&] {
            // Repeated for every frame, because items above that grow as their content loads push
            // the comment away from the top. The last argument, 0, is ListView.Beginning.
            QMetaObject::invokeMethod(view, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 0));
            QSignalSpy drawn(shell.window(), &QQuickWindow::frameSwapped);
            // Asks for a redraw, so that a frame comes even when nothing on screen changes. Each
            // pass of the loop then measures the position after one drawn frame.
            shell.window()->update();
            if (!drawn.wait(Test::LoadTimeoutMs))
                return false;
            // Stays null while the view has no item built for this index; the picture is then null
            // too, and the frame does not count.
            QQuickItem *item = nullptr;
            QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
            picture = item ? shownBelow(item, QStringLiteral("Picture")) : nullptr;
            const QPointF centre = picture ? picture->mapToScene(QPointF(picture->width() / 2, picture->height() / 2)) : QPointF();
            // The picture counts as in view by its centre, with 60 pixels kept free at the bottom:
            // in a window 760 high the centre has to lie between 0 and 700.
            const bool inView = picture && centre.y() > 0 && centre.y() < shell.window()->height() - 60;
            // Any movement, or leaving the view, sets the count back to 0, so the three frames
            // have to follow one another.
            stillFrames = inView && centre == lastCentre ? stillFrames + 1 : 0;
            lastCentre = centre;
            return stillFrames >= 3;
        }, Test::LoadTimeoutMs));
        // The tag holds the address of this one picture. It is read before the click and later
        // compared with the address the viewer shows.
        const QString tapped = picture->property("tag").toString();
        QVERIFY(!tapped.isEmpty());
        // No viewer may be open beforehand, or the check after the click could find an old one.
        QVERIFY(!App::RootPage->IV());
        QVERIFY(click(picture));
        QTRY_VERIFY(App::RootPage->IV());
        auto *viewer = qobject_cast<Controls::ImageViewer *>(App::RootPage->IV());
        QVERIFY(viewer);
        QVERIFY(viewer->IsOpen);
        // The viewer is a child of the page's own root element, which is how it comes to lie over
        // the page.
        QCOMPARE(viewer->parentItem(), page->findElement(QStringLiteral("LayoutRoot")));
        QCOMPARE(Controls::ImageViewer::currentUri(), tapped);
        // The viewer gets all pictures of the comment, not just the tapped one; currentUri() above
        // says which of them it starts with.
        QCOMPARE(Controls::ImageViewer::Photos(), comment->Photos());
        QCOMPARE(Controls::ImageViewer::currentContent(), comment->ComContent());
        // Back closes it and stays on the page.
        QVERIFY(Platform::SystemNavigationManager::instance().RequestBack());
        QTRY_VERIFY(!App::RootPage->IV());
        QCOMPARE(Test::ShellHarness::frame()->Content(), page);
    }

    // An article's title in a comment list is plain text: references decoded, markup shown as
    // the characters it is, and nothing it names is fetched.
    void articleTitlesArePlainText()
    {
        QVERIFY(shell.start(1400));
        // A path that only the title mentions. If the title were drawn as rich text, the img tag
        // would make the label load it and the request would appear in the journal.
        const QString spy = QStringLiteral("/images/title-spy.png");
        const QString title = QStringLiteral("Цены &laquo;растут&raquo; &#8212; <img src=\"%1\"> &amp; <b>всё</b>").arg(shell.site->url(spy));
        // What the label should show: &laquo; and &raquo; become quotation marks, &#8212; a dash
        // and &amp; a plain ampersand, while the img and b tags stay as typed characters.
        const QString shown = QStringLiteral("Цены \u00abрастут\u00bb \u2014 <img src=\"%1\"> & <b>всё</b>").arg(shell.site->url(spy));
        // The fault is armed before the page opens, so that its first load already carries the
        // title. The value has to be JSON text, and QJsonDocument wraps it in an array for the
        // escaping: ["a\"b"] loses its first and last character and leaves "a\"b", quotes and
        // escapes included.
        shell.site->server().setFault(QStringLiteral("/client/main/get_commentlist.php"),
                                      DevServerFault::wrongType(QStringLiteral("ptitle"), QJsonDocument(QJsonArray{title}).toJson(QJsonDocument::Compact).mid(1).chopped(1)));
        auto *page = qobject_cast<Views::CommentListPage *>(openFromMenu(QStringLiteral("CommentsList")));
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(!shownComments(page).isEmpty(), Test::LoadTimeoutMs);
        // The data keeps the title as the server sent it; references are decoded only for display.
        QCOMPARE(shownComments(page).first()->PostTitle(), title);
        QQuickItem *label = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((label = shownBelow(page->Item(), QStringLiteral("PostTitle"))), Test::LoadTimeoutMs);
        QCOMPARE(label->property("text").toString(), shown);
        // Checked apart from the text: a QML Text left on its default format guesses from the
        // content and would treat these tags as markup.
        QCOMPARE(label->property("textFormat").toInt(), int(Qt::PlainText));
        // Once the pictures on screen came (the avatars), none was asked for by a title.
        shell.settlePictures();
        QVERIFY(shell.site->server().journalFor(spy).isEmpty());
    }

    // Runs through the stream in one session: the first page, the next one, opening an article
    // entry and a comment, going back, and an entry with nothing to open. The later steps use the
    // comments loaded by the earlier ones.
    void streamPagesBy20AndOpensItsEntries()
    {
        QVERIFY(shell.start());
        App::RootPage->MenuItemClicked(1);
        CommentsList *page = stream();
        QVERIFY(page);
        QTRY_COMPARE_WITH_TIMEOUT(shownComments(page).size(), CommentsList::PageSize, Test::LoadTimeoutMs);
        const auto first = shell.site->server().journalFor(QStringLiteral("/client/main/get_commentlist.php"));
        // Exactly one request, so an opening that loads the first page twice fails here.
        QCOMPARE(first.size(), 1);
        QCOMPARE(first.first().queryValue(QStringLiteral("offset")), QStringLiteral("0"));
        QCOMPARE(first.first().queryValue(QStringLiteral("limit")), QStringLiteral("20"));
        // Scrolled to its end, the list asks for the next 20.
        QVERIFY(Test::scrollListToEnd(page->findElement(QStringLiteral("CommentsList"))));
        QTRY_VERIFY_WITH_TIMEOUT(shownComments(page).size() > CommentsList::PageSize, Test::LoadTimeoutMs);
        // The offset of the next page is the number of entries already loaded, 20 after the first
        // page.
        QCOMPARE(shell.site->server().journalFor(QStringLiteral("/client/main/get_commentlist.php")).last().queryValue(QStringLiteral("offset")),
                 QStringLiteral("20"));

        // A "post" entry opens its article from the top.
        const auto all = shownComments(page);
        auto post = std::find_if(all.begin(), all.end(), [](auto *c) { return c->ItemType() == QLatin1String("post"); });
        // The two loaded pages have to contain both kinds of entry; this check and the one for
        // comments below stop the test before an end iterator is followed.
        QVERIFY(post != all.end());
        page->GoToComment(*post);
        QTRY_VERIFY(Test::ShellHarness::current<ArticleDetail>());
        auto navigation = Test::ShellHarness::frame()->CurrentParameter().value<Data::PostNavigation>();
        QCOMPARE(navigation.PostID, (*post)->PostID());
        // An empty comment id is what makes the article open from its top. The same GoToComment()
        // fills it in for a real comment.
        QVERIFY(navigation.CommentID.isEmpty());
        QVERIFY(Test::ShellHarness::frame()->GoBack());

        // A comment opens at its place; its article title opens the article.
        auto comment = std::find_if(all.begin(), all.end(), [](auto *c) { return c->ItemType() != QLatin1String("post"); });
        QVERIFY(comment != all.end());
        // For a comment the parameter carries both ids and the type ToComment, so the article page
        // knows which place to go to.
        page->GoToComment(*comment);
        QTRY_VERIFY(Test::ShellHarness::current<ArticleDetail>());
        navigation = Test::ShellHarness::frame()->CurrentParameter().value<Data::PostNavigation>();
        QCOMPARE(navigation.PostID, (*comment)->PostID());
        QCOMPARE(navigation.CommentID, (*comment)->ComID());
        QCOMPARE(navigation.NavType, Data::PostNavigationType::ToComment);

        // Back: the same list, nothing asked again.
        shell.site->server().clearJournal();
        QVERIFY(Test::ShellHarness::frame()->GoBack());
        QCOMPARE(stream(), page);
        // Compares pointers in order: the entries are the same objects as before, not equal ones
        // loaded anew.
        QCOMPARE(shownComments(page), all);
        QVERIFY(shell.site->server().journalFor(QStringLiteral("/client/main/get_commentlist.php")).isEmpty());

        // An entry without an article opens nothing.
        Data::CommentsSchema orphan;
        orphan.setComID(QStringLiteral("5"));
        page->GoToComment(&orphan);
        page->GoToPost(&orphan);
        // Lets queued events run first, so a navigation that was only posted would show up in the
        // comparison below.
        QCoreApplication::processEvents();
        QCOMPARE(Test::ShellHarness::frame()->Content(), page);
    }

    void copyLink()
    {
        QVERIFY(shell.start());
        App::RootPage->MenuItemClicked(1);
        CommentsList *page = stream();
        QTRY_VERIFY_WITH_TIMEOUT(!shownComments(page).isEmpty(), Test::LoadTimeoutMs);
        // A known text goes in first, so that an untouched clipboard can be told from one that was
        // emptied or overwritten by the unknown id.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        page->CopyCommentLink(QStringLiteral("no-such-id"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        // Takes the last entry, so a lookup that simply used the first one would give a different
        // link when more than one comment is loaded.
        const QString cid = shownComments(page).last()->ComID();
        page->CopyCommentLink(cid);
        // The link is the site's base address followed by /?comment= and the id, so id 5 gives a
        // link ending in /?comment=5.
        QCOMPARE(QGuiApplication::clipboard()->text(), shell.site->base() + QStringLiteral("/?comment=") + cid);
        QCOMPARE(page->PopupMessage()->shownText(), QStringLiteral("ссылка на комментарий скопирована в буфер обмена"));
    }

    void offlineRefreshSaysWhy()
    {
        QVERIFY(shell.start());
        App::RootPage->MenuItemClicked(1);
        CommentsList *page = stream();
        QTRY_VERIFY_WITH_TIMEOUT(!shownComments(page).isEmpty(), Test::LoadTimeoutMs);
        // The first page was loaded online and is in the journal; it is cleared so that only
        // requests made after going offline are looked at.
        shell.site->server().clearJournal();
        Test::ShellHarness::goOffline();
        // Runs the event loop until the refresh coroutine has finished, so its message is already
        // recorded when the dialogs are counted.
        QCoro::waitFor(page->RefreshComments());
        QCOMPARE(shell.dialogs->shown.size(), 1);
        QCOMPARE(shell.dialogs->shown.first().Content, QStringLiteral("Нет подключения к интернету для подгрузки ответов"));
        // Avatars of the first page may still be arriving; what counts is that no script was asked.
        for (const auto &entry : shell.site->server().journal())
            QVERIFY2(!entry.path.startsWith(QLatin1String("/client/")), qPrintable(entry.path));
    }

    void firstRepliesLoadWaits()
    {
        shell.signIn();
        QVERIFY(shell.start());
        QTRY_COMPARE(App::RootPage->repliesitem->Visibility(), Data::Visibility::Visible);
        // The page's delay starts with the click: the clock does too, so a slow page build
        // cannot make the wait look shorter than it was.
        QElapsedTimer clock;
        clock.start();
        App::RootPage->MenuItemClicked(3);
        RepliesList *page = replies();
        QVERIFY(page);
        // The spy is attached right after the click, long before the delay is over, so the signal
        // cannot have passed already.
        QSignalSpy started(page, &RepliesList::FirstLoadStarted);
        // Nothing is asked for while the empty list shows.
        QVERIFY(shell.site->server().journalFor(replist).isEmpty());
        QVERIFY(started.wait(Test::LoadTimeoutMs));
        // The 100 ms are a tolerance: a load that starts that much before the full delay still
        // passes, an immediate one does not.
        QVERIFY(clock.elapsed() >= RepliesList::FirstLoadDelayMs - 100);
        // The signal announces the load; the request reaches the server a little later and is
        // waited for separately.
        QTRY_VERIFY_WITH_TIMEOUT(!shell.site->server().journalFor(replist).isEmpty(), Test::LoadTimeoutMs);
        // The replies come in pages of 50, unlike the comment stream with its 20.
        QCOMPARE(shell.site->server().journalFor(replist).first().queryValue(QStringLiteral("limit")), QStringLiteral("50"));
    }

    void selectionRelabelsTheBar()
    {
        RepliesList *page = openReplies();
        QVERIFY(page);
        // The second command switches the mode both ways. The first keeps its label, while the
        // other three change, since they then act on the selection or leave the mode.
        const QStringList normal{"Обновить", "Выбрать", "Все как прочит.", "Удалить все"};
        const QStringList selecting{"Обновить", "Отмен. выбор", "Отмет. как прочит.", "Удал. выбранные"};
        QCOMPARE(labelsOf(page->cb()), normal);
        page->cb()->PrimaryCommands().at(1)->click();
        QVERIFY(page->IsSelectionMode());
        QCOMPARE(labelsOf(page->cb()), selecting);
        page->cb()->PrimaryCommands().at(1)->click();
        QVERIFY(!page->IsSelectionMode());
        QCOMPARE(labelsOf(page->cb()), normal);
        // A refresh ends selection mode.
        page->SelectReplies();
        // Something has to be selected before the refresh, otherwise the empty selection checked
        // below would prove nothing.
        page->ToggleSelection(shownComments(page).first());
        page->ListView_RefreshCommand();
        // Checked without waiting: the refresh command leaves selection mode as part of the call,
        // not when the new page arrives.
        QVERIFY(!page->IsSelectionMode());
        QCOMPARE(page->Selection()->count(), 0);
    }

    // The number in "selected" matters only in selection mode. The row with nothing selected
    // stands for pressing the button in that mode with no choice made, which must not be taken as
    // "all".
    void markAsRead_data()
    {
        QTest::addColumn<bool>("selecting");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("failing");
        QTest::newRow("selected") << true << 2 << false;
        QTest::newRow("selected, server fails") << true << 2 << true;
        QTest::newRow("nothing selected") << true << 0 << false;
        QTest::newRow("all") << false << 0 << false;
        QTest::newRow("all, server fails") << false << 0 << true;
    }
    void markAsRead()
    {
        QFETCH(bool, selecting);
        QFETCH(int, selected);
        QFETCH(bool, failing);
        RepliesList *page = openReplies();
        QVERIFY(page);
        // These pointers are kept over the whole action, so the statuses compared at the end are
        // those of the very same objects.
        const auto items = shownComments(page);
        // Some replies may be read from the start, so an unmarked reply is compared with its own
        // earlier status and not with a fixed value.
        QStringList statusesBefore;
        for (auto *c : items)
            statusesBefore << c->Status();
        QStringList chosen;
        if (selecting) {
            page->SelectReplies();
            for (int i = 0; i < selected; ++i) {
                page->ToggleSelection(items.at(i));
                chosen << items.at(i)->ComID();
            }
        }
        // Drops the requests made while the page loaded, so that the counts below belong to the
        // action alone.
        shell.site->server().clearJournal();
        if (failing)
            shell.site->server().setFault(setUserInfo, DevServerFault::httpStatus(500, {}, -1));
        // Attached before the action, as the signal could otherwise be missed. It is expected in
        // every row, also when the server fails or there is nothing to send.
        QSignalSpy done(page, &RepliesList::ActionDone);
        page->MarkAsReadReplies();
        QVERIFY(done.wait(Test::LoadTimeoutMs));
        const auto sent = shell.site->server().journalFor(setUserInfo);
        if (selecting && selected == 0) {
            QVERIFY(sent.isEmpty());
        } else {
            QCOMPARE(sent.size(), 1);
            // Two kinds of request go to the same script: rcount with the chosen ids joined by
            // commas, and clearrcount for all replies.
            QCOMPARE(sent.first().formValue(QStringLiteral("type")), selecting ? QStringLiteral("rcount") : QStringLiteral("clearrcount"));
            if (selecting)
                QCOMPARE(sent.first().formValue(QStringLiteral("cid")), chosen.join(','));
        }
        for (int i = 0; i < items.size(); ++i) {
            // With two selected, items 0 and 1 become read and the rest keep their status; without
            // selection mode all become read. After a server error nothing changes, so the list
            // never shows a state the server did not accept.
            const bool marked = !failing && (!selecting || chosen.contains(items.at(i)->ComID()));
            QCOMPARE(items.at(i)->Status(), marked ? QStringLiteral("read") : statusesBefore.at(i));
        }
        QVERIFY(!page->IsSelectionMode());
        // The counters were asked again.
        QVERIFY(!shell.site->server().journalFor(QStringLiteral("/client/main/get_all_userinfo.php")).isEmpty());
        // The progress bar has to be gone after a failure too, not only after a success.
        QCOMPARE(page->ViewModel()->CommentsModel()->ProgressBarVisibility(), Data::Visibility::Collapsed);
    }

    void deleteReplies_data()
    {
        QTest::addColumn<bool>("selecting");
        QTest::addColumn<int>("answer");   // of the confirmation: 0 OK, 1 Отмена
        QTest::addColumn<QByteArray>("fault"); // "" none, "status", "refused"
        // Each way of deleting runs with a success, an HTTP error and an answer that refuses the
        // request in its body. Cancelling is tried with a selection, where there is a selection to
        // keep.
        QTest::newRow("selected") << true << 0 << QByteArray();
        QTest::newRow("selected, status 500") << true << 0 << QByteArray("status");
        QTest::newRow("selected, refused") << true << 0 << QByteArray("refused");
        QTest::newRow("selected, cancelled") << true << 1 << QByteArray();
        QTest::newRow("all") << false << 0 << QByteArray();
        QTest::newRow("all, status 500") << false << 0 << QByteArray("status");
        QTest::newRow("all, refused") << false << 0 << QByteArray("refused");
    }
    void deleteReplies()
    {
        QFETCH(bool, selecting);
        QFETCH(int, answer);
        QFETCH(QByteArray, fault);
        RepliesList *page = openReplies();
        QVERIFY(page);
        const QStringList before = idsOf(shownComments(page));
        QStringList chosen;
        if (selecting) {
            page->SelectReplies();
            const auto items = shownComments(page);
            // Picks item 2 before item 0, so the ids are expected in the order of selection. Sent
            // in list order, the joined cid would be different and the test would fail.
            for (int i : {2, 0}) { // in selection order
                page->ToggleSelection(items.at(i));
                chosen << items.at(i)->ComID();
            }
        }
        shell.site->server().clearJournal();
        if (fault == "status")
            shell.site->server().setFault(delReply, DevServerFault::httpStatus(500));
        else if (fault == "refused")
            shell.site->server().setFault(delReply, DevServerFault::rawBody("{\"auth_code\":\"\",\"cid\":\"\",\"code\":1,\"msg\":\"Нельзя\"}"));
        // The answer has to be in place before DeleteReplies(), which asks for the confirmation
        // during the call; the check of the shown dialog right after it relies on that.
        shell.dialogs->answers = {answer};
        QSignalSpy done(page, &RepliesList::ActionDone);
        page->DeleteReplies();
        QCOMPARE(shell.dialogs->shown.first().Content, selecting ? QStringLiteral("Будут удалены выбранные ответы. Продолжить?")
                                                                 : QStringLiteral("Будут удалены все ответы. Продолжить?"));
        QCOMPARE(shell.dialogs->shown.first().Labels, (QStringList{"OK", "Отмена"}));
        // Cancelling sends nothing and keeps both the list and selection mode, so the user can go
        // on choosing. No ActionDone is waited for on this path.
        if (answer != 0) {
            QCoreApplication::processEvents();
            QVERIFY(shell.site->server().journalFor(delReply).isEmpty());
            QVERIFY(page->IsSelectionMode());
            QCOMPARE(idsOf(shownComments(page)), before);
            return;
        }
        QVERIFY(done.wait(Test::LoadTimeoutMs));
        const auto sent = shell.site->server().journalFor(delReply);
        QCOMPARE(sent.size(), 1);
        // Deleting everything is sent as cid -1 together with an action field; a selection sends
        // its ids and no action field.
        QCOMPARE(sent.first().formValue(QStringLiteral("cid")), selecting ? chosen.join(',') : QStringLiteral("-1"));
        QCOMPARE(sent.first().hasForm(QStringLiteral("action")), !selecting);
        QCOMPARE(sent.first().formValue(QStringLiteral("auth_code")), shell.site->server().customer().authCode());
        QStringList expected = before;
        // Only a success removes entries. With replies A, B, C, D and the selection C, A, what
        // remains is B, D; after either fault all four stay.
        if (fault.isEmpty()) {
            if (selecting)
                for (const QString &id : chosen)
                    expected.removeAll(id);
            else
                expected.clear();
        }
        QCOMPARE(idsOf(shownComments(page)), expected);
        // Selection mode ends after a failure as well, although the replies are still there.
        QVERIFY(!page->IsSelectionMode());
        if (fault.isEmpty()) {
            QCOMPARE(shell.dialogs->shown.size(), 1);
        } else {
            // The first dialog is the confirmation, the second reports the failure. It may come
            // after ActionDone, so it is waited for.
            QTRY_COMPARE(shell.dialogs->shown.size(), 2);
            const auto failure = shell.dialogs->shown.at(1);
            QCOMPARE(failure.Title, QStringLiteral("Ошибка сети"));
            // A refusal shows the server's own msg, an HTTP error the fixed connection text. That
            // text ends in a comma and a space and the closing words begin with a space, so two
            // spaces stand between them.
            const QString msg = fault == "status" ? QStringLiteral("Невозможно подключиться к Veltora. Ошибка при отправке запроса на сервер, ")
                                                  : QStringLiteral("Нельзя");
            QCOMPARE(failure.Content, QStringLiteral("Ошибка: ") + msg + QStringLiteral(" пожалуйста попробуйте еще раз"));
        }
    }

    void openingAReplyMarksItRead()
    {
        RepliesList *page = openReplies();
        QVERIFY(page);
        auto *reply = shownComments(page).first();
        page->GoToComment(reply);
        // Checked right after the call: the status changes at once, without waiting for the
        // article page.
        QCOMPARE(reply->Status(), QStringLiteral("read"));
        QTRY_VERIFY(Test::ShellHarness::current<ArticleDetail>());
        const auto navigation = Test::ShellHarness::frame()->CurrentParameter().value<Data::PostNavigation>();
        QCOMPARE(navigation.PostID, reply->PostID());
        QCOMPARE(navigation.CommentID, reply->ComID());
        // The type FromReply is what sets this navigation apart from the same kind of opening in
        // the comment stream, which passes ToComment.
        QCOMPARE(navigation.NavType, Data::PostNavigationType::FromReply);
    }

    void screenshots_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("theme");
        QTest::newRow("360") << 360 << "Light";
        QTest::newRow("1400") << 1400 << "Light";
        QTest::newRow("360 dark") << 360 << "Dark";
        QTest::newRow("1400 dark") << 1400 << "Dark";
    }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(QString, theme);
        // Stored before the shell starts, because the application picks up the saved theme at its
        // start.
        Platform::AppData::localSettings().setValue(QStringLiteral("Theme"), theme);
        // Gives the controls the same width as the window that openReplies() creates; cleanup()
        // removes the setting again.
        Controls::WindowBounds::setForTests(QRectF(0, 0, width, 760));
        RepliesList *page = openReplies(width);
        QVERIFY(page);
        const QString name = QStringLiteral("%1-%2").arg(width).arg(theme.toLower());
        // Pictures still loading would make the image differ from run to run, so each new page
        // settles before it is captured.
        shell.settlePictures();
        QVERIFY(shell.screenshot(QStringLiteral("replies-") + name));
        page->SelectReplies();
        page->ToggleSelection(shownComments(page).at(1));
        QVERIFY(shell.screenshot(QStringLiteral("replies-selecting-") + name));
        // Leaves the replies while they are still in selection mode and goes straight to the
        // comment stream.
        App::RootPage->MenuItemClicked(1);
        QTRY_VERIFY_WITH_TIMEOUT(stream() && shownComments(stream()).size() > 0, Test::LoadTimeoutMs);
        shell.settlePictures();
        QVERIFY(shell.screenshot(QStringLiteral("comments-") + name));
        auto *first = shownComments(stream()).first();
        stream()->GoToComment(first);
        // The article page being shown is not enough: it still has to reach the place of the
        // chosen entry, which navigationDone() reports.
        QTRY_VERIFY(Test::ShellHarness::current<ArticleDetail>() && Test::ShellHarness::current<ArticleDetail>()->navigationDone());
        shell.settlePictures();
        QVERIFY(shell.screenshot(QStringLiteral("article-") + name));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc output is included after it; without
// it the meta-object code would be missing when linking.
QTEST_MAIN(tst_ReadingLists)
#include "tst_ReadingLists.moc"
