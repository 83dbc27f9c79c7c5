// How the shell looks in both themes, at 420 and 1400 pixels: the colours the running pages bind
// checked against the theme's own, the dialogs' titles and scrim, the sign-in dialog's scroll bar,
// the article's pivot headers, comment actions and upload line, the personalisation page's first
// visit, and screenshots of the article, a dialog, the picture viewer and the sign-in dialog.
#include "ShellHarness.h"
#include "Controls/ImageViewer/ImageViewer.h"
#include "Controls/ShellControlsQmlTypes.h"
#include "Views/Additions/AuthPage.h"
#include "Views/ArticleDetail/ArticleDetail.h"
#include "Views/CommentsList.h"
#include "Views/SettingsPages/PersonalizationPage.h"
#include "data/UserSettings.h"
#include "framework/WindowBounds.h"
#include "platform/FilePicker.h"
#include "platform/VideoResolver.h"

#include <QCoroTask>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace Veltora;
using Platform::Theme;
using Views::App;
using Views::ArticleDetail;

namespace {

// The sign-in request's path. dialogTitleWrapsBetweenWords sets its server fault on it, so a 500
// meets the sign-in and the other requests still get their normal answers.
const QString LoginPath = QStringLiteral("/client/main/login.php");

// Warnings of the QML engine while a test runs.
QStringList &warnings()
{
    // A function-local static is built at the first call, so the message handler can write to it
    // whenever Qt calls it.
    static QStringList list;
    return list;
}
// Set once in initTestCase and put back in cleanupTestCase. It may be null, which keepWarnings
// checks before it calls through.
QtMessageHandler previousHandler = nullptr;
void keepWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Only warnings are collected. Messages of the other types go straight on to the handler
    // below.
    if (type == QtWarningMsg)
        warnings().append(message);
    // Passing the message on keeps it in the test's own log, whether or not it was collected here.
    if (previousHandler)
        previousHandler(type, context, message);
}

// HexArgb puts the alpha first, as in "#ff336699", so a failure message also shows a colour that
// is partly transparent.
QString describe(const QColor &a, const QColor &b)
{
    return QStringLiteral("%1 on %2: %3").arg(a.name(QColor::HexArgb), b.name(QColor::HexArgb)).arg(Theme::ContrastRatio(a, b));
}

// Walks the visual tree through childItems() and not the QObject tree, since a view's delegates
// need not be QObject children of it. The root itself can match, and hidden items are returned
// too, so callers filter with isVisible(). takeLast() visits the last child first: the order of
// the result is not the order on screen.
QList<QQuickItem *> descendants(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    QList<QQuickItem *> pending{root};
    while (!pending.isEmpty()) {
        QQuickItem *next = pending.takeLast();
        if (next->objectName() == name)
            found.append(next);
        pending.append(next->childItems());
    }
    return found;
}

// The rectangle starts at 0,0 because the mapping takes the item's own coordinates; starting at
// x(), y() would count its position twice. The result can be compared with the window's size and
// with rectangles of items elsewhere in the tree.
QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

} // namespace

// QTest calls init() and cleanup() around each data row, so each row gets its own shell. The
// picture folder, the message handler and the picker last for the whole run. Within a test the
// order matters: the theme, the presenter and the faults are set first, then the shell is started
// directly or through openArticle(), and only then can the helpers look for items.
class tst_Looks : public QObject
{
    Q_OBJECT
    Test::ShellHarness shell;
    // The folder and the pictures in it go when the test object is destroyed. initTestCase checks
    // that it could be created.
    QTemporaryDir pictures;
    // Read at the moment the picker is called, so a test fills it before it clicks the attach
    // button.
    QStringList picked; // what the stand-in picker answers

    // Asked again at each poll of openArticle(), which accepts null while the page is not there
    // yet.
    ArticleDetail *article() const { return Test::ShellHarness::current<ArticleDetail>(); }

    // Tests call this before the shell starts, so that it comes up in the theme under test.
    void useTheme(const QString &theme) { Data::UserSettings::AddOrUpdateValue(QStringLiteral("Theme"), theme); }
    // The theme in effect and not the stored name. screenshots() compares the two before it trusts
    // any colour.
    static bool dark() { return Theme::instance().EffectiveDark(); }

    // Starts the shell and opens the feed's newest article (comments with pictures); the page once loaded.
    ArticleDetail *openArticle(int width, int height = 800, bool signedIn = false, QString pid = {})
    {
        // The forced bounds match the size the window is started with, so code that asks
        // WindowBounds and code that asks the window agree on the layout. cleanup() removes them.
        Controls::WindowBounds::setForTests(QRectF(0, 0, width, height));
        if (signedIn)
            shell.signIn();
        if (!shell.start(width, height))
            return nullptr;
        // The feed can be asked only after the start above. An empty pid means its first article,
        // while a test that needs certain content names its own.
        const QString best = pid.isEmpty() ? shell.feedArticle(0)->PID() : pid;
        Data::PostNavigation navigation;
        navigation.PostID = best;
        // Goes to the article through the frame, so the article does not have to have a card on
        // screen.
        Test::ShellHarness::frame()->Navigate(QStringLiteral("ArticleDetail"), QVariant::fromValue(navigation));
        ArticleDetail *page = nullptr;
        // The page is ready when several things hold together: it is the article asked for, its
        // navigation has ended, at least one comment row exists (a "Rating" item was built), and
        // the body is no longer rendering and has at least one block. The order of the terms
        // matters, as the null check guards those after it.
        const bool ok = QTest::qWaitFor([&] {
            page = article();
            return page && page->pid() == best && page->navigationDone()
                && !descendants(page->commentsList(), QStringLiteral("Rating")).isEmpty()
                && !page->postItem()->property("Rendering").toBool()
                && page->postItem()->property("Blocks").value<QAbstractItemModel *>()->rowCount() > 0;
        }, Test::LoadTimeoutMs);
        // On a timeout the pointer may be set to a page that is only half loaded, so the result of
        // the wait decides and not the pointer.
        return ok ? page : nullptr;
    }

