/*
 * Drives the picture viewer from end to end: a test server supplies an article, the viewer sits in
 * a real Qt Quick window, and synthetic mouse and key events act on it while the checks read back
 * its state. Around each test, init() builds server, environment, stage, engine, window and page
 * in that order, and cleanup() takes them down again, viewer first. openViewer() is the common
 * start and leaves a current picture on screen. Animations end through animator->finishAll() and
 * viewer timers run on the stage's clock, so few checks depend on real time.
 */
#include "Controls/ImageViewer/ImageViewer.h"
#include "Controls/ImagingQmlTypes.h"
#include "Controls/ShellControlsQmlTypes.h"
#include "Controls/SwipeableSplitView/SwipeableSplitView.h"
#include "Controls/ViewerQmlTypes.h"
#include "DevServer.h"
#include "TestEnvironment.h"
#include "ViewerTestSupport.h"
#include "data/AppGlobals.h"
#include "data/JsonReader.h"
#include "data/ServerRecords.h"
#include "framework/WindowBounds.h"
#include "platform/Clock.h"
#include "platform/Http.h"
#include "platform/Icons.h"

#include <QCoroTask>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

using namespace Veltora::Controls;

// Opens the viewer in an offscreen window on an article of the test server
// and drives it through its QML part with the mouse and the keyboard.
class tst_ImageViewerQml : public QObject, private ViewerTest::ViewerStage
{
    Q_OBJECT

    std::unique_ptr<DevServer> server;
    std::unique_ptr<Veltora::Test::TestEnvironment> env;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    // Owned by the window once init() has parented it there, so this pointer clears itself when
    // the window goes.
    QPointer<QQuickItem> page;
    // Not owned here. The cancel handler in openViewer() or cleanup() deletes the viewer, and the
    // guarded pointer turns null either way, which is why tests can wait for !viewer.
    QPointer<ImageViewer> viewer;
    int pictureCount = 0;

    // The article's body and attached photos as the article page hands them over.
    bool loadArticle(const QString &pid, QString *content, QList<Veltora::Data::Photo> *photos)
    {
        auto task = Veltora::Platform::Http::get(QUrl(server->url("/client/main/get_all.php?postid=" + pid)));
        // waitFor() runs an event loop until the coroutine has finished, so the reply is complete
        // when the next line parses it.
        const Veltora::Platform::HttpResponse reply = QCoro::waitFor(std::move(task));
        const auto record = Veltora::Data::Json::read<Veltora::Data::PostObject>(reply.body);
        // A body that does not parse, a record without products and an empty product list all end
        // here; first() below needs at least one element.
        if (!record || !record->products || record->products->isEmpty())
            return false;
        const Veltora::Data::Posts &post = record->products->first();
        *content = post.description;
        // An article without attachments yields an empty list: the function still returns true,
        // and openViewer() then rejects it by the photo count.
        for (const auto &a : post.attachments.value_or(QList<Veltora::Data::Attachments>())) {
            Veltora::Data::Photo p;
            p.url = a.url;
            p.width = a.width;
            p.height = a.height;
            // Without a preview address the full picture stands in for its own preview.
            p.turl = a.lurl.isEmpty() ? a.url : a.lurl;
            photos->append(p);
        }
        return true;
    }

    // Searches the item tree (delegates have no object parent to search).
    static QQuickItem *findItem(QQuickItem *from, const QString &name)
    {
        // Ends the search for a viewer that is already deleted, so label() gives an empty string
        // then instead of crashing.
        if (!from)
            return nullptr;
        if (from->objectName() == name)
            return from;
        // Depth first, with an item tested before its children: if a name occurs twice, the first
        // one met in this order is returned.
        for (QQuickItem *c : from->childItems()) {
            if (QQuickItem *f = findItem(c, name))
                return f;
        }
        return nullptr;
    }
    // Searches anew on each call, so nothing stale is kept when the QML part creates or drops
    // items. The result can be null; tests that use it directly rely on openViewer() having
    // succeeded.
    QQuickItem *find(const char *name) const { return findItem(viewer, QLatin1String(name)); }
    QString label() const
    {
        QQuickItem *t = find("CurrentIndex");
        return t ? t->property("text").toString() : QString();
    }

