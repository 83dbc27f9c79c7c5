// Writing comments as a user does, in the real shell against the test server: typing into the
// form's text field, pressing its send, attach and reply buttons and the buttons of the comments.
// What one press sends while the form changes, answers lost on the way, failed edits, and where
// the list stands afterwards.
#include "ListScrolling.h"
#include "ShellHarness.h"
#include "Views/ArticleDetail/ArticleDetail.h"
#include "Views/ArticleDetail/ArticleTexts.h"
#include "Views/ArticleDetail/CommentServer.h"
#include "framework/ListViewExtensions.h"
#include "framework/WindowBounds.h"
#include "platform/FilePicker.h"
#include "platform/Http.h"

#include <QCoroTask>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace Veltora;
using Views::ArticleDetail;
using Views::CommentServer;
namespace Texts = Views::ArticleTexts;

// Declared at global scope, outside the anonymous namespace, so that a fault can travel through
// QVariant. The "how" column of failedEditKeepsItsText_data and its QFETCH need this to hold a
// DevServerFault.
Q_DECLARE_METATYPE(DevServerFault)

namespace {
// Long enough for a test to act while the server holds its answer.
constexpr int HeldAnswerMs = 4000;
} // namespace

// Each test runs on a shell that init() sets up and cleanup() tears down. A test opens an article
// with open(), sets a server fault if it needs one, creates its signal spy, presses the real
// buttons and then compares the server's journal with the form and the list. The fault and the spy
// come before the press, because a request or signal that got ahead of them would be missed.
class tst_CommentSending : public QObject
{
    Q_OBJECT
    Test::ShellHarness shell;
    // One directory for the whole run, removed with the test object. Files are told apart by name
    // only, so writing a name again replaces the earlier picture.
    QTemporaryDir pictures;
    // Read at the moment the picker is called, so it has to be filled before the attach button is
    // pressed.
    QStringList picked;  // what the stand-in picker answers

    // Looked up anew on each call and null while another page is current, which is what open()
    // polls for.
    ArticleDetail *article() const { return Test::ShellHarness::current<ArticleDetail>(); }
    DevServer &server() { return shell.site->server(); }
    // writeOwnComment() and lostAnswerStoresOneComment() rely on this being the article that
    // open() shows for row 0.
    QString firstPid() { return server().articleIds().first(); }
    // The feed row of the first page's article with the most comments.
    int busiestRow()
    {
        // Only the first page counts, because the result is used as a row of the feed as it is
        // right after the start.
        const QStringList ids = server().articleIds().mid(0, DevServer::feedPageSize);
        // The comparison is strict, so the earliest row wins a tie: counts of 3, 7 and 7 give row
        // 1. An empty or single-entry list gives row 0.
        int best = 0;
        for (int i = 1; i < ids.size(); ++i)
            if (server().commentIds(ids.at(i)).size() > server().commentIds(ids.at(best)).size())
                best = i;
        return best;
    }

    // Starts the shell signed in as the customer (or the moderator) and opens the feed's first
    // article; the page once loaded.
    ArticleDetail *open(int width = 1400, bool moderator = false, int row = 0)
    {
        // The bounds and the stored sign-in must be in place before shell.start(), which builds
        // the window and the session from them. cleanup() takes the bounds back.
        Controls::WindowBounds::setForTests(QRectF(0, 0, width, 760));
        shell.storeSignedIn(moderator ? server().moderator() : server().customer());
        if (!shell.start(width))
            return nullptr;
        // Remembered before the navigation, so that the page which arrives can be checked against
        // the article that was asked for.
        const QString pid = shell.feedArticle(row)->PID();
        shell.newsPage()->OnItemSelectionChanged(shell.feedArticle(row));
        if (!QTest::qWaitFor([this] { return article() != nullptr; }, Test::LoadTimeoutMs))
            return nullptr;
        ArticleDetail *page = article();
        // The flag covers a load that ended before the spy existed, the wait one that is still
        // running. Waiting alone would time out on a page that is already loaded.
        QSignalSpy done(page, &ArticleDetail::NavigationDone);
        if (!page->navigationDone() && !done.wait(Test::LoadTimeoutMs))
            return nullptr;
        // Being on some article page is not enough: the helpers that use firstPid() would then
        // speak of a different article than the one on screen.
        if (page->pid() != pid)
            return nullptr;
        // In the narrow layout the comments are on the second pivot page. The wait lasts until its
        // grid stands at scene x 0, so that no click is aimed at an item that is still sliding.
        if (width < 600) {
            page->setPivotIndex(1);
            if (!QTest::qWaitFor([this] {
                    QQuickItem *grid = shell.find(QStringLiteral("CommentGridPivot"));
                    return grid && grid->mapToScene(QPointF(0, 0)).x() == 0.0;
                }, Test::LoadTimeoutMs))
                return nullptr;
        }
        return page;
    }

