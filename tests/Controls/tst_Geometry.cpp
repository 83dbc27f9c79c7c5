/*
 * Checks pure rectangle and size arithmetic against tables of hand-worked results. A slot ending
 * in _data fills a table, and QtTest then runs the slot of the same name once for each row, where
 * QFETCH reads the columns by name and type. Results go through close(), which allows for
 * rounding, or through QTEST and QCOMPARE for the transform. The slots share no state, so rows can
 * be added or reordered freely as long as the column order matches the streamed values.
 */
#include "Controls/RectangleUtils.h"
#include "Controls/SizeExtensions.h"

#include <QtTest>
#include <limits>

using namespace Veltora::Controls;

namespace {
// Stands for "no limit on this side" in the sizeExtensions rows.
constexpr double Inf = std::numeric_limits<double>::infinity();

// The tolerance is absolute, 1e-6 units. Two infinities do not compare as close, because Inf - Inf
// is NaN and NaN < 1e-6 is false, so expected values given to it have to be finite.
bool close(double a, double b) { return std::abs(a - b) < 1e-6; }
bool close(const QRectF &a, const QRectF &b)
{
    return close(a.x(), b.x()) && close(a.y(), b.y()) && close(a.width(), b.width()) && close(a.height(), b.height());
}
bool close(const QSizeF &a, const QSizeF &b) { return close(a.width(), b.width()) && close(a.height(), b.height()); }
} // namespace