    // Presses, moves in equal steps and releases, so the viewer sees a gesture and not a single
    // jump. Coordinates are window coordinates.
    void mouseDrag(QPoint from, QPoint to, int steps = 8)
    {
        QTest::mousePress(window.get(), Qt::LeftButton, {}, from);
        for (int i = 1; i <= steps; ++i) {
            // Multiplying before dividing keeps rounding from adding up, and the last step lands
            // exactly on the target. From (600, 300) to (450, 305) in 8 steps the first point is
            // (581, 301).
            const QPoint p = from + (to - from) * i / steps;
            // The 16 ms delay before each move gives the gesture a duration in real time.
            QTest::mouseMove(window.get(), p, 16);
        }
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, to, 16);
    }

    // Opens the viewer on the article's picture at tappedIndex.
    bool openViewer(const QString &pid, int tappedIndex)
    {
        QString content;
        QList<Veltora::Data::Photo> photos;
        // Also guards photos.at(tappedIndex) below, which needs a valid index.
        if (!loadArticle(pid, &content, &photos) || photos.size() <= tappedIndex) {
            qWarning() << "article" << pid << "not loaded" << photos.size();
            return false;
        }
        viewer = new ImageViewer;
        // These setters are static: the gallery's input belongs to the class, not to this object,
        // and it has to be in place before the viewer enters the page.
        ImageViewer::SetCurrentContent(content);
        ImageViewer::SetCurrentUri(photos.at(tappedIndex).url);
        ImageViewer::setPhotos(photos);
        connect(viewer, &ImageViewer::CancelComplete, this, [this]() {
            // The page's cancel handler: out of the grid, gone.
            viewer->setParentItem(nullptr);
            // Deferred, because this handler runs inside a signal of the very object it deletes.
            viewer->deleteLater();
        });
        viewer->IsOpen = true;
        viewer->setParentItem(page);
        // The QML markup is not there as soon as the item gets its parent, so its root is awaited
        // before the animations are finished.
        if (!QTest::qWaitFor([&]() { return find("LayoutRoot") != nullptr; })) {
            qWarning() << "no markup";
            return false;
        }
        animator->finishAll(); // the background has faded in: the gallery fills
        if (!QTest::qWaitFor([&]() { return ImageViewer::currentImage() != nullptr; })) {
            qWarning() << "no current picture; gallery of" << ImageViewer::count();
            return false;
        }
        return true;
    }

