// The comment form's paper-clip opens the real file dialog (no stand-in): Qt's own QML dialog, as
// desktops without a platform dialog get it. Pictures chosen in it reach the form; a dialog that
// cannot be opened is reported and the draft stays.
#include "ArticlePage.h"
#include "ShellHarness.h"
#include "MainPage.h"
#include "Views/ArticleDetail/ArticleDetail.h"
#include "Controls/ImageViewer/ImageViewer.h"
#include "Controls/ViewerQmlTypes.h"
#include "platform/Http.h"
#include "framework/WindowBounds.h"
#include "platform/FilePicker.h"

#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace Veltora;
using Views::ArticleDetail;

class tst_FilePicker : public QObject
{
    Q_OBJECT
    Test::ShellHarness shell;
    QTemporaryDir scratch;
    QByteArray configHomeBefore;

    QString picturesFolder() const { return scratch.filePath(QStringLiteral("Картинки")); }
    ArticleDetail *article() const { return Test::ShellHarness::current<ArticleDetail>(); }

    // Signed in, on the feed's first article in the wide layout.
    ArticleDetail *openArticle()
    {
        shell.signIn();
        if (!shell.start(1400))
            return nullptr;
        shell.newsPage()->OnItemSelectionChanged(shell.feedArticle(0));
        if (!QTest::qWaitFor([this] { return article() != nullptr; }, Test::LoadTimeoutMs))
            return nullptr;
        QSignalSpy done(article(), &ArticleDetail::NavigationDone);
        return done.wait(Test::LoadTimeoutMs) ? article() : nullptr;
    }
    QStringList attachedNames(ArticleDetail *page) const
    {
        QStringList names;
        for (const auto &picture : page->Model()->SelectedPhotos()->items())
            names << picture->Name;
        return names;
    }
    QString draft() const { return shell.find(QStringLiteral("txtNewComment"))->property("text").toString(); }

    // Qt's dialog lists the folder's files as delegates carrying their names.
    QQuickItem *listedFile(const QString &name) const
    {
        QQuickItem *list = shell.find(QStringLiteral("fileDialogListView"));
        if (!list || !list->isVisible())
            return nullptr;
        QList<QQuickItem *> pending{list};
        while (!pending.isEmpty()) {
            QQuickItem *next = pending.takeLast();
            if (next->objectName().startsWith(QLatin1String("fileDialogDelegate"))
                && next->property("fileName").toString() == name && next->isVisible())
                return next;
            pending.append(next->childItems());
        }
        return nullptr;
    }
    // The dialog's own "Open" button (in its button box, beside the file list).
    QQuickItem *openButton() const
    {
        QQuickItem *list = shell.find(QStringLiteral("fileDialogListView"));
        QQuickItem *dialog = list ? list->parentItem() : nullptr;
        QList<QQuickItem *> pending;
        if (dialog)
            pending.append(dialog);
        while (!pending.isEmpty()) {
            QQuickItem *next = pending.takeLast();
            if (next->inherits("QQuickAbstractButton") && next->property("text").toString() == QLatin1String("Open"))
                return next;
            pending.append(next->childItems());
        }
        return nullptr;
    }
    // Picks one file in the open dialog as a user does: a click on its line, then "Open".
    bool chooseInDialog(const QString &name)
    {
        QQuickItem *line = nullptr;
        if (!QTest::qWaitFor([&] { return (line = listedFile(name)) != nullptr; }, Test::LoadTimeoutMs))
            return false;
        if (!shell.clickItem(line))
            return false;
        QQuickItem *open = nullptr;
        if (!QTest::qWaitFor([&] { open = openButton(); return open && open->isEnabled(); }, Test::LoadTimeoutMs))
            return false;
        return shell.clickItem(open);
    }
    // The viewer over the first picture of the feed's first article, its command bar shown.
    Controls::ImageViewer *openViewer()
    {
        Controls::ImageViewer *viewer = Test::ArticlePage::openViewer(shell, openArticle());
        const bool shown = viewer && QTest::qWaitFor([&] {
            return viewer->IsOpen && viewer->property("CommandBarOpacity").toDouble() > 0
                && viewer->property("BlackOpacity").toDouble() >= 0.99;
        }, Test::LoadTimeoutMs);
        return shown ? viewer : nullptr;
    }
    // The viewer's command with the given label.
    QQuickItem *viewerCommand(const QString &label) const
    {
        for (int i = 0; i < 8; ++i) {
            QQuickItem *command = shell.findInWindow(QStringLiteral("command%1").arg(i));
            if (command && command->property("text").toString() == label)
                return command;
        }
        return nullptr;
    }