    // The customer's own comment, written before the page opens, as an answer to the first one.
    QString writeOwnComment(const QString &text)
    {
        // Posts straight to the server, past the form, so it needs no open page. Call it before
        // open(), so that the page loads its list with this comment in it.
        const auto customer = server().customer();
        const QString pid = firstPid();
        const Platform::FormFields fields{{"auth_code", customer.authCode()}, {"pid", pid}, {"comment", text},
                                          {"parent_cid", server().commentIds(pid).first()}, {"device", "Desktop"}};
        const auto reply = QCoro::waitFor(Platform::Http::postForm(QUrl(shell.site->url(CommentServer::AddPath)), fields));
        // An answer that is not a JSON object, or has no cid, ends as an empty string here rather
        // than an error, so a caller that depends on the id should check it.
        return QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("cid")).toString();
    }

    // The plain pointer belongs to the model's list and is null for an index out of range. A
    // reload may drop the record, so keep the ComID across a send or a deletion and look the
    // comment up again.
    Data::CommentsSchema *comment(ArticleDetail *page, int index) const
    {
        const auto list = page->Model()->CommentsModel()->CommentsList();
        return index >= 0 && index < list.size() ? list.at(index).data() : nullptr;
    }
    // Null when no comment has the id; deletionShowsThePreviousComment() waits for exactly that.
    Data::CommentsSchema *commentById(ArticleDetail *page, const QString &cid) const
    {
        for (const auto &c : page->Model()->CommentsModel()->CommentsList())
            if (c && c->ComID() == cid)
                return c.data();
        return nullptr;
    }
    // Gives the row in the model, or -1 when the id is missing. The same number serves as the row
    // in the view.
    int indexOf(ArticleDetail *page, const QString &cid) const
    {
        const auto list = page->Model()->CommentsModel()->CommentsList();
        for (int i = 0; i < list.size(); ++i)
            if (list.at(i)->ComID() == cid)
                return i;
        return -1;
    }
    // The comments the customer wrote with this text in it.
    int storedWith(ArticleDetail *page, const QString &text) const
    {
        // The match is on the text alone, so a test has to type words that no other comment of the
        // article contains.
        int n = 0;
        for (const auto &c : page->Model()->CommentsModel()->CommentsList())
            if (c->ComContent().contains(text))
                ++n;
        return n;
    }
    static int lastVisibleIndex(QQuickItem *list)
    {
        // Stays -1 when the point lies on no row, for example below the end of a short list.
        int index = -1;
        // indexAt() takes content coordinates, so the scroll offset is added. With contentY 500
        // and height 700 the probe is at 1198, two pixels above the lower edge, which keeps it
        // inside the view.
        const qreal y = list->property("contentY").toReal() + list->height() - 2;
        QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, 1), Q_ARG(qreal, y));
        return index;
    }
    static bool inView(QQuickItem *list, int index)
    {
        // Both ends count, and so does a row that is only partly visible: with rows 4 to 9 on
        // screen, 4 and 9 are in view and 10 is not. A -1 from either probe makes the answer
        // false.
        const int first = Controls::ListViewExtensions::GetFirstVisibleIndex(list);
        return index >= 0 && first >= 0 && first <= index && lastVisibleIndex(list) >= index;
    }

    // Every item of that name the user can see, popups included.
    QQuickItem *shown(const QString &name, QQuickItem *root = nullptr) const
    {
        // Walks the item tree level by level and passes over hidden items of the same name, such
        // as the form copy of the other layout. A null root means the whole window, which is also
        // what a nested shown() that found nothing passes in.
        QList<QQuickItem *> pending{root ? root : shell.window()->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem *next = pending.takeFirst();
            if (next->objectName() == name && next->isVisible())
                return next;
            pending.append(next->childItems());
        }
        // Null is a normal answer: tests use it to state that a panel has gone.
        return nullptr;
    }
    // A click on the item where the user sees it.
    bool click(QQuickItem *item) const { return shell.clickItem(item); }
    bool clickShown(const QString &name) const { return click(shown(name)); }
    // The form's own items: the wide copy, or the pivot's in the narrow layout.
    QString formItem(ArticleDetail *page, const QString &name) const
    {
        // The two layouts have separate items, so "SendButton" becomes "SendButtonPivot" when the
        // page is a pivot. The form helpers below go through here, which lets one test body run in
        // both widths.
        return page->IsPivot() ? name + QStringLiteral("Pivot") : name;
    }
    bool type(ArticleDetail *page, const QString &text) const
    {
        // Typing adds to what the field already holds: with "До правки" loaded by Edit, typing " и
        // после" leaves "До правки и после".
        return shell.typeInto(formItem(page, QStringLiteral("txtNewComment")), text);
    }
    bool pressSend(ArticleDetail *page) const { return shell.clickNamed(formItem(page, QStringLiteral("SendButton"))); }
    bool pressAttach(ArticleDetail *page) const { return shell.clickNamed(formItem(page, QStringLiteral("AttachButton"))); }
    // The panel is shown for a reply and for an edit alike; pressing it ends that state and leaves
    // the typed text alone.
    bool pressReplyPanel(ArticleDetail *page) const { return shell.clickNamed(formItem(page, QStringLiteral("ReplyToPanel"))); }

    // One of a comment's own buttons ("Reply", "Edit"), with the comment brought into view first.
    QQuickItem *commentButton(ArticleDetail *page, Data::CommentsSchema *comment, const QString &name) const
    {
        QQuickItem *list = page->commentsList();
        const int index = indexOf(page, comment->ComID());
        // A ListView creates delegates only around its visible part, so a comment further away has
        // no button to find until the list is moved to it.
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 4 /* Contain */));
        QQuickItem *found = nullptr;
        // Delegates may appear only after some turns of the event loop, so the whole tree is
        // searched again on each try. The result is not needed, because a null found already tells
        // of the timeout.
        [[maybe_unused]] const bool laidOut = QTest::qWaitFor([&] {
            QList<QQuickItem *> pending{list};
            while (!pending.isEmpty() && !found) {
                // The name prefix picks out comment delegates, and the pointer held in their item
                // property decides which comment it is. The record passed in therefore has to be
                // the one the list currently shows, not one from before a reload.
                QQuickItem *next = pending.takeFirst();
                if (next->objectName().startsWith(QLatin1String("ArticleComment"))
                    && next->property("item").value<QObject *>() == comment)
                    found = next;
                pending.append(next->childItems());
            }
            return found != nullptr;
        }, Test::LoadTimeoutMs);
        if (!found)
            return nullptr;
        // The second walk begins at this comment's delegate, so the button of the same name on a
        // neighbouring comment cannot be taken. Visibility is not checked:
        // editOfferedOnlyWhereItWorks() needs the hidden button as well.
        QList<QQuickItem *> pending{found};
        while (!pending.isEmpty()) {
            QQuickItem *next = pending.takeFirst();
            if (next->objectName() == name)
                return next;
            pending.append(next->childItems());
        }
        return nullptr;
    }

    QString writePicture(const QString &name, int width)
    {
        QImage image(width, 70, QImage::Format_RGB32);
        // The width also sets the hue, so pictures of different widths differ in their bytes,
        // which is how the tests recognise them. Width 120 gives 4440 % 360 = 120, width 125 gives
        // 4625 % 360 = 305.
        image.fill(QColor::fromHsv((width * 37) % 360, 160, 200));
        const QString path = pictures.filePath(name);
        image.save(path);
        return path;
    }
    // The picker answers these files; the real attach button is pressed.
    bool attachThroughTheButton(ArticleDetail *page, const QStringList &files)
    {
        // Set before the press, since the picker answers with whatever is here when it is called.
        picked = files;
        // Counting from the present number lets this add to pictures already attached: with two
        // there and one more picked, the wait is for three. Nothing else may change the list
        // meanwhile, as the wait wants the exact sum.
        const int before = page->Model()->SelectedPhotos()->count();
        if (!pressAttach(page))
            return false;
        return QTest::qWaitFor([&] { return page->Model()->SelectedPhotos()->count() == before + int(files.size()); },
                               Test::LoadTimeoutMs);
    }
    static QByteArray bytesOf(const QString &path)
    {
        QFile file(path);
        // A file that cannot be opened gives empty bytes, so the comparison with the uploaded data
        // fails rather than the read.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The addresses a sent text carries after what was typed.
    static QStringList addressesIn(const QString &comment, const QString &typed)
    {
        // The typed text is cut off by its length, so the comment must begin with it. "Три
        // картинки \r\nA \r\nB" leaves " \r\nA \r\nB", which splits into A and B; the empty part
        // before the first separator is skipped.
        return comment.mid(typed.size()).split(QStringLiteral(" \r\n"), Qt::SkipEmptyParts);
    }
    // Blocks in an event loop until the answer is in. Only the body is kept, so an error page
    // shows up as bytes that differ from the picture.
    static QByteArray fetch(const QString &url) { return QCoro::waitFor(Platform::Http::get(QUrl(url))).body; }

    bool waitForSend(QSignalSpy &finished, int count = 1) const
    {
        // The count is the total since the spy was created, not the number still to come: a second
        // send watched by the same spy is awaited with 2.
        return QTest::qWaitFor([&] { return finished.count() >= count; }, Test::LoadTimeoutMs);
    }

private slots:
    void initTestCase()
    {
        Test::ShellHarness::registerTypes();
        QVERIFY(pictures.isValid());
        // The picker is set once for all tests and captures this object, so cleanupTestCase() has
        // to take it out again before the object goes.
        Platform::FilePicker::setPickerForTests([this]() -> QCoro::Task<QStringList> {
            // A copy: co_return of a member moves it out (GCC 12).
            const QStringList answer = picked;
            co_return answer;
        });
    }
    void cleanupTestCase() { Platform::FilePicker::setPickerForTests({}); }
    // A failure here keeps the test function from running on a shell that did not come up.
    void init() { QVERIFY(shell.setUp()); }
    void cleanup()
    {
        // Runs after a failed test too, so a narrow width does not carry over into the next one.
        Controls::WindowBounds::setForTests(std::nullopt);
        shell.tearDown();
    }

    // Typed into the field and sent with the button, in both layouts.
    void typeAndSend_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1400;
        // 400 is below the limit of 600 in open(), so this row goes through the pivot and the
        // form's second set of items.
        QTest::newRow("narrow") << 400;
    }
    void typeAndSend()
    {
        QFETCH(int, width);
        ArticleDetail *page = open(width);
        QVERIFY(page);
        auto *models = page->Model();
        // Half opacity is how the button looks while a press would send nothing; the tests read it
        // as the visible sign of whether the form is ready.
        QCOMPARE(page->SendButtonOpacity(), 0.5);
        // Cyrillic letters and an ampersand have to survive the form encoding: an unescaped &
        // would end the field early, and the journal would hold only the first half.
        const QString typed = QStringLiteral("Набрано руками & отправлено кнопкой");
        QVERIFY(type(page, typed));
        QCOMPARE(models->CommentText(), typed);
        QTRY_COMPARE(page->SendButtonOpacity(), 1.0);
        QSignalSpy finished(page, &ArticleDetail::CommentSendFinished);
        QVERIFY(pressSend(page));
        QVERIFY(waitForSend(finished));
        QCOMPARE(finished.first().first().toBool(), true);
        const auto sent = server().journalFor(CommentServer::AddPath);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().formValue(QStringLiteral("comment")), typed);
        // The field must be absent, not merely empty, since its presence is what makes a comment
        // an answer.
        QVERIFY(!sent.first().hasForm(QStringLiteral("parent_cid")));
        QCOMPARE(models->CommentText(), QString());
        // The model and the visible field are checked separately, as clearing one without the
        // other would leave the user looking at text that was already sent.
        QCOMPARE(shown(formItem(page, QStringLiteral("txtNewComment")))->property("text").toString(), QString());
        QCOMPARE(page->SendButtonOpacity(), 0.5);
        // Only the words before the ampersand are looked for, because ComContent holds HTML, where
        // that character may be written as an entity.
        QCOMPARE(storedWith(page, QStringLiteral("Набрано руками")), 1);
    }

    // After a send the list shows the new comment: a new one at the end of a long list, an
    // answer while the reader has scrolled away from it.
    void sendBringsTheCommentIntoView_data()
    {
        QTest::addColumn<bool>("reply");
        QTest::newRow("new comment") << false;
        QTest::newRow("answer") << true;
    }
    void sendBringsTheCommentIntoView()
    {
        QFETCH(bool, reply);
        ArticleDetail *page = open(1400, false, busiestRow());
        QVERIFY(page);
        QQuickItem *list = page->commentsList();
        // The list has to be longer than the view, or the new comment would be visible without any
        // scrolling and the test would prove nothing.
        QVERIFY(page->Model()->CommentsModel()->CommentsList().size() > 20);
        QString target;
        if (reply) {
            Data::CommentsSchema *answered = page->Model()->CommentsModel()->CommentsList().first().data();
            // The list is reloaded after the send: its records may not outlive it.
            target = answered->ComID();
            QVERIFY(click(commentButton(page, answered, QStringLiteral("Reply"))));
            QTRY_VERIFY(shown(QStringLiteral("ReplyToPanel")));
            QCOMPARE(page->Model()->ReplyToText(), Texts::ReplyToPrefix + answered->ComAuthor());
        }
        const QString typed = reply ? QStringLiteral("Ответ на первый") : QStringLiteral("Новый в конце");
        // Typed before the list is moved, so that the position set below is the one the press
        // finds.
        QVERIFY(type(page, typed));
        if (reply) {
            QVERIFY(Test::scrollListToEnd(list));
            // The answer belongs near the first comment, so row 1 must be out of sight before the
            // press; otherwise the final check could pass on a list that never moved.
            QTRY_VERIFY(!inView(list, 1));
        } else {
            // The view may hold fewer rows than the model for a while. Positioning waits for them,
            // so that rows arriving later do not upset it. Mode 0 puts row 0 at the top, far from
            // where the new comment will appear.
            QTRY_VERIFY(Controls::ListViewExtensions::itemCount(list) > 12);
            QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 0), Q_ARG(int, 0));
            QTRY_COMPARE(Controls::ListViewExtensions::GetFirstVisibleIndex(list), 0);
        }
        QSignalSpy finished(page, &ArticleDetail::CommentSendFinished);
        QVERIFY(pressSend(page));
        QVERIFY(waitForSend(finished));
        const auto sent = server().journalFor(CommentServer::AddPath);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().formValue(QStringLiteral("parent_cid")), reply ? target : QString());
        int index = -1;
        // Read after the send, so this is the reloaded list and not the one the test started from.
        const auto comments = page->Model()->CommentsModel()->CommentsList();
        for (int i = 0; i < comments.size(); ++i)
            if (comments.at(i)->ComContent().contains(typed))
                index = i;
        // Rules out both a missing comment (-1) and one placed first: an answer stands below its
        // target and a new comment below all others.
        QVERIFY(index > 0);
        if (!reply)
            QCOMPARE(index, int(comments.size()) - 1);
        // Retried, because the scroll can come after the finished signal. The message names the
        // row and the visible range, for example "31 not in 0..6".
        QTRY_VERIFY2(inView(list, index), qPrintable(QStringLiteral("%1 not in %2..%3").arg(index)
                                                         .arg(Controls::ListViewExtensions::GetFirstVisibleIndex(list))
                                                         .arg(lastVisibleIndex(list))));
        // A finished send also ends the reply, so the next comment does not become an answer by
        // accident.
        QVERIFY(!shown(QStringLiteral("ReplyToPanel")));
    }

    // The panel's tap ends the reply; what was typed stays and goes as a new comment.
    void cancelledReplyKeepsTheText()
    {
        ArticleDetail *page = open();
        QVERIFY(page);
        Data::CommentsSchema *answered = page->Model()->CommentsModel()->CommentsList().first().data();
        QVERIFY(click(commentButton(page, answered, QStringLiteral("Reply"))));
        const QString typed = QStringLiteral("Передумал отвечать");
        QVERIFY(type(page, typed));
        QVERIFY(pressReplyPanel(page));
        QTRY_VERIFY(!shown(QStringLiteral("ReplyToPanel")));
        // Ending the reply clears the target but not the text, so both are checked before the
        // press.
        QVERIFY(page->replyToId().isEmpty());
        QCOMPARE(page->Model()->CommentText(), typed);
        QSignalSpy finished(page, &ArticleDetail::CommentSendFinished);
        QVERIFY(pressSend(page));
        QVERIFY(waitForSend(finished));
        const auto sent = server().journalFor(CommentServer::AddPath);
        QCOMPARE(sent.size(), 1);
        QVERIFY(!sent.first().hasForm(QStringLiteral("parent_cid")));
        QCOMPARE(sent.first().formValue(QStringLiteral("comment")), typed);
    }

    // Pictures picked with the attach button go up in their order, and their addresses follow
    // the text in the same order, also when some were uploaded by an earlier failed send.
    void picturesKeepTheirOrder()
    {
        ArticleDetail *page = open();
        QVERIFY(page);
        // Three different widths, so that each file has its own bytes and a swapped order would
        // show.
        const QStringList files{writePicture(QStringLiteral("first.png"), 120), writePicture(QStringLiteral("second.png"), 140),
                                writePicture(QStringLiteral("third.png"), 160)};
        QVERIFY(attachThroughTheButton(page, files.mid(0, 2)));
        // The names count from 0, so AttachedPicture1 is the second picture; once it is shown,
        // both are.
        QTRY_VERIFY(shown(QStringLiteral("AttachedPicture1"), shown(QStringLiteral("PhotosPanel"))));
        const QString typed = QStringLiteral("Три картинки");
        QVERIFY(type(page, typed));
        // The comment is refused after the upload: the two pictures have their addresses.
        server().setFault(CommentServer::AddPath, DevServerFault::httpStatus(500));
        // One spy watches both sends, which is why the second wait below asks for 2 and reads
        // last().
        QSignalSpy finished(page, &ArticleDetail::CommentSendFinished);
        QVERIFY(pressSend(page));
        QVERIFY(waitForSend(finished));
        QCOMPARE(finished.first().first().toBool(), false);
        QTRY_COMPARE(page->SendButtonOpacity(), 1.0);
        // The failed send leaves the pictures attached, so the next press can use them with the
        // addresses they already have.
        QCOMPARE(page->Model()->SelectedPhotos()->count(), 2);
        QVERIFY(attachThroughTheButton(page, files.mid(2)));
        // The fault set above was spent on the first send, so this press reaches the server
        // normally.
        QVERIFY(pressSend(page));
        QVERIFY(waitForSend(finished, 2));
        QCOMPARE(finished.last().first().toBool(), true);

        const auto uploads = server().journalFor(CommentServer::UploadPath);
        // One upload per press: the first carries two files, the second just the third picture,
        // while the final comment still lists three addresses.
        QCOMPARE(uploads.size(), 2);
        QCOMPARE(uploads.at(0).files.size(), 2);
        QCOMPARE(uploads.at(0).files.at(0).data, bytesOf(files.at(0)));
        QCOMPARE(uploads.at(0).files.at(1).data, bytesOf(files.at(1)));
        // Only the new one the second time.
        QCOMPARE(uploads.at(1).files.size(), 1);
        QCOMPARE(uploads.at(1).files.at(0).data, bytesOf(files.at(2)));
        // last(), because the refused comment went to the same path before this one.
        const QString comment = server().journalFor(CommentServer::AddPath).last().formValue(QStringLiteral("comment"));
        QVERIFY(comment.startsWith(typed));
        const QStringList urls = addressesIn(comment, typed);
        QCOMPARE(urls.size(), 3);
        // Fetching each address and comparing bytes ties its position in the text to the picture
        // picked at that position.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(fetch(urls.at(i)), bytesOf(files.at(i)));
        QCOMPARE(page->Model()->SelectedPhotos()->count(), 0);
    }

    // ---- what one press sends while the form changes

    // Cancelling the reply while the pictures go up: the reply goes as it was pressed.
    void replyCancelledDuringTheUpload()
    {
        ArticleDetail *page = open();
        QVERIFY(page);
        Data::CommentsSchema *answered = page->Model()->CommentsModel()->CommentsList().first().data();
        // Copied now, as the record may be gone once the send has reloaded the list.
        const QString target = answered->ComID();
        QVERIFY(click(commentButton(page, answered, QStringLiteral("Reply"))));
        const QString typed = QStringLiteral("Ответ с картинкой");
        QVERIFY(type(page, typed));
        QVERIFY(attachThroughTheButton(page, {writePicture(QStringLiteral("reply.png"), 130)}));
        server().setFault(CommentServer::UploadPath, DevServerFault::delay(HeldAnswerMs));
        QSignalSpy finished(page, &ArticleDetail::CommentSendFinished);
        QVERIFY(pressSend(page));
        // The request has arrived and its answer is held, so the cancel below falls inside the
        // upload and not before it.
        QTRY_COMPARE(server().journalFor(CommentServer::UploadPath).size(), 1);
        QVERIFY(pressReplyPanel(page));
        QTRY_VERIFY(!shown(QStringLiteral("ReplyToPanel")));
        // Still sending after the cancel: without this the test could pass on a send that had
        // ended earlier.
        QVERIFY(page->isSending());
        QVERIFY(waitForSend(finished));
        QCOMPARE(finished.first().first().toBool(), true);
        const auto sent = server().journalFor(CommentServer::AddPath);
        QCOMPARE(sent.size(), 1);
        // The target is the one that stood in the form at the press, though the form had none by
        // the time the comment went out.
        QCOMPARE(sent.first().formValue(QStringLiteral("parent_cid")), target);
        const QString comment = sent.first().formValue(QStringLiteral("comment"));
        QVERIFY2(comment.startsWith(typed + QStringLiteral(" \r\n")), qPrintable(comment));
        QCOMPARE(addressesIn(comment, typed).size(), 1);
        // What was sent is gone from the form.
        QCOMPARE(page->Model()->CommentText(), QString());
        QCOMPARE(page->Model()->SelectedPhotos()->count(), 0);
    }

    // Edit on another own comment while the first edit's picture goes up: the first edit goes
    // to the first comment, the second waits in the form.
    void anotherEditDuringTheUpload()
    {
        const QString firstText = QStringLiteral("Первый свой");
        const QString secondText = QStringLiteral("Второй свой");
        // Both are written before open(), so that the page's first list already has them, each
        // with its Edit button.
        const QString first = writeOwnComment(firstText);
        const QString second = writeOwnComment(secondText);
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        ArticleDetail *page = open();
        QVERIFY(page);
        Data::CommentsSchema *mine = commentById(page, first);
        QVERIFY(mine);
        QVERIFY(click(commentButton(page, mine, QStringLiteral("Edit"))));
        QTRY_COMPARE(page->Model()->CommentText(), firstText);
        QVERIFY(type(page, QStringLiteral(" правка")));
        QVERIFY(attachThroughTheButton(page, {writePicture(QStringLiteral("edit.png"), 150)}));
        server().setFault(CommentServer::UploadPath, DevServerFault::delay(HeldAnswerMs));
        QSignalSpy finished(page, &ArticleDetail::CommentSendFinished);
        QVERIFY(pressSend(page));
        QTRY_COMPARE(server().journalFor(CommentServer::UploadPath).size(), 1);
        // Edit replaces the form's text and target in the middle of the first send, which must go
        // on with the values it took at the press.
        QVERIFY(click(commentButton(page, commentById(page, second), QStringLiteral("Edit"))));
        QTRY_COMPARE(page->Model()->CommentText(), secondText);
        QVERIFY(page->isSending());
        QVERIFY(waitForSend(finished));
        QCOMPARE(finished.first().first().toBool(), true);
        const auto edits = server().journalFor(CommentServer::EditPath);
        QCOMPARE(edits.size(), 1);
        QCOMPARE(edits.first().formValue(QStringLiteral("cid")), first);
        // The first edit is its old text, the typed addition and then the picture's address, with
        // nothing of the second comment's text.
        QVERIFY(edits.first().formValue(QStringLiteral("comment")).startsWith(firstText + QStringLiteral(" правка \r\n")));
        // The send reloads the list, so the second comment is awaited and looked up by id. Its
        // content must be as first written, in the paragraph tags the server adds.
        QTRY_VERIFY(commentById(page, second));
        QCOMPARE(commentById(page, second)->ComContent(), QStringLiteral("<p>") + secondText + QStringLiteral("</p>"));
        // The second edit is still in the form, for the next press.
        QCOMPARE(page->editId(), second);
        QCOMPARE(page->Model()->CommentText(), secondText);
        QCOMPARE(page->Model()->ReplyToText(), Texts::EditingCaption);
        QVERIFY(shown(QStringLiteral("ReplyToPanel")));
        // Full opacity shows that the first send has released the button and that the waiting edit
        // can be sent.
        QCOMPARE(page->SendButtonOpacity(), 1.0);
    }

    // Typing while a send runs does not allow a second one; what was typed stays for the next.
    void typingDuringTheSendSendsOnce()
    {
        ArticleDetail *page = open();
        QVERIFY(page);
        QVERIFY(type(page, QStringLiteral("первый")));
        server().setFault(CommentServer::AddPath, DevServerFault::delay(HeldAnswerMs));
        QSignalSpy finished(page, &ArticleDetail::CommentSendFinished);
        QVERIFY(pressSend(page));
        QTRY_COMPARE(server().journalFor(CommentServer::AddPath).size(), 1);
        QVERIFY(type(page, QStringLiteral(" и ещё")));
        // The form has text, yet the button stays dimmed: a running send is reason enough on its
        // own.
        QCOMPARE(page->SendButtonOpacity(), 0.5);
        // The click itself succeeds, since it only needs a visible item; that it sent nothing is
        // shown by the journal count below.
        QVERIFY(pressSend(page));
        QVERIFY(page->isSending());
        QVERIFY(waitForSend(finished));
        QCOMPARE(server().journalFor(CommentServer::AddPath).size(), 1);
        QCOMPARE(server().journalFor(CommentServer::AddPath).first().formValue(QStringLiteral("comment")), QStringLiteral("первый"));
        // The form is cleared only if it still holds what was sent. Here the text had grown, so
        // the whole of it stays, including the part already published.
        QCOMPARE(page->Model()->CommentText(), QStringLiteral("первый и ещё"));
        QTRY_COMPARE(page->SendButtonOpacity(), 1.0);
    }

    // A picture removed while the pictures go up is not published; one attached meanwhile stays
    // attached for the next send.
    void picturesChangedDuringTheUpload()
    {
        ArticleDetail *page = open();
        QVERIFY(page);
        // Widths 110 and 125 give hues 110 and 305, so the bytes tell which of the two was
        // published.
        const QStringList files{writePicture(QStringLiteral("kept.png"), 110), writePicture(QStringLiteral("removed.png"), 125)};
        QVERIFY(attachThroughTheButton(page, files));
        const QString typed = QStringLiteral("Одна из двух");
        QVERIFY(type(page, typed));
        server().setFault(CommentServer::UploadPath, DevServerFault::delay(HeldAnswerMs));
        QSignalSpy finished(page, &ArticleDetail::CommentSendFinished);
        QVERIFY(pressSend(page));
        QTRY_COMPARE(server().journalFor(CommentServer::UploadPath).size(), 1);
        // A click on a thumbnail removes that picture; index 1 is removed.png.
        QVERIFY(click(shown(QStringLiteral("AttachedPicture1"), shown(QStringLiteral("PhotosPanel")))));
        // The removal has to be complete first, because the attach helper counts from the number
        // it finds: from 1 it waits for 2.
        QTRY_COMPARE(page->Model()->SelectedPhotos()->count(), 1);
        const QString later = writePicture(QStringLiteral("later.png"), 170);
        QVERIFY(attachThroughTheButton(page, {later}));
        QVERIFY(page->isSending());
        QVERIFY(waitForSend(finished));
        QCOMPARE(finished.first().first().toBool(), true);
        // Both pictures were in the upload, so leaving the removed one out is decided when the
        // comment's text is put together.
        const QString comment = server().journalFor(CommentServer::AddPath).first().formValue(QStringLiteral("comment"));
        const QStringList urls = addressesIn(comment, typed);
        QCOMPARE(urls.size(), 1);
        QCOMPARE(fetch(urls.first()), bytesOf(files.first()));
        // The later picture was not sent and is still there.
        QCOMPARE(page->Model()->SelectedPhotos()->count(), 1);
        QCOMPARE(page->Model()->SelectedPhotos()->items().first()->ImageStream, bytesOf(later));
        QCOMPARE(page->Model()->CommentText(), QString());
    }

    // ---- answers that do not arrive, refusals

    // The server stored the comment and the answer was lost: one comment, a failure the user
    // sees, the list reloaded to show it, the text still in the form.
    void lostAnswerStoresOneComment()
    {
        ArticleDetail *page = open();
        QVERIFY(page);
        // Counted on the server, because the page's own list cannot tell whether a comment was
        // stored before it reloads.
        const int before = int(server().commentIds(firstPid()).size());
        const QString typed = QStringLiteral("Дошёл ли я");
        QVERIFY(type(page, typed));
        server().setFault(CommentServer::AddPath, DevServerFault::lostAnswer(-1));
        QSignalSpy finished(page, &ArticleDetail::CommentSendFinished);
        QVERIFY(pressSend(page));
        QVERIFY(waitForSend(finished));
        QCOMPARE(finished.first().first().toBool(), false);
        // A single request: the form must not repeat a send by itself, as the first one may have
        // been stored, and here it was.
        QCOMPARE(server().journalFor(CommentServer::AddPath).size(), 1);
        QCOMPARE(int(server().commentIds(firstPid()).size()), before + 1);
        QCOMPARE(shell.dialogs->shown.size(), 1);
        QCOMPARE(shell.dialogs->shown.first().Title, Texts::FailureTitle);
        QCOMPARE(shell.dialogs->shown.first().Content, CommentServer::failureMessage(Texts::ReadErrorText));
        // Retried, because the reload that brings the stored comment in may end after the finished
        // signal.
        QTRY_COMPARE(storedWith(page, typed), 1);
        QCOMPARE(page->Model()->CommentText(), typed);
        QTRY_COMPARE(page->SendButtonOpacity(), 1.0);
        // Checked again after the reload, so that a late repeat would be caught too.
        QCOMPARE(server().journalFor(CommentServer::AddPath).size(), 1);
    }

    // A failed edit keeps its text and its target, so that pressing again repeats it.
    void failedEditKeepsItsText_data()
    {
        QTest::addColumn<DevServerFault>("how");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("applied");  // the server has the edit all the same
        // A well-formed answer that carries a refusal: the user is to see the server's own msg.
        // The other two rows have no such message and show the form's connection or reading text.
        QTest::newRow("refused") << DevServerFault::rawBody("{\"auth_code\":\"\",\"cid\":\"\",\"code\":6,\"msg\":\"Нельзя\"}")
                                 << QStringLiteral("Нельзя") << false;
        QTest::newRow("status 500") << DevServerFault::httpStatus(500) << Texts::ConnectErrorText << false;
        QTest::newRow("answer lost") << DevServerFault::lostAnswer(-1) << Texts::ReadErrorText << true;
    }
    void failedEditKeepsItsText()
    {
        QFETCH(DevServerFault, how);
        QFETCH(QString, message);
        QFETCH(bool, applied);
        const QString own = writeOwnComment(QStringLiteral("До правки"));
        ArticleDetail *page = open();
        QVERIFY(page);
        QVERIFY(click(commentButton(page, commentById(page, own), QStringLiteral("Edit"))));
        // Edit fills the field with the stored text; typing before that has happened would mix up
        // the two.
        QTRY_COMPARE(page->Model()->CommentText(), QStringLiteral("До правки"));
        QVERIFY(type(page, QStringLiteral(" и после")));
        server().setFault(CommentServer::EditPath, how);
        QSignalSpy finished(page, &ArticleDetail::CommentSendFinished);
        QVERIFY(pressSend(page));
        QVERIFY(waitForSend(finished));
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(shell.dialogs->shown.size(), 1);
        QCOMPARE(shell.dialogs->shown.first().Content, CommentServer::failureMessage(message));
        QCOMPARE(page->Model()->CommentText(), QStringLiteral("До правки и после"));
        // The target has to survive along with the text, or the next press would post the edit as
        // a new comment.
        QCOMPARE(page->editId(), own);
        QVERIFY(shown(QStringLiteral("ReplyToPanel")));
        QTRY_COMPARE(page->SendButtonOpacity(), 1.0);
        QCOMPARE(server().journalFor(CommentServer::EditPath).size(), 1);
        // With the answer lost the server has the edit, so the list shows "<p>До правки и
        // после</p>"; in the other two rows it stays "<p>До правки</p>".
        const QString expected = QStringLiteral("<p>До правки") + (applied ? QStringLiteral(" и после") : QString()) + QStringLiteral("</p>");
        // The comment is looked up again on each try, so the check follows the list through its
        // reload.
        QTRY_COMPARE(commentById(page, own)->ComContent(), expected);
    }

    // ---- where the list stands, what the form refuses

    // After a deletion the list stands at the comment that came just before the deleted one.
    void deletionShowsThePreviousComment()
    {
        // Signed in as the moderator, since the comment to delete is picked by its position and
        // not by who wrote it.
        ArticleDetail *page = open(1400, true, busiestRow());
        QVERIFY(page);
        QQuickItem *list = page->commentsList();
        const int count = int(page->Model()->CommentsModel()->CommentsList().size());
        QVERIFY(count > 14);
        // The last but one: with 30 comments row 28 goes, row 27 is the one to show and row 29
        // moves up. Standing at the very end of the list is therefore not the same as standing at
        // the right comment.
        const int deleted = count - 2;
        const QString cid = comment(page, deleted)->ComID();
        const QString before = comment(page, deleted - 1)->ComID();
        QTRY_VERIFY(Controls::ListViewExtensions::itemCount(list) > 12);
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 0), Q_ARG(int, 0));
        QTRY_COMPARE(Controls::ListViewExtensions::GetFirstVisibleIndex(list), 0);
        // The previous comment must be out of view beforehand, or the list could pass without
        // moving.
        QVERIFY(lastVisibleIndex(list) < deleted - 1);
        page->DeleteComment(comment(page, deleted));
        QTRY_VERIFY(!commentById(page, cid));
        // Rows before the deleted one keep their index, so the same position must still hold the
        // same comment.
        QCOMPARE(comment(page, deleted - 1)->ComID(), before);
        QTRY_VERIFY2(Controls::ListViewExtensions::GetFirstVisibleIndex(list) <= deleted - 1 && lastVisibleIndex(list) >= deleted - 1,
                     qPrintable(QStringLiteral("%1 not shown: %2..%3").arg(deleted - 1)
                                    .arg(Controls::ListViewExtensions::GetFirstVisibleIndex(list)).arg(lastVisibleIndex(list))));
    }

    // A reply or edit the form refuses leaves the reply being written as it was.
    void refusedTargetKeepsTheReply_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("reply to a deep comment") << "reply";
        QTest::newRow("edit of a deep comment") << "edit";
    }
    void refusedTargetKeepsTheReply()
    {
        QFETCH(QString, action);
        ArticleDetail *page = open();
        QVERIFY(page);
        Data::CommentsSchema *answered = comment(page, 0);
        const QString target = answered->ComID();
        // The page's handler is called directly, as for the deep comment below, which is in no
        // list and so has no button to press.
        page->ReplyTo_Click(answered);
        Data::CommentsSchema deep;
        deep.setComID(QStringLiteral("78"));
        // Level 19 is the first one refused; editOfferedOnlyWhereItWorks() shows 18 still
        // accepted. ComCanEdit is set so that the depth alone is the reason for refusing the edit.
        deep.setComLevel(19);
        deep.setComCanEdit(1);
        if (action == QLatin1String("reply"))
            page->ReplyTo_Click(&deep);
        else
            page->Edit_Click(&deep);
        // The refused call must change neither the target nor the mode; the caption is compared as
        // well, since it is what the user goes by.
        QCOMPARE(page->replyToId(), target);
        QVERIFY(page->editId().isEmpty());
        QCOMPARE(page->Model()->ReplyToText(), Texts::ReplyToPrefix + answered->ComAuthor());
        page->Model()->setCommentText(QStringLiteral("всё ещё ответ"));
        QSignalSpy finished(page, &ArticleDetail::CommentSendFinished);
        QCoro::waitFor(page->SendComment());
        // The signal may have come while waitFor() ran. wait() only counts a further one, so the
        // spy's count is asked first.
        QVERIFY(finished.count() || finished.wait(Test::LoadTimeoutMs));
        QCOMPARE(server().journalFor(CommentServer::AddPath).last().formValue(QStringLiteral("parent_cid")),
                 target);
    }

    // ---- what the comments offer

    // Edit shows only where it works: on the user's own comments that are not too deep.
    void editOfferedOnlyWhereItWorks()
    {
        const QString own = writeOwnComment(QStringLiteral("Мой"));
        ArticleDetail *page = open();
        QVERIFY(page);
        Data::CommentsSchema *mine = commentById(page, own);
        QVERIFY(mine);
        // The record itself allows the edit, so the changes below show the effect of the level
        // alone.
        QVERIFY(mine->ComCanEdit() != 0);
        QQuickItem *edit = commentButton(page, mine, QStringLiteral("Edit"));
        QVERIFY(edit);
        QTRY_VERIFY(edit->isVisible());
        // Changed on the live record, so the button has to follow without a reload. 19 hides it
        // and 18 brings it back, which fixes the limit from both sides.
        mine->setComLevel(19);
        QTRY_VERIFY(!edit->isVisible());
        mine->setComLevel(18);
        QTRY_VERIFY(edit->isVisible());
        // Someone else's comment offers none.
        Data::CommentsSchema *others = nullptr;
        // Keeps the last comment by another user; which one it is does not matter.
        for (const auto &c : page->Model()->CommentsModel()->CommentsList())
            if (c->UserID() != server().customer().uid)
                others = c.data();
        QVERIFY(others);
        // This may scroll the list and drop the delegate that holds the edit button found above,
        // so that pointer is not used from here on.
        QQuickItem *none = commentButton(page, others, QStringLiteral("Edit"));
        QVERIFY(none);
        QVERIFY(!none->isVisible());
    }
};

// Supplies main() with an application object and runs the private slots. As the Q_OBJECT class is
// defined in a .cpp, its moc output has to be included after it.
QTEST_MAIN(tst_CommentSending)
#include "tst_CommentSending.moc"
