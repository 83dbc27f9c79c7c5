/*
 * Checks a toast's life from slide-in to hide without waiting for real time or real animation.
 * Each test gets a hand-driven clock and a step animator, installed as the global ones before the
 * toast is built, so a slide lasts until finishAll() and the automatic hide waits for advance().
 * Texts go through one shared InAppToastViewModel record that outlives the toast and is emptied
 * between tests. A toast in the middle of a slide drops requests, so a test finishes the show
 * slide before it expects the next request to work.
 */
#include "Controls/InAppToast/InAppToast.h"
#include "platform/Clock.h"

#include "ViewerTestSupport.h"

#include <QtTest>

using namespace Veltora::Controls;

class tst_InAppToast : public QObject
{
    Q_OBJECT
    std::unique_ptr<Veltora::Platform::ManualClock> clock;
    std::unique_ptr<ViewerTest::StepAnimator> animator;
    std::unique_ptr<InAppToast> toast;

    void advance(qint64 ms)
    {
        clock->advance(ms);
        QCoreApplication::processEvents(); // the hide is queued to the interface thread
    }

private slots:
    void init()
    {
        // The globals are set from raw pointers while this class keeps ownership, so both objects
        // must stay alive for as long as they are installed.
        clock = std::make_unique<Veltora::Platform::ManualClock>();
        Veltora::Platform::MonotonicClock::setInstance(clock.get());
        animator = std::make_unique<ViewerTest::StepAnimator>();
        ViewerAnimator::setInstance(animator.get());
        toast = std::make_unique<InAppToast>();
    }
    void cleanup()
    {
        // The toast goes first, while the clock and animator it used are still installed. Only
        // then are the globals cleared, which leaves no pointer to the old objects when init()
        // replaces them.
        toast.reset();
        ViewerAnimator::setInstance(nullptr);
        Veltora::Platform::MonotonicClock::setInstance(nullptr);
        InAppToastViewModel::Instance()->SetData(QString(), QString(), QString());
    }

    // The slides ease with an exponent of 6: in when showing, out when hiding.
    void slidesEaseWithExponentSix_data()
    {
        QTest::addColumn<double>("progress");
        QTest::newRow("a quarter") << 0.25;
        QTest::newRow("half") << 0.5;
        QTest::newRow("three quarters") << 0.75;
    }
    void slidesEaseWithExponentSix()
    {
        QFETCH(double, progress);
        // Exponential ease scaled to run from 0 to 1. At t = 0.5 it gives (e^3 - 1) / (e^6 - 1),
        // about 0.047, so the slide-in has hardly moved at half time.
        const auto easeIn = [](double t) { return (std::exp(6 * t) - 1) / (std::exp(6.0) - 1); };
        toast->ShowAndHideLater(QStringLiteral("a.png"), QStringLiteral("Ответ"), QStringLiteral("текст"), {}, {});
        // The curve is copied out now because the hide below becomes the last started animation.
        // The slide must also be finished before Hide(), which would otherwise be dropped.
        const QEasingCurve show = animator->started.last().animations.first().easing;
        animator->finishAll();
        toast->Hide(true, {});
        const QEasingCurve hide = animator->started.last().animations.first().easing;
        animator->finishAll();
        QCOMPARE(show.valueForProgress(0.0), 0.0);
        QCOMPARE(show.valueForProgress(1.0), 1.0);
        QCOMPARE(show.valueForProgress(progress), easeIn(progress));
        // The slide-out is the same curve mirrored: at half time it stands at 1 - 0.047, about
        // 0.953.
        QCOMPARE(hide.valueForProgress(progress), 1 - easeIn(1 - progress));
    }

    void showThenHideByItself()
    {
        QCOMPARE(InAppToast::Instance(), toast.get());
        QVERIFY(!toast->isVisible());
        int hidden = 0;
        toast->ShowAndHideLater(QStringLiteral("a.png"), QStringLiteral("Ответ"), QStringLiteral("текст"), {},
                                [&]() { ++hidden; });
        QVERIFY(toast->isVisible());
        QVERIFY(toast->isAnimating());
        QCOMPARE(toast->LayoutHeight(), InAppToast::VERTICAL_HEIGHT);
        // The slide starts 112 above the resting place and ends at 0; closing travels back to the
        // same -112.
        QCOMPARE(toast->LayoutTranslateY(), -112.0);
        QCOMPARE(animator->lastDuration(), 250);
        animator->finishAll();
        QVERIFY(toast->isShown());
        QCOMPARE(toast->LayoutTranslateY(), 0.0);
        // Time alone starts the slide-out. The toast counts as shown, and the hidden callback
        // stays uncalled, until that slide has finished too.
        advance(8001);
        QVERIFY(toast->isAnimating()); // sliding out
        animator->finishAll();
        QVERIFY(!toast->isShown());
        QVERIFY(!toast->isVisible());
        QCOMPARE(hidden, 1);
    }

