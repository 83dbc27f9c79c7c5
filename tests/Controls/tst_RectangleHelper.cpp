/*
 * Pins down how a list of picture sizes becomes a mosaic of rectangles inside a box. The layout
 * rows state exact rectangles for up to five pictures, the counts rows check general properties
 * for up to nine, and the remaining tests cover cropping, the width of a row and small thumbnail
 * helpers. CreateLayout returns the rectangles and also leaves its cells in a static list behind
 * Attachments(). That list describes the latest call, so a test reads it before laying out again.
 */
#include "Controls/RectangleHelper.h"

#include <QtTest>
#include <set>

using namespace Veltora::Controls;

using Rects = QList<QRectF>;
using Sizes = QList<QSizeF>;

namespace {
// An absolute tolerance, because many expected coordinates are 0, where the relative comparison
// QCOMPARE uses for doubles is of no help, and others are thirds that may be rounded differently.
bool close(double a, double b) { return std::abs(a - b) < 1e-6; }
QString show(const Rects &rs)
{
    QStringList parts;
    for (const QRectF &r : rs)
        parts << QStringLiteral("(%1,%2,%3,%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    return parts.join(' ');
}
// Only the ratio of width to height matters to these tests, so the height is fixed at 100: a ratio
// of 0.5 becomes a picture of 50 by 100.
Sizes ofRatios(const QList<double> &ratios)
{
    Sizes s;
    for (double r : ratios)
        s << QSizeF(100 * r, 100);
    return s;
}
} // namespace

class TestRectangleHelper : public QObject
{
    Q_OBJECT
private slots:
    void layout_data()
    {
        QTest::addColumn<Sizes>("sizes");
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<double>("margin");
        QTest::addColumn<Rects>("expected");
        // With a margin of 4 this box leaves 396 for two pictures side by side and 296 for two
        // stacked, the numbers most expectations below start from.
        const QSizeF box(400, 300);
        QTest::newRow("none") << Sizes{} << box << 4.0 << Rects{};
        QTest::newRow("one square: full width, height not limited")
            << ofRatios({1.0}) << box << 4.0 << Rects{{0, 0, 400, 400}};
        QTest::newRow("one portrait: box height, centred")
            << ofRatios({0.5}) << box << 4.0 << Rects{{125, 0, 150, 300}};
        // The replacement applies to the bad side alone: 0 by 50 is treated as 100 by 50, ratio 2,
        // and fills 400 by 200.
        QTest::newRow("zero width counts as 100") << Sizes{{0, 50}} << box << 4.0 << Rects{{0, 0, 400, 200}};
        QTest::newRow("negative height counts as 100") << Sizes{{50, -3}} << box << 4.0 << Rects{{125, 0, 150, 300}};
        // The fallback size replaces the box height of 500 as well, but centring still uses the
        // given width of 0, hence x = 0 - 320 / 2 = -160.
        QTest::newRow("zero-width box: 320 by 210 centred on 0")
            << ofRatios({1.0}) << QSizeF(0, 500) << 4.0 << Rects{{-160, 0, 320, 320}};
        // The height is the least of 400 / 2, 400 / 2.1 and 296 / 2, which is 148. The cells keep
        // the full width, so their shape no longer matches the pictures.
        QTest::newRow("two wide, close ratios: stacked")
            << ofRatios({2.0, 2.1}) << box << 4.0 << Rects{{0, 0, 400, 148}, {0, 152, 400, 148}};
        // Each picture gets 396 / 2 = 198 of width, and the wider ratio sets the common height:
        // 198 / 2.3 is about 86.1, less than 198 / 2 = 99.
        const double h23 = 198 / 2.3;
        QTest::newRow("two wide, ratios 0.3 apart: side by side")
            << ofRatios({2.0, 2.3}) << box << 4.0 << Rects{{0, 0, 198, h23}, {202, 0, 198, h23}};
        // The second ratio minus the first is -0.5 here. A test on the absolute difference would
        // put this pair side by side, like the one above.
        QTest::newRow("two wide, second narrower: stacked (signed difference)")
            << ofRatios({2.5, 2.0}) << box << 4.0 << Rects{{0, 0, 400, 148}, {0, 152, 400, 148}};
        QTest::newRow("two square-ish: equal halves")
            << ofRatios({1.0, 1.0}) << box << 4.0 << Rects{{0, 0, 198, 198}, {202, 0, 198, 198}};
        // w0 = (396 / 1) / (1 + 2) = 132, w1 = 264, h = min(300, 264, 264).
        QTest::newRow("mixed pair: widths in proportion")
            << ofRatios({0.5, 1.0}) << box << 4.0 << Rects{{0, 0, 132, 264}, {136, 0, 264, 264}};
        // The top picture may take at most 0.66 of the 296 left after the margin, 195.36, which is
        // just under its natural 400 / 2 = 200. The lower pair is 198 / 2 = 99 high, within the
        // 100.64 that remains.
        const double h0 = 296 * 0.66;
        QTest::newRow("www: wide over two")
            << ofRatios({2.0, 2.0, 2.0}) << box << 4.0
            << Rects{{0, 0, 400, h0}, {0, h0 + 4, 198, 99}, {202, h0 + 4, 198, 99}};
        // The left picture is 300 * 0.5 = 150 wide and the right column 148, so with the margin
        // the group is 302 wide and starts at 200 - 151 = 49.
        QTest::newRow("three, not www: one left, two stacked right")
            << ofRatios({0.5, 1.0, 1.0}) << box << 4.0
            << Rects{{49, 0, 150, 300}, {203, 0, 148, 148}, {203, 152, 148, 148}};
        // w0 = min(450, 396 * 0.75) = 297; a = 0.8 * 296 / 2.4, b = 296 - a; w = min(99, 1.6a, 0.8b) = 99.
        const double a3 = 0.8 * 296 / 2.4;
        QTest::newRow("three, unequal: the left picture capped at three quarters")
            << ofRatios({1.5, 0.8, 1.6}) << box << 4.0
            << Rects{{0, 0, 297, 300}, {301, 0, 99, 296 - a3}, {301, 300 - a3, 99, a3}};
        // w0 = 180; a = 296 / 1.5, b = 296 - a; w = min(216, 0.5a, b) = b; the second is b high, the third a.
        const double a3n = 296 / 1.5;
        const double b3n = 296 - a3n;
        const double left3 = 200 - (180 + 4 + b3n) / 2;
        QTest::newRow("three, unequal: the stacked pair limits the width")
            << ofRatios({0.6, 1.0, 0.5}) << box << 4.0
            << Rects{{left3, 0, 180, 300}, {left3 + 184, 0, b3n, b3n}, {left3 + 184, b3n + 4, b3n, a3n}};
        // Three pictures of ratio 2 share 400 - 8 = 392, so the row is 392 / 6, about 65.3 high,
        // and each cell is twice that wide.
        const double h4 = 392.0 / 6;
        QTest::newRow("wwww: wide over a row of three")
            << ofRatios({2.0, 2.0, 2.0, 2.0}) << box << 4.0
            << Rects{{0, 0, 400, h0}, {0, h0 + 4, 2 * h4, h4}, {2 * h4 + 4, h0 + 4, 2 * h4, h4}, {4 * h4 + 8, h0 + 4, 2 * h4, h4}};
        // The left picture is capped at 0.66 of 396, 261.36, instead of its natural 300. Three
        // squares share 300 - 8 = 292 of height, about 97.3 each, and the whole group is centred.
        const double w40 = 396 * 0.66;
        const double w4 = 292.0 / 3;
        const double left4 = 200 - (w40 + 4 + w4) / 2;
        QTest::newRow("four, not wwww: one left, three stacked right")
            << ofRatios({1.0, 1.0, 1.0, 1.0}) << box << 4.0
            << Rects{{left4, 0, w40, 300}, {left4 + w40 + 4, 0, w4, w4}, {left4 + w40 + 4, w4 + 4, w4, w4},
                     {left4 + w40 + 4, 2 * w4 + 8, w4, w4}};
        // The second row starts at 198 + 4 = 202 and is about 130.7 high, so the mosaic ends near
        // 332.7: the box height does not cap the result.
        const double r3 = 392.0 / 3;
        QTest::newRow("five squares: rows of two and three")
            << ofRatios({1, 1, 1, 1, 1}) << box << 4.0
            << Rects{{0, 0, 198, 198}, {202, 0, 198, 198}, {0, 202, r3, r3}, {r3 + 4, 202, r3, r3}, {2 * r3 + 8, 202, r3, r3}};
    }
    void layout()
    {
        QFETCH(Sizes, sizes);
        QFETCH(QSizeF, box);
        QFETCH(double, margin);
        QFETCH(Rects, expected);
        const Rects got = RectangleHelper::CreateLayout(sizes, box, margin);
        // Comes before the loop because the loop indexes both lists with the same counter.
        QCOMPARE(got.size(), expected.size());
        for (qsizetype i = 0; i < got.size(); ++i) {
            const QRectF &g = got[i];
            const QRectF &e = expected[i];
            QVERIFY2(close(g.x(), e.x()) && close(g.y(), e.y()) && close(g.width(), e.width()) && close(g.height(), e.height()),
                     qPrintable(QStringLiteral("got %1\nwant %2").arg(show(got), show(expected))));
        }
        QCOMPARE(RectangleHelper::Attachments().size(), sizes.size());
    }

