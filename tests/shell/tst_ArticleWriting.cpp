// The article page's actions in the real shell against the test server: the command bars and
// the article's actions, pictures and links, comment jumps, the comment form, sending, editing,
// rating and deleting comments, the upload and its failures, and screenshots of the form.
#include "ShellHarness.h"
#include "Views/ArticleDetail/ArticleDetail.h"
#include "Views/ArticleDetail/ArticleTexts.h"
#include "Views/ArticleDetail/CommentServer.h"
#include "Controls/ImageViewer/ImageViewer.h"
#include "framework/ListViewExtensions.h"
#include "framework/WindowBounds.h"
#include "platform/BackNavigation.h"
#include "platform/FilePicker.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoroTask>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace Veltora;
using Views::App;
using Views::ArticleDetail;
namespace Texts = Views::ArticleTexts;

// QtTest keeps each table cell in a QVariant, so a DevServerFault can be a column in
// favourite_data() and failures_data() only once it is a known metatype.
Q_DECLARE_METATYPE(DevServerFault)

class tst_ArticleWriting : public QObject
{
    Q_OBJECT
    Test::ShellHarness shell;
    // One directory for the whole run, removed when the test object goes. Files stay from test to
    // test, and writing the same name again, such as photo0.png, replaces the earlier picture.
    QTemporaryDir pictures;
    // Must be filled before ShowFilePicker() is called: the function set in initTestCase() reads
    // it at the time of the call, and the files have to exist by then.
    QStringList picked;  // what the stand-in picker answers

    // Asks anew on each call, so after a navigation it gives the new page. Tests that must notice
    // a change of page keep the old pointer and compare it with this; open() waits for it to stop
    // being null.
    ArticleDetail *article() const { return Test::ShellHarness::current<ArticleDetail>(); }

    // Signing in takes two parts: the user's record in the roaming settings and the token in the
    // credential store, filed under the same uid. open() writes both before shell.start(), so the
    // shell comes up with the user already there.
    void signInAs(const DevServerAccount &account)
    {
        Data::CurrentUser user;
        user.ID = account.uid;
        user.Name = account.name;
        user.UserType = account.moderator ? Data::UserType::Moderator : Data::UserType::Customer;
        Platform::AppData::roamingSettings().setValue(QStringLiteral("HighPriority"), QString::fromUtf8(user.toStoredJson()));
        shell.env->credentials().Add(Platform::CredentialStore::applicationResource(), account.uid, account.token);
    }

    // Starts the shell (signed in or not) and opens the feed's article at row; the page once loaded.
    ArticleDetail *open(int width, bool signedIn = true, int row = 0, bool moderator = false)
    {
        // Set before the shell starts and with the same width that start() gets, so that the first
        // layout is already the wide or the narrow one. The value is global and outlives the
        // shell; cleanup() takes it back.
        Controls::WindowBounds::setForTests(QRectF(0, 0, width, 760));
        if (signedIn)
            signInAs(moderator ? shell.site->server().moderator() : shell.site->server().customer());
        // QVERIFY cannot be used in a function that returns a value, so each step that fails or
        // runs out of time ends in nullptr. Callers therefore check with QVERIFY(page) before they
        // touch the page.
        if (!shell.start(width))
            return nullptr;
        Data::NewsSchema *record = shell.feedArticle(row);
        shell.newsPage()->OnItemSelectionChanged(record);
        // The page need not be there when the selection handler returns, so the event loop runs
        // until the current page is an article or the time is up.
        if (!QTest::qWaitFor([this] { return article() != nullptr; }, Test::LoadTimeoutMs))
            return nullptr;
        ArticleDetail *page = article();
        // The spy can be made only now that the page exists, and wait() answers only to a signal
        // that comes after this point. Once it has come, the tests may count on the article and
        // its comments being loaded.
        QSignalSpy done(page, &ArticleDetail::NavigationDone);
        if (!done.wait(Test::LoadTimeoutMs))
            return nullptr;
        return page;
    }
    // Gives null for an index outside the list. The pointer is borrowed from the list's own entry,
    // so a reload or a deletion may end it: tests that go on after either keep the comment's id
    // instead.
    Data::CommentsSchema *comment(ArticleDetail *page, int index) const
    {
        const auto list = page->Model()->CommentsModel()->CommentsList();
        return index >= 0 && index < list.size() ? list.at(index).data() : nullptr;
    }
    // Finds a comment by id, which still holds after a reload or a deletion has moved the indexes.
    // Null means that the id is not in the list; deleteComment() uses that as its proof that the
    // comment has gone.
    Data::CommentsSchema *commentById(ArticleDetail *page, const QString &cid) const
    {
        for (const auto &c : page->Model()->CommentsModel()->CommentsList())
            if (c && c->ComID() == cid)
                return c.data();
        return nullptr;
    }
    static int lastVisibleIndex(QQuickItem *list)
    {
        // Stays -1 if the call below cannot be made, which is also what indexAt gives for a point
        // with no item under it.
        int index = -1;
        // indexAt wants content coordinates, not those of the view. With contentY 300 and a height
        // of 600, the view ends at 900, and y becomes 898, just inside the lowest row on show.
        const qreal y = list->property("contentY").toReal() + list->height() - 2;
        QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, 1), Q_ARG(qreal, y));
        return index;
    }
    // A hidden command keeps its place and gets a suffix, so one list comparison checks the order,
    // the texts and the visibility together. bars_data() builds its signed-out list with the same
    // suffix.
    static QStringList labels(Platform::CommandBar *bar)
    {
        QStringList out;
        for (auto *b : bar->PrimaryCommands())
            out << b->Label() + (b->Visible() ? QString() : QStringLiteral(" (hidden)"));
        return out;
    }
    QString writePicture(const QString &name, int width)
    {
        QImage image(width, 90, QImage::Format_RGB32);
        // The hue comes from the width, so pictures of different widths also differ in colour: a
        // width of 100 gives 3700 % 360 = 100, a width of 107 gives 3959 % 360 = 359.
        image.fill(QColor::fromHsv((width * 37) % 360, 160, 200));
        const QString path = pictures.filePath(name);
        image.save(path);
        return path;
    }
    // Attaches n new pictures through the stand-in picker.
    void attach(ArticleDetail *page, int n, int first = 0)
    {
        // The list is replaced, not added to, so the picker answers with just this call's files.
        // With n = 2 and first = 0 these are photo0.png, 100 wide, and photo1.png, 107 wide;
        // send() looks for these very names in the upload.
        picked.clear();
        for (int i = first; i < first + n; ++i)
            picked << writePicture(QStringLiteral("photo%1.png").arg(i), 100 + i * 7);
        // Pictures attached earlier stay, so the expected count starts from them, up to the form's
        // limit of nine: 2 and 3 more make 5, 8 and 3 more make 9.
        const int before = page->Model()->SelectedPhotos()->count();
        QCoro::waitFor(page->ShowFilePicker());
        // A mismatch marks the test as failed but returns from attach() alone; the calling test
        // runs on.
        QCOMPARE(page->Model()->SelectedPhotos()->count(), qMin(9, before + n));
    }
    const DevServerJournalEntry *lastEntry(const QString &path, QList<DevServerJournalEntry> &keep) const
    {
        keep = shell.site->server().journalFor(path);
        return keep.isEmpty() ? nullptr : &keep.last();
    }

