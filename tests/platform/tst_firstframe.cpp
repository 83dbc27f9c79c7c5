// Work held for the window's first frame: it waits while held, runs once the frame is out
// (or the fallback passes), and never for an object that is gone.
#include "platform/FirstFrame.h"
#include "TestEnvironment.h"

#include <QQuickWindow>
#include <QTest>

using Veltora::Platform::FirstFrame;

class tst_FirstFrame : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { FirstFrame::release(); }

    void runsAtOnceWhenNothingWaits()
    {
        QObject context;
        int runs = 0;
        FirstFrame::whenShown(&context, [&runs] { ++runs; });
        QCOMPARE(runs, 1);
    }

    void waitsForTheFirstFrame()
    {
        QQuickWindow window;
        window.resize(200, 100);
        QObject context;
        auto *goneLater = new QObject;
        QStringList ran;
        FirstFrame::hold();
        FirstFrame::whenShown(&context, [&ran] { ran << QStringLiteral("first"); });
        FirstFrame::whenShown(goneLater, [&ran] { ran << QStringLiteral("gone"); });
        FirstFrame::whenShown(&context, [&ran] { ran << QStringLiteral("second"); });
        delete goneLater;
        FirstFrame::releaseOnFirstFrame(&window);
        QVERIFY(FirstFrame::isHeld());
        QCOMPARE(ran, QStringList());

        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(!FirstFrame::isHeld(), Veltora::Test::LoadTimeoutMs);
        // In the order asked; nothing for the object that went away.
        QCOMPARE(ran, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
        // Once shown, nothing waits any more.
        FirstFrame::whenShown(&context, [&ran] { ran << QStringLiteral("later"); });
        QCOMPARE(ran.last(), QStringLiteral("later"));
    }

    void discardedWorkNeverRuns()
    {
        QObject context;
        bool ran = false;
        FirstFrame::hold();
        FirstFrame::whenShown(&context, [&ran] { ran = true; });
        FirstFrame::discard();
        QVERIFY(!FirstFrame::isHeld());
        FirstFrame::release();
        QVERIFY(!ran);
    }

    void aWindowThatNeverDrawsDoesNotHoldForEver()
    {
        QQuickWindow hidden;
        QObject context;
        bool ran = false;
        FirstFrame::hold();
        FirstFrame::releaseOnFirstFrame(&hidden);
        FirstFrame::whenShown(&context, [&ran] { ran = true; });
        QVERIFY(!ran);
        QTRY_VERIFY_WITH_TIMEOUT(ran, Veltora::Test::LoadTimeoutMs);
    }
};

QTEST_MAIN(tst_FirstFrame)
#include "tst_firstframe.moc"