    // Properties that hold for any count: one rectangle each, in order, rows never
    // more than three, and from five pictures on every row spans the width exactly.
    void counts_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("boxWidth");
        for (int n = 1; n <= 9; ++n) {
            QTest::addRow("%d in 400", n) << n << 400.0;
            QTest::addRow("%d in zero width", n) << n << 0.0;
        }
    }
    void counts()
    {
        QFETCH(int, count);
        QFETCH(double, boxWidth);
        Sizes sizes;
        // Nine ratios for counts of up to nine; a larger count in the data needs more entries
        // here.
        const QList<double> ratios{1.5, 0.6, 1.0, 2.2, 0.75, 1.33, 0.5, 1.8, 1.1};
        for (int i = 0; i < count; ++i)
            sizes << QSizeF(ratios[i] * 300, 300);
        const double margin = 4;
        const Rects got = RectangleHelper::CreateLayout(sizes, QSizeF(boxWidth, 300), margin);
        QCOMPARE(got.size(), qsizetype(count));
        // Mirrors the fallback of the layout: a box without width is laid out as if it were 320
        // wide.
        const double W = boxWidth > 0 ? boxWidth : 320;
        for (const QRectF &r : got) {
            QVERIFY(r.width() > 0 && r.height() > 0);
            QVERIFY(std::isfinite(r.x()) && std::isfinite(r.y()));
        }
        // Smaller counts are left out because their special layouts may be narrower than the box,
        // such as the 302 wide group of three above.
        if (count >= 5) {
            // Rows are told apart by exact y values, so cells of one row must share the very same
            // top, not merely a close one.
            std::set<double> rowTops;
            for (const QRectF &r : got)
                rowTops.insert(r.y());
            QVERIFY(rowTops.size() <= 3);
            for (double top : rowTops) {
                double minX = 1e9;
                double maxRight = -1e9;
                for (const QRectF &r : got) {
                    if (r.y() == top) {
                        minX = std::min(minX, r.x());
                        maxRight = std::max(maxRight, r.right());
                    }
                }
                QVERIFY(close(maxRight - minX, W));
                QVERIFY(close(minX, boxWidth * 0.5 - W * 0.5)); // centred on the given width
            }
            // Rows follow each other top to bottom, in picture order.
            for (qsizetype i = 1; i < got.size(); ++i)
                QVERIFY(got[i].y() >= got[i - 1].y());
        }
    }