    // Qt.labs.folderlistmodel, which Qt's dialog needs, shadowed in imports by one that needs a
    // module nobody installed: the machine lacks a package.
    static bool shadowDialogModule(const QTemporaryDir &imports)
    {
        if (!QDir().mkpath(imports.filePath(QStringLiteral("Qt/labs/folderlistmodel"))))
            return false;
        QFile qmldir(imports.filePath(QStringLiteral("Qt/labs/folderlistmodel/qmldir")));
        return qmldir.open(QIODevice::WriteOnly)
               && qmldir.write("module Qt.labs.folderlistmodel\nimport Veltora.NotInstalled\n") > 0;
    }

    void writePicture(const QString &name, const QColor &colour)
    {
        QImage image(120, 80, QImage::Format_RGB32);
        image.fill(colour);
        QVERIFY(image.save(QDir(picturesFolder()).filePath(name)));
    }

public:
    // Before the application: Qt's own dialog, whichever platform dialog the developer's desktop asks for.
    static void initMain() { qunsetenv("QT_QPA_PLATFORMTHEME"); }

private slots:
    void initTestCase()
    {
        Test::ShellHarness::registerTypes();
        QVERIFY(scratch.isValid());
        QVERIFY(QDir().mkpath(picturesFolder()));
        // The user's pictures folder, where the dialog starts, is one of ours.
        configHomeBefore = qgetenv("XDG_CONFIG_HOME");
        const QString config = scratch.filePath(QStringLiteral("config"));
        QVERIFY(QDir().mkpath(config));
        QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_PICTURES_DIR=\"" + picturesFolder().toUtf8() + "\"\n");
        dirs.close();
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), picturesFolder());
        writePicture(QStringLiteral("первая.png"), Qt::darkCyan);
        writePicture(QStringLiteral("second.jpg"), Qt::darkMagenta);
        // Not a picture type: the dialog does not offer it.
        QFile other(QDir(picturesFolder()).filePath(QStringLiteral("notes.txt")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("text");
    }
    void cleanupTestCase()
    {
        if (configHomeBefore.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", configHomeBefore);
    }
    void init()
    {
        QVERIFY(shell.setUp());
        Platform::FilePicker::setPickerForTests({});
    }
    void cleanup()
    {
        Platform::FilePicker::setPickerForTests({});
        shell.tearDown();
    }

    void realDialogAttachesPictures()
    {
        ArticleDetail *page = openArticle();
        QVERIFY(page);
        QVERIFY(shell.typeInto(QStringLiteral("txtNewComment"), QStringLiteral("Черновик")));
        QTRY_COMPARE(draft(), QStringLiteral("Черновик"));

        // Qt's dialog picks one file at a time: two rounds of the paper-clip.
        QVERIFY(shell.clickNamed(QStringLiteral("AttachButton")));
        QTRY_VERIFY_WITH_TIMEOUT(shell.find(QStringLiteral("fileDialogListView")), Test::LoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(listedFile(QStringLiteral("первая.png")), Test::LoadTimeoutMs);
        // Qt lists the folder on a thread of its own and filters it there: the text file goes.
        QTRY_VERIFY(!listedFile(QStringLiteral("notes.txt")));
        QVERIFY(chooseInDialog(QStringLiteral("первая.png")));
        QTRY_COMPARE_WITH_TIMEOUT(attachedNames(page), QStringList{QStringLiteral("первая.png")}, Test::LoadTimeoutMs);

        QTRY_VERIFY(!listedFile(QStringLiteral("первая.png")));
        QVERIFY(shell.clickNamed(QStringLiteral("AttachButton")));
        QVERIFY(chooseInDialog(QStringLiteral("second.jpg")));
        QTRY_COMPARE_WITH_TIMEOUT(attachedNames(page), QStringList({QStringLiteral("первая.png"), QStringLiteral("second.jpg")}),
                                  Test::LoadTimeoutMs);
        // Both show in the form, and the draft is untouched.
        QTRY_VERIFY(shell.find(QStringLiteral("AttachedPicture1")));
        QCOMPARE(draft(), QStringLiteral("Черновик"));
        QVERIFY(shell.dialogs->shown.isEmpty());
    }

    void cancelledDialogAddsNothing()
    {
        ArticleDetail *page = openArticle();
        QVERIFY(page);
        QVERIFY(shell.clickNamed(QStringLiteral("AttachButton")));
        QTRY_VERIFY_WITH_TIMEOUT(listedFile(QStringLiteral("second.jpg")), Test::LoadTimeoutMs);
        shell.press(Qt::Key_Escape);
        QTRY_VERIFY(!listedFile(QStringLiteral("second.jpg")));
        QVERIFY(attachedNames(page).isEmpty());
        // The article page is still there, not left by the Escape the dialog took.
        QCOMPARE(article(), page);
        QVERIFY(shell.dialogs->shown.isEmpty());
    }

    // A machine without one of the dialog's QML modules (Qt.labs.folderlistmodel shadowed by one
    // that needs a module nobody installed): the user is told, and the form keeps its text and
    // pictures.
    void unavailableDialogKeepsTheDraft()
    {
        ArticleDetail *page = openArticle();
        QVERIFY(page);
        const QString attached = QDir(picturesFolder()).filePath(QStringLiteral("second.jpg"));
        Platform::FilePicker::setPickerForTests([attached]() -> QCoro::Task<QStringList> { co_return QStringList{attached}; });
        QVERIFY(shell.clickNamed(QStringLiteral("AttachButton")));
        QTRY_COMPARE_WITH_TIMEOUT(attachedNames(page), QStringList{QStringLiteral("second.jpg")}, Test::LoadTimeoutMs);
        Platform::FilePicker::setPickerForTests({});

        QTemporaryDir imports;
        QVERIFY(shadowDialogModule(imports));
        shell.engine->addImportPath(imports.path());

        QVERIFY(shell.typeInto(QStringLiteral("txtNewComment"), QStringLiteral("Не потерять")));
        QVERIFY(shell.clickNamed(QStringLiteral("AttachButton")));
        QTRY_COMPARE_WITH_TIMEOUT(shell.dialogs->shown.size(), 1, Test::LoadTimeoutMs);
        QCOMPARE(shell.dialogs->shown.first().Content, Platform::FilePicker::cannotOpenText());
        QCOMPARE(shell.dialogs->shown.first().Labels, QStringList{QStringLiteral("OK")});
        QCOMPARE(draft(), QStringLiteral("Не потерять"));
        QCOMPARE(attachedNames(page), QStringList{QStringLiteral("second.jpg")});
        QCOMPARE(article(), page);
        // The form still works: send is there for the kept text.
        QVERIFY(shell.find(QStringLiteral("SendButton"))->isVisible());
    }

    // The viewer's "Сохранить" opens the real save dialog, named after the picture in the home
    // folder; accepting it writes the picture's bytes there.
    void viewerSavesThroughTheRealDialog()
    {
        Controls::ImageViewer *viewer = openViewer();
        QVERIFY(viewer);
        QQuickItem *save = viewerCommand(QStringLiteral("Сохранить"));
        QVERIFY(save);
        QVERIFY(shell.clickItem(save));
        QQuickItem *button = nullptr;
        // Qt's own dialog names its accepting button "Open" in either mode.
        QTRY_VERIFY_WITH_TIMEOUT((button = openButton()) && button->isEnabled(), Test::LoadTimeoutMs);
        // The name offered is the picture's own.
        QQuickItem *field = shell.find(QStringLiteral("fileNameTextField"));
        QVERIFY(field);
        const QString name = field->property("text").toString();
        QVERIFY(name.endsWith(QLatin1String(".jpg")) && Controls::ImageViewer::Photos().size() > 0);
        QVERIFY(shell.clickItem(button));
        const QString saved = QDir::home().filePath(name);
        const auto removeSaved = qScopeGuard([saved] { QFile::remove(saved); });
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(saved).size() > 0, Test::LoadTimeoutMs);
        const auto reply = QCoro::waitFor(Platform::Http::get(QUrl(shell.site->url(QStringLiteral("/images/") + name))));
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), reply.body);
        QVERIFY(shell.dialogs->shown.isEmpty());
        QVERIFY(viewer->IsOpen);
    }

    // Without a module the dialog needs, the viewer's save tells the user instead of crashing;
    // the viewer stays open and nothing is written.
    void viewerSaveWithoutTheDialogSays()
    {
        QTemporaryDir imports;
        QVERIFY(shadowDialogModule(imports));
        Controls::ImageViewer *viewer = openViewer();
        QVERIFY(viewer);
        shell.engine->addImportPath(imports.path());
        const QStringList before = QDir::home().entryList(QDir::Files);
        QVERIFY(shell.clickItem(viewerCommand(QStringLiteral("Сохранить"))));
        QTRY_COMPARE_WITH_TIMEOUT(shell.dialogs->shown.size(), 1, Test::LoadTimeoutMs);
        QCOMPARE(shell.dialogs->shown.first().Content, Platform::FilePicker::cannotOpenText());
        QVERIFY(viewer->IsOpen);
        QCOMPARE(QDir::home().entryList(QDir::Files), before);
    }
};

QTEST_MAIN(tst_FilePicker)
#include "tst_FilePicker.moc"
