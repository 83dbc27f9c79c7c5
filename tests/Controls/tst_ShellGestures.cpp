// Gesture rules of the menu's split view and of the pull-to-refresh lists, driven without a window.
#include "Controls/PullToRefresh/PullToRefreshListView.h"
#include "Controls/SwipeableSplitView/SwipeableSplitView.h"
#include "platform/Clock.h"

#include <QSignalSpy>
#include <QTest>

using namespace Veltora::Controls;
using Veltora::Platform::ManualClock;
using Veltora::Platform::MonotonicClock;
using Part = SwipeableSplitView::Part;
using Pointer = SwipeableSplitView::PointerType;

// Plays the part of the view templates: the tests pass in pointer moves, frames and storyboard
// completions as plain calls, then read the resulting state and signals. Waits run on the manual
// clock. It is one object for the whole run and is never set back, so tests may rely on the time
// they advance but not on its absolute value.
class tst_ShellGestures : public QObject
{
    Q_OBJECT

    ManualClock clock;

private slots:
    void init() { MonotonicClock::setInstance(&clock); }
    void cleanup() { MonotonicClock::setInstance(nullptr); }

    // Speed decides first: from 0.1 in either direction, that value included, the release follows
    // the flick wherever the pane is. Below that the position decides, and exactly half shown
    // counts as open.
    void releaseDecision_data()
    {
        QTest::addColumn<double>("velocityX");
        QTest::addColumn<double>("translateX");
        QTest::addColumn<bool>("opens");
        // Pane 260 wide: closed at -260.
        QTest::newRow("fast left closes") << -0.1 << -10.0 << false;
        QTest::newRow("fast right opens") << 0.1 << -250.0 << true;
        QTest::newRow("slow, mostly hidden closes") << 0.0 << -131.0 << false;
        QTest::newRow("slow, exactly half opens") << 0.05 << -130.0 << true;
        QTest::newRow("slow, mostly shown opens") << -0.09 << -20.0 << true;
    }
    void releaseDecision()
    {
        QFETCH(double, velocityX);
        QFETCH(double, translateX);
        QFETCH(bool, opens);
        QCOMPARE(SwipeableSplitView::releaseOpens(velocityX, translateX, -260.0), opens);

        // The same rows again through a live view, to show that dragging and releasing reach the
        // decision tested above.
        SwipeableSplitView view;
        view.setOpenPaneLength(260);
        view.setStoryboardsKnown(true);
        QCOMPARE(view.TranslateX(), -260.0);
        // The view starts at -260, so the drag needed to reach a position is that position plus
        // 260: for -131 the finger travels 129. The arguments are the step, the total across and
        // the total down.
        QVERIFY(view.OnManipulationDelta(Part::PanArea, Pointer::Touch, translateX + 260.0, translateX + 260.0, 0));
        QCOMPARE(view.TranslateX(), translateX);
        view.OnManipulationCompleted(Part::PanArea, Pointer::Touch, velocityX, 0, translateX + 260, 0);
        QCOMPARE(view.IsSwipeablePaneOpen(), opens);
        // The area that reacts to a pan is wide while the pane is open and a 15 pixel strip while
        // it is closed.
        QCOMPARE(view.PanAreaThreshold(), opens ? 100.0 : 15.0);
        QCOMPARE(view.PrePanAreaVisible(), opens);
    }

    void mouseAndPenMoveNothing()
    {
        SwipeableSplitView view;
        view.setStoryboardsKnown(true);
        const double start = view.TranslateX();
        QVERIFY(!view.OnManipulationDelta(Part::PanArea, Pointer::Mouse, 200, 200, 0));
        QVERIFY(!view.OnManipulationDelta(Part::PanArea, Pointer::Pen, 200, 200, 0));
        // A speed of 1.0 to the right would open the pane for touch, so this shows that the
        // release checks the pointer type as well as the moves do.
        view.OnManipulationCompleted(Part::PanArea, Pointer::Mouse, 1.0, 0, 200, 0);
        QCOMPARE(view.TranslateX(), start);
        QVERIFY(!view.IsSwipeablePaneOpen());
    }

    void deltaBeyondTheRangeIsDropped()
    {
        SwipeableSplitView view;
        view.setOpenPaneLength(260);
        view.OnManipulationDelta(Part::PanArea, Pointer::Touch, 250, 250, 0);
        QCOMPARE(view.TranslateX(), -10.0);
        // The step would lead to -10 + 20 = 10. It is ignored as a whole, not cut to end at 0, so
        // the pane stays where the last accepted step left it.
        view.OnManipulationDelta(Part::PanArea, Pointer::Touch, 20, 270, 0); // would pass fully open
        QCOMPARE(view.TranslateX(), -10.0);
        // Likewise -10 - 300 = -310 lies beyond the closed position of -260, and the pane does not
        // move.
        view.OnManipulationDelta(Part::PanArea, Pointer::Touch, -300, -30, 0); // would pass closed
        QCOMPARE(view.TranslateX(), -10.0);
    }

