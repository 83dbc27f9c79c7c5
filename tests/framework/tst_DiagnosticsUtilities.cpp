/*
 * Checks a header that slides with a list, a test for fast scrolling, a counter of touch points
 * and a memory read-out. Items are built bare or from small QML texts, and touch events are sent
 * straight to an item without a window. Where time matters, a ManualClock is installed as the
 * MonotonicClock instance and advanced by hand, so no test waits for real time. Such a clock is a
 * local variable, so the instance has to be set back to nullptr before the test ends.
 */
#include "framework/DiagnosticsUtilities.h"
#include "platform/Clock.h"

#include <QPointingDevice>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTouchEvent>
#include <QtTest>

using namespace Veltora::Controls;

class tst_DiagnosticsUtilities : public QObject
{
    Q_OBJECT

private slots:
    void headerFollowsTheList_data()
    {
        QTest::addColumn<QList<double>>("offsets");
        QTest::addColumn<double>("translate");
        // A 50-pixel header.
        QTest::newRow("down slides it away") << QList<double>{0, 10, 20, 30} << -30.0;
        // Following the offset of 80 in full would give -80; the header height limits it to -50.
        QTest::newRow("never beyond its height") << QList<double>{0, 10, 80} << -50.0;
        // The part cut off at the limit is not remembered. From -50, going up from 80 to 60 gives
        // back 20 and ends at -30; an unlimited sum of -80 + 20 would still hide the header
        // completely.
        QTest::newRow("up brings it back") << QList<double>{0, 10, 80, 70, 60} << -30.0;
        QTest::newRow("back at the top it is whole") << QList<double>{0, 40, 0} << 0.0;
        QTest::newRow("bounce above the top does not move it") << QList<double>{0, -10, -20} << 0.0;
        // Without an earlier offset there is no distance to follow, so a list that starts at 100
        // leaves the header in place.
        QTest::newRow("first offset only starts") << QList<double>{100} << 0.0;
    }
    void headerFollowsTheList()
    {
        QFETCH(QList<double>, offsets);
        QFETCH(double, translate);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nItem { width: 200; height: 400;"
                          " Item { objectName: 'header'; width: 200; height: 50 }"
                          " Item { objectName: 'list'; y: 50; width: 200; height: 350; Flickable { anchors.fill: parent; contentHeight: 2000 } } }",
                          QUrl("qrc:/test/Header.qml"));
        std::unique_ptr<QObject> root(component.create());
        QVERIFY(root);
        auto *header = root->findChild<QQuickItem *>(QStringLiteral("header"));
        auto *list = root->findChild<QQuickItem *>(QStringLiteral("list"));
        // The Flickable is a child of the item passed in, so the helper has to find it below the
        // container.
        HideHeaderHelper helper(header, list);
        QVERIFY(helper.HasScrollViewer());
        // The offsets are fed in directly and the Flickable is not moved, so its own bounds cannot
        // alter values such as -10.
        for (double o : offsets)
            helper.FollowStep(o);
        QCOMPARE(helper.HeaderTranslateY(), translate);
        // The header carries the translation.
        QQmlListReference transforms(header, "transform");
        // However many steps were fed in, the header must hold a single transform that is updated,
        // not one added per step.
        QCOMPARE(transforms.count(), 1);
        QCOMPARE(transforms.at(0)->property("y").toDouble(), translate);
    }

    void noScrollViewerDoesNothing()
    {
        QQuickItem header, container;
        HideHeaderHelper helper(&header, &container);
        QVERIFY(!helper.HasScrollViewer());
    }