    bool clickItem(QQuickItem *item) const { return shell.clickItem(item); }
    // The menu's sign-in entry, with the pane opened first where it is folded away.
    Views::AuthPage *openSignIn()
    {
        // A folded pane may keep the entry alive outside the window, so its place is tested and
        // not just its existence. An entry from x = -200 to 20 still intersects the window; the
        // check for a negative left edge catches that case and opens the pane.
        QQuickItem *entry = shell.find(QStringLiteral("AuthorisePageButton"));
        if (!entry || !sceneRect(entry).intersects(QRectF(0, 0, shell.window()->width(), shell.window()->height()))
            || sceneRect(entry).left() < 0)
            (void)shell.clickNamed(QStringLiteral("PaneButton"));
        (void)QTest::qWaitFor([&] {
            // Waits for the pane to stop sliding: the click needs the whole entry between the
            // window's left and right edges. A timeout is not reported here, since the click below
            // then decides the outcome.
            QQuickItem *e = shell.find(QStringLiteral("AuthorisePageButton"));
            return e && sceneRect(e).left() >= 0 && sceneRect(e).right() <= shell.window()->width();
        }, Test::LoadTimeoutMs);
        if (!shell.clickNamed(QStringLiteral("AuthorisePageButton")))
            return nullptr;
        // Two waits, as isOpen() can be true while the dialog is still coming in. The "opened"
        // property of a Qt Quick popup becomes true only when its enter transition is over, so
        // fields are not clicked or measured while they move.
        if (!QTest::qWaitFor([] { return Views::AuthPage::current() && Views::AuthPage::current()->isOpen(); }, Test::LoadTimeoutMs))
            return nullptr;
        if (!QTest::qWaitFor([] { return Views::AuthPage::current()->item()->property("opened").toBool(); }, Test::LoadTimeoutMs))
            return nullptr;
        return Views::AuthPage::current();
    }
    // A wrong password through the real fields and button: the window's own message dialog shows.
    QObject *failSignIn()
    {
        // Runs the whole sign-in each time, so the sign-in dialog must be closed when this is
        // called. It returns null if any step fails. With a fault set on LoginPath the same steps
        // end in the network error's dialog instead of the refused password's.
        if (!openSignIn())
            return nullptr;
        // The login is one the server knows, so the refusal comes from the password alone.
        if (!shell.typeInto(QStringLiteral("txtUser"), shell.site->server().customer().login)
            || !shell.typeInto(QStringLiteral("txtPassword"), QStringLiteral("nope")))
            return nullptr;
        if (!shell.clickNamed(QStringLiteral("PrimaryButton")))
            return nullptr;
        // The dialog is looked up again at each poll because it does not exist until the server
        // has answered.
        QObject *dialog = nullptr;
        (void)QTest::qWaitFor([&] { dialog = messageDialog(); return dialog && dialog->property("opened").toBool(); },
                              Test::LoadTimeoutMs);
        // Checked once more after the wait, which may have timed out with a dialog that is present
        // but still opening.
        return dialog && dialog->property("opened").toBool() ? dialog : nullptr;
    }
    // The window's message dialog (a popup: found through its text), while it shows.
    QObject *messageDialog() const
    {
        // Null while no message dialog exists; the loop then does not run and the result is null.
        QQuickItem *content = shell.find(QStringLiteral("MessageDialogContent"));
        // A Qt Quick popup is not an item itself. Its visual part is a QQuickPopupItem, so the
        // climb follows parentItem() up to that, and its QObject parent() is the popup, which has
        // the "opened" and "availableWidth" properties the callers read.
        for (QQuickItem *up = content; up; up = up->parentItem())
            if (up->inherits("QQuickPopupItem"))
                return up->parent();
        return nullptr;
    }
    // The picture viewer, opened by a click on a picture of the article; its command bar.
    QQuickItem *openViewer(ArticleDetail *page)
    {
        // The article's body: the scrolling view that is searched and flicked below.
        QQuickItem *list = page->postItem()->findChild<QQuickItem *>(QStringLiteral("RootScroll"));
        if (!list)
            return nullptr;
        QQuickItem *shown = nullptr;
        // At most 60 flicks, so an article without a usable picture ends in null and not in an
        // endless loop. The cells are collected again on each try because the view creates them as
        // it scrolls.
        for (int tries = 0; tries < 60 && !shown; ++tries) {
            for (QQuickItem *cell : descendants(list, QStringLiteral("Picture"))) {
                const QRectF r = sceneRect(cell);
                // The click needs a cell whose centre lies inside the visible part of the body.
                // The height limit passes over cells of 40 pixels or less, such as one whose
                // picture has not given it a size yet.
                if (cell->isVisible() && r.height() > 40 && sceneRect(list).contains(r.center())) {
                    shown = cell;
                    break;
                }
            }
            if (!shown) {
                // A negative vertical velocity moves on towards the end of the article, like a
                // finger swiping up. The wait for "moving" to end keeps the next try from
                // measuring cells that are still in motion.
                QMetaObject::invokeMethod(list, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, -1500));
                (void)QTest::qWaitFor([list] { return !list->property("moving").toBool(); }, Test::LoadTimeoutMs);
            }
        }
        if (!shown || !clickItem(shown))
            return nullptr;
        if (!QTest::qWaitFor([] { return App::RootPage->IV() != nullptr; }, Test::LoadTimeoutMs))
            return nullptr;
        // RootPage hands the viewer out under a general type; the cast gives access to it as an
        // ImageViewer, whose opacities tell when it has come in.
        auto *viewer = qobject_cast<Controls::ImageViewer *>(App::RootPage->IV());
        QQuickItem *bar = nullptr;
        (void)QTest::qWaitFor([&] {
            // The bar must be visible with an opacity above zero, since screenshots() calculates
            // with that opacity. The black backdrop counts as complete from 0.99, which allows for
            // rounding at the end of its fade.
            bar = shell.find(QStringLiteral("cb"));
            return bar && bar->isVisible() && viewer->property("CommandBarOpacity").toDouble() > 0
                && viewer->property("BlackOpacity").toDouble() >= 0.99;
        }, Test::LoadTimeoutMs);
        // The picture has flown in and shows.
        (void)QTest::qWaitFor([&] {
            // The current image is asked for at each poll, as it may not be there yet when the
            // viewer opens.
            auto *image = Controls::ImageViewer::currentImage();
            auto *picture = image ? image->findChild<QQuickItem *>(QStringLiteral("imageEx")) : nullptr;
            return picture && picture->property("HasContent").toBool() && picture->isVisible();
        }, Test::LoadTimeoutMs);
        // Null if no bar was found in time, so the caller checks it before use.
        return bar;
    }
    // Returns the path of an opaque 900 by 900 PNG in the temporary folder. With 3 bytes of noise
    // for each pixel that is about 2.4 MB, as 900 x 900 x 3 = 2,430,000.
    QString writeLargePicture(const QString &name)
    {
        // Noise does not compress: the upload takes many writes, so its progress shows steps.
        QImage image(900, 900, QImage::Format_RGB32);
        auto *rng = QRandomGenerator::global();
        for (int y = 0; y < image.height(); ++y) {
            // Format_RGB32 stores one 32-bit QRgb for each pixel, which makes this cast valid, and
            // it expects the top byte to be 0xff. The OR below sees to that: a random 0x00123456
            // is written as 0xff123456.
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = rng->generate() | 0xff000000u;
        }
        const QString path = pictures.filePath(name);
        image.save(path, "PNG");
        return path;
    }

    // The colour a named item draws in, as bound in the running page.
    static QColor colourOf(QQuickItem *item) { return item->property("color").value<QColor>(); }
    // Fails the test (check QTest::currentTestFailed() after it) unless item draws in expected and reads on background.
    static void expectReadable(QQuickItem *item, const QColor &expected, const QColor &background, const char *what)
    {
        // QVERIFY2 returns from this helper only and not from the test that called it, which is
        // why callers have to ask for the failure themselves. A null item ends here, named by
        // what, before its colour is read.
        QVERIFY2(item, what);
        const QColor ink = colourOf(item);
        QVERIFY2(ink == expected, qPrintable(QStringLiteral("%1: %2, not %3").arg(what, ink.name(), expected.name())));
        // Reached only when the ink is exactly the theme's colour, so a failure here means that
        // the theme's own pair of colours is too close.
        QVERIFY2(Theme::ContrastRatio(ink, background) >= Theme::MinimumTextContrast,
                 qPrintable(QString::fromLatin1(what) + QStringLiteral(": ") + describe(ink, background)));
    }