private slots:
    void initTestCase()
    {
        // Done once, before the first init() brings up a shell.
        Test::ShellHarness::registerTypes();
        QVERIFY(pictures.isValid());
        // The picker is set for the whole process, so it serves all tests until cleanupTestCase()
        // takes it away. The lambda holds this, and must not stay in place longer than the test
        // object.
        Platform::FilePicker::setPickerForTests([this]() -> QCoro::Task<QStringList> {
            // A copy: co_return of a member moves it out (GCC 12).
            const QStringList answer = picked;
            co_return answer;
        });
    }
    void cleanupTestCase() { Platform::FilePicker::setPickerForTests({}); }
    // QtTest calls init() and cleanup() around each row of a table, not just around each test
    // function. Checks such as "one request in the journal" depend on every row starting with a
    // server of its own.
    void init() { QVERIFY(shell.setUp()); }
    void cleanup()
    {
        // No bounds means that the window is measured in the ordinary way again; without this the
        // width of one test would reach into the next.
        Controls::WindowBounds::setForTests(std::nullopt);
        shell.tearDown();
    }

    // ---- command bars and article actions

    void bars_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("signedIn");
        // Read for the narrow rows alone; a wide window shows both bars at once, so the 0 in its
        // rows has no effect.
        QTest::addColumn<int>("pivotIndex");
        QTest::addColumn<QStringList>("articleBar");
        QTest::addColumn<QStringList>("commentsBar");
        // The order counts as well: bars() compares whole lists, and it also takes the commands by
        // position, the favourite as the first of this bar and the jump to the last comment as the
        // second of the other.
        const QStringList article{Texts::AddFavoriteLabel, Texts::ShareLabel, Texts::BrowserLabel, Texts::LinkLabel, Texts::RefreshLabel};
        QStringList signedOut = article;
        // The list is a copy, so article itself is unchanged. Signed out, the favourite command is
        // still in the bar at its place but not visible, hence the suffix that labels() adds.
        signedOut[0] += QStringLiteral(" (hidden)");
        const QStringList comments{Texts::FirstCommentLabel, Texts::LastCommentLabel, Texts::RefreshLabel};
        QTest::newRow("wide") << 1400 << true << 0 << article << comments;
        QTest::newRow("wide, signed out") << 1400 << false << 0 << signedOut << comments;
        QTest::newRow("narrow, article") << 400 << true << 0 << article << comments;
        QTest::newRow("narrow, comments") << 400 << true << 1 << article << comments;
        QTest::newRow("narrow, signed out") << 400 << false << 0 << signedOut << comments;
    }
    void bars()
    {
        QFETCH(int, width);
        QFETCH(bool, signedIn);
        QFETCH(int, pivotIndex);
        QFETCH(QStringList, articleBar);
        QFETCH(QStringList, commentsBar);
        // Row 3 is not among the customer's favourites.
        ArticleDetail *page = open(width, signedIn, 3);
        QVERIFY(page);
        // Below 600 the page has a single bar, cb3, shared by the two pivot items, and its
        // commands depend on the item shown. A wide page has cb for the article and cb1 for the
        // comments.
        if (width < 600) {
            page->PivotContainer_SelectionChanged(pivotIndex);
            QCOMPARE(labels(page->cb3()), pivotIndex == 0 ? articleBar : commentsBar);
            // Swiping to the other item rebuilds the bar.
            page->PivotContainer_SelectionChanged(1 - pivotIndex);
            // 1 - pivotIndex is the other of the two items, so each narrow row sees both contents
            // of cb3, once in each order.
            QCOMPARE(labels(page->cb3()), pivotIndex == 0 ? commentsBar : articleBar);
            return;
        }
        QCOMPARE(labels(page->cb()), articleBar);
        QCOMPARE(labels(page->cb1()), commentsBar);
        // The same glyph that favourite() expects while an article is not among the favourites,
        // which is why the row of the article matters here.
        QCOMPARE(page->cb()->PrimaryCommands().first()->Glyph(), 0xE0A5);
        // The two jump commands are told apart by rotation too: the one to the last comment is
        // turned by half a circle, the one to the first is not.
        QCOMPARE(page->cb1()->PrimaryCommands().at(1)->GlyphRotation(), 180.0);
        QCOMPARE(page->cb1()->PrimaryCommands().at(0)->GlyphRotation(), 0.0);
        QCOMPARE(page->cb()->Opacity(), 0.9);
    }

    void favourite_data()
    {
        // A column of its own, because the default-made fault in the first row is a mere
        // placeholder and must not be set on the server.
        QTest::addColumn<bool>("fault");
        QTest::addColumn<DevServerFault>("how");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("added") << false << DevServerFault{} << QString();
        // The three failures reach the page in different ways, as an answer of 0, as an error
        // status and as no reply at all, yet the reader gets the same text for each.
        QTest::newRow("server says 0") << true << DevServerFault::rawBody("0") << Texts::FavoriteErrorText;
        QTest::newRow("status 500") << true << DevServerFault::httpStatus(500) << Texts::FavoriteErrorText;
        QTest::newRow("no reply") << true << DevServerFault::drop(-1) << Texts::FavoriteErrorText;
    }
    void favourite()
    {
        QFETCH(bool, fault);
        QFETCH(DevServerFault, how);
        QFETCH(QString, dialog);
        ArticleDetail *page = open(1400, true, 3);
        QVERIFY(page);
        auto *shown = page->Model()->PostModel()->SelectedItem();
        // The starting point must be certain: were the article a favourite already, the first
        // request would be a removal and the rest of the test would run the wrong way round.
        QCOMPARE(shown->InFavs(), QStringLiteral("0"));
        const QString path = QStringLiteral("/client/main/process_favorites.php");
        if (fault)
            shell.site->server().setFault(path, how);
        // A QCoro task starts at once and runs up to its first wait, so when the call returns the
        // request is under way but its answer cannot have been handled yet. Awaiting it here
        // directly would hide the disabled state of the button.
        QCoro::Task<> running = page->FavoriteArticle();
        // The button waits for the answer.
        QVERIFY(!page->cb()->PrimaryCommands().first()->IsEnabled());
        // waitFor() runs the event loop until the task ends. The task can be moved but not copied,
        // hence the std::move.
        QCoro::waitFor(std::move(running));
        QVERIFY(page->cb()->PrimaryCommands().first()->IsEnabled());
        // Checked for the failing rows as well: the request did reach the server, so the dialog
        // comes from the answer and not from a request that was never sent.
        QCOMPARE(shell.site->server().journalFor(path).last().formValue(QStringLiteral("type")), QStringLiteral("add"));
        // An empty text in the table stands for success. On failure there is exactly one dialog,
        // and neither the record nor the glyph may show a favourite that the server did not take.
        if (!dialog.isEmpty()) {
            QCOMPARE(shell.dialogs->shown.size(), 1);
            QCOMPARE(shell.dialogs->shown.first().Content, dialog);
            QCOMPARE(shell.dialogs->shown.first().Labels, QStringList{"OK"});
            QCOMPARE(shown->InFavs(), QStringLiteral("0"));
            QCOMPARE(page->cb()->PrimaryCommands().first()->Glyph(), 0xE0A5);
            return;
        }
        QVERIFY(shell.dialogs->shown.isEmpty());
        QCOMPARE(shown->InFavs(), QStringLiteral("1"));
        QCOMPARE(page->cb()->PrimaryCommands().first()->Glyph(), 0xE007);
        QCOMPARE(page->cb()->PrimaryCommands().first()->Label(), Texts::RemoveFavoriteLabel);
        // The page's own state could be right by itself; this makes sure that the server has the
        // favourite under the customer's account too.
        QVERIFY(shell.site->server().favoriteIds(shell.site->server().customer().uid).contains(shown->PID()));
        // And back.
        QCoro::waitFor(page->FavoriteArticle());
        // The journal now holds both requests, and last() is the second one. The page picks add or
        // remove from the InFavs of the record, which the first call had set to 1.
        QCOMPARE(shell.site->server().journalFor(path).last().formValue(QStringLiteral("type")), QStringLiteral("remove"));
        QCOMPARE(shown->InFavs(), QStringLiteral("0"));
        QCOMPARE(page->cb()->PrimaryCommands().first()->Label(), Texts::AddFavoriteLabel);
    }

    void favouriteWithoutConnectionOrUser_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("offline") << true << Texts::NoInternetText;
        QTest::newRow("signed out") << false << Texts::FavoriteSignInText;
    }
    void favouriteWithoutConnectionOrUser()
    {
        QFETCH(bool, offline);
        QFETCH(QString, dialog);
        // The offline column also serves as signedIn. The offline row has a user, so that the
        // connection is its only obstacle; the other row is online without a user.
        ArticleDetail *page = open(1400, offline, 3);
        QVERIFY(page);
        // Only after the page has loaded, as opening the article needs the server.
        if (offline)
            Test::ShellHarness::goOffline();
        QCoro::waitFor(page->FavoriteArticle());
        QCOMPARE(shell.dialogs->shown.size(), 1);
        QCOMPARE(shell.dialogs->shown.first().Content, dialog);
        QCOMPARE(page->Model()->PostModel()->SelectedItem()->InFavs(), QStringLiteral("0"));
    }

    void copyShareAndBrowser()
    {
        ArticleDetail *page = open(1400);
        QVERIFY(page);
        auto *shown = page->Model()->PostModel()->SelectedItem();
        // Made before the first copy so that it sees the notice appear; one copy must show it
        // once.
        QSignalSpy popup(page->PopupMessage(), &Controls::SimplePopup::Shown);
        page->CopyArticleLink();
        QCOMPARE(QGuiApplication::clipboard()->text(), shown->PermaLink());
        QCOMPARE(popup.count(), 1);
        QCOMPARE(page->PopupMessage()->property("PopUpText").toString(), Texts::ArticleLinkCopiedText);
        page->ShareArticle();
        // Sharing goes through the clipboard here: the title, a line break and the link, in place
        // of the bare link that the copy had put there.
        QCOMPARE(QGuiApplication::clipboard()->text(), shown->Title() + QLatin1Char('\n') + shown->PermaLink());
        QCOMPARE(page->PopupMessage()->property("PopUpText").toString(), ArticleDetail::SharedNoticeText());
        page->OpenArticleInBrowser();
        // The launch may come some turns of the event loop later. Comparing the whole list also
        // shows that the address was opened once and nothing else was.
        QTRY_COMPARE(shell.env->launchedUris(), QStringList{shown->PermaLink()});
    }

    void refreshKeepsTheReadingPosition_data()
    {
        QTest::addColumn<int>("first");
        QTest::newRow("sixth comment on top") << 6;
        QTest::newRow("top of the list") << 0;
    }
    // The feed row of the first page's article with the most comments (its comments have no
    // pictures, so their heights do not change while the list is read).
    int busiestRow() const
    {
        // Limited to the first page of the feed, as open() needs a row that the feed has loaded.
        // Position in the list of ids is used as the row.
        const QStringList ids = shell.site->server().articleIds().mid(0, DevServer::feedPageSize);
        int best = 0;
        // Strictly greater, so the earliest article wins a tie: with 4, 9 and 9 comments the
        // answer is row 1.
        for (int i = 1; i < ids.size(); ++i)
            if (shell.site->server().commentIds(ids.at(i)).size() > shell.site->server().commentIds(ids.at(best)).size())
                best = i;
        return best;
    }

    void refreshKeepsTheReadingPosition()
    {
        QFETCH(int, first);
        ArticleDetail *page = open(1400, true, busiestRow());
        QVERIFY(page);
        // A list this long is needed so that it can be scrolled at all; in a short one the first
        // comment would stay on top and the row that scrolls would prove nothing.
        QVERIFY(page->Model()->CommentsModel()->CommentsList().size() > 12);
        QQuickItem *list = page->commentsList();
        // The records are in the model before the view has taken them over, and scrolling to an
        // item that the view does not count yet would go nowhere.
        QTRY_VERIFY(Controls::ListViewExtensions::itemCount(list) > 12);
        // At once, without an animation that would still run during the refresh.
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, first), Q_ARG(int, 0));
        // Near the end of a list the wished item cannot get to the very top, so the scrolled row
        // asks merely that the list has moved away from its beginning.
        if (first == 0)
            QTRY_COMPARE(Controls::ListViewExtensions::GetFirstVisibleIndex(list), 0);
        else
            QTRY_VERIFY(Controls::ListViewExtensions::GetFirstVisibleIndex(list) > 0);
        // The comment the reader has at the top.
        first = Controls::ListViewExtensions::GetFirstVisibleIndex(list);
        const QString cid = comment(page, first)->ComID();
        // Loading the page has already asked for the comments, so the refresh is measured as one
        // request more than before.
        const int requests = int(shell.site->server().journalFor(QStringLiteral("/client/main/get_comments.php")).size());
        QCoro::waitFor(page->RefreshComments());
        QCOMPARE(int(shell.site->server().journalFor(QStringLiteral("/client/main/get_comments.php")).size()), requests + 1);
        // The same comment is in view again (at the top when the top was shown).
        QCOMPARE(comment(page, first)->ComID(), cid);
        if (first == 0) {
            QTRY_COMPARE(Controls::ListViewExtensions::GetFirstVisibleIndex(list), 0);
        } else {
            // After a refresh the comment may sit a little lower than before, so it is enough that
            // it lies within the visible range: with first = 5, a view from 4 to 9 passes and one
            // from 6 to 11 does not.
            QTRY_VERIFY2(Controls::ListViewExtensions::GetFirstVisibleIndex(list) <= first && lastVisibleIndex(list) >= first,
                         qPrintable(QStringLiteral("%1 shown from %2 to %3").arg(first).arg(Controls::ListViewExtensions::GetFirstVisibleIndex(list)).arg(lastVisibleIndex(list))));
        }
        // Touch input is back.
        QVERIFY(Controls::ListViewExtensions::scrollViewer(list)->property("interactive").toBool());
        QCOMPARE(page->Model()->PostModel()->ProgressBarVisibility(), Data::Visibility::Collapsed);
    }

    void firstAndLastComment()
    {
        ArticleDetail *page = open(1400, true, busiestRow());
        QVERIFY(page);
        QQuickItem *list = page->commentsList();
        // Kept to show that the jump to the end works within the list already loaded and leaves
        // its length as it was.
        const int loaded = int(page->Model()->CommentsModel()->CommentsList().size());
        QCoro::waitFor(page->ToLastComment());
        // The last comment stands at the lower end of the view, so the first visible one is some
        // earlier comment. Its index depends on the heights, and only "no longer 0" can be asked.
        QTRY_VERIFY(Controls::ListViewExtensions::GetFirstVisibleIndex(list) > 0);
        QCOMPARE(page->Model()->CommentsModel()->CommentsList().size(), loaded);
        QCoro::waitFor(page->ToFirstComment());
        QTRY_COMPARE(Controls::ListViewExtensions::GetFirstVisibleIndex(list), 0);
    }

    // ---- pictures, links, comment jumps

    void pictureTaps()
    {
        ArticleDetail *page = open(1400);
        QVERIFY(page);
        const QString url = shell.site->url(QStringLiteral("/images/photo-1-800x600.jpg"));
        // An empty address, as from a picture without a source, must not bring up a viewer.
        page->PostContent_ImageTapped(QString());
        QVERIFY(!App::RootPage->IV());
        page->PostContent_ImageTapped(url);
        auto *viewer = qobject_cast<Controls::ImageViewer *>(App::RootPage->IV());
        QVERIFY(viewer);
        QVERIFY(viewer->IsOpen);
        QCOMPARE(Controls::ImageViewer::currentUri(), url);
        QCOMPARE(viewer->parentItem(), page->Item());
        viewer->Hide();
        // The root page lets go of the viewer some time after Hide(), so this waits for the slot
        // to be empty before the next viewer is opened.
        QTRY_VERIFY(!App::RootPage->IV());
        // The back button closes the viewer and leaves the page where it is.
        page->PostContent_ImageTapped(url);
        QVERIFY(App::RootPage->IV());
        // True means that somebody took the back request. The viewer comes first; the check of
        // article() below shows that the same request did not also navigate away.
        QVERIFY(Platform::SystemNavigationManager::instance().RequestBack());
        QTRY_VERIFY(!App::RootPage->IV());
        QCOMPARE(article(), page);

        // A comment's picture opens with that comment's pictures.
        Data::CommentsSchema *c = comment(page, 0);
        // The record is given a picture of its own, so the viewer's list can be compared with a
        // known one whatever the sample comment holds.
        QList<Data::Photo> photos;
        Data::Photo p;
        p.url = url;
        photos << p;
        c->setPhotos(photos);
        page->CommentImageTapped(c, url);
        QVERIFY(App::RootPage->IV());
        QCOMPARE(Controls::ImageViewer::Photos(), photos);

        // A viewer still open when its page goes goes with it.
        const QPointer<QObject> left = App::RootPage->IV();
        shell.stopApp();
        QVERIFY(!left);
    }

    void links_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("article of the site") << "post";
        QTest::newRow("comment of the site") << "comment";
        QTest::newRow("site page that is neither") << "other";
        QTest::newRow("another site") << "outside";
        QTest::newRow("another site naming ours") << "lookalike";
        QTest::newRow("not to be opened") << "javascript";
    }
    void links()
    {
        QFETCH(QString, kind);
        ArticleDetail *page = open(1400);
        QVERIFY(page);
        // Another article than the one open, which is row 0 and is left out by mid(1). It needs
        // two comments at least, because the second one is taken as the target below.
        QString other;
        for (const QString &id : shell.site->server().articleIds().mid(1))
            if (shell.site->server().commentIds(id).size() > 1) {
                other = id;
                break;
            }
        QVERIFY(!other.isEmpty());
        const QString otherComment = shell.site->server().commentIds(other).at(1);
        // Goes into the path of the lookalike address. That row passes only if a link is judged by
        // its host and not by whether our name occurs somewhere in it.
        const QString host = QUrl(shell.site->base()).host();
        QString address;
        if (kind == QLatin1String("post"))
            address = shell.site->url(QStringLiteral("/?p=") + other);
        else if (kind == QLatin1String("comment"))
            address = shell.site->url(QStringLiteral("/?comment=") + otherComment);
        else if (kind == QLatin1String("other"))
            address = shell.site->url(QStringLiteral("/forum/3"));
        else if (kind == QLatin1String("outside"))
            address = QStringLiteral("https://example.org/news");
        else if (kind == QLatin1String("lookalike"))
            address = QStringLiteral("https://example.org/") + host;
        else
            address = QStringLiteral("javascript:alert(1)");
        page->HTMLViewer_LinkClick(address);
        // Asked by the page when an address of the site is neither an article nor a comment by its
        // form. For foreign addresses and other schemes it must not be asked at all, as the last
        // checks show.
        const QString resolver = QStringLiteral("/client/utils/get_link.php");
        if (kind == QLatin1String("post") || kind == QLatin1String("comment")) {
            // Navigation runs through the event loop, so this waits for a page other than the old
            // one. The old pointer is from now on compared and no longer used to reach the page.
            QTRY_VERIFY(article() && article() != page);
            ArticleDetail *next = article();
            QCOMPARE(next->pid(), other);
            if (kind == QLatin1String("comment"))
                QTRY_COMPARE(next->cid(), otherComment);
            QVERIFY(shell.env->launchedUris().isEmpty());
            return;
        }
        // The site's server is asked once what the address is; as that yields neither an article
        // nor a comment, the address goes to the browser unchanged.
        if (kind == QLatin1String("other")) {
            QTRY_COMPARE(shell.env->launchedUris(), QStringList{address});
            QCOMPARE(shell.site->server().journalFor(resolver).size(), 1);
            return;
        }
        if (kind == QLatin1String("javascript")) {
            // Lets the event loop turn once, so that a launch put off until later would show up
            // before its absence is checked.
            QTest::qWait(0);
            QVERIFY(shell.env->launchedUris().isEmpty());
        } else {
            QTRY_COMPARE(shell.env->launchedUris(), QStringList{address});
        }
        QVERIFY(shell.site->server().journalFor(resolver).isEmpty());
        QCOMPARE(article(), page);
    }

    void parentAndChildJumps()
    {
        ArticleDetail *page = open(1400);
        QVERIFY(page);
        Data::CommentsSchema *reply = nullptr;
        for (const auto &c : page->Model()->CommentsModel()->CommentsList())
            if (c->ComParent() != QLatin1String("0") && !c->ComParent().isEmpty()) {
                reply = c.data();
                break;
            }
        QVERIFY(reply);
        Data::CommentsSchema *parent = commentById(page, reply->ComParent());
        QVERIFY(parent);
        // No way back is offered before somebody has come up from a reply.
        QCOMPARE(parent->childOp(), 0.0);
        QCoro::waitFor(page->goToParentComment(reply));
        // The jump up leaves the reply's id with the parent, and the jump down uses it up. If
        // reply 12 answers comment 7, comment 7 holds "12" and childOp 1 after the first jump,
        // then an empty id and 0 after the second.
        QCOMPARE(parent->ComChild(), reply->ComID());
        QCOMPARE(parent->childOp(), 1.0);
        QCoro::waitFor(page->goToChildComment(parent));
        QVERIFY(parent->ComChild().isEmpty());
        QCOMPARE(parent->childOp(), 0.0);
    }

    void copyCommentLink()
    {
        ArticleDetail *page = open(1400);
        QVERIFY(page);
        // The link is built from the site's address and this id.
        const QString cid = comment(page, 2)->ComID();
        page->CopyCommentLink(cid);
        QCOMPARE(QGuiApplication::clipboard()->text(), shell.site->base() + QStringLiteral("/?comment=") + cid);
        QCOMPARE(page->PopupMessage()->property("PopUpText").toString(), Texts::CommentLinkCopiedText);
        // Not loaded, or not a plain number: nothing.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        // The clipboard holds a known text by now, so any write would be seen. The second id
        // begins with a good number, but taken as it is it would add a parameter of its own to the
        // link.
        page->CopyCommentLink(QStringLiteral("424242"));
        page->CopyCommentLink(cid + QStringLiteral("&x=1"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }

    // ---- the comment form

    void formTargets_data()
    {
        QTest::addColumn<QString>("action");  // reply, edit
        QTest::addColumn<int>("level");
        // The limit lies between 18 and 19: up to 18 a comment can be answered, from 19 on the
        // form takes neither a reply nor an edit.
        QTest::addColumn<bool>("taken");
        QTest::newRow("reply, level 0") << "reply" << 0 << true;
        QTest::newRow("reply, level 18") << "reply" << 18 << true;
        QTest::newRow("reply, level 19") << "reply" << 19 << false;
        QTest::newRow("edit, level 3") << "edit" << 3 << true;
        QTest::newRow("edit, level 19") << "edit" << 19 << false;
    }
    void formTargets()
    {
        QFETCH(QString, action);
        QFETCH(int, level);
        QFETCH(bool, taken);
        ArticleDetail *page = open(1400);
        QVERIFY(page);
        auto *models = page->Model();
        models->setCommentText(QStringLiteral("набранный текст"));
        // A record of its own that is not in the page's list, so the form has to work from what
        // the record carries: id, author, level and content.
        Data::CommentsSchema c;
        c.setComID(QStringLiteral("77"));
        c.setComAuthor(QStringLiteral("Ольга"));
        c.setComLevel(level);
        c.setComContent(QStringLiteral("<p>Было &amp; стало<br />\nвторая</p>"));
        if (action == QLatin1String("reply"))
            page->ReplyTo_Click(&c);
        else
            page->Edit_Click(&c);
        // A refusal must leave no half-made state: no target, no caption, and the text being typed
        // untouched.
        if (!taken) {
            QVERIFY(page->replyToId().isEmpty());
            QVERIFY(page->editId().isEmpty());
            QCOMPARE(models->ReplyToVisibility(), Data::Visibility::Collapsed);
            QCOMPARE(models->CommentText(), QStringLiteral("набранный текст"));
            return;
        }
        QCOMPARE(models->ReplyToVisibility(), Data::Visibility::Visible);
        QQuickItem *box = shell.findInWindow(QStringLiteral("txtNewComment"));
        QVERIFY(box);
        // The form moves the keyboard focus to the text box, so that the reader can type at once;
        // it may take some turns of the event loop to get there.
        QTRY_VERIFY(box->hasActiveFocus());
        if (action == QLatin1String("reply")) {
            QCOMPARE(page->replyToId(), QStringLiteral("77"));
            QCOMPARE(models->ReplyToText(), Texts::ReplyToPrefix + QStringLiteral("Ольга"));
            QCOMPARE(models->CommentText(), QStringLiteral("набранный текст"));
        } else {
            QCOMPARE(page->editId(), QStringLiteral("77"));
            QCOMPARE(models->ReplyToText(), Texts::EditingCaption);
            // The stored HTML becomes plain text again: the paragraph tags go, &amp; turns into &,
            // and a <br /> followed by a line break gives one new line, not two.
            QCOMPARE(models->CommentText(), QStringLiteral("Было & стало\nвторая"));
            // The cursor stands behind the last character, here at position 19, so that typing
            // continues the text.
            QCOMPARE(box->property("cursorPosition").toInt(), models->CommentText().size());
        }
        // Cancelling: an edit takes its text away, a reply keeps it.
        page->ReplyTo_Cancel();
        QCOMPARE(models->ReplyToVisibility(), Data::Visibility::Collapsed);
        QVERIFY(models->ReplyToText().isEmpty());
        QVERIFY(page->replyToId().isEmpty());
        QVERIFY(page->editId().isEmpty());
        // Opening an edit had replaced the typed draft, and cancelling does not bring that draft
        // back: the box is left empty. A reply had not touched the text, so it is still there.
        QCOMPARE(models->CommentText(), action == QLatin1String("reply") ? QStringLiteral("набранный текст") : QString());
        QVERIFY(!box->hasActiveFocus());
    }

    void sendButtonState()
    {
        ArticleDetail *page = open(400);
        QVERIFY(page);
        // Half opacity is how the button looks while there is nothing to send; the later steps use
        // it as the sign for "inactive".
        QCOMPARE(page->SendButtonOpacity(), 0.5);
        page->Model()->setCommentText(QStringLiteral("а"));
        QTRY_COMPARE(page->SendButtonOpacity(), 1.0);
        // Both copies show it.
        QTRY_COMPARE(shell.findInWindow(QStringLiteral("SendButton"))->opacity(), 1.0);
        QTRY_COMPARE(shell.findInWindow(QStringLiteral("SendButtonPivot"))->opacity(), 1.0);
        page->Model()->setCommentText(QString());
        QTRY_COMPARE(page->SendButtonOpacity(), 0.5);
        // A dimmed button reacts to nothing; a press that slides off sends nothing.
        page->SendButton_PointerPressed();
        QVERIFY(!page->isButtonPressed());
        page->Model()->setCommentText(QStringLiteral("б"));
        page->SendButton_PointerPressed();
        QVERIFY(page->isButtonPressed());
        // While the button is held the pivot does not react to swipes, so a finger that slides off
        // it does not change the item. The release below must turn swiping on again, even when
        // nothing is sent.
        QVERIFY(!shell.findInWindow(QStringLiteral("PivotContainer"))->property("interactive").toBool());
        // The argument tells whether the pointer was still over the button when it was let go.
        page->SendButton_PointerReleased(false);
        QVERIFY(!page->isButtonPressed());
        QVERIFY(shell.findInWindow(QStringLiteral("PivotContainer"))->property("interactive").toBool());
        // 0 is the button at rest, 1 with the pointer over it, 2 pressed, as the steps below show.
        QCOMPARE(page->SendButtonShade(), 0);
        QVERIFY(shell.site->server().journalFor(QStringLiteral("/client/main/add_comment.php")).isEmpty());
        // Pressed and released on the button: the comment goes, the button dims meanwhile.
        page->SendButton_PointerEntered();
        QCOMPARE(page->SendButtonShade(), 1);
        page->SendButton_PointerPressed();
        QCOMPARE(page->SendButtonShade(), 2);
        // Made before the release, since that starts the send and the signal could otherwise come
        // unseen.
        QSignalSpy finished(page, &ArticleDetail::CommentSendFinished);
        page->SendButton_PointerReleased(true);
        // Checked before the event loop runs again: the button dims within the release itself, so
        // a second press cannot slip in ahead of the answer.
        QCOMPARE(page->SendButtonOpacity(), 0.5);
        QVERIFY(finished.wait(Test::LoadTimeoutMs));
        QCOMPARE(shell.site->server().journalFor(QStringLiteral("/client/main/add_comment.php")).size(), 1);
        QCOMPARE(page->Model()->CommentText(), QString());
    }

    void pictureLimitAndDuplicates()
    {
        ArticleDetail *page = open(1400);
        QVERIFY(page);
        auto *photos = page->Model()->SelectedPhotos();
        picked.clear();
        // Three more than the form takes, all new by name and by content. The first nine go in,
        // and the other three together cause one dialog, not one each.
        for (int i = 0; i < 12; ++i)
            picked << writePicture(QStringLiteral("many%1.png").arg(i), 60 + i);
        QCoro::waitFor(page->ShowFilePicker());
        QCOMPARE(photos->count(), 9);
        QCOMPARE(shell.dialogs->shown.size(), 1);
        QCOMPARE(shell.dialogs->shown.first().Content, Texts::PictureLimitText);
        QCOMPARE(shell.dialogs->shown.first().Labels, QStringList{"OK"});
        // The first file again changes nothing; a new one is refused at once.
        picked = QStringList{picked.first()};
        // The form is full, yet there is no second dialog: a file already attached is passed over
        // before the limit is looked at.
        QCoro::waitFor(page->ShowFilePicker());
        QCOMPARE(photos->count(), 9);
        QCOMPARE(shell.dialogs->shown.size(), 1);
        picked = QStringList{writePicture(QStringLiteral("tenth.png"), 99)};
        QCoro::waitFor(page->ShowFilePicker());
        QCOMPARE(shell.dialogs->shown.size(), 2);
        // A tap on a thumbnail removes it.
        page->RemoveAttachedPicture_Tapped(photos->get(0));
        QCOMPARE(photos->count(), 8);
        // A file that is no picture is skipped with a message.
        QFile bad(pictures.filePath(QStringLiteral("bad.png")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // The name ends in .png, so the content alone decides here that the file is no picture.
        bad.write("not a picture");
        bad.close();
        picked = QStringList{bad.fileName()};
        QCoro::waitFor(page->ShowFilePicker());
        QCOMPARE(photos->count(), 8);
        QCOMPARE(shell.dialogs->shown.last().Content, Texts::UploadFailedText);
    }

    // ---- sending

    void send_data()
    {
        QTest::addColumn<QString>("kind");  // new, reply, edit
        QTest::addColumn<int>("pictureCount");
        QTest::newRow("new") << "new" << 0;
        QTest::newRow("new with two pictures") << "new" << 2;
        QTest::newRow("reply") << "reply" << 0;
        QTest::newRow("reply with a picture") << "reply" << 1;
        QTest::newRow("edit") << "edit" << 0;
        QTest::newRow("edit with a picture") << "edit" << 1;
    }
    void send()
    {
        QFETCH(QString, kind);
        QFETCH(int, pictureCount);
        ArticleDetail *page = open(1400);
        QVERIFY(page);
        auto &server = shell.site->server();
        const auto customer = server.customer();
        auto *models = page->Model();
        // The id of the comment answered or edited; it stays empty for a new comment.
        QString target;
        if (kind == QLatin1String("reply")) {
            Data::CommentsSchema *answered = comment(page, 1);
            target = answered->ComID();
            page->ReplyTo_Click(answered);
        } else if (kind == QLatin1String("edit")) {
            // The customer's own comment, written first.
            models->setCommentText(QStringLiteral("черновик"));
            // The signal may come while SendComment() is being awaited or later. So the spy is
            // made first, and its count is asked before wait(), which would miss a signal that has
            // already come. The other sending tests do the same.
            QSignalSpy finished(page, &ArticleDetail::CommentSendFinished);
            QCoro::waitFor(page->SendComment());
            QVERIFY(finished.count() || finished.wait(Test::LoadTimeoutMs));
            // The id is given by the server and reaches the page with the reloaded list, so the
            // comment is found by its author and its text.
            const auto mine = page->Model()->CommentsModel()->CommentsList();
            for (const auto &c : mine)
                if (c->UserID() == customer.uid && c->ComContent().contains(QStringLiteral("черновик")))
                    target = c->ComID();
            QVERIFY(!target.isEmpty());
            // Looked up by id again, because the records from before the send may have been
            // replaced by the reload.
            page->Edit_Click(commentById(page, target));
            QCOMPARE(models->CommentText(), QStringLiteral("черновик"));
            // The draft was sent through the same server; with the journal emptied, the counts
            // below concern the edit alone.
            server.clearJournal();
        }
        // Has the characters that a form body gives a meaning to: an & or = left as it is would
        // cut the field short, and a bare + would arrive as a space. The line break must come
        // through as well.
        const QString typed = QStringLiteral("Привет & пока = 2+2\nвторая строка");
        models->setCommentText(typed);
        if (pictureCount)
            attach(page, pictureCount);
        QSignalSpy finished(page, &ArticleDetail::CommentSendFinished);
        QCoro::waitFor(page->SendComment());
        QVERIFY(finished.count() || finished.wait(Test::LoadTimeoutMs));
        QCOMPARE(finished.first().first().toBool(), true);

        QStringList addresses;
        const auto uploads = server.journalFor(Views::CommentServer::UploadPath);
        // All pictures travel in one request, and without pictures there is no upload at all.
        QCOMPARE(uploads.size(), pictureCount ? 1 : 0);
        if (pictureCount) {
            const auto &up = uploads.first();
            QVERIFY(up.contentType.startsWith("multipart/form-data"));
            QCOMPARE(up.files.size(), pictureCount);
            for (int i = 0; i < pictureCount; ++i) {
                // The fields are numbered in the order in which the pictures were attached, so a
                // change of order would show here.
                QCOMPARE(up.files.at(i).name, QStringLiteral("file%1").arg(i));
                QCOMPARE(up.files.at(i).fileName, QStringLiteral("photo%1.png").arg(i));
            }
            QCOMPARE(up.formNames(), QStringList{"userid"});
            QCOMPARE(up.formValue(QStringLiteral("userid")), customer.uid);
        }
        // An edit has its own address and its own fields: it names the comment, but neither the
        // article nor the device. The lists below fix the order of the fields too.
        const QString path = kind == QLatin1String("edit") ? Views::CommentServer::EditPath : Views::CommentServer::AddPath;
        const auto sent = server.journalFor(path);
        QCOMPARE(sent.size(), 1);
        const auto &entry = sent.first();
        if (kind == QLatin1String("edit"))
            QCOMPARE(entry.formNames(), (QStringList{"auth_code", "cid", "comment"}));
        else if (kind == QLatin1String("reply"))
            QCOMPARE(entry.formNames(), (QStringList{"auth_code", "pid", "comment", "parent_cid", "device"}));
        else
            QCOMPARE(entry.formNames(), (QStringList{"auth_code", "pid", "comment", "device"}));
        QCOMPARE(entry.formValue(QStringLiteral("auth_code")), customer.authCode());
        if (kind == QLatin1String("reply"))
            QCOMPARE(entry.formValue(QStringLiteral("parent_cid")), target);
        if (kind == QLatin1String("edit"))
            QCOMPARE(entry.formValue(QStringLiteral("cid")), target);
        else
            QCOMPARE(entry.formValue(QStringLiteral("device")), QStringLiteral("Desktop"));
        // What was typed, then " \r\n" and each picture's address.
        const QString comment = entry.formValue(QStringLiteral("comment"));
        QVERIFY2(comment.startsWith(typed), qPrintable(comment));
        // With two pictures the text is followed by " \r\n", the first address, " \r\n" and the
        // second address. Splitting gives an empty part before the first address, which is
        // skipped, so two parts remain; with no pictures there are none.
        const QStringList tail = comment.mid(typed.size()).split(QStringLiteral(" \r\n"), Qt::SkipEmptyParts);
        QCOMPARE(tail.size(), pictureCount);
        for (const QString &url : tail)
            QVERIFY(url.startsWith(shell.site->base() + QStringLiteral("/uploads/")));

        // The form is reset, the list reloaded with the comment in it.
        QCOMPARE(models->CommentText(), QString());
        QCOMPARE(models->SelectedPhotos()->count(), 0);
        QCOMPARE(models->ReplyToVisibility(), Data::Visibility::Collapsed);
        QVERIFY(page->replyToId().isEmpty());
        QVERIFY(page->editId().isEmpty());
        QCOMPARE(models->PostModel()->ProgressBarVisibility(), Data::Visibility::Collapsed);
        // Known for an edit only. A new comment or a reply is looked for by its text, and must
        // have as many pictures as were attached; a reply must also hang under the comment it
        // answers.
        const QString cid = kind == QLatin1String("edit") ? target : QString();
        bool found = false;
        for (const auto &c : models->CommentsModel()->CommentsList())
            if ((cid.isEmpty() || c->ComID() == cid) && c->ComContent().contains(QStringLiteral("Привет & пока")))
                found = c->Photos().size() == pictureCount && (kind != QLatin1String("reply") || c->ComParent() == target);
        QVERIFY(found);
    }

    // Every failure of the upload and of the send keeps what was typed and attached.
    void failures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<DevServerFault>("how");
        QTest::addColumn<int>("pictureCount");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("title");
        const QString upload = Views::CommentServer::UploadPath;
        const QString add = Views::CommentServer::AddPath;
        // What the reader sees when the answer to a send cannot be read; a lost reply counts the
        // same. An error status gets the connection text instead, and a refusal shows the server's
        // own message.
        const QString failed = Views::CommentServer::failureMessage(Texts::ReadErrorText);
        // Failures of the upload come with no title and their own text, those of the send with
        // FailureTitle; the last column keeps the two apart.
        QTest::newRow("upload answers error") << upload << DevServerFault::rawBody("error") << 2 << Texts::UploadErrorAnswerText << QString();
        QTest::newRow("upload status 500") << upload << DevServerFault::httpStatus(500) << 2 << Texts::UploadFailedText << QString();
        QTest::newRow("upload no reply") << upload << DevServerFault::drop(-1) << 1 << Texts::UploadFailedText << QString();
        QTest::newRow("upload not JSON") << upload << DevServerFault::notJson() << 1 << Texts::UploadFailedText << QString();
        QTest::newRow("send refused") << add << DevServerFault::rawBody("{\"auth_code\":\"\",\"cid\":\"\",\"code\":4,\"msg\":\"Статья не найдена\"}") << 1
                                      << Views::CommentServer::failureMessage(QStringLiteral("Статья не найдена")) << Texts::FailureTitle;
        QTest::newRow("send status 500") << add << DevServerFault::httpStatus(500) << 0
                                         << Views::CommentServer::failureMessage(Texts::ConnectErrorText) << Texts::FailureTitle;
        QTest::newRow("send not JSON") << add << DevServerFault::notJson() << 0 << failed << Texts::FailureTitle;
        QTest::newRow("send no reply") << add << DevServerFault::drop(-1) << 2 << failed << Texts::FailureTitle;
    }
    void failures()
    {
        QFETCH(QString, path);
        QFETCH(DevServerFault, how);
        QFETCH(int, pictureCount);
        QFETCH(QString, content);
        QFETCH(QString, title);
        ArticleDetail *page = open(1400);
        QVERIFY(page);
        auto &server = shell.site->server();
        auto *models = page->Model();
        // The test writes a reply rather than a plain comment, so that the reply target is among
        // the things that a failure could lose.
        Data::CommentsSchema *answered = comment(page, 0);
        page->ReplyTo_Click(answered);
        // A lost answer reloads the list: the record may not outlive it.
        const QString target = answered->ComID();
        const QString typed = QStringLiteral("Не потеряй меня");
        models->setCommentText(typed);
        if (pictureCount)
            attach(page, pictureCount);
        server.setFault(path, how);
        // A failed send must leave the list at the same length, even where the page loads it
        // again.
        const int before = int(models->CommentsModel()->CommentsList().size());
        QCoro::waitFor(page->SendComment());
        QTRY_COMPARE(shell.dialogs->shown.size(), 1);
        QCOMPARE(shell.dialogs->shown.first().Content, content);
        QCOMPARE(shell.dialogs->shown.first().Title, title);
        // Nothing lost: text, reply target and pictures stay, the send button is active again.
        QCOMPARE(models->CommentText(), typed);
        QCOMPARE(models->SelectedPhotos()->count(), pictureCount);
        QCOMPARE(page->replyToId(), target);
        QCOMPARE(models->ReplyToVisibility(), Data::Visibility::Visible);
        QTRY_COMPARE(page->SendButtonOpacity(), 1.0);
        QCOMPARE(models->UploadProgressVisibility(), Data::Visibility::Collapsed);
        QCOMPARE(int(models->CommentsModel()->CommentsList().size()), before);
        // If the pictures did not get through, the comment must not go out without them.
        if (path == Views::CommentServer::UploadPath)
            QVERIFY(server.journalFor(Views::CommentServer::AddPath).isEmpty());

        // Sending again works; pictures already uploaded are not uploaded again.
        server.clearFaults();
        // Counted before the second try, because the failed upload is in the journal as well; only
        // the difference says what the second try did.
        const int uploadsBefore = int(server.journalFor(Views::CommentServer::UploadPath).size());
        QSignalSpy finished(page, &ArticleDetail::CommentSendFinished);
        QCoro::waitFor(page->SendComment());
        QVERIFY(finished.count() || finished.wait(Test::LoadTimeoutMs));
        QCOMPARE(finished.last().first().toBool(), true);
        const int uploadsAfter = int(server.journalFor(Views::CommentServer::UploadPath).size());
        // Where the send failed, the upload before it had worked and its addresses are kept. For
        // "send no reply" with 2 pictures the second try adds no upload; for "upload status 500"
        // it adds one.
        const bool uploadedBefore = path != Views::CommentServer::UploadPath && pictureCount > 0;
        QCOMPARE(uploadsAfter - uploadsBefore, pictureCount > 0 && !uploadedBefore ? 1 : 0);
        // In the rows where the send itself failed, the first try is in the journal too, so the
        // last entry is the one that counts.
        const auto sent = server.journalFor(Views::CommentServer::AddPath).last();
        QCOMPARE(sent.formValue(QStringLiteral("parent_cid")), target);
        // One separator for each picture: the addresses must not be added a second time to a text
        // that a failed try had already been through.
        QCOMPARE(sent.formValue(QStringLiteral("comment")).count(QStringLiteral(" \r\n")), pictureCount);
        QCOMPARE(models->SelectedPhotos()->count(), 0);
    }

    void uploadProgress()
    {
        ArticleDetail *page = open(1400);
        QVERIFY(page);
        auto *models = page->Model();
        models->setCommentText(QStringLiteral("с картинками"));
        attach(page, 3);
        // Gathers each value the page reports, so that the whole course can be checked after the
        // send and not just its end.
        QList<double> values;
        connect(models, &Views::PostViewModels::UploadProgressValueChanged, this, [&] { values << models->UploadProgressValue(); });
        QSignalSpy finished(page, &ArticleDetail::CommentSendFinished);
        QCoro::waitFor(page->SendComment());
        QVERIFY(finished.count() || finished.wait(Test::LoadTimeoutMs));
        QVERIFY(!values.isEmpty());
        // The progress is measured in the width of the window, not in per cent: it ends at the
        // whole part of that width, and no value on the way may lie outside 0 to the width.
        QCOMPARE(values.last(), double(int(page->windowWidth())));
        for (double v : values)
            QVERIFY(v >= 0 && v <= page->windowWidth());
    }

    void signedOutSendsNothing()
    {
        ArticleDetail *page = open(1400, false);
        QVERIFY(page);
        page->Model()->setCommentText(QStringLiteral("аноним"));
        // Without a user the call ends quietly: no request, no dialog, and the text stays in the
        // form.
        QCoro::waitFor(page->SendComment());
        QVERIFY(shell.site->server().journalFor(Views::CommentServer::AddPath).isEmpty());
        QVERIFY(shell.dialogs->shown.isEmpty());
        QCOMPARE(page->Model()->CommentText(), QStringLiteral("аноним"));
    }

    // ---- rating and deleting

    void rate_data()
    {
        QTest::addColumn<bool>("signedIn");
        // The value that the test puts into ComVoted: 0 lets the vote through, 1 means already
        // voted, 2 the reader's own comment.
        QTest::addColumn<int>("voted");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("title");
        QTest::newRow("up") << true << 0 << "add" << QString() << QString();
        QTest::newRow("down") << true << 0 << "subtract" << QString() << QString();
        QTest::newRow("already voted") << true << 1 << "add" << Texts::AlreadyVotedText << QString();
        QTest::newRow("own comment") << true << 2 << "subtract" << Texts::OwnCommentVoteText << QString();
        QTest::newRow("signed out") << false << 0 << "add" << Texts::VoteSignInText << Texts::VoteSignInTitle;
    }
    void rate()
    {
        QFETCH(bool, signedIn);
        QFETCH(int, voted);
        QFETCH(QString, action);
        QFETCH(QString, dialog);
        QFETCH(QString, title);
        ArticleDetail *page = open(1400, signedIn);
        QVERIFY(page);
        // Someone else's comment the customer has not voted on.
        Data::CommentsSchema *target = nullptr;
        // Must be a comment that the server would let the customer vote on, or the rows that
        // expect success would be refused there.
        for (const auto &c : page->Model()->CommentsModel()->CommentsList())
            if (c->UserID() != shell.site->server().customer().uid && c->ComVoted() == 0) {
                target = c.data();
                break;
            }
        QVERIFY(target);
        // Set on the page's record alone, the server knows nothing of it. The refusals in the
        // table come from the page itself, which is why no request may be in the journal for them.
        target->setComVoted(voted);
        // A reply being written stays a reply.
        page->ReplyTo_Click(comment(page, 0));
        // Rating and replying both start from a comment, so this makes sure that a vote does not
        // turn the reply target to the rated one.
        const QString replyTo = page->replyToId();
        const int rating = target->CR();
        if (action == QLatin1String("add"))
            page->RateUp_Click(target);
        else
            page->RateDown_Click(target);
        const QString path = Views::CommentServer::RatePath;
        if (!dialog.isEmpty()) {
            QTRY_COMPARE(shell.dialogs->shown.size(), 1);
            QCOMPARE(shell.dialogs->shown.first().Content, dialog);
            QCOMPARE(shell.dialogs->shown.first().Title, title);
            QCOMPARE(shell.dialogs->shown.first().Labels, QStringList{"OK"});
            QVERIFY(shell.site->server().journalFor(path).isEmpty());
            return;
        }
        // The click handler does not wait for the answer, so the test does. The rating must then
        // have moved by exactly one: from 5 to 6 for add, to 4 for subtract.
        QTRY_COMPARE(target->ComVoted(), 1);
        QCOMPARE(target->CR(), rating + (action == QLatin1String("add") ? 1 : -1));
        const auto entry = shell.site->server().journalFor(path).first();
        QCOMPARE(entry.formNames(), (QStringList{"auth_code", "cid", "action"}));
        QCOMPARE(entry.formValue(QStringLiteral("action")), action);
        QCOMPARE(page->replyToId(), replyTo);
        QTRY_COMPARE(page->Model()->PostModel()->ProgressBarVisibility(), Data::Visibility::Collapsed);
    }

    void rateRefusedByTheServer()
    {
        ArticleDetail *page = open(1400);
        QVERIFY(page);
        // The customer's own comment, as the server sees it.
        Data::CommentsSchema *target = nullptr;
        for (const auto &c : page->Model()->CommentsModel()->CommentsList())
            if (c->UserID() == shell.site->server().customer().uid)
                target = c.data();
        if (!target)
            QSKIP("the sample article has no comment of the customer");
        // Takes away the mark by which the page would turn the vote down itself. The request then
        // goes out, and it is the server's refusal that the reader sees, with the rating left
        // alone.
        target->setComVoted(0);
        const int rating = target->CR();
        page->RateUp_Click(target);
        QTRY_COMPARE(shell.dialogs->shown.size(), 1);
        QCOMPARE(shell.dialogs->shown.first().Title, Texts::FailureTitle);
        QCOMPARE(shell.dialogs->shown.first().Content, Views::CommentServer::failureMessage(QStringLiteral("Вы не можете голосовать за свой комментарий")));
        QCOMPARE(target->CR(), rating);
    }

    void deleteComment_data()
    {
        QTest::addColumn<bool>("moderator");
        QTest::addColumn<bool>("refused");
        QTest::newRow("moderator") << true << false;
        QTest::newRow("moderator, refused") << true << true;
        QTest::newRow("customer") << false << false;
    }
    void deleteComment()
    {
        QFETCH(bool, moderator);
        QFETCH(bool, refused);
        ArticleDetail *page = open(1400, true, 0, moderator);
        QVERIFY(page);
        Data::CommentsSchema *target = comment(page, 3);
        // Ids are copied first, as the record goes away with the deletion and target must not be
        // used after it.
        const QString cid = target->ComID();
        // The comment just before the deleted one, to show that the right one went and its
        // neighbour stayed.
        const QString before = comment(page, 2)->ComID();
        const int count = int(page->Model()->CommentsModel()->CommentsList().size());
        if (refused)
            shell.site->server().setFault(Views::CommentServer::DeletePath,
                                          DevServerFault::rawBody("{\"auth_code\":\"\",\"cid\":\"1\",\"code\":6,\"msg\":\"Недостаточно прав для удаления\"}"));
        const QString path = Views::CommentServer::DeletePath;
        if (!moderator) {
            // Signed in, but no moderator: the whole deletion runs and sends nothing.
            QCoro::waitFor(page->DeleteComment(cid, 2));
            page->DeleteComment(target);
            QVERIFY(shell.site->server().journalFor(path).isEmpty());
            QVERIFY(commentById(page, cid));
            QVERIFY(shell.dialogs->shown.isEmpty());
            return;
        }
        page->DeleteComment(target);
        QTRY_COMPARE(shell.site->server().journalFor(path).size(), 1);
        QCOMPARE(shell.site->server().journalFor(path).first().formNames(), (QStringList{"auth_code", "cid"}));
        // The server's message is shown without a title, unlike a refused send or vote, and the
        // comment must still be in the list.
        if (refused) {
            QTRY_COMPARE(shell.dialogs->shown.size(), 1);
            QCOMPARE(shell.dialogs->shown.first().Title, QString());
            QCOMPARE(shell.dialogs->shown.first().Content, Views::CommentServer::failureMessage(QStringLiteral("Недостаточно прав для удаления")));
            QVERIFY(commentById(page, cid));
            return;
        }
        // The comment leaves the list after the server has answered, not at the click, so its
        // absence is waited for.
        QTRY_VERIFY(!commentById(page, cid));
        QCOMPARE(int(page->Model()->CommentsModel()->CommentsList().size()), count - 1);
        QVERIFY(commentById(page, before));
        QVERIFY(shell.dialogs->shown.isEmpty());
    }

    // ---- screenshots for review

    void screenshots_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("name");
        QTest::newRow("wide light") << 1400 << false << "article-form-1400-light";
        QTest::newRow("wide dark") << 1400 << true << "article-form-1400-dark";
        QTest::newRow("narrow light") << 400 << false << "article-form-400-light";
        QTest::newRow("narrow dark") << 400 << true << "article-form-400-dark";
    }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        QFETCH(QString, name);
        // Set before the page is built, so that it is drawn in this theme from the start. The
        // theme belongs to the whole process; each row sets it one way or the other and so does
        // not depend on the row before.
        Platform::Theme::instance().setRequestedTheme(dark ? Platform::ElementTheme::Dark : Platform::ElementTheme::Light);
        ArticleDetail *page = open(width);
        QVERIFY(page);
        if (width < 600) {
            // On a narrow page the form sits with the comments, on the second pivot item, and
            // would otherwise be out of the picture.
            page->setPivotIndex(1);
            // Once the pivot has settled on the comments.
            QTRY_COMPARE(shell.findInWindow(QStringLiteral("CommentGridPivot"))->mapToScene(QPointF(0, 0)).x(), 0.0);
        }
        page->ReplyTo_Click(comment(page, 1));
        page->Model()->setCommentText(QStringLiteral("Отличная статья, спасибо!"));
        // Both layouts have their own copy of the form, and those in the pivot carry the suffix
        // Pivot. The picture is taken once the copy that belongs to this width can be seen.
        QTRY_VERIFY(shell.findInWindow(QString::fromLatin1(width < 600 ? "ReplyToPanelPivot" : "ReplyToPanel"))->isVisible());
        QVERIFY(shell.screenshot(name + QStringLiteral("-open")));
        // Added after the first picture, so each row gives two: the form with text and reply line,
        // then the same with the thumbnails.
        attach(page, 3);
        QTRY_VERIFY(shell.findInWindow(QString::fromLatin1(width < 600 ? "PhotosPanelPivot" : "PhotosPanel"))->isVisible());
        QVERIFY(shell.screenshot(name + QStringLiteral("-pictures")));
    }
};

QTEST_MAIN(tst_ArticleWriting)
#include "tst_ArticleWriting.moc"