class TestGeometry : public QObject
{
    Q_OBJECT
private slots:
    void resizeToFit_data()
    {
        QTest::addColumn<QRectF>("parent");
        QTest::addColumn<QSizeF>("child");
        QTest::addColumn<QRectF>("expected");
        // The scale is the smaller of 200/400 and 200/300, so 0.5 gives 200 x 150, and the 50
        // units left over are split into 25 above and 25 below.
        QTest::newRow("wider child") << QRectF(0, 0, 200, 200) << QSizeF(400, 300) << QRectF(0, 25, 200, 150);
        QTest::newRow("taller child") << QRectF(0, 0, 200, 200) << QSizeF(300, 400) << QRectF(25, 0, 150, 200);
        // Fitting also enlarges: 40 x 20 grows five times and leaves no margin.
        QTest::newRow("equal ratios") << QRectF(0, 0, 200, 100) << QSizeF(40, 20) << QRectF(0, 0, 200, 100);
        // A zero side on either rectangle yields an empty result instead of a division by zero.
        QTest::newRow("zero parent") << QRectF(0, 0, 0, 100) << QSizeF(40, 20) << QRectF(0, 0, 0, 0);
        QTest::newRow("zero child") << QRectF(0, 0, 100, 100) << QSizeF(40, 0) << QRectF(0, 0, 0, 0);
        // Same sizes as "wider child", with the parent's origin added afterwards: y = 20 + 25.
        QTest::newRow("offset parent") << QRectF(10, 20, 200, 200) << QSizeF(400, 300) << QRectF(10, 45, 200, 150);
        QTest::newRow("zero child in offset parent lands at its origin")
            << QRectF(10, 20, 200, 200) << QSizeF(0, 300) << QRectF(10, 20, 0, 0);
    }
    void resizeToFit()
    {
        QFETCH(QRectF, parent);
        QFETCH(QSizeF, child);
        QFETCH(QRectF, expected);
        const QRectF r = RectangleUtils::ResizeToFit(parent, child);
        QVERIFY2(close(r, expected), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())));
        // The overload taking a size has no position to work from, so its result starts from (0,
        // 0) and matches the expected rectangle just for parents placed there.
        if (parent.topLeft().isNull())
            QVERIFY(close(RectangleUtils::ResizeToFit(parent.size(), child), expected));
    }

    void alignRects_data()
    {
        QTest::addColumn<QRectF>("parent");
        QTest::addColumn<QRectF>("child");
        QTest::addColumn<bool>("fill");
        QTest::addColumn<QRectF>("expected");
        // The child spans -50 to 250 and covers the parent's width, so x is left alone; vertically
        // (300 - 200) / 2 = 50 replaces the 30.
        QTest::newRow("overhangs horizontally, shorter vertically: centred vertically")
            << QRectF(0, 0, 200, 300) << QRectF(-50, 30, 300, 200) << false << QRectF(-50, 50, 300, 200);
        // The child spans 30 to 330, so the left edges are 30 apart and the right ones 130; the
        // nearer pair is joined and x becomes 0.
        QTest::newRow("gap on the left, left edges nearer")
            << QRectF(0, 0, 200, 200) << QRectF(30, 0, 300, 300) << false << QRectF(0, 0, 300, 300);
        // Here the child ends at 180, 20 short of the right edge, while the left edges are 120
        // apart; joining the right edges gives x = 200 - 300 = -100.
        QTest::newRow("gap on the right, right edges nearer")
            << QRectF(0, 0, 200, 200) << QRectF(-120, 0, 300, 300) << false << QRectF(-100, 0, 300, 300);
        // Distances are taken before the enlargement; equal ones snap the right edges...
        QTest::newRow("equal distances snap the right edges")
            << QRectF(0, 0, 100, 100) << QRectF(25, 0, 50, 25) << true << QRectF(-100, 0, 200, 100);
        // ...and the tops.
        QTest::newRow("equal distances snap the tops")
            << QRectF(0, 0, 100, 100) << QRectF(0, 25, 25, 50) << true << QRectF(0, 0, 100, 200);
        // The child spans -150 to 50: the tops are 150 apart and the bottoms 50, so y = 100 - 200
        // = -100.
        QTest::newRow("bottom nearer: bottom edges aligned")
            << QRectF(0, 0, 100, 100) << QRectF(0, -150, 100, 200) << false << QRectF(0, -100, 100, 200);
        // The factor is the larger of 200/100 and 200/50, which is 4. The top left corners already
        // coincide and stay joined, so the growth goes right and down.
        QTest::newRow("fill enlarges to the right and down")
            << QRectF(0, 0, 200, 200) << QRectF(0, 0, 100, 50) << true << QRectF(0, 0, 400, 200);
        // The child already covers the parent on all four sides, so neither its size nor its
        // offset changes.
        QTest::newRow("fill never shrinks")
            << QRectF(0, 0, 100, 100) << QRectF(-10, -10, 300, 300) << true << QRectF(-10, -10, 300, 300);
        QTest::newRow("smaller child centred")
            << QRectF(0, 0, 200, 200) << QRectF(10, 10, 50, 50) << false << QRectF(75, 75, 50, 50);
    }
    void alignRects()
    {
        QFETCH(QRectF, parent);
        QFETCH(QRectF, child);
        QFETCH(bool, fill);
        QFETCH(QRectF, expected);
        const QRectF r = RectangleUtils::AlignRects(parent, child, fill);
        QVERIFY2(close(r, expected), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())));
    }

    void transformRect_data()
    {
        QTest::addColumn<QRectF>("source");
        QTest::addColumn<QRectF>("target");
        QTest::addColumn<bool>("centre");
        QTest::addColumn<double>("sx");
        QTest::addColumn<double>("sy");
        QTest::addColumn<double>("tx");
        QTest::addColumn<double>("ty");
        QTest::newRow("scale and move") << QRectF(0, 0, 100, 50) << QRectF(10, 20, 200, 100) << false << 2.0 << 2.0 << 10.0 << 20.0;
        // Scales are 50/100 and 100/50. The translation is target origin minus scale times source
        // origin: 0 - 0.5 * 10 = -5 and 0 - 2 * 10 = -20.
        QTest::newRow("offset source") << QRectF(10, 10, 100, 50) << QRectF(0, 0, 50, 100) << false << 0.5 << 2.0 << -5.0 << -20.0;
        QTest::newRow("zero source") << QRectF(0, 0, 0, 50) << QRectF(10, 20, 200, 100) << false << 1.0 << 1.0 << 0.0 << 0.0;
        // One zero side is enough to get the identity for both axes, although the widths alone
        // would give a scale of 20.
        QTest::newRow("zero target") << QRectF(0, 0, 10, 50) << QRectF(10, 20, 200, 0) << false << 1.0 << 1.0 << 0.0 << 0.0;
        // Source shifted to (-50,-25), target to (-40,-5): translate = -40 - 2 * -50.
        QTest::newRow("in source centre coordinates") << QRectF(0, 0, 100, 50) << QRectF(10, 20, 200, 100) << true << 2.0 << 2.0 << 60.0 << 45.0;
    }
    void transformRect()
    {
        QFETCH(QRectF, source);
        QFETCH(QRectF, target);
        QFETCH(bool, centre);
        const CompositeTransform t = RectangleUtils::TransformRect(source, target, centre);
        // QTEST looks up the expected value by column name, so these four columns need no QFETCH.
        // Its comparison of doubles is relative, which leaves no room for rounding where 0 is
        // expected.
        QTEST(t.ScaleX, "sx");
        QTEST(t.ScaleY, "sy");
        QTEST(t.TranslateX, "tx");
        QTEST(t.TranslateY, "ty");
        QCOMPARE(t.Rotation, 0.0);
        QCOMPARE(t.SkewX, 0.0);
        // Rows with a zero side return the identity, which does not map source to target, and
        // centred rows work in shifted coordinates; neither can pass the corner check.
        if (!centre && t != CompositeTransform{}) {
            // The source's corners land on the target's.
            QVERIFY(close(t.map(source.topLeft()).x(), target.left()));
            // QRectF's bottomRight is the true edge, unlike QRect's. For "scale and move" it gives
            // 2 * 50 + 20 = 120, the target's bottom.
            QVERIFY(close(t.map(source.bottomRight()).y(), target.bottom()));
        }
    }

    void sizeExtensions_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QSizeF>("size");
        // The meaning of a and b depends on op: the limits for ToUniform and ToUniformToFill, the
        // proportions to follow for ByUniform and ByUniformToFill, and a width to height factor in
        // a alone for the ByFactor pair.
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<QSizeF>("expected");
        // The scale is the smaller of 960/3000 and 960/1000, so 0.32 gives 960 x 320.
        QTest::newRow("uniform wide") << "ToUniform" << QSizeF(3000, 1000) << 960.0 << 960.0 << QSizeF(960, 320);
        QTest::newRow("uniform tall") << "ToUniform" << QSizeF(500, 2000) << 960.0 << 960.0 << QSizeF(240, 960);
        QTest::newRow("uniform both infinite") << "ToUniform" << QSizeF(500, 2000) << Inf << Inf << QSizeF(500, 2000);
        QTest::newRow("uniform infinite width") << "ToUniform" << QSizeF(500, 2000) << Inf << 100.0 << QSizeF(25, 100);
        QTest::newRow("uniform infinite height") << "ToUniform" << QSizeF(500, 2000) << 100.0 << Inf << QSizeF(100, 400);
        QTest::newRow("fill wide") << "ToUniformToFill" << QSizeF(3000, 1000) << 960.0 << 960.0 << QSizeF(2880, 960);
        // Filling takes the larger of 960/500 and 960/2000; 1.92 gives 960 x 3840, which overflows
        // the height.
        QTest::newRow("fill tall") << "ToUniformToFill" << QSizeF(500, 2000) << 960.0 << 960.0 << QSizeF(960, 3840);
        QTest::newRow("fill both infinite") << "ToUniformToFill" << QSizeF(500, 2000) << Inf << Inf << QSizeF(500, 2000);
        // An infinite side is left out of the choice, not taken as the larger ratio, so filling
        // gives the same 100/2000 scale as fitting.
        QTest::newRow("fill infinite width") << "ToUniformToFill" << QSizeF(500, 2000) << Inf << 100.0 << QSizeF(25, 100);
        QTest::newRow("fill infinite height") << "ToUniformToFill" << QSizeF(500, 2000) << 100.0 << Inf << QSizeF(100, 400);
        // The roles are swapped compared with ToUniform: the size is the box, and 3000 x 1000
        // supplies the shape placed in it.
        QTest::newRow("by uniform") << "ByUniform" << QSizeF(960, 960) << 3000.0 << 1000.0 << QSizeF(960, 320);
        QTest::newRow("by uniform to fill") << "ByUniformToFill" << QSizeF(960, 960) << 3000.0 << 1000.0 << QSizeF(2880, 960);
        // A factor of 2 means twice as wide as high: the width stays 1000 and the height drops to
        // 500. b is not used.
        QTest::newRow("by factor") << "ByFactorUniform" << QSizeF(1000, 1000) << 2.0 << 0.0 << QSizeF(1000, 500);
        QTest::newRow("by factor to fill") << "ByFactorUniformToFill" << QSizeF(1000, 1000) << 2.0 << 0.0 << QSizeF(2000, 1000);
    }
    void sizeExtensions()
    {
        QFETCH(QString, op);
        QFETCH(QSizeF, size);
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(QSizeF, expected);
        QSizeF r;
        if (op == "ToUniform") {
            r = SizeExtensions::ToUniform(size, a, b);
            // The overload taking a QSizeF has to agree with the one taking two numbers, infinite
            // limits included.
            QVERIFY(close(SizeExtensions::ToUniform(size, QSizeF(a, b)), r));
        } else if (op == "ToUniformToFill") {
            r = SizeExtensions::ToUniformToFill(size, a, b);
            QVERIFY(close(SizeExtensions::ToUniformToFill(size, QSizeF(a, b)), r));
        } else if (op == "ByUniform") {
            r = SizeExtensions::ByUniform(size, a, b);
        } else if (op == "ByUniformToFill") {
            r = SizeExtensions::ByUniformToFill(size, a, b);
        } else if (op == "ByFactorUniform") {
            r = SizeExtensions::ByFactorUniform(size, a);
        } else {
            // Reached by any op not named above, so a new operation needs a branch of its own
            // before this one.
            r = SizeExtensions::ByFactorUniformToFill(size, a);
        }
        QVERIFY2(close(r, expected), qPrintable(QStringLiteral("%1x%2").arg(r.width()).arg(r.height())));
    }

    void zeroDimensionsAreNotGuarded()
    {
        // Plain arithmetic: a zero-sized picture gives infinite or NaN values, no crash.
        const QSizeF r = SizeExtensions::ToUniform(QSizeF(0, 0), 960, 960);
        // 960 / 0 is infinite and 0 times infinity is NaN, which close() could not compare. One
        // such value in either dimension is enough.
        QVERIFY(std::isnan(r.width()) || std::isinf(r.width()) || std::isnan(r.height()) || std::isinf(r.height()));
    }
};

// The calculations need neither an application object nor an event loop.
QTEST_APPLESS_MAIN(TestGeometry)
#include "tst_Geometry.moc"