private slots:
    void initTestCase()
    {
        Test::ShellHarness::registerTypes();
        QVERIFY(pictures.isValid());
        // From here on each warning passes through keepWarnings. The handler that was active
        // before is kept, so that it still gets its messages and can be put back.
        previousHandler = qInstallMessageHandler(keepWarnings);
        // The coroutine awaits nothing: a click on the attach button gets the paths without a
        // system dialog. The lambda reads the test object through this, so it must be removed
        // before that object goes.
        Platform::FilePicker::setPickerForTests([this]() -> QCoro::Task<QStringList> {
            const QStringList answer = picked;
            co_return answer;
        });
    }
    void cleanupTestCase()
    {
        // Drops the lambda that refers to this object.
        Platform::FilePicker::setPickerForTests({});
        qInstallMessageHandler(previousHandler);
    }
    void init()
    {
        QVERIFY(shell.setUp());
        // Cleared after setUp(), so a test judges only the warnings that came up after its shell
        // was prepared.
        warnings().clear();
    }
    // QTest runs this after a failed test too, so everything a test overrides is reset here and
    // not at the end of the test, which a failed check would skip.
    void cleanup()
    {
        // The window's presenter outlives the shell: a dialog left open would show in the next one.
        auto presenter = Controls::shellDialogPresenter();
        // Dismissing one dialog can leave another showing, as with the message dialog over the
        // sign-in dialog. The limit of ten keeps a dialog that does not close from hanging the
        // run.
        for (int i = 0; i < 10 && presenter->Showing(); ++i)
            presenter->Dismiss();
        Platform::VideoResolver::setInstance(nullptr);
        Controls::WindowBounds::setForTests(std::nullopt);
        shell.tearDown();
    }

    // ---- the personalisation page

    void personalisationShowsTheCurrentTheme_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QString>("unchecked");
        // The offscreen platform's own theme is the light one.
        QTest::newRow("first visit, nothing chosen yet") << QString() << "LightTheme" << "DarkTheme";
        // With a stored theme the page must tick that theme, and the stored value must read the
        // same afterwards.
        QTest::newRow("dark chosen") << "Dark" << "DarkTheme" << "LightTheme";
        QTest::newRow("light chosen") << "Light" << "LightTheme" << "DarkTheme";
    }
    void personalisationShowsTheCurrentTheme()
    {
        QFETCH(QString, stored);
        QFETCH(QString, checked);
        QFETCH(QString, unchecked);
        // The first row writes nothing at all, so the page meets settings without a theme, which
        // is not the same as an empty one.
        if (!stored.isEmpty())
            useTheme(stored);
        QVERIFY(shell.start(1400, 800));
        QVERIFY(shell.clickNamed(QStringLiteral("SettingsPageButton")));
        QTRY_VERIFY(shell.find(QStringLiteral("SettingsEntry_PersonalizationPage")));
        QVERIFY(shell.clickNamed(QStringLiteral("SettingsEntry_PersonalizationPage")));
        // The option is looked up again at each attempt, and the null check comes first because
        // the page may still be loading.
        QTRY_VERIFY(shell.find(checked) && shell.find(checked)->isVisible());
        QTRY_VERIFY(shell.find(checked)->property("checked").toBool());
        // Only one of the two options may be ticked. By now the ticked one has settled, so no
        // further wait is needed.
        QVERIFY(!shell.find(unchecked)->property("checked").toBool());
        // Showing the theme chooses nothing: a first visit stores no theme.
        QCOMPARE(Data::UserSettings::GetValue(QStringLiteral("Theme")).toString(), stored);
    }

    // ---- message dialogs

    void dialogTitleWrapsBetweenWords_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("faultStatus"); // 0: a wrong password
        QTest::addColumn<QString>("title");
        QTest::newRow("420, sign-in refused") << 420 << 0 << QStringLiteral("Ошибка авторизации");
        // The title tells which path was taken: an answer that refuses the password gives the
        // authorisation title, an HTTP 500 gives the network one.
        QTest::newRow("420, server fault") << 420 << 500 << QStringLiteral("Ошибка сети");
        QTest::newRow("1400, sign-in refused") << 1400 << 0 << QStringLiteral("Ошибка авторизации");
    }
    void dialogTitleWrapsBetweenWords()
    {
        QFETCH(int, width);
        QFETCH(int, faultStatus);
        QFETCH(QString, title);
        // Sends message dialogs to the window's own presenter, so that there is a real popup to
        // find and measure.
        Platform::MessageDialog::setPresenter(Controls::shellDialogPresenter());
        if (faultStatus)
            shell.site->server().setFault(LoginPath, DevServerFault::httpStatus(faultStatus));
        QVERIFY(shell.start(width, 800));
        QObject *dialog = failSignIn();
        QVERIFY(dialog);
        QQuickItem *label = shell.find(QStringLiteral("MessageDialogTitle"));
        QVERIFY(label);
        QCOMPARE(label->property("text").toString(), title);
        // The title has the dialog's width and breaks nowhere inside a word: these fit on one line.
        QCOMPARE(label->width(), dialog->property("availableWidth").toDouble());
        // Keeps the comparison above from passing when the label and the dialog have both
        // collapsed to almost nothing.
        QVERIFY(label->width() > 200);
        QCOMPARE(label->property("lineCount").toInt(), 1);
        // QML reports a size that depends on itself as a "Binding loop" warning. A title sized
        // from its dialog could cause one, so the warnings collected since init() are searched.
        for (const QString &w : std::as_const(warnings()))
            QVERIFY2(!w.contains(QLatin1String("Binding loop")), qPrintable(w));
        // Closes the dialog the way a user does; the presenter must then report that nothing is
        // showing.
        QVERIFY(shell.clickNamed(QStringLiteral("DialogCommand0")));
        QTRY_VERIFY(!Controls::shellDialogPresenter()->Showing());
    }

    // The scrim darkens the page behind a dialog: the title bar, sampled beside the dialog.
    void scrimDarkens_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("messageDialog");
        QTest::newRow("light, sign-in dialog") << "Light" << false;
        QTest::newRow("dark, sign-in dialog") << "Dark" << false;
        QTest::newRow("dark, message dialog") << "Dark" << true;
    }
    void scrimDarkens()
    {
        QFETCH(QString, theme);
        QFETCH(bool, messageDialog);
        useTheme(theme);
        Platform::MessageDialog::setPresenter(Controls::shellDialogPresenter());
        QVERIFY(shell.start(1400, 800));
        // Ten pixels from the right edge and 24 below the top of a 1400 pixel window, clear of a
        // dialog in the middle. The same pixel is read before and after.
        const QPoint spot(1390, 24);
        const QColor before = shell.window()->grabWindow().pixelColor(spot);
        if (messageDialog)
            QVERIFY(failSignIn());
        else
            QVERIFY(openSignIn());
        const QColor after = shell.window()->grabWindow().pixelColor(spot);
        // The comparison is strict: a scrim that leaves the pixel as it was fails.
        QVERIFY2(Theme::RelativeLuminance(after) < Theme::RelativeLuminance(before),
                 qPrintable(before.name() + QStringLiteral(" became ") + after.name()));
        // What lies over the page is the theme's scrim.
        QList<QQuickItem *> scrims;
        // Starts one level above the content item where there is one, so that an overlay lying
        // beside the content is searched too.
        QList<QQuickItem *> pending{shell.window()->contentItem()->parentItem() ? shell.window()->contentItem()->parentItem()
                                                                                : shell.window()->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem *next = pending.takeLast();
            if (next->objectName() == QLatin1String("DialogScrim") && next->isVisible())
                scrims.append(next);
            pending.append(next->childItems());
        }
        // Without this check the loop below would pass on an empty list.
        QVERIFY(!scrims.isEmpty());
        for (QQuickItem *scrim : std::as_const(scrims))
            QCOMPARE(colourOf(scrim), Theme::ScrimColor());
    }

    // ---- the sign-in dialog at 420 pixels

    void signInFieldsClearOfTheScrollBar_data()
    {
        QTest::addColumn<int>("height");
        QTest::newRow("420 x 400") << 400;
        QTest::newRow("420 x 800") << 800;
    }
    void signInFieldsClearOfTheScrollBar()
    {
        QFETCH(int, height);
        QVERIFY(shell.start(420, height));
        // The platform may apply the window's size a little later, and the dialog's layout depends
        // on it.
        QTRY_COMPARE(shell.window()->height(), height);
        Views::AuthPage *dialog = openSignIn();
        QVERIFY(dialog);
        QQuickItem *scroller = shell.find(QStringLiteral("Scoller"));
        QVERIFY(scroller);
        QQuickItem *bar = nullptr;
        // The bar is recognised by its class and orientation, as a scroller can also have a
        // horizontal one.
        for (QQuickItem *child : scroller->childItems())
            if (child->inherits("QQuickScrollBar") && child->property("orientation").toInt() == Qt::Vertical)
                bar = child;
        QVERIFY(bar);
        // A dialog lower than 400 keeps its bar shown, and this one is always that low.
        QTRY_VERIFY(dialog->VerticalScrollBarAlwaysVisible());
        // The bar must take up room of its own, or its left edge would say nothing about the
        // fields.
        QVERIFY(bar->isVisible() && bar->width() > 0);
        for (const QString &name : {QStringLiteral("txtUser"), QStringLiteral("txtPassword")}) {
            QQuickItem *field = shell.find(name);
            QVERIFY(field);
            const QRectF f = sceneRect(field);
            // Both edges are in scene coordinates, so they compare directly although the items
            // have different parents. A field may touch the bar but not reach under it.
            QVERIFY2(f.right() <= sceneRect(bar).left(),
                     qPrintable(QStringLiteral("%1 ends at %2, the bar starts at %3").arg(name).arg(f.right()).arg(sceneRect(bar).left())));
            // A field squeezed to nothing would also end left of the bar, so a usable width is
            // required as well.
            QVERIFY(f.width() > 200);
        }
        QVERIFY(shell.screenshot(QStringLiteral("looks-login-420x%1").arg(height)));
    }

    // ---- the article page

    void pivotHeadersKeepAMargin_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("420") << 420;
        QTest::newRow("360") << 360;
    }
    void pivotHeadersKeepAMargin()
    {
        QFETCH(int, width);
        ArticleDetail *page = openArticle(width);
        QVERIFY(page);
        // Makes sure the layout with the pivot is the one showing, since the headers are measured
        // in it.
        QVERIFY(page->narrowShown());
        for (const QString &name : {QStringLiteral("PivotArticleTab"), QStringLiteral("PivotCommentsTab")}) {
            QQuickItem *header = shell.find(name);
            QVERIFY2(header, qPrintable(name));
            auto *text = header->property("contentItem").value<QQuickItem *>();
            QVERIFY(text);
            // Whole, and 24 pixels in from the window's edges: room for a wider font than this one.
            const double textWidth = text->implicitWidth();
            // A text whose implicit width is larger than its item's width would be cut or elided.
            QVERIFY2(textWidth > 0 && textWidth <= text->width(), qPrintable(name));
            // The text is taken as centred in its item, so it reaches half its implicit width to
            // either side. At 360 pixels the right limit is 336: with the centre at 290, a text 80
            // wide ends at 330 and passes, while one 100 wide ends at 340 and fails.
            const double centre = text->mapToScene(QPointF(text->width() / 2, 0)).x();
            QVERIFY2(centre + textWidth / 2 <= width - 24, qPrintable(QStringLiteral("%1 ends at %2").arg(name).arg(centre + textWidth / 2)));
            QVERIFY(centre - textWidth / 2 >= 24);
        }
    }

    // The rating's width does not move the buttons after it, and the menu button keeps the right end.
    void commentActionsStayInPlace()
    {
        ArticleDetail *page = openArticle(1400);
        QVERIFY(page);
        QSet<QString> ratings;
        // Each set holds the different x positions seen for one button name over all visible rows,
        // so a set of size one means that the button never moved.
        QMap<QString, QSet<double>> places; // within the row of actions
        QSet<double> menuEnds;              // in the window
        for (QQuickItem *row : descendants(page->commentsList(), QStringLiteral("CommentActions"))) {
            if (!row->isVisible())
                continue;
            // child->x() counts from the row's own left edge, so comments indented by different
            // amounts can still be compared.
            for (QQuickItem *child : row->childItems()) {
                if (child->objectName() == QLatin1String("Rating"))
                    ratings.insert(child->property("text").toString());
                else if (child->isVisible() && !child->objectName().isEmpty())
                    places[child->objectName()].insert(child->x());
            }
        }
        // Measured in the window and not in the row, because these buttons must line up at the
        // right whatever the indent of their comment.
        for (QQuickItem *more : descendants(page->commentsList(), QStringLiteral("MoreButton")))
            if (more->isVisible())
                menuEnds.insert(sceneRect(more).right());
        // If the ratings all had the same text, equal positions would prove nothing about their
        // width.
        QVERIFY2(ratings.size() >= 2, "the shown comments need ratings of different widths");
        QVERIFY(places.contains(QStringLiteral("RateUp")) && places.contains(QStringLiteral("Reply")));
        QCOMPARE(places.value(QStringLiteral("RateUp")).size(), 1);
        QCOMPARE(places.value(QStringLiteral("Reply")).size(), 1);
        QCOMPARE(menuEnds.size(), 1);
    }

    // The upload line runs the form's width over the whole upload, in both layouts.
    void uploadLineFillsTheForm_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("suffix");
        // The two layouts have a form each, with the same item names apart from this suffix.
        QTest::newRow("1400, wide") << 1400 << "";
        QTest::newRow("420, pivot") << 420 << "Pivot";
    }
    void uploadLineFillsTheForm()
    {
        QFETCH(int, width);
        QFETCH(QString, suffix);
        // Signed in, since this test sends a comment.
        ArticleDetail *page = openArticle(width, 800, true);
        QVERIFY(page);
        if (!suffix.isEmpty())
            QVERIFY(shell.clickNamed(QStringLiteral("PivotCommentsTab")));
        QQuickItem *box = shell.find(QStringLiteral("txtNewComment") + suffix);
        QVERIFY(box);
        // In the pivot the form slides in from the side, so typing waits until the box lies within
        // the window's width.
        QTRY_VERIFY(box->isVisible() && sceneRect(box).left() >= 0 && sceneRect(box).right() <= width);
        QVERIFY(shell.typeInto(QStringLiteral("txtNewComment") + suffix, QStringLiteral("картинки")));
        // Must be set before the attach button is clicked, as the picker answers with whatever is
        // here at that moment.
        picked = {writeLargePicture(QStringLiteral("noise1.png")), writeLargePicture(QStringLiteral("noise2.png"))};
        QVERIFY(shell.clickNamed(QStringLiteral("AttachButton") + suffix));
        QTRY_COMPARE(page->Model()->SelectedPhotos()->count(), 2);
        QQuickItem *line = shell.find(QStringLiteral("CommentProgressBar") + suffix);
        QVERIFY(line);
        QQuickItem *form = line->parentItem();
        auto *models = page->Model();
        // The whole upload, sent with the real button, ends with the line across the form.
        QList<double> shown;
        // Connected before the send starts, so that the first steps are not missed. Each change
        // records how much of the form the line covers at that moment.
        connect(models, &Views::PostViewModels::UploadProgressValueChanged, this,
                [&] { shown.append(line->width() / form->width()); });
        QSignalSpy finished(page, &ArticleDetail::CommentSendFinished);
        QVERIFY(shell.clickNamed(QStringLiteral("SendButton") + suffix));
        // The count is looked at first because the sending may already have ended during the
        // click; wait() would then look for a second signal and time out.
        QVERIFY(finished.count() || finished.wait(Test::LoadTimeoutMs));
        QVERIFY(!shown.isEmpty());
        QVERIFY(qAbs(shown.last() - 1.0) < 0.01);
        // The tiny allowance above 1 absorbs rounding in the division of the two widths.
        for (const double share : std::as_const(shown))
            QVERIFY(share >= 0 && share <= 1.0 + 1e-9);
        // On a loopback the upload goes in one write; the steps of a slow one, as the page reports them
        // (a length of the window's width), show as that share of the form.
        models->setUploadProgressVisibility(Data::Visibility::Visible);
        // The value is a length in whole pixels, so the share shown can be slightly low. At a
        // window width of 420, a share of 0.42 gives 176.4, floored to 176, and 176 / 420 = 0.419,
        // well within the 0.01 allowed.
        for (const double share : {0.0, 0.25, 0.42, 0.5, 0.9, 1.0}) {
            models->setUploadProgressValue(std::floor(page->windowWidth() * share));
            QVERIFY2(qAbs(line->width() / form->width() - share) < 0.01,
                     qPrintable(QStringLiteral("%1 of the upload shows as %2 of the form").arg(share).arg(line->width() / form->width())));
        }
        models->setUploadProgressVisibility(Data::Visibility::Collapsed);
    }

    // ---- colours in the running pages, and screenshots

    void screenshots_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("theme");
        for (const char *theme : {"Light", "Dark"})
            for (const int width : {420, 1400})
                QTest::addRow("%d %s", width, theme) << width << QString::fromLatin1(theme);
    }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(QString, theme);
        useTheme(theme);
        Platform::MessageDialog::setPresenter(Controls::shellDialogPresenter());
        // For example "420-light", which keeps the screenshots of the four rows apart.
        const QString name = QStringLiteral("%1-%2").arg(width).arg(theme.toLower());
        ArticleDetail *page = openArticle(width, 800);
        QVERIFY(page);
        // If the stored theme had not taken effect, the colours below would all be checked in the
        // wrong one.
        QCOMPARE(dark(), theme == QLatin1String("Dark"));
        const Theme &t = Theme::instance();
        // Lets the pictures finish loading, so that the screenshot does not depend on timing.
        shell.settlePictures();
        QVERIFY(shell.screenshot(QStringLiteral("looks-article-") + name));
        expectReadable(shell.find(QStringLiteral("PostCategory")), t.LinkColor(), t.BackgroundColor(), "the article's category");
        // expectReadable() can only end itself, so the test stops here when it has recorded a
        // failure.
        if (QTest::currentTestFailed())
            return;
        // The picture viewer: its labels over its bar over the picture, at the bar's opacity.
        QQuickItem *bar = openViewer(page);
        QVERIFY(bar);
        auto *viewer = qobject_cast<Controls::ImageViewer *>(App::RootPage->IV());
        shell.settlePictures();
        QVERIFY(shell.screenshot(QStringLiteral("looks-viewer-") + name));
        // Read once the viewer has settled; the contrast calculated below depends on it.
        const double opacity = viewer->property("CommandBarOpacity").toDouble();
        const QColor barColour = colourOf(bar->property("background").value<QQuickItem *>());
        QCOMPARE(barColour, Theme::ViewerBarColor());
        const QList<QQuickItem *> labels = descendants(bar, QStringLiteral("label"));
        QCOMPARE(labels.size(), 3);
        for (QQuickItem *label : labels) {
            QVERIFY(label->isVisible());
            QCOMPARE(colourOf(label), Theme::ViewerForegroundColor());
            for (const QColor &picture : {QColor(Qt::white), QColor(Qt::black), QColor(Qt::yellow)}) {
                // Rebuilds what the eye sees, as bar and label fade together: first the bar over
                // the picture, then the label over that result, both at the bar's opacity. With a
                // black bar, a white label and an opacity of 0.8 over a white picture, ordinary
                // blending gives 51 for the ground and about 214 for the label.
                const QColor under = Theme::Over(barColour, picture, opacity);
                const QColor ink = Theme::Over(colourOf(label), under, opacity);
                QVERIFY2(Theme::ContrastRatio(ink, under) >= Theme::MinimumTextContrast,
                         qPrintable(label->property("text").toString() + QStringLiteral(": ") + describe(ink, under)));
            }
        }
        // The picture count above: its backing at the bar's opacity, the count itself fully drawn.
        QQuickItem *count = shell.find(QStringLiteral("CurrentIndex"));
        QQuickItem *backing = shell.find(QStringLiteral("CurrentIndexBackground"));
        QVERIFY(count && count->isVisible() && !count->property("text").toString().isEmpty());
        QVERIFY2(backing && backing->isVisible(), "the picture count has no backing");
        for (const QColor &picture : {QColor(Qt::white), QColor(Qt::black), QColor(Qt::yellow)}) {
            const QColor under = Theme::Over(colourOf(backing), picture, backing->opacity());
            const QColor ink = colourOf(count);
            QVERIFY2(Theme::ContrastRatio(ink, under) >= Theme::MinimumTextContrast, qPrintable(describe(ink, under)));
        }
        viewer->Hide();
        // The rest of the test clicks on the page below, so the viewer has to be gone first.
        QTRY_VERIFY(!App::RootPage->IV());

        // In the narrow layout the comments are on a tab of their own and must be brought on
        // screen before they are measured.
        if (width < 600) {
            QVERIFY(shell.clickNamed(QStringLiteral("PivotCommentsTab")));
            // The left edge reaches 0 when the pivot has finished sliding.
            QTRY_COMPARE(page->commentsList()->mapToScene(QPointF(0, 0)).x(), 0.0);
            shell.settlePictures();
            QVERIFY(shell.screenshot(QStringLiteral("looks-article-comments-") + name));
        }
        // The comments' pictures lie on the page's own background: no light frame of ours round them.
        const QImage shot = shell.window()->grabWindow();
        for (QQuickItem *cell : descendants(page->commentsList(), QStringLiteral("MosaicBox"))) {
            const QRectF r = sceneRect(cell);
            // Skips cells that cannot be sampled: hidden ones, ones too narrow to hold a picture,
            // ones whose centre is scrolled out of the list, and ones so near the window's edge
            // that the pixel three to the left might fall outside.
            if (!cell->isVisible() || r.width() < 10 || r.left() < 4 || !sceneRect(page->commentsList()).contains(r.center()))
                continue;
            const QColor beside = shot.pixelColor(QPoint(int(r.left()) - 3, int(r.center().y())));
            // A ratio of 1 means equal luminance, so 1.2 tolerates a barely visible difference and
            // still rejects a light frame on a dark page.
            QVERIFY2(Theme::ContrastRatio(beside, t.BackgroundColor()) < 1.2, qPrintable(beside.name()));
        }
        QQuickItem *date = nullptr;
        // The date is found by its place, as the second child of the author's row. If no visible
        // author has such a neighbour, date stays null and expectReadable() reports it.
        for (QQuickItem *author : descendants(page->commentsList(), QStringLiteral("Author")))
            if (author->isVisible() && author->parentItem()->childItems().size() > 1)
                date = author->parentItem()->childItems().at(1);
        expectReadable(date, t.SecondaryForegroundColor(), t.BackgroundColor(), "a comment's date");
        if (QTest::currentTestFailed())
            return;

        // The sign-in dialog and its links, then a message dialog over it.
        QVERIFY(openSignIn());
        QVERIFY(shell.screenshot(QStringLiteral("looks-login-") + name));
        // Checked against the dialog's colour and not the page's, since that is what lies behind
        // these links.
        expectReadable(shell.find(QStringLiteral("LostPasswordButton")), t.LinkColor(), t.DialogColor(), "the password link");
        if (QTest::currentTestFailed())
            return;
        expectReadable(shell.find(QStringLiteral("RegButton")), t.LinkColor(), t.DialogColor(), "the registration link");
        if (QTest::currentTestFailed())
            return;
        // The sign-in button, once both fields hold text: its label on the accent.
        QVERIFY(shell.typeInto(QStringLiteral("txtUser"), QStringLiteral("ivan")));
        QVERIFY(shell.typeInto(QStringLiteral("txtPassword"), QStringLiteral("x")));
        QQuickItem *signIn = shell.find(QStringLiteral("PrimaryButton"));
        // The check wants the accent face of a button that can be pressed, so it waits until the
        // typed text has enabled it.
        QTRY_VERIFY(signIn->isEnabled());
        {
            auto *label = signIn->property("contentItem").value<QQuickItem *>();
            auto *face = signIn->property("background").value<QQuickItem *>();
            QVERIFY(label && face);
            QCOMPARE(colourOf(face), t.AccentColor());
            QVERIFY2(Theme::ContrastRatio(colourOf(label), colourOf(face)) >= Theme::MinimumTextContrast,
                     qPrintable(describe(colourOf(label), colourOf(face))));
        }
        QVERIFY(shell.screenshot(QStringLiteral("looks-login-typed-") + name));
        QVERIFY(shell.clickNamed(QStringLiteral("SecondaryButton")));
        // failSignIn() opens the dialog itself, so this one has to be closed before. The dialog
        // object may be gone or just no longer open.
        QTRY_VERIFY(!Views::AuthPage::current() || !Views::AuthPage::current()->isOpen());
        QVERIFY(failSignIn());
        QVERIFY(shell.screenshot(QStringLiteral("looks-dialog-") + name));
        expectReadable(shell.find(QStringLiteral("MessageDialogTitle")), t.ForegroundColor(), t.DialogColor(), "the dialog's title");
        if (QTest::currentTestFailed())
            return;
        expectReadable(shell.find(QStringLiteral("MessageDialogContent")), t.ForegroundColor(), t.DialogColor(), "the dialog's text");
        if (QTest::currentTestFailed())
            return;
        // Its command: the label on the button's own colour.
        QQuickItem *command = shell.find(QStringLiteral("DialogCommand0"));
        QVERIFY(command);
        // The button draws its label and its face as separate items, so the contrast is taken
        // between the colours of these two and not against the dialog.
        auto *label = command->property("contentItem").value<QQuickItem *>();
        auto *face = command->property("background").value<QQuickItem *>();
        QVERIFY(label && face);
        QCOMPARE(colourOf(face), t.AccentColor());
        QVERIFY2(Theme::ContrastRatio(colourOf(label), colourOf(face)) >= Theme::MinimumTextContrast,
                 qPrintable(describe(colourOf(label), colourOf(face))));
        if (QTest::currentTestFailed())
            return;
    }

    // The comment stream's linked article titles.
    void streamTitlesRead_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << "Light";
        QTest::newRow("dark") << "Dark";
    }
    void streamTitlesRead()
    {
        QFETCH(QString, theme);
        useTheme(theme);
        QVERIFY(shell.start(1400, 800));
        QVERIFY(shell.clickNamed(QStringLiteral("MenuEntry_CommentsList")));
        QList<QQuickItem *> titles;
        // The list is filled inside the condition, so titles holds the result of the attempt that
        // succeeded.
        QTRY_VERIFY_WITH_TIMEOUT(!(titles = descendants(shell.window()->contentItem(), QStringLiteral("PostTitle"))).isEmpty(),
                                 Test::LoadTimeoutMs);
        const Theme &t = Theme::instance();
        for (QQuickItem *title : std::as_const(titles)) {
            // descendants() returns hidden items as well, and their colours do not matter here.
            if (!title->isVisible())
                continue;
            expectReadable(title, t.LinkColor(), t.BackgroundColor(), "an article title in the stream");
            if (QTest::currentTestFailed())
                return;
        }
        shell.settlePictures();
        QVERIFY(shell.screenshot(QStringLiteral("looks-stream-1400-") + theme.toLower()));
    }

    // The video's "open" link under its preview, in the article's body.
    void videoLinkReads_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << "Light";
        QTest::newRow("dark") << "Dark";
    }
    void videoLinkReads()
    {
        QFETCH(QString, theme);
        useTheme(theme);
        // Previews from the test server.
        Platform::VideoResolver::setInstance(std::make_shared<Platform::BrowserVideoResolver>(
            shell.site->base() + QStringLiteral("/images/youtube"), QStringLiteral("https://www.youtube.com")));
        ArticleDetail *page = openArticle(1400, 800, false, QStringLiteral("5200"));
        QVERIFY(page);
        auto *blocks = page->postItem()->property("Blocks").value<QAbstractItemModel *>();
        QVERIFY(blocks);
        int video = -1;
        // A reverse lookup from the role's name to its number. Without such a role the result is
        // -1, no row matches, and the check for a video below fails.
        const int kind = blocks->roleNames().key("kind", -1);
        for (int row = 0; row < blocks->rowCount() && video < 0; ++row)
            if (blocks->data(blocks->index(row, 0), kind).toString() == QLatin1String("video"))
                video = row;
        QVERIFY2(video >= 0, "the article has a video");
        QQuickItem *body = page->postItem()->findChild<QQuickItem *>(QStringLiteral("RootScroll"));
        QVERIFY(body);
        // The view builds only the blocks near its visible part, so the link may not exist until
        // the video has been scrolled to.
        QMetaObject::invokeMethod(body, "positionViewAtIndex", Q_ARG(int, video), Q_ARG(int, 1 /* ListView.Center */));
        QQuickItem *link = nullptr;
        // The pointer is set again at each attempt, because the block and its link appear only
        // after the scroll has taken effect.
        QTRY_VERIFY_WITH_TIMEOUT((link = shell.find(QStringLiteral("OpenWith"))) && link->isVisible()
                                     && link->parentItem()->isVisible(),
                                 Test::LoadTimeoutMs);
        const Theme &t = Theme::instance();
        expectReadable(link, t.LinkColor(), t.BackgroundColor(), "the video's link");
    }

    // Links inside a comment's text, on the page's background.
    void commentTextLinksRead_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << "Light";
        QTest::newRow("dark") << "Dark";
    }
    void commentTextLinksRead()
    {
        QFETCH(QString, theme);
        useTheme(theme);
        // This article's comments link to a comment, an article and a video.
        ArticleDetail *page = openArticle(1400, 800, false, QStringLiteral("5186"));
        QVERIFY(page);
        // Captures the colour written into a link's own tag: from <a href="x"
        // style="color:#336699;"> it takes "#336699". The [^>]* keeps the match from running on
        // into a later tag.
        static const QRegularExpression linkColour(QStringLiteral("<a [^>]*style=\"color:(#[0-9a-fA-F]{6});"));
        QList<QColor> links;
        // These links are part of a rich text and not items of their own, so the colours have to
        // be read from the markup. The list is emptied at each attempt, so that repeated attempts
        // do not pile up the same colours.
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            links.clear();
            for (QQuickItem *piece : descendants(page->commentsList(), QStringLiteral("TextPiece")))
                for (auto it = linkColour.globalMatch(piece->property("text").toString()); it.hasNext();)
                    links.append(QColor::fromString(it.next().captured(1)));
            return !links.isEmpty();
        }(), Test::LoadTimeoutMs);
        const Theme &t = Theme::instance();
        // Only the contrast is checked here, not that the colour equals the theme's link colour.
        for (const QColor &link : std::as_const(links))
            QVERIFY2(Theme::ContrastRatio(link, t.BackgroundColor()) >= Theme::MinimumTextContrast,
                     qPrintable(describe(link, t.BackgroundColor())));
    }
};

// Creates the application object and runs the slots above. The .moc include after it is needed
// because a class with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_MAIN(tst_Looks)
#include "tst_Looks.moc"
