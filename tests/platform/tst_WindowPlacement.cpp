/*
 * Checks where a saved window rectangle is put back when the screens may have changed since.
 * WindowPlacement::placed gets the saved rectangle, the screens' rectangles and a minimum size as
 * plain values, so neither a window nor a real screen is needed. A rectangle that fits stays
 * untouched; otherwise it is moved onto one screen and, if need be, resized. The calls share no
 * state, so the rows may run in any order.
 */
#include "platform/WindowPlacement.h"

#include <QtTest>

using Veltora::Platform::WindowPlacement;

class tst_WindowPlacement : public QObject
{
    Q_OBJECT
private slots:
    void placed_data()
    {
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("expected");
        const QRect laptop(0, 0, 1920, 1050);          // below a 30 px panel
        const QRect right(1920, 0, 2560, 1410);
        QTest::newRow("where it was") << QRect(100, 80, 1000, 700) << QList<QRect>{laptop} << QRect(100, 80, 1000, 700);
        QTest::newRow("on the second screen") << QRect(2200, 100, 1200, 900) << QList<QRect>{laptop, right}
                                              << QRect(2200, 100, 1200, 900);
        // Pushed left until its right edge meets the screen's: 1920 - 1200 = 720.
        QTest::newRow("second screen gone") << QRect(2200, 100, 1200, 900) << QList<QRect>{laptop}
                                            << QRect(720, 100, 1200, 900);
        QTest::newRow("title bar above the screen") << QRect(300, -200, 1000, 700) << QList<QRect>{laptop}
                                                    << QRect(300, 0, 1000, 700);
        QTest::newRow("far off to the left") << QRect(-5000, 300, 1000, 700) << QList<QRect>{laptop, right}
                                             << QRect(0, 300, 1000, 700);
        // Only the top 20 rows would show, so it moves up to 1050 - 700 = 350.
        QTest::newRow("mostly below the bottom") << QRect(200, 1030, 1000, 700) << QList<QRect>{laptop}
                                                 << QRect(200, 350, 1000, 700);
        QTest::newRow("larger than the screen now") << QRect(0, 0, 2500, 1400) << QList<QRect>{laptop}
                                                    << QRect(0, 0, 1920, 1050);
        // Of its 1000 columns 420 lie on the laptop and 580 on the right screen, so it moves to x
        // = 1920.
        QTest::newRow("across two screens: onto the one it is most on") << QRect(1500, 200, 1000, 700)
                                                            << QList<QRect>{laptop, right}
                                                            << QRect(1920, 200, 1000, 700);
        QTest::newRow("no screens known") << QRect(10, 10, 800, 600) << QList<QRect>{} << QRect(10, 10, 800, 600);
    }
    void placed()
    {
        QFETCH(QRect, saved);
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, expected);
        QCOMPARE(WindowPlacement::placed(saved, screens, QSize(360, 480)), expected);
    }

    // A moved window is never made smaller than its minimum, unless the screen itself is.
    void sizeLimits()
    {
        // Grown from 200 by 300 to the minimum, then set against the right edge: 1920 - 360 =
        // 1560. The position has to be worked out from the new width.
        QCOMPARE(WindowPlacement::placed(QRect(5000, 0, 200, 300), {QRect(0, 0, 1920, 1050)}, QSize(360, 480)),
                 QRect(1560, 0, 360, 480));
        const QRect tiny(0, 0, 320, 400);
        // The screen is smaller than the minimum here, and the screen wins.
        QCOMPARE(WindowPlacement::placed(QRect(50, 50, 1000, 700), {tiny}, QSize(360, 480)), QRect(0, 0, 320, 400));
        QCOMPARE(WindowPlacement::placed(QRect(50, 50, 1000, 700), {QRect(0, 0, 800, 600)}, QSize(360, 480)),
                 QRect(0, 0, 800, 600));
    }
};

QTEST_GUILESS_MAIN(tst_WindowPlacement)
#include "tst_WindowPlacement.moc"