    void croppingAffectsOnlyFiveAndMore()
    {
        // Average ratio 1.7 > 1.1: the portrait picture's cell gets ratio 1.
        RectangleHelper::CreateLayout(ofRatios({2, 2, 2, 2, 0.5}), QSizeF(400, 300), 4);
        const ThumbAttachment &last = RectangleHelper::Attachments().last();
        QVERIFY(close(last.CalcWidth / last.CalcHeight, 1.0));
        // With average at most 1.1 ratios are capped at 1 instead.
        RectangleHelper::CreateLayout(ofRatios({0.5, 0.5, 0.5, 0.5, 2.0}), QSizeF(400, 300), 4);
        const ThumbAttachment &wide = RectangleHelper::Attachments().last();
        QVERIFY(close(wide.CalcWidth / wide.CalcHeight, 1.0));
    }

    void firstRowWidth()
    {
        QList<ThumbAttachment> cells(3);
        cells[0].SetViewSize(100, 10, false, false);
        // The last argument marks the end of a row. The sum stops after this cell: 100 + 50 plus
        // one margin of 4 is 154, and the third cell is not counted.
        cells[1].SetViewSize(50, 10, false, true);
        cells[2].SetViewSize(70, 10, false, false);
        QCOMPARE(RectangleHelper::CalculateWidthOfRow(cells, 4), 154.0);
        // With no end marked the sum runs through the list: 100 + 70 + 50 plus two margins is 228.
        // An empty list gives 0, not a negative margin.
        cells[1].LastRow = false;
        QCOMPARE(RectangleHelper::CalculateWidthOfRow(cells, 4), 228.0);
        QCOMPARE(RectangleHelper::CalculateWidthOfRow({}, 4), 0.0);
    }

    void helpers()
    {
        QCOMPARE(ThumbnailHelper::oi("n"), 1);
        QCOMPARE(ThumbnailHelper::oi("q"), 2);
        QCOMPARE(ThumbnailHelper::oi("w"), 0);
        // The height at which both pictures and the gap fill the width: (204 - 4) / (1 + 1) = 100.
        QCOMPARE(ThumbnailHelper::calculateMultiThumbsHeight({1.0, 1.0}, 204, 4), 100.0);
    }
};

// No application object is needed, since the tests only call static calculations and plain cell
// objects.
QTEST_APPLESS_MAIN(TestRectangleHelper)
#include "tst_RectangleHelper.moc"