    void storyboardsAndModes()
    {
        SwipeableSplitView view;
        QSignalSpy open(&view, &SwipeableSplitView::BeginOpenStoryboard);
        QSignalSpy close(&view, &SwipeableSplitView::BeginCloseStoryboard);
        // Before the template supplied its storyboards the flag changes nothing visible.
        view.setIsSwipeablePaneOpen(true);
        QCOMPARE(open.count(), 0);
        // The flag goes back to false first, so that setting it again below is a real change and
        // starts the storyboard.
        view.setIsSwipeablePaneOpen(false);
        view.setStoryboardsKnown(true);
        view.setIsSwipeablePaneOpen(true);
        QCOMPARE(open.count(), 1);
        // The view only asks for the animation through a signal. The final position and the layer
        // that catches taps outside the pane are settled when the template reports completion,
        // which the test does here.
        view.OnOpenSwipeablePaneCompleted();
        QVERIFY(view.DismissLayerHitTestVisible());
        QCOMPARE(view.TranslateX(), 0.0);
        // A tap on that layer clears the flag at once and requests the close storyboard; the layer
        // itself stays active until the close is reported complete below.
        view.OnDismissLayerTapped();
        QCOMPARE(close.count(), 1);
        QVERIFY(!view.IsSwipeablePaneOpen());
        view.CompletelyCloseSwipeablePane(); // already closed: replays the close storyboard
        QCOMPARE(close.count(), 2);
        view.OnCloseSwipeablePaneCompleted();
        QVERIFY(!view.DismissLayerHitTestVisible());

        // The compact modes open the platform pane directly.
        view.setDisplayMode(SwipeableSplitView::SplitViewDisplayMode::CompactOverlay);
        QCOMPARE(view.PanAreaInitialTranslateX(), 0.0);
        view.setIsSwipeablePaneOpen(true);
        QVERIFY(view.IsPaneOpen());
        // Still the one request from before: in this mode opening changes IsPaneOpen instead of
        // playing a storyboard, and the pan threshold stays at 15 although the pane is open.
        QCOMPARE(open.count(), 1);
        QCOMPARE(view.PanAreaThreshold(), 15.0);
    }

    void panSelectorIndex_data()
    {
        QTest::addColumn<double>("cumulativeY");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("expected");
        // Four entries: 40 pixels of travel per entry.
        QTest::newRow("no travel from the first") << 0.0 << 0 << 0;
        QTest::newRow("one entry down") << 40.0 << 0 << 1;
        QTest::newRow("half way rounds away from zero") << 20.0 << 0 << 1;
        QTest::newRow("just under half stays") << 19.9 << 0 << 0;
        QTest::newRow("above the first keeps the first") << -200.0 << 1 << 0;
        QTest::newRow("below the last keeps the last") << 500.0 << 0 << 3;
        QTest::newRow("starts on the selected entry") << 0.0 << 2 << 2;
    }
    void panSelectorIndex()
    {
        QFETCH(double, cumulativeY);
        QFETCH(int, selected);
        QFETCH(int, expected);
        // The index is the starting offset plus the travel, divided by 40, rounded and kept within
        // 0 to 3. From entry 1, -200 gives (40 - 200) / 40 = -4 and so entry 0; 500 from entry 0
        // gives 12.5 and so entry 3.
        QCOMPARE(SwipeableSplitView::panSelectorIndex(cumulativeY, 40.0 * selected, 40.0, 4), expected);
    }

