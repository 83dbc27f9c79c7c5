/*
 * Drives ImageViewer through its manipulation handlers, without real pointer events, and checks
 * paging, closing, zooming and panning. open() puts a gallery on the stage, and a gesture then
 * runs from ManipulationStarted() through its deltas to ManipulationCompleted(). Animations wait
 * in the animator until finishAll() and time moves by clock->advance(), so a test can look at the
 * picture while it is held, just after release and at rest. The expected numbers follow from the
 * 800 x 552 viewer and from a transform that scales about the top-left corner and then translates.
 */
#include "Controls/ImageViewer/ImageViewer.h"
#include "Controls/SwipeableSplitView/SwipeableSplitView.h"
#include "data/AppGlobals.h"
#include "framework/WindowBounds.h"
#include "platform/Clock.h"

#include "TestEnvironment.h"
#include "ViewerTestSupport.h"

#include <QQuickItem>
#include <QtTest>
#include <memory>

using namespace Veltora::Controls;
using Veltora::Data::Photo;
using ViewerTest::photo;

namespace {

// One paragraph holds one picture; open() joins these into the content from which the gallery is
// built. The address goes in as it is, without escaping.
QString img(const QString &url)
{
    return QStringLiteral("<p><img src=\"%1\" /></p>").arg(url);
}

} // namespace

// QObject has to be the first base for moc. The private GalleryStage base supplies the viewer,
// pictures, animator, clock and shell items that the tests use by bare name.
class tst_ImageViewerGestures : public QObject, private ViewerTest::GalleryStage
{
    Q_OBJECT

    std::unique_ptr<Veltora::Test::TestEnvironment> env;

    // Opens a viewer on n pictures (photos 1000 x 1000 unless given) at the
    // tapped index, in an 800 x 600 desktop window: the viewer is 800 x 552.
    void open(int n, int tapped, QSize photoSize = QSize(1000, 1000))
    {
        // The three containers run in parallel: entry i of each belongs to picture i.
        QString content;
        QList<Photo> photos;
        QStringList previews;
        for (int i = 0; i < n; ++i) {
            const QString url = QStringLiteral("http://srv/p%1.jpg").arg(i);
            content += img(url);
            previews << QStringLiteral("http://srv/p%1_t.jpg").arg(i);
            photos << photo(url, previews.last(), photoSize.width(), photoSize.height());
        }
        // The tapped picture is named by its address, not its index, so addresses must differ
        // within a gallery.
        openGallery(content, QStringLiteral("http://srv/p%1.jpg").arg(tapped), photos, previews, QSizeF(800, 552));
    }

    // Asked of the viewer on each call, so after paging it gives the transform of the picture that
    // is then current.
    ItemTransform *current() { return viewer->CurrentImageTransform(); }

    // Deltas are steps, not totals, and they add up. Each has scale 1.0, sits at the viewer's
    // centre (400, 276) and is marked as not inertial. The gesture is left open, so the caller can
    // check the held state before calling ManipulationCompleted().
    void drag(QList<QPointF> deltas)
    {
        viewer->ManipulationStarting();
        viewer->ManipulationStarted();
        for (const QPointF &d : deltas)
            viewer->ManipulationDelta(d.x(), d.y(), 1.0, 400, 276, false);
    }

private slots:
    void init()
    {
        env = std::make_unique<Veltora::Test::TestEnvironment>();
        setUp();
        // The window bounds, the shell and the mobile flag are global state, so they are set again
        // before each test and before any viewer is opened.
        WindowBounds::setForTests(QRectF(0, 0, 800, 600));
        splitView->setDisplayMode(SwipeableSplitView::SplitViewDisplayMode::CompactOverlay);
        topBar = std::make_unique<QQuickItem>();
        // The shell gets plain pointers; the stage keeps ownership of both items.
        ImageViewer::setShell(splitView.get(), topBar.get());
        Veltora::Data::AppGlobals::Current().setIsMobile(false);
    }
    void cleanup()
    {
        // Takes things down in the reverse order of init(): the gallery, then the stage, then the
        // environment.
        closeGallery();
        tearDown();
        env.reset();
    }