private slots:
    // Runs once for the whole class, before the first viewer loads QML that uses these types.
    void initTestCase()
    {
        registerImagingQmlTypes();
        registerViewerQmlTypes();
        registerShellControlsQmlTypes();
    }

    void init()
    {
        server = std::make_unique<DevServer>();
        // The server must be listening before its base address is passed to the environment.
        QVERIFY(server->listen());
        env = std::make_unique<Veltora::Test::TestEnvironment>(server->baseUrl());
        setUp();
        // The bounds, the window and the page item share the same 800 by 600. The drag and tap
        // points of the tests are chosen for this size, so change them together.
        WindowBounds::setForTests(QRectF(0, 0, 800, 600));
        // There is no top bar in these tests, hence the null; tst_ImageViewerRules covers it.
        ImageViewer::setShell(splitView.get(), nullptr);

        engine = std::make_unique<QQmlEngine>();
        window = std::make_unique<QQuickWindow>();
        window->resize(800, 600);
        QQmlComponent component(engine.get());
        // The markup is given inline; the address only serves as the component's base URL.
        component.setData("import QtQuick\nItem { width: 800; height: 600 }", QUrl("qrc:/test/Page.qml"));
        page = qobject_cast<QQuickItem *>(component.create());
        QVERIFY(page);
        // The visual parent puts the page into the scene, while the QObject parent on the next
        // line makes the window its owner. Both are needed.
        page->setParentItem(window->contentItem());
        page->setParent(window.get());
        window->show();
        // Mouse and key events are sent only after the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanup()
    {
        // The flag is global and commandsShowTheirGlyphs() sets it, so it would otherwise leak
        // into the next test.
        Veltora::Data::AppGlobals::Current().setIsMobile(false);
        // Harmless when the viewer has already deleted itself, as the guarded pointer is null
        // then.
        delete viewer;
        // The window goes before the engine because it owns the page that the engine created.
        window.reset();
        engine.reset();
        tearDown();
        env.reset();
        server.reset();
    }

    void opensOnTheTappedPicture()
    {
        QVERIFY(openViewer(QStringLiteral("5165"), 0));
        const int n = ImageViewer::count();
        // The swipe and close tests use a second picture of the same article, so one would not be
        // enough.
        QVERIFY2(n >= 2, qPrintable(QString::number(n)));
        // The label counts from one while currentIndex() counts from zero.
        QCOMPARE(label(), QStringLiteral("1 из %1").arg(n));
        QCOMPARE(find("BlackRectangle")->opacity(), 1.0);
        QCOMPARE(splitView->PanAreaThreshold(), 0.0);
        // The picture comes from the test server through the image cache.
        auto *imageEx = ImageViewer::currentImage()->findChild<QQuickItem *>(QStringLiteral("imageEx"));
        QVERIFY(imageEx);
        // The picture loads asynchronously, so this check retries until the content is there.
        QTRY_VERIFY(imageEx->property("HasContent").toBool());
    }

    void swipeToNextAndPrevious()
    {
        QVERIFY(openViewer(QStringLiteral("5165"), 0));
        const int n = ImageViewer::count();
        // 150 pixels to the left page forward. The 5 pixels of vertical drift must not turn the
        // swipe into a vertical drag.
        mouseDrag(QPoint(600, 300), QPoint(450, 305));
        animator->finishAll();
        QCOMPARE(ImageViewer::currentIndex(), 1);
        QCOMPARE(label(), QStringLiteral("2 из %1").arg(n));
        mouseDrag(QPoint(200, 300), QPoint(350, 302));
        animator->finishAll();
        QCOMPARE(ImageViewer::currentIndex(), 0);
        QCOMPARE(label(), QStringLiteral("1 из %1").arg(n));
        // Past the first picture the gallery springs back.
        mouseDrag(QPoint(200, 300), QPoint(350, 302));
        animator->finishAll();
        QCOMPARE(ImageViewer::currentIndex(), 0);
        QCOMPARE(viewer->transformAt(0)->TranslateX(), 0.0);
    }

    void verticalDragCloses()
    {
        QVERIFY(openViewer(QStringLiteral("5165"), 1));
        QSignalSpy cancel(viewer.data(), &ImageViewer::CancelComplete);
        // A short drag springs back.
        mouseDrag(QPoint(400, 200), QPoint(402, 260));
        // 60 pixels down are not enough to close; the drag of 180 pixels below is.
        animator->finishAll();
        QCOMPARE(cancel.count(), 0);
        QCOMPARE(viewer->CurrentImageTransform()->TranslateY(), 0.0);
        mouseDrag(QPoint(400, 200), QPoint(405, 380));
        // The viewer counts as closed right at the release, before the closing animation has been
        // finished.
        QVERIFY(!viewer->IsOpen);
        animator->finishAll();
        QCOMPARE(cancel.count(), 1);
        QCOMPARE(splitView->PanAreaThreshold(), 20.0); // what the viewer changed is back
        // The cancel handler uses deleteLater(), so the object disappears only once the event loop
        // runs.
        QTRY_VERIFY(!viewer);
    }

    void doubleTapZoomAndPanClamping()
    {
        QVERIFY(openViewer(QStringLiteral("5165"), 0));
        ItemTransform *t = viewer->CurrentImageTransform();
        // The centre of the viewer: in an 800 by 600 window it is 800 by 552 (see viewerSize in
        // the rules test), so its middle is (400, 276).
        QTest::mouseDClick(window.get(), Qt::LeftButton, {}, QPoint(400, 276));
        animator->finishAll();
        QCOMPARE(t->ScaleX(), 2.0);
        QCOMPARE(viewer->currentScale(), 2.0);
        // Pan far to the right: on release the picture snaps back to the edge.
        mouseDrag(QPoint(300, 276), QPoint(700, 276));
        // Measured from the left edge, doubling the scale around x = 400 needs an offset of 400 -
        // 2 * 400 = -400. A larger value shows that the pan has moved the picture.
        QVERIFY(t->TranslateX() > -400);
        animator->finishAll();
        const QRectF shown = viewer->CurrentImageFitRectTransformed();
        // Together with the check of the right edge this allows no gap on either side, unless the
        // picture is narrower than the viewer. The 0.001 absorbs rounding.
        QVERIFY2(shown.left() <= 0.001 || shown.width() <= viewer->ViewerWidth() + 0.001,
                 qPrintable(QString::number(shown.left())));
        QVERIFY(shown.right() >= viewer->ViewerWidth() - 0.001 || shown.width() <= viewer->ViewerWidth() + 0.001);
        // A second double tap returns to the whole picture.
        QTest::mouseDClick(window.get(), Qt::LeftButton, {}, QPoint(400, 276));
        animator->finishAll();
        // Compares with a default transform as a whole, so leftover translation fails the test as
        // well as leftover scale.
        QCOMPARE(t->value(), CompositeTransform{});
    }

    void singleTapTogglesTheOverlay()
    {
        QVERIFY(openViewer(QStringLiteral("5165"), 0));
        QVERIFY(find("InfoGrid")->isVisible());
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(400, 300));
        // Waits until the click has set its timer; advancing the clock earlier would pass over
        // nothing.
        QTRY_VERIFY(clock->pendingCount() > 0);
        // The tap takes effect at 400 ms of test time: at 399 the overlay still has to be there,
        // and one more millisecond hides it.
        clock->advance(399);
        QVERIFY(find("InfoGrid")->isVisible());
        clock->advance(1);
        QVERIFY(!find("InfoGrid")->isVisible());
        QVERIFY(!find("cb")->isVisible());
    }

    // Every command shows its glyph; the minimal bar hides the labels only.
    void commandsShowTheirGlyphs_data()
    {
        QTest::addColumn<bool>("minimal");
        QTest::newRow("full bar") << false;
        QTest::newRow("minimal bar") << true;
    }
    void commandsShowTheirGlyphs()
    {
        QFETCH(bool, minimal);
        // Set before the viewer is created, so that it opens with the right kind of bar.
        Veltora::Data::AppGlobals::Current().setIsMobile(minimal);
        QVERIFY(openViewer(QStringLiteral("5165"), 0));
        QCOMPARE(viewer->property("CommandBarMinimal").toBool(), minimal);
        // In the order of the items command0 to command2; the loop pairs them by position.
        const QList<int> glyphs{0xE72D, 0xE105, 0xE173};
        for (int i = 0; i < glyphs.size(); ++i) {
            QQuickItem *command = find(qPrintable(QStringLiteral("command%1").arg(i)));
            QVERIFY(command);
            QQuickItem *glyph = findItem(command, QStringLiteral("glyph"));
            QQuickItem *text = findItem(command, QStringLiteral("label"));
            QVERIFY(glyph && text);
            QCOMPARE(glyph->property("glyph").toInt(), glyphs.at(i));
            QVERIFY(!Veltora::Platform::Icons::nameForGlyph(glyphs.at(i)).isEmpty());
            // isVisible() takes the ancestors into account, so a glyph may be hidden only if its
            // command is hidden too.
            QVERIFY(glyph->isVisible() || !command->isVisible());
            QVERIFY(glyph->width() > 0);
            QCOMPARE(text->property("visible").toBool(), !minimal);
        }
    }

    void slideShowAndFullScreen()
    {
        QVERIFY(openViewer(QStringLiteral("5165"), 0));
        const int n = ImageViewer::count();
        QQuickItem *slideShow = find("command2");
        QVERIFY(slideShow);
        QCOMPARE(slideShow->property("text").toString(), QStringLiteral("Слайд-шоу"));
        // Emits the signal directly, so the test does not depend on where the button lies.
        QMetaObject::invokeMethod(slideShow, "clicked");
        QVERIFY(view->fullScreen);
        QVERIFY(find("ExitFullScreenButton")->isVisible());
        QVERIFY(!find("InfoGrid")->isVisible());
        QVERIFY(!find("cb")->isVisible());
        QCOMPARE(ImageViewer::ViewerModel()->ZoomMode(), ImageViewerModel::ZoomModes::Disabled);
        // One full round, checked a millisecond before and exactly at each change. With three
        // pictures the index goes 1, 2, 0, so the last step proves the wrap to the start.
        for (int step = 1; step <= n; ++step) {
            clock->advance(ImageViewer::SlideShowIntervalMs - 1);
            QCOMPARE(ImageViewer::currentIndex(), (step - 1) % n);
            clock->advance(1);
            QCOMPARE(ImageViewer::currentIndex(), step % n);
        }
        QCOMPARE(label(), QStringLiteral("1 из %1").arg(n));
        // Escape leaves full screen and stops the show.
        window->requestActivate();
        // A key click goes to the item with active focus, so the viewer's root must hold it.
        find("root")->forceActiveFocus();
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QVERIFY(!view->fullScreen);
        QVERIFY(!find("ExitFullScreenButton")->isVisible());
        QVERIFY(find("InfoGrid")->isVisible());
        QCOMPARE(ImageViewer::ViewerModel()->ZoomMode(), ImageViewerModel::ZoomModes::Enabled);
        // More than three slide show intervals: a timer still running would have moved the index
        // away from 0.
        clock->advance(5000);
        QCOMPARE(ImageViewer::currentIndex(), n % n);
        // F11 enters full screen without the show.
        QTest::keyClick(window.get(), Qt::Key_F11);
        QVERIFY(view->fullScreen);
        QVERIFY(!viewer->isSlideShowRunning());
    }
};

// Supplies main() with an application object. The include after it is needed because a class with
// Q_OBJECT is defined in this source file.
QTEST_MAIN(tst_ImageViewerQml)
#include "tst_ImageViewerQml.moc"