    // Three conditions meet at release: the vertical speed must be low, the travel must be more
    // down than across, and the choice is announced only after a wait. The second and third rows
    // each break one of the first two.
    void panSelectorSelectsAfterTheWait_data()
    {
        QTest::addColumn<double>("velocityY");
        QTest::addColumn<double>("cumulativeX");
        QTest::addColumn<double>("cumulativeY");
        QTest::addColumn<bool>("selects");
        QTest::newRow("slow vertical release selects") << 0.5 << 5.0 << 80.0 << true;
        QTest::newRow("fast flick selects nothing") << 2.0 << 5.0 << 80.0 << false;
        QTest::newRow("more sideways than down selects nothing") << 0.5 << -90.0 << 80.0 << false;
    }
    void panSelectorSelectsAfterTheWait()
    {
        QFETCH(double, velocityY);
        QFETCH(double, cumulativeX);
        QFETCH(double, cumulativeY);
        QFETCH(bool, selects);
        SwipeableSplitView view;
        view.setStoryboardsKnown(true);
        view.setIsSwipeablePaneOpen(true);
        view.OnOpenSwipeablePaneCompleted();
        // Four entries with the first selected, so a travel of 80 at 40 per entry lands on index
        // 2, the entry checked below.
        view.OnPaneRootLoaded(4, 0);
        QSignalSpy chosen(&view, &SwipeableSplitView::MenuSelectionRequested);
        // A pan over the open pane; the horizontal part stays inside the range.
        view.OnManipulationDelta(Part::PaneRoot, Pointer::Touch, -1, cumulativeX, cumulativeY);
        QCOMPARE(view.ItemVisualStates().at(2), QStringLiteral("PointerOver"));
        // The horizontal speed of 0.5 points towards open, so the release does not close the pane
        // while the entry is being chosen.
        view.OnManipulationCompleted(Part::PaneRoot, Pointer::Touch, 0.5, velocityY, cumulativeX, cumulativeY);
        QCOMPARE(view.ItemVisualStates().at(2), selects ? QStringLiteral("Selected") : QStringLiteral("Normal"));
        // The entry looks selected at once, but the request follows 250 ms after the release:
        // nothing at 249, one signal at 250. The rejected rows wait as long, to catch a request
        // that comes late.
        clock.advance(249);
        QCOMPARE(chosen.count(), 0);
        clock.advance(1);
        QCOMPARE(chosen.count(), selects ? 1 : 0);
        if (selects)
            QCOMPARE(chosen.first().first().toInt(), 2);
    }

    // Pull to refresh with the default multiplier 3.2 and threshold 100.
    void pullThreshold_data()
    {
        QTest::addColumn<QList<double>>("overscrolls");
        QTest::addColumn<int>("stepMs");
        QTest::addColumn<bool>("refreshes");
        // Progress is the overscroll times the multiplier: 31.25 * 3.2 is exactly 100, while 31.2
        // * 3.2 = 99.84 falls short.
        QTest::newRow("31.25 pixels arms") << QList<double>{10, 31.25} << 16 << true;
        QTest::newRow("just short does not") << QList<double>{10, 31.2} << 16 << false;
        // Falling back to 20 pixels, a progress of 64, is forgiven for up to 300 ms, that value
        // included, so a finger that slips back just before letting go still refreshes.
        QTest::newRow("back below within 300 ms stays armed") << QList<double>{31.25, 20} << 300 << true;
        QTest::newRow("back below after 300 ms disarms") << QList<double>{31.25, 20} << 301 << false;
    }
    void pullThreshold()
    {
        QFETCH(QList<double>, overscrolls);
        QFETCH(int, stepMs);
        QFETCH(bool, refreshes);
        PullToRefreshListView pull;
        pull.setIndicatorHeight(40);
        QSignalSpy refresh(&pull, &PullToRefreshListView::RefreshRequested);
        QSignalSpy progress(&pull, &PullToRefreshListView::PullProgressChanged);
        // A touch that starts at scroll offset 0 subscribes to the rendering frames, and each
        // frame then measures the pull.
        pull.Scroller_DirectManipulationStarted(0.0);
        QVERIFY(pull.RenderingSubscribed());
        QCOMPARE(pull.IndicatorText(), QStringLiteral("Pull To Refresh"));
        bool firstFrame = true;
        for (double overscroll : overscrolls) {
            // Time passes only between frames, so stepMs is the gap between crossing the threshold
            // and the frame that falls back below it.
            if (!firstFrame)
                clock.advance(stepMs);
            firstFrame = false;
            pull.CompositionTarget_Rendering(-overscroll, overscroll);
        }
        QCOMPARE(pull.IndicatorText(), refreshes ? QStringLiteral("Release to Refresh") : QStringLiteral("Pull To Refresh"));
        pull.Scroller_DirectManipulationCompleted();
        QCOMPARE(refresh.count(), refreshes ? 1 : 0);
        // The release puts everything back whether or not it refreshed: progress returns to 0, the
        // frames stop and the indicator hides at minus its own height of 40.
        QCOMPARE(progress.last().first().toDouble(), 0.0);
        QVERIFY(!pull.RenderingSubscribed());
        QCOMPARE(pull.IndicatorTranslateY(), -40.0);
    }