    void opening()
    {
        open(3, 1);
        QCOMPARE(viewer->ViewerWidth(), 800.0);
        QCOMPARE(viewer->ViewerHeight(), 552.0);
        QCOMPARE(viewer->BlackOpacity(), 1.0);
        QCOMPARE(viewer->SelectedIndex(), 1);
        // The text counts from 1 while the index counts from 0.
        QCOMPARE(viewer->CurrentIndexText(), QStringLiteral("2 из 3"));
        QCOMPARE(ImageViewer::currentImage(), pictures[1]);
        QVERIFY(current());
        // A narrow window: no edge swipe opens the menu while the viewer is up.
        QCOMPARE(splitView->PanAreaThreshold(), 0.0);
    }

    void dragDirection_data()
    {
        QTest::addColumn<QPointF>("delta");
        QTest::addColumn<bool>("vertical");
        // These two rows bracket the limit: with 10 across, 13 down is vertical and 12 down is not
        // yet. Being merely the larger part is not enough for the vertical direction.
        QTest::newRow("10, 13 is vertical") << QPointF(10, 13) << true;
        QTest::newRow("10, 12 is horizontal") << QPointF(10, 12) << false;
        QTest::newRow("straight down") << QPointF(0, 5) << true;
        QTest::newRow("straight up") << QPointF(0, -5) << true;
        QTest::newRow("sideways") << QPointF(-8, 1) << false;
    }
    void dragDirection()
    {
        QFETCH(QPointF, delta);
        QFETCH(bool, vertical);
        open(3, 1);
        drag({delta});
        QCOMPARE(viewer->IsInVerticalSwipe(), vertical);
        // The direction is settled by the first delta and the other part is dropped: (10, 13)
        // moves the picture by 13 down and 0 across, (10, 12) by 10 across and 0 down.
        QCOMPARE(current()->TranslateY(), vertical ? delta.y() : 0.0);
        // A horizontal drag moves every item together.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(viewer->transformAt(i)->TranslateX(), vertical ? 0.0 : delta.x());
        if (vertical)
            QVERIFY(!viewer->InfoVisible());
    }

    void verticalSwipe_data()
    {
        QTest::addColumn<double>("distance");
        QTest::addColumn<double>("velocity"); // px/ms
        QTest::addColumn<double>("opacity");  // while held
        QTest::addColumn<bool>("closes");
        // Just short of the 100 that closes, and slow. The opacity falls by 1/400 per pixel, here
        // to 0.7525.
        QTest::newRow("99 springs back") << 99.0 << 0.5 << 1.0 - 99.0 / 400 << false;
        QTest::newRow("100 closes") << 100.0 << 0.0 << 0.75 << true;
        QTest::newRow("upwards 100 closes") << -100.0 << 0.0 << 0.75 << true;
        QTest::newRow("200 is half transparent") << 200.0 << 0.0 << 0.5 << true;
        QTest::newRow("400 is transparent") << 400.0 << 0.0 << 0.0 << true;
        // The formula would give 1 - 520 / 400 = -0.3; the opacity stops at 0.
        QTest::newRow("beyond 400 stays transparent") << 520.0 << 0.0 << 0.0 << true;
        // Speed can close on its own: 30 pixels are far too few, but the release velocity is high.
        QTest::newRow("fast flick down closes") << 30.0 << 100.0 << 1.0 - 30.0 / 400 << true;
    }
    void verticalSwipe()
    {
        QFETCH(double, distance);
        QFETCH(double, velocity);
        QFETCH(double, opacity);
        QFETCH(bool, closes);
        open(2, 0);
        QSignalSpy cancel(viewer.get(), &ImageViewer::CancelComplete);
        QSignalSpy unloaded(viewer.get(), &ImageViewer::ImageViewerUnloaded);
        // Remembered before the drag, since a vertical swipe hides the info.
        const bool infoBefore = viewer->InfoVisible();
        // Two halves show that the steps are summed; either half of 100 alone would be too short
        // to close.
        drag({QPointF(0, distance / 2), QPointF(0, distance / 2)});
        QCOMPARE(viewer->BlackOpacity(), opacity);
        viewer->ManipulationCompleted(0, velocity);
        // The swipe ends on release, before the closing or returning animation has run.
        QVERIFY(!viewer->IsInVerticalSwipe());
        animator->finishAll();
        // A closed viewer reports completion once with Ok, unloads once and empties the shared
        // model. One that springs back restores the position, the black background and the info as
        // they were.
        if (closes) {
            QCOMPARE(unloaded.count(), 1);
            QCOMPARE(cancel.count(), 1);
            QCOMPARE(cancel.first().first().value<ImageViewCancel>().TaskResult, TaskResult::Ok);
            QVERIFY(!viewer->IsOpen);
            QCOMPARE(viewer->BlackOpacity(), 0.0);
            QCOMPARE(ImageViewer::ViewerModel()->Images()->count(), 0);
        } else {
            QCOMPARE(cancel.count(), 0);
            QCOMPARE(current()->TranslateY(), 0.0);
            QCOMPARE(viewer->BlackOpacity(), 1.0);
            QCOMPARE(viewer->InfoVisible(), infoBefore);
        }
    }

