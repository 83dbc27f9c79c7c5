/*
 * Feeds ScrollKeys::offsetAfterKey with keys, modifiers and start offsets and compares the offset
 * it returns; NaN in the table means the function must decline the key. A second test passes
 * ranges whose end lies below their start. No window is involved, so the test runs under a main
 * without a GUI.
 */
#include "framework/ScrollKeys.h"
#include "Controls/PullToRefresh/PullToRefreshListView.h"

#include <QtTest>

#include <cmath>

using namespace Veltora::Controls;

// A reading view 600 px high over 3000 px of content (offsets 0 to 2400).
class tst_ScrollKeys : public QObject
{
    Q_OBJECT
private slots:
    void offsets_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to"); // NaN: the key is not the view's
        // The overlap stays visible across a page step. The 600 has to match the view height that
        // offsets() passes in.
        const double page = 600 - PullToRefreshListView::PageOverlap;
        // NaN cannot be confused with a real offset such as 0, so a declined key stays distinct
        // from one that leaves the view at the top.
        const double none = std::nan("");
        QTest::newRow("down a line") << int(Qt::Key_Down) << 0 << 100.0 << 100.0 + ScrollKeys::LineStep;
        QTest::newRow("up a line") << int(Qt::Key_Up) << 0 << 100.0 << 100.0 - ScrollKeys::LineStep;
        // A step is cut at the ends of the range: from 10 a line up would pass 0, from 2390 a line
        // down would pass 2400.
        QTest::newRow("up at the top stays") << int(Qt::Key_Up) << 0 << 10.0 << 0.0;
        QTest::newRow("down at the end stays") << int(Qt::Key_Down) << 0 << 2390.0 << 2400.0;
        QTest::newRow("page down keeps a line") << int(Qt::Key_PageDown) << 0 << 100.0 << 100.0 + page;
        QTest::newRow("page up") << int(Qt::Key_PageUp) << 0 << 1000.0 << 1000.0 - page;
        QTest::newRow("page down near the end") << int(Qt::Key_PageDown) << 0 << 2300.0 << 2400.0;
        QTest::newRow("home") << int(Qt::Key_Home) << 0 << 1234.0 << 0.0;
        QTest::newRow("end") << int(Qt::Key_End) << 0 << 12.0 << 2400.0;
        QTest::newRow("shift keeps the key") << int(Qt::Key_PageDown) << int(Qt::ShiftModifier) << 0.0 << page;
        QTest::newRow("ctrl+end is another key's") << int(Qt::Key_End) << int(Qt::ControlModifier) << 0.0 << none;
        QTest::newRow("alt+left goes back, not here") << int(Qt::Key_Left) << int(Qt::AltModifier) << 0.0 << none;
        QTest::newRow("a letter") << int(Qt::Key_A) << 0 << 0.0 << none;
        QTest::newRow("enter") << int(Qt::Key_Return) << 0 << 0.0 << none;
    }
    void offsets()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(double, from);
        QFETCH(double, to);
        const double got = ScrollKeys::offsetAfterKey(key, modifiers, from, 600, 0, 2400);
        if (std::isnan(to))
            QVERIFY2(std::isnan(got), qPrintable(QString::number(got)));
        else
            QCOMPARE(got, to);
    }

    // Content shorter than the view (or a header above zero) never scrolls past its start.
    void shortContent()
    {
        // 400 px of content in a 600 px view gives the end 400 - 600 = -200; as it lies below the
        // start, the start wins.
        QCOMPARE(ScrollKeys::offsetAfterKey(Qt::Key_End, 0, 0, 600, 0, -200), 0.0);
        QCOMPARE(ScrollKeys::offsetAfterKey(Qt::Key_PageDown, 0, -80, 600, -80, -200), -80.0);
        // Home goes to the start of the range, here -80, and not to 0.
        QCOMPARE(ScrollKeys::offsetAfterKey(Qt::Key_Home, 0, 300, 600, -80, 900), -80.0);
    }
};

QTEST_GUILESS_MAIN(tst_ScrollKeys)
#include "tst_ScrollKeys.moc"
