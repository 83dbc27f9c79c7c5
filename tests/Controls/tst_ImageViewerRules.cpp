/*
 * Checks the viewer's logic without its QML part, by calling its handlers directly and reading its
 * properties. The gallery functions are tested on plain values: which links become pictures, how
 * large the viewer is, what size a picture has. Most other tests start with open(), which sets the
 * window bounds, builds an article from picture addresses and opens the gallery; they then follow
 * the split view, top bar, full screen, slide show, animation, orientation and saving. Much of the
 * viewer's input is static or global, so init() and cleanup() reset it around each test.
 */
#include "Controls/BitmapCache.h"
#include "Controls/ImageViewer/ImageViewer.h"
#include "Controls/SwipeableSplitView/SwipeableSplitView.h"
#include "DevServer.h"
#include "TestEnvironment.h"
#include "ViewerTestSupport.h"
#include "data/AppGlobals.h"
#include "framework/WindowBounds.h"
#include "platform/AppData.h"
#include "platform/Clock.h"
#include "platform/Http.h"

#include <QClipboard>
#include <QCoroTask>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QQuickItem>
#include <QtTest>

using namespace Veltora::Controls;
using Veltora::Data::Photo;
using ViewerTest::FakeSensor;
using ViewerTest::photo;
using Mode = SwipeableSplitView::SplitViewDisplayMode;

// Lets the type be a column of a test table; it has to stand at global scope, before the first use
// in addColumn() or QFETCH.
Q_DECLARE_METATYPE(Mode)
Q_DECLARE_METATYPE(SimpleOrientation)

// The gallery's rules, the commands and what the viewer does to the shell.
class tst_ImageViewerRules : public QObject, private ViewerTest::GalleryStage
{
    Q_OBJECT

    std::unique_ptr<Veltora::Test::TestEnvironment> env;

    // Opens a gallery on the given addresses, in their order. Each address serves as full picture
    // and preview alike, and the window size decides which of the viewer's rules apply.
    void open(const QStringList &urls, int tapped, QRectF window = QRectF(0, 0, 800, 600))
    {
        // The viewer's window bounds and the stage's view are separate sources and must agree.
        WindowBounds::setForTests(window);
        view->bounds = window;
        QString content;
        QList<Photo> photos;
        for (const QString &u : urls) {
            content += QStringLiteral("<img src=\"%1\">").arg(u);
            photos << photo(u, u);
        }
        // value() gives an empty string for an index outside the list, so a wrong tapped index
        // does not crash here.
        openGallery(content, urls.value(tapped), photos, urls);
    }
    QStringList three() const
    {
        return {QStringLiteral("http://srv/a.jpg"), QStringLiteral("http://srv/b.jpg"), QStringLiteral("http://srv/c.jpg")};
    }

private slots:
    void init()
    {
        env = std::make_unique<Veltora::Test::TestEnvironment>();
        setUp();
        // A starting mode other than Overlay, so that tests can tell a restored mode from one that
        // was left changed.
        splitView->setDisplayMode(Mode::CompactOverlay);
        topBar = std::make_unique<QQuickItem>();
        topBar->setVisible(true);
        ImageViewer::setShell(splitView.get(), topBar.get());
        // Both flags are global. The rotation lock in particular is put back only here, so a test
        // that locks it relies on the next init().
        Veltora::Data::AppGlobals::Current().setIsMobile(false);
        Veltora::Data::AppGlobals::Current().setIsRotateLock(false);
    }
    void cleanup()
    {
        closeGallery();
        // The picker is static and some tests store lambdas that refer to their local variables,
        // so it must not outlive the test.
        ImageViewer::setSavePicker({});
        tearDown();
        Veltora::Data::AppGlobals::Current().setIsMobile(false);
        env.reset();
    }

    // --- the gallery