    void touchAwayFromTheTopNeverPulls()
    {
        PullToRefreshListView pull;
        // The list is already scrolled down by 1, so this is ordinary scrolling and no frames are
        // requested.
        pull.Scroller_DirectManipulationStarted(1.0);
        QVERIFY(!pull.RenderingSubscribed());
        pull.Scroller_DirectManipulationStarted(0.0);
        // A positive offset in the middle of a pull means that the list has left its top, which
        // ends the pull and drops the frame subscription.
        pull.CompositionTarget_Rendering(5.0, 0.0); // scrolled away during the pull
        QVERIFY(!pull.RenderingSubscribed());
        QCOMPARE(pull.PullProgress(), 0.0);
    }

    void mousePull_data()
    {
        QTest::addColumn<double>("travel");
        QTest::addColumn<bool>("refreshes");
        QTest::newRow("upwards moves nothing") << -50.0 << false;
        QTest::newRow("20 pixels is short") << 20.0 << false;
        QTest::newRow("about 29 pixels arms") << 29.0 << true;
    }
    void mousePull()
    {
        QFETCH(double, travel);
        QFETCH(bool, refreshes);
        PullToRefreshListView pull;
        QSignalSpy refresh(&pull, &PullToRefreshListView::RefreshRequested);
        pull.Scroller_ManipulationStarted(PullToRefreshListView::PointerType::Mouse);
        pull.CompositionTarget_Rendering(0, 0); // the first frame makes the content transform
        pull.Scroller_ManipulationDelta(PullToRefreshListView::PointerType::Mouse, travel);
        pull.CompositionTarget_Rendering(0, 0);
        pull.Scroller_ManipulationCompleted();
        QCOMPARE(refresh.count(), refreshes ? 1 : 0);
        QVERIFY(!pull.IsManipulatingWithMouse());
        QCOMPARE(PullToRefreshListView::mouseContentOffset(300), 150.0);

        // With mouse pulling switched off the start itself is ignored, so no frame handler is left
        // running.
        pull.setIsPullToRefreshWithMouseEnabled(false);
        pull.Scroller_ManipulationStarted(PullToRefreshListView::PointerType::Mouse);
        QVERIFY(!pull.RenderingSubscribed());
    }

    void commandRunsAfterTheEvent()
    {
        PullToRefreshListView pull;
        QStringList order;
        connect(&pull, &PullToRefreshListView::RefreshRequested, this, [&] { order << QStringLiteral("event"); });
        pull.Scroller_DirectManipulationStarted(0);
        // 40 * 3.2 = 128 is past the threshold of 100, so the release below refreshes.
        pull.CompositionTarget_Rendering(-40, 40);
        pull.Scroller_DirectManipulationCompleted();
        // The slot runs directly inside the release call, so the list is filled by now; the single
        // entry shows that one release raises the event once.
        QCOMPARE(order, QStringList{QStringLiteral("event")});
    }

    void overscrollLimit_data()
    {
        QTest::addColumn<double>("limit");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("multiplier");
        // A multiplier of 0 keeps the progress at 0 however far the list is pulled, so the
        // threshold of 100 is out of reach.
        QTest::newRow("zero switches touch off") << 0.0 << true << 0.0;
        QTest::newRow("one") << 1.0 << true << 8.0;
        QTest::newRow("above one refused") << 1.01 << false << 3.2;
        QTest::newRow("negative refused") << -0.1 << false << 3.2;
    }
    void overscrollLimit()
    {
        QFETCH(double, limit);
        QFETCH(bool, accepted);
        QFETCH(double, multiplier);
        PullToRefreshListView pull;
        // Recorded outside the try block so that the check after it fails both when a valid limit
        // throws and when an invalid one does not.
        bool threw = false;
        try {
            pull.setOverscrollLimit(limit);
        } catch (const std::out_of_range &e) {
            threw = true;
            QCOMPARE(QString::fromLatin1(e.what()), QStringLiteral("OverscrollCoefficient has to be a double value between 0 and 1 inclusive."));
        }
        QCOMPARE(threw, !accepted);
        // A refused limit must leave the previous multiplier in place, here the default of 3.2.
        QCOMPARE(pull.OverscrollMultiplier(), multiplier);
        // No content of its own was set, so the label text stands in as the content.
        pull.setPullToRefreshLabel(QStringLiteral("Тяните"));
        QCOMPARE(pull.PullToRefreshContent().toString(), QStringLiteral("Тяните"));
    }
};

QTEST_GUILESS_MAIN(tst_ShellGestures)
#include "tst_ShellGestures.moc"