    void secondNotificationReplacesTextsAndPostponesTheHide()
    {
        toast->ShowAndHideLater(QStringLiteral("a.png"), QStringLiteral("Первый"), QString(), {}, {});
        animator->finishAll();
        // The spy is attached after the first notification, so its changes are not counted.
        QSignalSpy changed(InAppToastViewModel::Instance(), &Veltora::Data::BindableBase::PropertyChanged);
        advance(3000);
        toast->ShowAndHideLater(QStringLiteral("a.png"), QStringLiteral("Второй"), QStringLiteral("ещё"), {}, {});
        QVERIFY(animator->pending.isEmpty()); // no new slide
        QCOMPARE(changed.count(), 2);          // Title and Subtitle; the picture is the same
        QCOMPARE(InAppToastViewModel::Instance()->Title(), QStringLiteral("Второй"));
        advance(4000); // 4 s after the first, 1 s after the second
        QVERIFY(toast->isShown());
        QVERIFY(animator->pending.isEmpty());
        // The clock reaches 11500 ms, which is 8500 ms after the second request made at 3000, so
        // one slide-out is waiting.
        advance(4500);
        QCOMPARE(animator->pending.size(), 1);
    }

    void requestsDuringASlideAreDropped()
    {
        toast->ShowAndHideLater(QString(), QStringLiteral("t"), QString(), {}, {});
        bool called = false;
        // The show slide is still pending here. An animated hide, a plain hide and a tap on close
        // are each ignored, and the callbacks passed with them are discarded rather than kept for
        // later.
        toast->Hide(true, [&]() { called = true; });
        toast->Hide(false, [&]() { called = true; });
        toast->CloseTapped();
        QCOMPARE(animator->pending.size(), 1);
        animator->finishAll();
        QVERIFY(!called);
        QVERIFY(toast->isShown());
        QVERIFY(toast->isVisible());
        // The automatic hide arriving during a slide is dropped as well.
        toast->Hide(true, {});
        // The slide-out from the line before is unfinished when the automatic hide falls due.
        // Finishing that one slide must be enough to leave the toast hidden.
        advance(8001);
        animator->finishAll();
        QVERIFY(!toast->isVisible());
    }

    void plainHide()
    {
        toast->ShowAndHideLater(QString(), QStringLiteral("t"), QString(), {}, {});
        animator->finishAll();
        bool called = false;
        // Without animation the hide is complete, callback included, before the call returns; no
        // finishAll() is needed.
        toast->Hide(false, [&]() { called = true; });
        QVERIFY(called);
        QVERIFY(!toast->isVisible());
        QVERIFY(!toast->isShown());
        toast->Show();
        QVERIFY(toast->isVisible());
        QCOMPARE(animator->pending.size(), 1);
    }

    void taps_data()
    {
        QTest::addColumn<bool>("withAction");
        QTest::newRow("tap runs the action and hides") << true;
        QTest::newRow("tap without an action only hides") << false;
    }
    void taps()
    {
        QFETCH(bool, withAction);
        int tapped = 0;
        // Left empty in the second row, so GridTapped() has to cope with a std::function that
        // holds nothing.
        std::function<void()> action;
        if (withAction)
            action = [&]() { ++tapped; };
        toast->ShowAndHideLater(QString(), QStringLiteral("t"), QString(), action, {});
        animator->finishAll();
        toast->GridTapped();
        // A tap on the body hides at once, without a slide, unlike the close button tested below.
        QVERIFY(!toast->isVisible());
        QVERIFY(!toast->isShown());
        QCOMPARE(tapped, withAction ? 1 : 0);
    }

    void closeSlidesOut()
    {
        toast->ShowAndHideLater(QString(), QStringLiteral("t"), QString(), {}, {});
        animator->finishAll();
        toast->CloseTapped();
        QCOMPARE(animator->pending.first().animations.first().to, -112.0);
        animator->finishAll();
        QVERIFY(!toast->isVisible());
    }

    void viewRecordNotifiesOnlyChanges()
    {
        auto *vm = InAppToastViewModel::Instance();
        QSignalSpy changed(vm, &Veltora::Data::BindableBase::PropertyChanged);
        // The record was emptied by the previous cleanup, so three non-empty values make three
        // changes, announced in the order picture, title, subtitle.
        vm->SetData(QStringLiteral("i"), QStringLiteral("t"), QStringLiteral("s"));
        QCOMPARE(changed.count(), 3);
        QCOMPARE(changed.at(0).first().toString(), QStringLiteral("ImageSrc"));
        QCOMPARE(changed.at(2).first().toString(), QStringLiteral("Subtitle"));
        vm->SetData(QStringLiteral("i"), QStringLiteral("t"), QStringLiteral("s"));
        QCOMPARE(changed.count(), 3);
    }
};

QTEST_MAIN(tst_InAppToast)
#include "tst_InAppToast.moc"