    void parseImages_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QStringList>("photoUrls"); // preview = url + "_t.jpg"
        QTest::addColumn<QString>("tapped");
        QTest::addColumn<QStringList>("shown");     // full addresses in gallery order
        QTest::addColumn<int>("chosen");
        const QString a = QStringLiteral("http://srv/a.jpg"), b = QStringLiteral("http://srv/b.png");
        // The article text sets the order, not the list of photos: b comes first, so the tapped a
        // has index 1.
        QTest::newRow("in text order") << QStringLiteral("<img src=\"%1\"> text <img src=\"%2\">").arg(b, a)
                                       << QStringList{a, b} << a << QStringList{b, a} << 1;
        // One arg() fills both places. The address counts once as link target and once as picture
        // source, which gives two entries, and the later one is chosen.
        QTest::newRow("linked twice, shown twice, last link wins")
            << QStringLiteral("<a href=\"%1\"><img src=\"%1\"></a>").arg(a) << QStringList{a} << a << QStringList{a, a} << 1;
        // An address in the text is shown only if it belongs to an attached photo.
        QTest::newRow("not attached is not shown") << QStringLiteral("<img src=\"%1\"><img src=\"http://srv/x.jpg\">").arg(a)
                                                   << QStringList{a} << a << QStringList{a} << 0;
        // The extension is recognised although the address does not end with it. With nothing
        // tapped the first picture is chosen.
        QTest::newRow("extension before a query counts")
            << QStringLiteral("<img src=\"http://srv/q.jpg?w=1\">") << QStringList{QStringLiteral("http://srv/q.jpg?w=1")}
            << QString() << QStringList{QStringLiteral("http://srv/q.jpg?w=1")} << 0;
        // An empty gallery still reports chosen index 0, so the index means something only after
        // the count has been checked.
        QTest::newRow("capital extension does not count") << QStringLiteral("<img src=\"http://srv/C.JPG\">")
                                                          << QStringList{QStringLiteral("http://srv/C.JPG")} << QString() << QStringList{} << 0;
        // The photo is attached and has a known extension, so it is the kind of address alone that
        // keeps it out.
        QTest::newRow("video previews are never shown")
            << QStringLiteral("<img src=\"http://srv/youtube/vi/x/hq.jpg\">") << QStringList{QStringLiteral("http://srv/youtube/vi/x/hq.jpg")}
            << QString() << QStringList{} << 0;
        // The tapped address may be a preview: b_t.jpg is traced back to photo b at index 1.
        QTest::newRow("tapped by preview address") << QStringLiteral("<img src=\"%1\"><img src=\"%2\">").arg(a, b)
                                                   << QStringList{a, b} << b + QStringLiteral("_t.jpg") << QStringList{a, b} << 1;
        // An address matching neither a photo nor a preview falls back to index 0 and is not an
        // error.
        QTest::newRow("tapped unknown starts at the first") << QStringLiteral("<img src=\"%1\"><img src=\"%2\">").arg(a, b)
                                                            << QStringList{a, b} << QStringLiteral("http://elsewhere/z.jpg") << QStringList{a, b} << 0;
        QTest::newRow("no attached photos") << QStringLiteral("<img src=\"%1\">").arg(a) << QStringList{} << a << QStringList{} << 0;
        // The no-break space must end the address; taken as part of it, the link would no longer
        // match the photo.
        QTest::newRow("link ends at a non-breaking space")
            << QStringLiteral("см. %1\u00a0фото").arg(a) << QStringList{a} << a << QStringList{a} << 0;
    }
    void parseImages()
    {
        QFETCH(QString, content);
        QFETCH(QStringList, photoUrls);
        QFETCH(QString, tapped);
        QFETCH(QStringList, shown);
        QFETCH(int, chosen);
        QList<Photo> photos;
        // Previews differ from the full addresses here, so the loop below can tell whether the two
        // were swapped.
        for (const QString &u : photoUrls)
            photos << photo(u, u + QStringLiteral("_t.jpg"), 640, 480);
        const auto parsed = ImageGallery::ParseImages(content, photos, tapped);
        QStringList got;
        // Each entry carries the preview in uri, the full address in originaluri and the size of
        // the attached photo, not of a loaded file.
        for (const SImage &i : parsed.images) {
            got << i.originaluri;
            QCOMPARE(i.uri, i.originaluri + QStringLiteral("_t.jpg"));
            // The address has just been appended, so size() - 1 is this entry's position: indexes
            // run from 0 without gaps, also for repeated addresses.
            QCOMPARE(i.index, int(got.size() - 1));
            QCOMPARE(i.width, 640.0);
        }
        QCOMPARE(got, shown);
        QCOMPARE(parsed.count, int(shown.size()));
        QCOMPARE(parsed.chosenIndex, chosen);
    }

    void linkPattern()
    {
        // Pins the exact length of the pattern, so adding or losing a single character shows up
        // even where the sample text would still match.
        QCOMPARE(ImageGallery::RE_URL_Text().size(), 315);
        QVERIFY(ImageGallery::RE_URL().isValid());
        // match() returns the leftmost hit. The mail address has to come out whole, not just the
        // host name after the @ sign.
        const auto m = ImageGallery::RE_URL().match(QStringLiteral("пишите на mail@example.ru или www.site.com/x"));
        QCOMPARE(m.captured(0), QStringLiteral("mail@example.ru"));
    }

    // Follows the doubled address of parseImages through to the label: two entries, the later one
    // chosen, index 1, shown as 2 of 2.
    void secondLinkToSamePictureReadsTwoOfTwo()
    {
        const QString a = QStringLiteral("http://srv/a.jpg");
        WindowBounds::setForTests(QRectF(0, 0, 800, 600));
        viewer = std::make_unique<ImageViewer>();
        ImageViewer::SetCurrentContent(QStringLiteral("<a href=\"%1\"><img src=\"%1\"></a>").arg(a));
        ImageViewer::SetCurrentUri(a);
        ImageViewer::setPhotos({photo(a, a)});
        // The load handlers are called by hand in this order, since open() would write just one
        // tag for the address.
        viewer->ImageViewer_Loaded();
        viewer->Viewer_Loaded();
        animator->finishAll();
        QCOMPARE(viewer->CurrentIndexText(), QStringLiteral("2 из 2"));
    }

    void viewerSize_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<bool>("mobile");
        QTest::addColumn<QSizeF>("expected");
        // On a wide desktop 48 is taken off both sides: 1024 - 48 = 976 and 768 - 48 = 720.
        QTest::newRow("wide desktop") << QSizeF(1024, 768) << false << false << QSizeF(976, 720);
        // The limit itself still counts as wide, so the width shrinks too: 900 - 48 = 852.
        QTest::newRow("exactly 900") << QSizeF(900, 700) << false << false << QSizeF(852, 652);
        // Below the limit the full width is kept and only the height shrinks: 600 - 48 = 552.
        QTest::newRow("narrow desktop") << QSizeF(800, 600) << false << false << QSizeF(800, 552);
        // The window size is ignored here and the visible bounds passed as the last argument are
        // returned.
        QTest::newRow("phone takes the visible bounds") << QSizeF(400, 700) << false << true << QSizeF(360, 640);
        QTest::newRow("full screen passes through") << QSizeF(1920, 1080) << true << false << QSizeF(1920, 1080);
    }
    void viewerSize()
    {
        QFETCH(QSizeF, window);
        QFETCH(bool, fullScreen);
        QFETCH(bool, mobile);
        QFETCH(QSizeF, expected);
        // The same visible bounds go into all rows; if they turned up outside the phone row, the
        // comparison would fail.
        const auto s = ImageGallery::ViewerSize(window.width(), window.height(), fullScreen, mobile, QSizeF(360, 640));
        QCOMPARE(QSizeF(s.w, s.h), expected);
    }

    void imageSizeByAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("withPhotos");
        QTest::addColumn<QSizeF>("expected");
        // The size comes from the photo made below without an explicit size; 100 by 100 in the
        // other rows is the fallback.
        QTest::newRow("known") << "http://srv/a.jpg" << true << QSizeF(1000, 1000);
        // Only the full address is looked up here, unlike in ParseImages(), which accepts a
        // preview address for the tapped picture.
        QTest::newRow("preview address is not known") << "http://srv/a_t.jpg" << true << QSizeF(100, 100);
        QTest::newRow("empty") << "" << true << QSizeF(100, 100);
        QTest::newRow("no photos") << "http://srv/a.jpg" << false << QSizeF(100, 100);
    }
    void imageSizeByAddress()
    {
        QFETCH(QString, url);
        QFETCH(bool, withPhotos);
        QFETCH(QSizeF, expected);
        QList<Photo> photos;
        if (withPhotos)
            photos << photo(QStringLiteral("http://srv/a.jpg"), QStringLiteral("http://srv/a_t.jpg"));
        QCOMPARE(ImageGallery::GetImageSizeSafelyByURL(url, photos), expected);
    }

    // --- the shell

    void shellWhileOpen_data()
    {
        QTest::addColumn<QRectF>("window");
        QTest::addColumn<bool>("mobile");
        QTest::addColumn<double>("thresholdOpen");
        QTest::addColumn<bool>("topBarOpen");
        // A narrow window sets the threshold to 0 but leaves the top bar; the phone row below
        // loses both.
        QTest::newRow("narrow window") << QRectF(0, 0, 800, 600) << false << 0.0 << true;
        QTest::newRow("wide window leaves the menu alone") << QRectF(0, 0, 1280, 800) << false << 35.0 << true;
        QTest::newRow("phone") << QRectF(0, 0, 400, 700) << true << 0.0 << false;
    }
    void shellWhileOpen()
    {
        QFETCH(QRectF, window);
        QFETCH(bool, mobile);
        QFETCH(double, thresholdOpen);
        QFETCH(bool, topBarOpen);
        Veltora::Data::AppGlobals::Current().setIsMobile(mobile);
        // Differs from the 0, 15 and 20 seen in the other tests, so a restored value cannot be
        // mistaken for one of those.
        splitView->setPanAreaThreshold(35.0); // whatever the menu had
        // Opened after the threshold was set, so that 35 is the value the viewer finds and has to
        // put back.
        open(three(), 0, window);
        QCOMPARE(splitView->PanAreaThreshold(), thresholdOpen);
        QCOMPARE(topBar->isVisible(), topBarOpen);
        // The menu's own changes meanwhile do not matter: closing puts back
        // exactly what the viewer changed.
        splitView->setDisplayMode(Mode::Overlay);
        viewer->Hide({}, false);
        // The shell is compared only once the closing animation is over.
        animator->finishAll();
        QCOMPARE(splitView->PanAreaThreshold(), 35.0);
        QVERIFY(topBar->isVisible());
        QCOMPARE(splitView->DisplayMode(), Mode::Overlay); // not the viewer's change
    }

    void menuClosingKeepsTheViewersThreshold()
    {
        open(three(), 0); // narrow window: 0 while open
        QCOMPARE(splitView->PanAreaThreshold(), 0.0);
        // After this call the threshold would normally be 15, as the end of the test shows. While
        // the viewer is open its 0 has to win.
        splitView->CompletelyCloseSwipeablePane(); // the menu's own close sets its threshold
        QCOMPARE(splitView->PanAreaThreshold(), 0.0);
        viewer->Hide({}, false);
        animator->finishAll();
        // Back comes the value from before opening, not the 15 the menu asked for in the meantime.
        QCOMPARE(splitView->PanAreaThreshold(), 20.0);
        // Afterwards the menu is its own again.
        splitView->CompletelyCloseSwipeablePane();
        QCOMPARE(splitView->PanAreaThreshold(), 15.0);
    }

    void fullScreen_data()
    {
        QTest::addColumn<QRectF>("window");
        QTest::addColumn<Mode>("modeAfter");
        QTest::addColumn<double>("thresholdAfter");
        // In a wide window opening the viewer changed nothing, so leaving full screen brings back
        // the mode and threshold of the menu.
        QTest::newRow("wide window restores the menu") << QRectF(0, 0, 1280, 800) << Mode::CompactOverlay << 20.0;
        // In a narrow window the viewer is still open after full screen and keeps its threshold of
        // 0; the mode stays Overlay as well.
        QTest::newRow("narrow window keeps them") << QRectF(0, 0, 800, 600) << Mode::Overlay << 0.0;
    }
    void fullScreen()
    {
        QFETCH(QRectF, window);
        QFETCH(Mode, modeAfter);
        QFETCH(double, thresholdAfter);
        open(three(), 0, window);
        // The key handler is called directly, so neither focus nor a window is needed.
        viewer->OnKeyUp(Qt::Key_F11);
        QVERIFY(view->fullScreen);
        QVERIFY(viewer->ExitFullScreenButtonVisible());
        QVERIFY(!viewer->InfoVisible());
        QVERIFY(!viewer->CommandBarVisible());
        // Full screen hides the top bar also on the desktop, where merely opening the viewer
        // leaves it visible.
        QVERIFY(!topBar->isVisible());
        QCOMPARE(splitView->PanAreaThreshold(), 0.0);
        QCOMPARE(splitView->DisplayMode(), Mode::Overlay);
        QVERIFY(!viewer->isSlideShowRunning());
        viewer->OnKeyUp(Qt::Key_Escape);
        QVERIFY(!view->fullScreen);
        QVERIFY(!viewer->ExitFullScreenButtonVisible());
        QVERIFY(viewer->InfoVisible());
        QVERIFY(viewer->CommandBarVisible());
        QVERIFY(topBar->isVisible());
        // The viewer is still open at this point: this checks the way out of full screen, not the
        // closing.
        QCOMPARE(splitView->DisplayMode(), modeAfter);
        QCOMPARE(splitView->PanAreaThreshold(), thresholdAfter);
        // Escape outside full screen does nothing.
        viewer->OnKeyUp(Qt::Key_Escape);
        QVERIFY(viewer->InfoVisible());
    }

    void refusedFullScreenChangesNothing()
    {
        // Makes the view refuse the request. The show depends on full screen being entered, so the
        // timer must not start and the overlay must stay.
        view->allowFullScreen = false;
        open(three(), 0);
        viewer->StartSlideShow_Click();
        QVERIFY(!viewer->isSlideShowRunning());
        QVERIFY(viewer->InfoVisible());
        QVERIFY(!viewer->ExitFullScreenButtonVisible());
    }

    void shellCallsByName()
    {
        // The shell reaches the viewer through the meta-object.
        open(three(), 0);
        viewer->OnKeyUp(Qt::Key_F11);
        // invokeMethod() finds the method by name at run time and returns false if there is none.
        // Renaming it or hiding it from the meta-object would compile and fail only here.
        QVERIFY(QMetaObject::invokeMethod(viewer.get(), "ExitFS"));
        QVERIFY(!view->fullScreen);
        QSignalSpy cancel(viewer.get(), &ImageViewer::CancelComplete);
        // Called without arguments, so the form of Hide that uses its default arguments must be
        // reachable by name too.
        QVERIFY(QMetaObject::invokeMethod(viewer.get(), "Hide"));
        QVERIFY(!viewer->property("IsOpen").toBool());
        animator->finishAll();
        QCOMPARE(cancel.count(), 1);
        // The argument types are part of the lookup, so both are passed as double. 1024 is a wide
        // window and gives 976.
        QVERIFY(QMetaObject::invokeMethod(viewer.get(), "SetViewerSize", Q_ARG(double, 1024), Q_ARG(double, 768)));
        QCOMPARE(viewer->ViewerWidth(), 976.0);
    }

    void closingInFullScreenLeavesIt()
    {
        open(three(), 0);
        // Starting the show also enters full screen, so closing has to undo both the timer and the
        // full-screen state.
        viewer->StartSlideShow_Click();
        QVERIFY(view->fullScreen);
        viewer->Hide({}, false); // the system back request closes without ExitFS
        animator->finishAll();
        QVERIFY(!view->fullScreen);
        QVERIFY(!viewer->isSlideShowRunning());
        QVERIFY(topBar->isVisible());
        QCOMPARE(splitView->PanAreaThreshold(), 20.0);
    }

    // --- the slide show

    void slideShow_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("sequence"); // index after each 1.5 s
        // With three pictures the fourth interval leads to index 1 again, so the wrap is followed
        // by a normal step.
        QTest::newRow("three pictures cycle") << 3 << QList<int>{1, 2, 0, 1};
        // The next picture after the only one is itself; the index must not run past the end.
        QTest::newRow("one picture stays") << 1 << QList<int>{0, 0};
        QTest::newRow("two pictures alternate") << 2 << QList<int>{1, 0, 1};
    }
    void slideShow()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, sequence);
        open(three().mid(0, count), 0);
        viewer->StartSlideShow_Click();
        QVERIFY(view->fullScreen);
        // Zooming is off while a show started from the window runs, and ExitFS() below must turn
        // it on again.
        QCOMPARE(ImageViewer::ViewerModel()->ZoomMode(), ImageViewerModel::ZoomModes::Disabled);
        for (int expected : sequence) {
            clock->advance(ImageViewer::SlideShowIntervalMs);
            QCOMPARE(ImageViewer::currentIndex(), expected);
        }
        viewer->ExitFS();
        const int at = ImageViewer::currentIndex();
        // Ten intervals on the test clock: a timer that survived ExitFS() would have had ample
        // time to change the picture.
        clock->advance(10 * ImageViewer::SlideShowIntervalMs);
        QCOMPARE(ImageViewer::currentIndex(), at);
        QCOMPARE(ImageViewer::ViewerModel()->ZoomMode(), ImageViewerModel::ZoomModes::Enabled);
    }

    void slideShowSecondPressStartsAgain()
    {
        open(three(), 0);
        viewer->StartSlideShow_Click();
        clock->advance(1000);
        viewer->StartSlideShow_Click(); // running: full-screen entry again, timer from the start
        // 2000 ms have passed since the first press but only 1000 since the second. The index is
        // still 0, so the old interval of 1500 ms was dropped.
        clock->advance(1000);
        QCOMPARE(ImageViewer::currentIndex(), 0);
        // Now 1500 ms have passed since the second press.
        clock->advance(500);
        QCOMPARE(ImageViewer::currentIndex(), 1);
    }

    void slideShowInFullScreenOnlyStartsTheTimer()
    {
        open(three(), 0);
        // Enters, leaves and enters again, so the check also covers a second entry into full
        // screen.
        viewer->OnKeyUp(Qt::Key_F11);
        viewer->ExitFullScreen_Click();
        viewer->OnKeyUp(Qt::Key_F11);
        // Command bar shown by hand, then the show from full screen.
        viewer->ShowHideInfo(true);
        viewer->StartSlideShow_Click();
        QVERIFY(!viewer->CommandBarVisible());
        // Differs from a show started in the window, which disables zooming: here full screen was
        // already on and the mode stays as it was.
        QCOMPARE(ImageViewer::ViewerModel()->ZoomMode(), ImageViewerModel::ZoomModes::Enabled);
        clock->advance(1500);
        QCOMPARE(ImageViewer::currentIndex(), 1);
    }

    void tapInFullScreen_data()
    {
        QTest::addColumn<bool>("slideShow");
        QTest::addColumn<bool>("commandBarAfter");
        // The running show decides about the command bar alone; the info appears in both rows.
        QTest::newRow("slide show keeps the command bar hidden") << true << false;
        QTest::newRow("without the show both appear") << false << true;
    }
    void tapInFullScreen()
    {
        QFETCH(bool, slideShow);
        QFETCH(bool, commandBarAfter);
        open(three(), 0);
        if (slideShow)
            viewer->StartSlideShow_Click();
        else
            viewer->OnKeyUp(Qt::Key_F11);
        QVERIFY(!viewer->InfoVisible());
        // The tap acts only after its delay, so the clock has to be moved before the result can be
        // read.
        viewer->ShowOrHideInfo();
        clock->advance(ImageViewer::SingleTapDelayMs);
        QVERIFY(viewer->InfoVisible());
        QCOMPARE(viewer->CommandBarVisible(), commandBarAfter);
    }

    // --- animated pictures

    void gifPlaysAtOnce_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("playsAtOnce");
        QTest::newRow("gif") << "http://srv/anim.gif" << true;
        // A capital extension by itself would keep the picture out of the gallery (see
        // parseImages), so this address also has a lower-case .gif in its folder name.
        QTest::newRow("GIF in capitals") << "http://srv/pics.gif/ANIM.GIF" << true;
        QTest::newRow("animated png waits for its button") << "http://srv/anim.png" << false;
    }
    void gifPlaysAtOnce()
    {
        QFETCH(QString, url);
        QFETCH(bool, playsAtOnce);
        open({url, QStringLiteral("http://srv/b.jpg")}, 0);
        QCOMPARE(ImageViewer::count(), 2);
        CustomPanAndZoomImage *pic = pictures[0];
        // The load is reported by hand, so the playing rules can be tested without a picture file.
        pic->reportBitmapLoaded(true, true);
        QCOMPARE(pic->IsPlaying(), playsAtOnce);
        QCOMPARE(pic->PlayButtonVisible(), !playsAtOnce);
        if (!playsAtOnce) {
            // Same order as with a real tap: the button acts first, then the tap arrives at the
            // picture. It must be consumed there and must not stop what the button has just
            // started.
            viewer->PlayButton_Tapped();
            QVERIFY(viewer->PictureTapped(pic)); // the same tap reaching the picture: kept from the gallery
            QVERIFY(pic->IsPlaying());
            return;
        }
        // The first tap only clears the ignore flag; the second stops it.
        QVERIFY(viewer->PictureTapped(pic));
        QVERIFY(pic->IsPlaying());
        // A true result tells the caller that the tap was used up, so the overlay does not react
        // to it.
        QVERIFY(viewer->PictureTapped(pic));
        QVERIFY(!pic->IsPlaying());
        QVERIFY(pic->PlayButtonVisible());
        // The play button starts it again without toggling the overlay.
        viewer->PlayButton_Tapped();
        // The button has set the ignore flag again, so this tap is swallowed and the picture goes
        // on playing.
        QVERIFY(viewer->PictureTapped(pic));
        QVERIFY(pic->IsPlaying());
        // Paging away stops it.
        viewer->Container_DoubleTapped(0, 0); // harmless; then page by the show
        animator->finishAll();
        viewer->Container_DoubleTapped(0, 0);
        animator->finishAll();
        viewer->StartSlideShow_Click();
        clock->advance(ImageViewer::SlideShowIntervalMs);
        QCOMPARE(ImageViewer::currentIndex(), 1);
        // Checked on the picture that was left, as it would otherwise keep playing out of sight.
        QVERIFY(!pic->IsPlaying());
        QVERIFY(!viewer->isGifPlayed());
    }

    // --- orientation

    void orientation_data()
    {
        QTest::addColumn<bool>("portrait");
        QTest::addColumn<bool>("rotationLocked");
        QTest::addColumn<QList<SimpleOrientation>>("turns");
        QTest::addColumn<int>("recorded"); // -1 nothing
        QTest::addColumn<bool>("relaidOut");
        using S = SimpleOrientation;
        // Both ways of turning the device sideways, here and in the next row, are recorded as the
        // same value 1.
        QTest::newRow("turned to landscape") << true << false << QList<S>{S::Rotated90DegreesCounterclockwise} << 1 << true;
        QTest::newRow("other way round") << true << false << QList<S>{S::Rotated270DegreesCounterclockwise} << 1 << true;
        // Lying flat says nothing about the direction, so the last recorded value stays.
        QTest::newRow("laid flat keeps landscape") << true << false << QList<S>{S::Rotated90DegreesCounterclockwise, S::Faceup} << 1 << true;
        // A turn back is recorded as 0, which is different from nothing having been recorded.
        QTest::newRow("upright again") << true << false << QList<S>{S::Rotated90DegreesCounterclockwise, S::NotRotated} << 0 << true;
        QTest::newRow("view in landscape ignores the sensor") << false << false << QList<S>{S::Rotated90DegreesCounterclockwise} << -1 << false;
        QTest::newRow("rotation locked") << true << true << QList<S>{S::Rotated90DegreesCounterclockwise} << -1 << false;
    }
    void orientation()
    {
        QFETCH(bool, portrait);
        QFETCH(bool, rotationLocked);
        QFETCH(QList<SimpleOrientation>, turns);
        QFETCH(int, recorded);
        QFETCH(bool, relaidOut);
        FakeSensor sensor;
        // Installed before the gallery opens, so that the viewer finds this sensor and not a real
        // one.
        SimpleOrientationSensor::setForTests(&sensor);
        Veltora::Data::AppGlobals::Current().setIsRotateLock(rotationLocked);
        view->orient = portrait ? ApplicationView::Orientation::Portrait : ApplicationView::Orientation::Landscape;
        open(three(), 0);
        QCOMPARE(viewer->SupportOrientationChange(), !rotationLocked);
        viewer->Container_DoubleTapped(400, 276);
        animator->finishAll();
        // The zoom is a marker: a new layout resets it to 1, so a scale still at 2 shows that the
        // turn was ignored.
        QCOMPARE(viewer->CurrentImageTransform()->ScaleX(), 2.0);
        // Changing the bounds lays nothing out by itself; the viewer picks up the new size only
        // when it accepts a turn.
        WindowBounds::setForTests(QRectF(0, 0, 600, 800)); // the window after the turn
        for (SimpleOrientation o : turns) {
            sensor.turn(o);
            // Run after each turn, so that two turns in a row are handled one by one and not
            // together at the end.
            QCoreApplication::processEvents(); // the check is queued to the interface thread
        }
        const auto r = viewer->ManuallyAppliedOrientation();
        if (recorded < 0)
            QVERIFY(!r || !relaidOut);
        else
            QCOMPARE(int(*r), recorded);
        // The new height is 800 - 48 = 752; without a new layout it stays at 600 - 48 = 552.
        QCOMPARE(viewer->ViewerHeight(), relaidOut ? 752.0 : 552.0);
        QCOMPARE(viewer->CurrentImageTransform()->ScaleX(), relaidOut ? 1.0 : 2.0);
        // The sensor is a local variable, so its registration is removed before the function ends.
        SimpleOrientationSensor::setForTests(nullptr, false);
    }

    // --- saving and sharing

    void knownExtension_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("extension");
        QTest::newRow("jpg") << "http://srv/a.jpg" << ".jpg";
        // The result is in lower case, however the address spells it.
        QTest::newRow("PNG in capitals") << "http://srv/a.PNG" << ".png";
        // The query is cut off first, so the .exe in it has no influence.
        QTest::newRow("jpeg with a query") << "http://srv/a.jpeg?x=1.exe" << ".jpeg";
        QTest::newRow("unknown") << "http://srv/a.webp" << "";
        // Decoded, this reads a.sh/../b. Only extensions from a known set are returned, so no
        // piece of the address can slip into a file name.
        QTest::newRow("path trick") << "http://srv/a.sh%2F..%2Fb" << "";
        QTest::newRow("none") << "http://srv/a" << "";
    }
    void knownExtension()
    {
        QFETCH(QString, address);
        QFETCH(QString, extension);
        QCOMPARE(ImageViewer::KnownExtension(address), extension);
    }

    void saveAndShareFromTheServer()
    {
        Veltora::DevServer server;
        QVERIFY(server.listen());
        // Replaces the environment from init(), which knows no server, before the gallery asks for
        // the picture.
        env = std::make_unique<Veltora::Test::TestEnvironment>(server.baseUrl());
        const QString real = server.url(QStringLiteral("/images/photo-7-1200x800.png"));
        open({real}, 0);
        QTemporaryDir dir;
        QStringList asked;
        // The lambda uses the local list and folder by reference; waitFor() below completes the
        // save while both still exist.
        ImageViewer::setSavePicker([&](QString suggested, QString label, QStringList exts) -> QCoro::Task<QString> {
            asked << suggested << label << exts;
            co_return dir.filePath(suggested);
        });
        QVERIFY(QCoro::waitFor(viewer->SaveImageAsync()));
        // The suggested name is the last part of the address, and the label and the single
        // extension offered follow from its type.
        QCOMPARE(asked, (QStringList{QStringLiteral("photo-7-1200x800.png"), QStringLiteral("PNG файл"), QStringLiteral(".png")}));
        // The saved file holds the picture's bytes as downloaded.
        const auto reply = QCoro::waitFor(Veltora::Platform::Http::get(QUrl(real)));
        QFile saved(dir.filePath(QStringLiteral("photo-7-1200x800.png")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // Compared byte for byte, so decoding and encoding the picture again on the way to the
        // file would fail.
        QCOMPARE(saved.readAll(), reply.body);

        // A cancelled picker saves nothing.
        ImageViewer::setSavePicker([](QString, QString, QStringList) -> QCoro::Task<QString> { co_return QString(); });
        QVERIFY(!QCoro::waitFor(viewer->SaveImageAsync()));

        QSignalSpy notice(viewer.get(), &ImageViewer::notice);
        QVERIFY(QCoro::waitFor(viewer->ShareImageAsync()));
        QCOMPARE(notice.count(), 1);
        const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
        QVERIFY(mime);
        QVERIFY(mime->hasImage());
        // value(0) gives an empty address instead of crashing if the clipboard holds no link.
        QCOMPARE(mime->urls().value(0), QUrl(real));
        // Sharing also leaves a copy under a fixed name in the temporary folder, with the
        // extension of the original.
        QVERIFY(QFile::exists(Veltora::Platform::AppData::temporaryFolder()
                              + QStringLiteral("/SharedImages/tempsharedimage.png")));
    }

    void saveWithoutPickerOrWindowDoesNothing()
    {
        open(three(), 0);
        ImageViewer::setSavePicker({});
        // No cached copy can be made offline here and no window offers a dialog.
        QVERIFY(!QCoro::waitFor(viewer->SaveImageAsync()));
    }

    void saveRefusals_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("not absolute") << "images/a.jpg";
        QTest::newRow("unknown extension") << "http://srv/a.webp";
    }
    void saveRefusals()
    {
        QFETCH(QString, address);
        open(three(), 0);
        // The gallery opens on valid pictures first and the address is swapped afterwards, so
        // nothing but the address can cause the refusal.
        ImageViewer::SetCurrentUri(address);
        bool asked = false;
        ImageViewer::setSavePicker([&](QString, QString, QStringList) -> QCoro::Task<QString> {
            asked = true;
            co_return QString();
        });
        QVERIFY(!QCoro::waitFor(viewer->SaveImageAsync()));
        // A false result alone could also mean a cancelled picker, as this one returns an empty
        // path. Not having been asked proves that the refusal came earlier.
        QVERIFY(!asked);
    }
};

// The generated main() creates the application object that the clipboard and the queued calls in
// these tests need.
QTEST_MAIN(tst_ImageViewerRules)
#include "tst_ImageViewerRules.moc"