    void horizontalSwipe_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<QPointF>>("deltas");
        QTest::addColumn<double>("heldTranslate"); // translate X before release
        QTest::addColumn<int>("end");
        QTest::newRow("24 springs back") << 3 << 1 << QList<QPointF>{{24, 0}} << 24.0 << 1;
        // 25 is the first distance that pages; 24 in the row above still springs back. Dragging to
        // the right goes to the previous picture.
        QTest::newRow("25 pages back") << 3 << 1 << QList<QPointF>{{25, 0}} << 25.0 << 0;
        QTest::newRow("-25 pages on") << 3 << 1 << QList<QPointF>{{-25, 0}} << -25.0 << 2;
        // There is nothing before the first picture: the first 30 count in full, the next 30 add a
        // third, which gives 30 + 10 = 40.
        QTest::newRow("first resists past its end") << 3 << 0 << QList<QPointF>{{30, 0}, {30, 0}} << 40.0 << 0;
        // The distance is enough to page, but there is no earlier picture to go to.
        QTest::newRow("first at 25 springs back") << 3 << 0 << QList<QPointF>{{25, 0}} << 25.0 << 0;
        QTest::newRow("last resists past its end") << 3 << 2 << QList<QPointF>{{-30, 0}, {-30, 0}} << -40.0 << 2;
        // Towards an existing neighbour there is no resistance: -30 - 30 = -60.
        QTest::newRow("first pages on") << 3 << 0 << QList<QPointF>{{-30, 0}, {-30, 0}} << -60.0 << 1;
        // A single picture is both first and last, so it resists as at an end: -30 - 10 = -40.
        QTest::newRow("one picture goes nowhere") << 1 << 0 << QList<QPointF>{{-30, 0}, {-30, 0}} << -40.0 << 0;
    }
    void horizontalSwipe()
    {
        QFETCH(int, count);
        QFETCH(int, start);
        QFETCH(QList<QPointF>, deltas);
        QFETCH(double, heldTranslate);
        QFETCH(int, end);
        open(count, start);
        drag(deltas);
        QCOMPARE(current()->TranslateX(), heldTranslate);
        viewer->ManipulationCompleted(0, 0);
        animator->finishAll();
        QCOMPARE(ImageViewer::currentIndex(), end);
        QCOMPARE(viewer->SelectedIndex(), end);
        QCOMPARE(viewer->CurrentIndexText(), QStringLiteral("%1 из %2").arg(end + 1).arg(count));
        // Paging slides the items by a viewer's width, yet once it is over the offsets are back at
        // 0 and the new index alone decides what is shown.
        for (int i = 0; i < count; ++i)
            QCOMPARE(viewer->transformAt(i)->TranslateX(), 0.0);
        QCOMPARE(ImageViewer::currentImage(), pictures[end]);
    }

    void pagingDuration()
    {
        open(3, 1);
        drag({QPointF(-40, 0)});
        viewer->ManipulationCompleted(0, 0);
        QCOMPARE(animator->lastDuration(), 200);
        // The shift brings the next picture exactly into view.
        QCOMPARE(animator->pending.first().animations.first().to, -800.0);
        animator->finishAll();
        // The viewer now stands on the last picture. 10 is short of the 25 needed, so this release
        // springs back, with its own shorter duration.
        drag({QPointF(10, 0)});
        viewer->ManipulationCompleted(0, 0);
        QCOMPARE(animator->lastDuration(), 175);
    }

    // Scales are steps that multiply, applied about (0, 0). At 1.5 the fitted square (124, 0, 552,
    // 552) becomes (186, 0, 828, 828). It is wider than the viewer but leaves a gap of 186 on the
    // left, so the release moves it by -186.
    void pinch_data()
    {
        QTest::addColumn<QList<double>>("scales");
        QTest::addColumn<double>("heldScale");
        QTest::addColumn<CompositeTransform>("released");
        QTest::addColumn<int>("releaseDuration");
        // Photo 1000 x 1000 fits as (124, 0, 552, 552) in the 800 x 552 viewer.
        QTest::newRow("zoom in, snapped to the left edge")
            << QList<double>{1.5} << 1.5 << CompositeTransform{1.5, 1.5, -186, 0} << 175;
        // 1.5 * 2.2 is 3.3, above the limit of 3. The step is dropped as a whole, not cut down to
        // 3, so the scale stays at 1.5.
        QTest::newRow("3.2 is refused") << QList<double>{1.5, 2.2} << 1.5 << CompositeTransform{1.5, 1.5, -186, 0} << 175;
        // 1.5 * 2.0 is exactly 3, which is within the limit. The left edge lands at 124 * 3 = 372
        // and is brought back by -372.
        QTest::newRow("exactly 3 is allowed") << QList<double>{1.5, 2.0} << 3.0 << CompositeTransform{3, 3, -372, 0} << 175;
        QTest::newRow("0.9 springs back to 1") << QList<double>{0.9} << 0.9 << CompositeTransform{} << 150;
        // 0.9 * 0.85 is 0.765, under the lower limit of 0.8, so 0.9 is kept until release.
        QTest::newRow("below 0.8 is refused") << QList<double>{0.9, 0.85} << 0.9 << CompositeTransform{} << 150;
    }
    void pinch()
    {
        QFETCH(QList<double>, scales);
        QFETCH(double, heldScale);
        QFETCH(CompositeTransform, released);
        QFETCH(int, releaseDuration);
        open(2, 0);
        viewer->ManipulationStarted();
        for (double s : scales)
            viewer->ManipulationDelta(0, 0, s, 0, 0, false);
        // Checked before release: a scale below 1 is allowed while held and corrected afterwards.
        QCOMPARE(viewer->currentScale(), heldScale);
        QCOMPARE(current()->ScaleX(), heldScale);
        viewer->ManipulationCompleted(0, 0);
        QCOMPARE(animator->lastDuration(), releaseDuration);
        animator->finishAll();
        QCOMPARE(current()->value(), released);
        // After a return to 1 the zoom state is reset completely and the mode is plain Pan. A
        // picture left enlarged is in InertialPan, so it can glide on.
        if (heldScale < 1) {
            QCOMPARE(viewer->currentScale(), 1.0);
            QCOMPARE(viewer->currentPosition(), QPointF());
            QCOMPARE(viewer->ManipulationMode(), ImageViewer::ManipulationModes::Pan);
        } else {
            QCOMPARE(viewer->ManipulationMode(), ImageViewer::ManipulationModes::InertialPan);
        }
    }

    void shrunkenPictureStaysCentred()
    {
        open(1, 0);
        viewer->ManipulationStarted();
        viewer->ManipulationDelta(0, 0, 0.9, 0, 0, false);
        // Position (80, 55.2) is kept; half of it is applied.
        QCOMPARE(viewer->currentPosition().x(), 80.0);
        QCOMPARE(current()->TranslateX(), 40.0);
        QVERIFY(qFuzzyCompare(current()->TranslateY(), 27.6));
    }

    void doubleTap_data()
    {
        QTest::addColumn<QPointF>("tap");
        QTest::addColumn<CompositeTransform>("zoomed");
        // Doubling about the tap means translating by minus the tap, here -124. The left edge
        // would then be at 248 - 124 = 124, leaving a gap, so it is snapped to -248.
        QTest::newRow("picture's top-left corner") << QPointF(124, 0) << CompositeTransform{2, 2, -248, 0};
        // The picture spans -152 to 952 across and -276 to 828 down. It covers the viewer, so
        // nothing is corrected.
        QTest::newRow("centre") << QPointF(400, 276) << CompositeTransform{2, 2, -400, -276};
        // Translating by -676 would put the right edge at 248 + 1104 - 676 = 676, short of 800;
        // -552 closes the gap. Down, -552 already fits exactly.
        QTest::newRow("right edge snaps to the right") << QPointF(676, 552) << CompositeTransform{2, 2, -552, -552};
        // Across, the gap on the left is closed with -248. Down, the picture covers the viewer, so
        // the -10 from the tap is kept.
        QTest::newRow("off the picture") << QPointF(10, 10) << CompositeTransform{2, 2, -248, -10};
    }
    void doubleTap()
    {
        QFETCH(QPointF, tap);
        QFETCH(CompositeTransform, zoomed);
        open(2, 0);
        viewer->Container_DoubleTapped(tap.x(), tap.y());
        // Set as soon as the animation starts; it is what makes the second tap below have no
        // effect.
        QVERIFY(viewer->IsInScaleAnimate());
        QCOMPARE(animator->lastDuration(), 175);
        // A double tap during the animation is ignored.
        viewer->Container_DoubleTapped(0, 0);
        QCOMPARE(animator->pending.size(), 1);
        animator->finishAll();
        QCOMPARE(current()->value(), zoomed);
        QCOMPARE(viewer->currentScale(), 2.0);
        QCOMPARE(viewer->ManipulationMode(), ImageViewer::ManipulationModes::InertialPan);
        QVERIFY(!viewer->IsInScaleAnimate());
        // A double tap on an enlarged picture goes back to the plain fit, wherever the tap lands.
        viewer->Container_DoubleTapped(tap.x(), tap.y());
        animator->finishAll();
        QCOMPARE(current()->value(), CompositeTransform{});
        QCOMPARE(viewer->currentScale(), 1.0);
        QCOMPARE(viewer->ManipulationMode(), ImageViewer::ManipulationModes::Pan);
    }

    void panClampingWhenZoomed_data()
    {
        QTest::addColumn<QPointF>("pan");
        QTest::addColumn<CompositeTransform>("released");
        // Zoomed 2 around the centre: translate (-400, -276), picture (-152, -276, 1104, 1104).
        QTest::newRow("inside stays") << QPointF(50, 50) << CompositeTransform{2, 2, -350, -226};
        // -400 + 300 = -100 puts the left edge at 248 - 100 = 148, so it returns to -248. The
        // vertical position had no gap and stays.
        QTest::newRow("too far right snaps to the left edge") << QPointF(300, 0) << CompositeTransform{2, 2, -248, -276};
        // -276 + 400 = 124 leaves a gap above, and the top edge goes back to 0.
        QTest::newRow("too far down snaps to the top") << QPointF(0, 400) << CompositeTransform{2, 2, -400, 0};
        // Across, -900 would end the picture at 452 of 800; down, -776 would end it at 328 of 552.
        // Both are moved to -552.
        QTest::newRow("too far up-left snaps to right and bottom") << QPointF(-500, -500) << CompositeTransform{2, 2, -552, -552};
    }
    void panClampingWhenZoomed()
    {
        QFETCH(QPointF, pan);
        QFETCH(CompositeTransform, released);
        open(1, 0);
        viewer->Container_DoubleTapped(400, 276);
        animator->finishAll();
        drag({pan});
        // Limits are not applied while the finger is down, only on release. An enlarged picture
        // moves in both directions at once, with no choice between paging and closing.
        QCOMPARE(current()->TranslateX(), -400 + pan.x()); // the picture follows the finger
        viewer->ManipulationCompleted(0, 0);
        animator->finishAll();
        QCOMPARE(current()->value(), released);
    }

    void inertiaIsBoundedAtOnce()
    {
        open(1, 0);
        viewer->Container_DoubleTapped(400, 276);
        animator->finishAll();
        drag({QPointF(300, 0)});
        viewer->ManipulationInertiaStarting();
        // The drag had opened a gap at -100. It is closed as inertia starts, with no animation to
        // finish.
        QCOMPARE(current()->TranslateX(), -248.0);
        // Inertia may open a gap once; further inertia into it asks to complete.
        QVERIFY(!viewer->ManipulationDelta(20, 0, 1.0, 0, 0, true));
        // -248 + 20: the first inertial step past the edge is still applied.
        QCOMPARE(current()->TranslateX(), -228.0);
        // Returning true asks the caller to end the gesture; the step itself is dropped.
        QVERIFY(viewer->ManipulationDelta(20, 0, 1.0, 0, 0, true));
        QCOMPARE(current()->TranslateX(), -228.0);
        // Moving back towards the edge is allowed.
        QVERIFY(!viewer->ManipulationDelta(-20, 0, 1.0, 0, 0, true));
        QCOMPARE(current()->TranslateX(), -248.0);
    }

    void pinchIgnoredDuringSwipe()
    {
        open(2, 0);
        drag({QPointF(-30, 0)});
        // The first delta made this a horizontal swipe, so a second finger does not turn it into a
        // zoom.
        viewer->ManipulationDelta(0, 0, 1.5, 0, 0, false);
        QCOMPARE(current()->ScaleX(), 1.0);
    }

    void fitRectangle_data()
    {
        QTest::addColumn<QSize>("photo");
        QTest::addColumn<QRectF>("fit");
        // The smaller ratio wins: 552 / 1000 against 800 / 1000. The side is 552 and (800 - 552) /
        // 2 = 124 is left on each side.
        QTest::newRow("square") << QSize(1000, 1000) << QRectF(124, 0, 552, 552);
        // 800 / 1600 = 0.5 is the smaller ratio. The height becomes 276, with (552 - 276) / 2 =
        // 138 above and below.
        QTest::newRow("wide") << QSize(1600, 552) << QRectF(0, 138, 800, 276);
        QTest::newRow("same shape") << QSize(1600, 1104) << QRectF(0, 0, 800, 552);
    }
    void fitRectangle()
    {
        // Within this test the name hides the photo() helper, which open() still uses.
        QFETCH(QSize, photo);
        QFETCH(QRectF, fit);
        open(1, 0, photo);
        QCOMPARE(viewer->CurrentImageFitRectOriginal(), fit);
        // Scale comes first, then translation: the square's left edge goes to 124 * 2 - 10 = 238
        // and its width to 1104.
        current()->setValue({2, 2, -10, -20});
        QCOMPARE(viewer->CurrentImageFitRectTransformed(),
                 QRectF(fit.x() * 2 - 10, fit.y() * 2 - 20, fit.width() * 2, fit.height() * 2));
    }

    void singleTap()
    {
        open(2, 0);
        QVERIFY(viewer->InfoVisible());
        QVERIFY(viewer->CommandBarVisible());
        // A single tap takes effect after 400 ms, which leaves time for a second tap. The steps of
        // 399 and 1 fix that limit exactly.
        viewer->ShowOrHideInfo();
        clock->advance(399);
        QVERIFY(viewer->InfoVisible());
        clock->advance(1);
        QVERIFY(!viewer->InfoVisible());
        QVERIFY(!viewer->CommandBarVisible());
        // A double tap within the wait cancels the toggle and zooms instead.
        viewer->ShowOrHideInfo();
        clock->advance(200);
        QVERIFY(pictures[0]->OnDoubleTapped(QPointF(400, 276)));
        viewer->Container_DoubleTapped(400, 276);
        // 200 + 300 is past the 400 ms wait. The info was hidden, so a toggle that was not
        // cancelled would have shown it again.
        clock->advance(300);
        QVERIFY(!viewer->InfoVisible());
        animator->finishAll();
        QCOMPARE(current()->ScaleX(), 2.0);
    }

    void closingForbidsDoubleTap()
    {
        open(2, 0);
        QSignalSpy doubleTapped(pictures[0], &CustomPanAndZoomImage::ImageDoubleTapped);
        viewer->Hide({}, false);
        // Forbidden as soon as Hide() is called, while the closing animation is still waiting.
        QVERIFY(!pictures[0]->CanDoubleTap());
        // Sets the flag so the last check can show that a refused double tap leaves it alone.
        pictures[0]->setSingleTap(true);
        QVERIFY(!pictures[0]->OnDoubleTapped(QPointF()));
        QCOMPARE(doubleTapped.count(), 0);
        QVERIFY(pictures[0]->singleTap());
        // Closing slides the picture down by half the viewer plus half the picture.
        QCOMPARE(animator->pending.first().animations.first().to, 552.0);
        animator->finishAll();
    }

    void closeWithEmptyGallery()
    {
        // Built by hand instead of by open(), because the content has no picture to tap. The
        // static content, address and photos must be set before the two Loaded handlers run.
        viewer = std::make_unique<ImageViewer>();
        ImageViewer::SetCurrentContent(QStringLiteral("no pictures here"));
        ImageViewer::SetCurrentUri(QStringLiteral("http://srv/x.jpg"));
        ImageViewer::setPhotos({});
        viewer->ImageViewer_Loaded();
        viewer->Viewer_Loaded();
        animator->finishAll();
        // Without pictures there is no "1 из 0"; the text stays empty.
        QCOMPARE(viewer->CurrentIndexText(), QString());
        QSignalSpy cancel(viewer.get(), &ImageViewer::CancelComplete);
        viewer->Hide({}, false);
        QCOMPARE(cancel.count(), 1); // at once, no animation
        QVERIFY(animator->pending.isEmpty());
    }
};

QTEST_MAIN(tst_ImageViewerGestures)
#include "tst_ImageViewerGestures.moc"