    void fastScrolling()
    {
        Veltora::Platform::ManualClock clock(1000);
        // Installed before the helper is built, so that every time it reads comes from this clock.
        Veltora::Platform::MonotonicClock::setInstance(&clock);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nItem { Item { objectName: 'h'; height: 50 } Item { objectName: 'c'; Flickable { objectName: 'f'; width: 100; height: 100; contentHeight: 5000 } } }",
                          QUrl("qrc:/test/Fast.qml"));
        std::unique_ptr<QObject> root(component.create());
        auto *flick = root->findChild<QQuickItem *>(QStringLiteral("f"));
        HideHeaderHelper helper(root->findChild<QQuickItem *>(QStringLiteral("h")), root->findChild<QQuickItem *>(QStringLiteral("c")));
        // Sets the starting point for the first speed: offset 0 at clock time 1000.
        helper.UpdateScrollObservation();
        clock.advance(1000);
        flick->setProperty("contentY", 200.0); // 200 px/s
        QVERIFY(!helper.DetermineIfScrollingIsFast());
        clock.advance(1000);
        flick->setProperty("contentY", 600.0); // 400 px/s since the last observation
        // The check above must have stored a new observation. Measured from the start, 600 px in 2
        // s would be only 300 px/s; from the last check it is 400 px in 1 s.
        QVERIFY(helper.DetermineIfScrollingIsFast());
        // With zero elapsed time there is no speed to compute, and the expected answer is "not
        // fast".
        QVERIFY(!helper.DetermineIfScrollingIsFast()); // no time has passed
        Veltora::Platform::MonotonicClock::setInstance(nullptr);
    }

    void touchPoints()
    {
        QQuickItem element;
        TouchPointsDetector detector(&element);
        std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
        // sendEvent delivers before it returns, so the count can be read straight after each call.
        auto send = [&](QEvent::Type type, QList<QEventPoint> points) {
            QTouchEvent e(type, device.get(), Qt::NoModifier, points);
            QCoreApplication::sendEvent(&element, &e);
        };
        send(QEvent::TouchBegin, {QEventPoint(1, QEventPoint::Pressed, {}, {})});
        // The event lists both fingers, and the one that did not move still counts.
        send(QEvent::TouchUpdate, {QEventPoint(1, QEventPoint::Stationary, {}, {}), QEventPoint(2, QEventPoint::Pressed, {}, {})});
        QCOMPARE(detector.NumberOfTouchPoints(), 2);
        // A lifted finger is still listed in the event that reports its release. Two points
        // arrive, but only the one still down is counted.
        send(QEvent::TouchUpdate, {QEventPoint(1, QEventPoint::Released, {}, {}), QEventPoint(2, QEventPoint::Stationary, {}, {})});
        QCOMPARE(detector.NumberOfTouchPoints(), 1);
        send(QEvent::TouchCancel, {});
        QCOMPARE(detector.NumberOfTouchPoints(), 0);
        detector.UnHookEvents();
        // After unhooking, a new press goes unseen and the count stays at 0.
        send(QEvent::TouchBegin, {QEventPoint(3, QEventPoint::Pressed, {}, {})});
        QCOMPARE(detector.NumberOfTouchPoints(), 0);
    }

    void memoryLine_data()
    {
        QTest::addColumn<quint64>("usage");
        QTest::addColumn<quint64>("limit");
        QTest::addColumn<QString>("line");
        // Used is 11263 / 1024 = 10 and the limit 102405 / 1024 = 100, so 90 is free. Subtracting
        // the bytes first would give 91142 / 1024 = 89.
        QTest::newRow("kibibytes rounded down before the difference")
            << quint64(10 * 1024 + 1023) << quint64(100 * 1024 + 5) << "MemInfo - Used: 10 Free: 90 Limit: 100";
        // The inputs are unsigned, so the difference 1 - 2 has to be taken as a signed number to
        // print -1 and not a huge value.
        QTest::newRow("over the limit") << quint64(2048) << quint64(1024) << "MemInfo - Used: 2 Free: -1 Limit: 1";
    }
    void memoryLine()
    {
        QFETCH(quint64, usage);
        QFETCH(quint64, limit);
        QFETCH(QString, line);
        QCOMPARE(MemoryDiagnosticsHelper::FormatLine(usage, limit), line);
    }

    void memoryReadOut()
    {
        Veltora::Platform::ManualClock clock;
        Veltora::Platform::MonotonicClock::setInstance(&clock);
        MemoryDiagnosticsHelper::Start();
        QVERIFY(MemoryDiagnosticsHelper::IsPopupOpen());
        // Start opens the popup at once, but the line is filled only by the first tick, one
        // interval later.
        QVERIFY(MemoryDiagnosticsHelper::MemoryLine().isEmpty());
        clock.advance(MemoryDiagnosticsHelper::IntervalMs);
        // The figures come from the running process, so only the form is checked. Free may carry a
        // minus sign, as in the row over the limit.
        static const QRegularExpression re(QStringLiteral("^MemInfo - Used: \\d+ Free: -?\\d+ Limit: \\d+$"));
        QVERIFY2(re.match(MemoryDiagnosticsHelper::MemoryLine()).hasMatch(), qPrintable(MemoryDiagnosticsHelper::MemoryLine()));
        MemoryDiagnosticsHelper::Stop();
        QVERIFY(!MemoryDiagnosticsHelper::IsPopupOpen());
        QCOMPARE(clock.pendingCount(), 1); // the last scheduled tick ends without rescheduling
        // Runs the tick left over after Stop while the clock still exists.
        clock.advance(MemoryDiagnosticsHelper::IntervalMs);
        QCOMPARE(clock.pendingCount(), 0);
        Veltora::Platform::MonotonicClock::setInstance(nullptr);
    }
};

QTEST_MAIN(tst_DiagnosticsUtilities)
#include "tst_DiagnosticsUtilities.moc"
