/*
 * Checks the crop control's geometry by calling the handlers that its markup would call, in the
 * same order, and reading back the rectangles it computes. Three coordinate systems meet here:
 * control coordinates for pointer positions, display pixels relative to the shown picture for
 * cropRect, and picture pixels for the published crop. Most tests share one setup, a 1000 x 500
 * picture on a 430 x 330 canvas, so its numbers recur: factor 0.4, shown size 400 x 200, offset
 * (15, 65). One test loads the real markup instead and expects the same layout.
 */
#include "Controls/CropControl.h"
#include "Controls/ViewerQmlTypes.h"

#include <QTemporaryDir>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtTest>
#include <cmath>
#include <memory>

using Veltora::Controls::CropControl;
using Mode = CropControl::DragMode;

// Lets the enum travel through the QVariant-based test data tables. The macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(CropControl::DragMode)

namespace {

// A control with its template applied, loaded and showing a picture of the
// given pixel size on a canvas of the given size.
struct Fixture
{
    // Members are destroyed in reverse order, so the control goes first, then the image and canvas
    // it was given, and the engine last. Keep the engine above the objects created with it.
    QQmlEngine engine;
    std::unique_ptr<QQuickItem> canvas = std::make_unique<QQuickItem>();
    std::unique_ptr<QObject> image;
    CropControl control;

    // Brings the control to the laid-out state that the tests start from. The ratio is set first,
    // so the very first layout already uses it; the picture size comes last, as it would once an
    // image has opened. A ratio of NaN, the default, means a free crop.
    Fixture(QSize picture, QSizeF canvasSize, double ratio = qQNaN())
    {
        QQmlComponent c(&engine);
        // The image comes from QML because Qt has no public C++ class for the Image element.
        c.setData("import QtQuick\nImage {}", QUrl());
        image.reset(c.create());
        control.setDesiredAspectRatio(ratio);
        control.OnLoaded();
        const QString refusal = control.OnApplyTemplate(canvas.get(), image.get());
        Q_ASSERT(refusal.isEmpty());
        control.setCanvasSize(canvasSize.width(), canvasSize.height());
        control.setImageSource(QUrl(QStringLiteral("file:///picture.png")));
        control.OnImageOpened(picture.width(), picture.height());
    }

    // A whole gesture from start to completion.
    void gesture(QPointF start, QPointF translation, double scale)
    {
        control.ManipulationStarting();
        control.ManipulationStarted(start, QPointF(), 1.0);
        // Sends one intermediate step at half the way, then the full values on completion.
        // Translation and scale are totals since the start, not increments: for a scale of 0.5 the
        // step reports 0.75 and the end 0.5. A control that added the steps up would overshoot the
        // expected rectangles.
        control.ManipulationDelta(translation * 0.5, 1.0 + (scale - 1.0) * 0.5);
        control.ManipulationCompleted(start + translation, translation, scale);
    }
};

} // namespace

class tst_CropControl : public QObject
{
    Q_OBJECT

private slots:
    void layout_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSizeF>("canvas");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("factor");
        QTest::addColumn<QRectF>("imageRect");
        QTest::addColumn<QRectF>("crop");       // display pixels
        QTest::addColumn<QList<int>>("published"); // left, top, right, bottom, width, height
        QTest::addColumn<double>("actualRatio");

        // Half a handle, 15, stays free on each side, which leaves 400 x 300. The factor is the
        // smaller of 400 / 1000 and 300 / 500, so 0.4, and the picture is centred: (430 - 400) / 2
        // = 15 and (330 - 200) / 2 = 65. Right and bottom are inclusive, hence 999 and 499 for a
        // size of 1000 x 500.
        QTest::newRow("whole picture") << QSize(1000, 500) << QSizeF(430, 330) << qQNaN() << 0.4
                                       << QRectF(15, 65, 400, 200) << QRectF(0, 0, 400, 200)
                                       << QList<int>{0, 0, 999, 499, 1000, 500} << 2.0;
        // The full height of 200 gives a 200 wide square, centred at (400 - 200) / 2 = 100. In
        // picture pixels that is 100 / 0.4 = 250 on the left, 500 wide, and 250 + 500 - 1 = 749 on
        // the right.
        QTest::newRow("square in a wide picture") << QSize(1000, 500) << QSizeF(430, 330) << 1.0 << 0.4
                                                  << QRectF(15, 65, 400, 200) << QRectF(100, 0, 200, 200)
                                                  << QList<int>{250, 0, 749, 499, 500, 500} << 1.0;
        QTest::newRow("ratio 0 is the picture's own") << QSize(1000, 500) << QSizeF(430, 330) << 0.0 << 0.4
                                                      << QRectF(15, 65, 400, 200) << QRectF(0, 0, 400, 200)
                                                      << QList<int>{0, 0, 999, 499, 1000, 500} << 2.0;
        // At ratio 4 the full width of 400 allows a height of 100, so 50 is left above and below.
        // The published top is 50 / 0.4 = 125 and the bottom 125 + 250 - 1 = 374.
        QTest::newRow("wider ratio insets top and bottom") << QSize(1000, 500) << QSizeF(430, 330) << 4.0 << 0.4
                                                           << QRectF(15, 65, 400, 200) << QRectF(0, 50, 400, 100)
                                                           << QList<int>{0, 125, 999, 374, 1000, 250} << 4.0;
        // Here the height limits the scale: 300 / 600 = 0.5 against 300 / 300 = 1. The shown width
        // of 150 is centred at (330 - 150) / 2 = 90.
        QTest::newRow("tall picture") << QSize(300, 600) << QSizeF(330, 330) << qQNaN() << 0.5
                                      << QRectF(90, 15, 150, 300) << QRectF(0, 0, 150, 300)
                                      << QList<int>{0, 0, 299, 599, 300, 600} << 0.5;
    }
    void layout()
    {
        QFETCH(QSize, picture);
        QFETCH(QSizeF, canvas);
        QFETCH(double, ratio);
        QFETCH(double, factor);
        QFETCH(QRectF, imageRect);
        QFETCH(QRectF, crop);
        QFETCH(QList<int>, published);
        QFETCH(double, actualRatio);
        Fixture f(picture, canvas, ratio);
        QVERIFY(f.control.IsImageLoaded());
        QCOMPARE(f.control.scalingFactor(), factor);
        QCOMPARE(f.control.ImageRect(), imageRect);
        QCOMPARE(f.control.cropRect(), crop);
        const CropControl &c = f.control;
        // The extra parentheses keep the commas of the braced list from being read as separate
        // macro arguments.
        QCOMPARE((QList<int>{c.CropLeft(), c.CropTop(), c.CropRight(), c.CropBottom(), c.CropWidth(), c.CropHeight()}),
                 published);
        QCOMPARE(c.ActualAspectRatio(), actualRatio);
        QCOMPARE(c.OriginalWidth(), picture.width());
        QCOMPARE(c.OriginalHeight(), picture.height());
        if (ratio == 0.0)
            QCOMPARE(c.DesiredAspectRatio(), 2.0);
        // A ratio of 0 counts as fixed too, because it is replaced by the picture's own ratio;
        // only NaN leaves the crop free.
        QCOMPARE(c.IsFixedAspectRatio(), !std::isnan(ratio));
    }

    void visuals()
    {
        Fixture f(QSize(1000, 500), QSizeF(430, 330), 1.0); // crop (100, 0)-(300, 200) at offset (15, 65)
        const auto handles = f.control.Handles();
        QCOMPARE(handles.size(), 4);
        QCOMPARE(handles[0].toMap().value("x").toDouble(), 100.0);   // 100 - 15 + 15
        QCOMPARE(handles[0].toMap().value("y").toDouble(), 50.0);    // 0 - 15 + 65
        // The last handle is the bottom-right one: 300 - 15 + 15 across and 200 - 15 + 65 = 250
        // down.
        QCOMPARE(handles[3].toMap().value("x").toDouble(), 300.0);
        QCOMPARE(handles[3].toMap().value("y").toDouble(), 250.0);
        const auto edges = f.control.EdgeLines(); // left, top, right, bottom
        const QVariantMap top = edges[1].toMap();
        // An edge line runs between the handles, not under them: it starts at 15 + 100 + 15 = 130
        // and ends at 15 + 300 - 15 = 300.
        QCOMPARE(top.value("x1").toDouble(), 130.0);
        QCOMPARE(top.value("x2").toDouble(), 300.0);
        QCOMPARE(top.value("y1").toDouble(), 65.0);
        const auto thirds = f.control.ThirdLines();
        // The offset 15 plus the crop's left side 100, plus one third of its width of 200.
        QCOMPARE(thirds[2].toMap().value("x1").toDouble(), 115.0 + 200.0 / 3);
        const auto masks = f.control.Masks(); // left, top, right, bottom
        // The masks cover what lies outside the crop: 100 on the left, and on the right 400 - 300
        // = 100 starting at 15 + 300 = 315. The crop reaches the bottom of the picture, so that
        // mask has no height.
        QCOMPARE(masks[0].toMap().value("width").toDouble(), 100.0);
        QCOMPARE(masks[2].toMap().value("x").toDouble(), 315.0);
        QCOMPARE(masks[2].toMap().value("width").toDouble(), 100.0);
        QCOMPARE(masks[3].toMap().value("height").toDouble(), 0.0);

        // A rectangle narrower than a handle: edge ends never come before their starts.
        f.gesture(QPointF(315, 165), QPointF(-1000, 0), 1.0); // right edge far to the left
        // The drag stops at the minimum side of 1. With the left side at 100, the edge formula
        // would then run from 130 back to 15 + 101 - 15 = 101, which is why the ends have to be
        // limited.
        QCOMPARE(f.control.cropRect().width(), 1.0);
        for (const QVariant &l : f.control.EdgeLines()) {
            const QVariantMap m = l.toMap();
            QVERIFY(m.value("x2").toDouble() >= m.value("x1").toDouble());
            QVERIFY(m.value("y2").toDouble() >= m.value("y1").toDouble());
        }
    }

    void dragMode_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<int>("cursor");
        // Whole 400 x 200 picture at (15, 65); handles 30 wide at (0, 50) and (400, 250).
        QTest::newRow("top-left") << QPointF(5, 55) << Mode::TopLeft << int(Qt::SizeFDiagCursor);
        QTest::newRow("top") << QPointF(200, 55) << Mode::Top << int(Qt::SizeVerCursor);
        QTest::newRow("top-right") << QPointF(420, 55) << Mode::TopRight << int(Qt::SizeBDiagCursor);
        QTest::newRow("left") << QPointF(5, 150) << Mode::Left << int(Qt::SizeHorCursor);
        QTest::newRow("inside") << QPointF(200, 150) << Mode::Full << int(Qt::PointingHandCursor);
        QTest::newRow("right") << QPointF(420, 150) << Mode::Right << int(Qt::SizeHorCursor);
        QTest::newRow("bottom-left") << QPointF(5, 270) << Mode::BottomLeft << int(Qt::SizeBDiagCursor);
        QTest::newRow("bottom") << QPointF(200, 270) << Mode::Bottom << int(Qt::SizeVerCursor);
        // The point (430, 280) is the far corner of the last handle, so the outer border still
        // belongs to it. Half a pixel further right, in the row for 430.5, nothing is hit.
        QTest::newRow("bottom-right") << QPointF(430, 280) << Mode::BottomRight << int(Qt::SizeFDiagCursor);
        QTest::newRow("left of everything") << QPointF(-0.5, 150) << Mode::None << int(Qt::ArrowCursor);
        QTest::newRow("right of everything") << QPointF(430.5, 150) << Mode::None << int(Qt::ArrowCursor);
        QTest::newRow("above") << QPointF(200, 49) << Mode::None << int(Qt::ArrowCursor);
    }
    void dragMode()
    {
        QFETCH(QPointF, point);
        QFETCH(Mode, mode);
        QFETCH(int, cursor);
        Fixture f(QSize(1000, 500), QSizeF(430, 330));
        QCOMPARE(f.control.CalculateDragMode(point), mode);
        // Without a running manipulation, a pointer move repeats the hit test and sets the cursor
        // that goes with the mode.
        f.control.PointerMoved(point);
        QCOMPARE(f.control.Cursor(), cursor);
    }

    void dragModeSmallRectangle()
    {
        // A rectangle smaller than two handles: the top row wins over the
        // bottom one, and the middle row prefers the right column.
        Fixture f(QSize(1000, 500), QSizeF(430, 330));
        f.gesture(QPointF(5, 55), QPointF(390, 190), 1.0); // top-left to (390, 190): 10 x 10 left
        QCOMPARE(f.control.cropRect(), QRectF(390, 190, 10, 10));
        // The top-left handle covers 390 to 420 across and 240 to 270 down, the bottom-right one
        // 400 to 430 and 250 to 280. The point (407, 257) lies in both, and in the other two
        // corner handles as well, so the order of the tests decides.
        QCOMPARE(f.control.CalculateDragMode(QPointF(405 + 2, 255 + 2)), Mode::TopLeft);
    }

    void manipulation_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QPointF>("start"); // control coordinates
        QTest::addColumn<QPointF>("translation");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QRectF>("expected");
        // Picture 1000 x 500 shown 400 x 200 at (15, 65); factor 0.4, minimum side 1.
        const double free = qQNaN();
        QTest::newRow("move inside") << 1.0 << QPointF(215, 165) << QPointF(50, 0) << 1.0 << QRectF(150, 0, 200, 200);
        // The 200 wide square can go no further right than 400 - 200 = 200. It already fills the
        // height, so the 30 downwards have no effect.
        QTest::newRow("move stops at the edge") << 1.0 << QPointF(215, 165) << QPointF(500, 30) << 1.0 << QRectF(200, 0, 200, 200);
        QTest::newRow("move the whole picture") << free << QPointF(215, 165) << QPointF(-40, 0) << 1.0 << QRectF(0, 0, 400, 200);
        QTest::newRow("outside does nothing") << free << QPointF(-5, 165) << QPointF(100, 0) << 1.0 << QRectF(0, 0, 400, 200);
        // A start outside the handles drops the translation but not the scale. Half of 400 x 200
        // is 200 x 100, kept around the centre (200, 100), so the corner lands at (100, 50).
        QTest::newRow("outside pinch scales") << free << QPointF(-5, 165) << QPointF(100, 0) << 0.5 << QRectF(100, 50, 200, 100);
        QTest::newRow("pinch never beyond the picture") << free << QPointF(215, 165) << QPointF() << 3.0 << QRectF(0, 0, 400, 200);
        // The result is in whole display pixels: 30.4 becomes 30, and the bottom edge in a later
        // row goes from 149.5 to 150. Movement across the dragged edge's direction is ignored.
        QTest::newRow("left edge") << free << QPointF(20, 165) << QPointF(30.4, 10) << 1.0 << QRectF(30, 0, 370, 200);
        // The right side stays at 400, so with the minimum width of 1 the left side stops at 399.
        QTest::newRow("left edge to the minimum") << free << QPointF(20, 165) << QPointF(1000, 0) << 1.0 << QRectF(399, 0, 1, 200);
        QTest::newRow("bottom edge up") << free << QPointF(215, 265) << QPointF(3, -50.5) << 1.0 << QRectF(0, 0, 400, 150);
        QTest::newRow("corner without ratio") << free << QPointF(5, 55) << QPointF(40, 10) << 1.0 << QRectF(40, 10, 360, 190);
        // The width shrinks from 200 to 100 and the height follows. The height shrinks around the
        // old centre line at 100, which gives 50 to 150.
        QTest::newRow("ratio: right edge changes height symmetrically") << 1.0 << QPointF(315, 165) << QPointF(-100, 0) << 1.0 << QRectF(100, 50, 100, 100);
        // A width of 300 would need a height of 300, but the picture is shown only 200 high, so
        // the rectangle stays as it was.
        QTest::newRow("ratio: right edge limited by the height") << 1.0 << QPointF(315, 165) << QPointF(100, 0) << 1.0 << QRectF(100, 0, 200, 200);
        // The larger movement leads: 40 sideways leaves a width of 200 - 40 = 160, and the height
        // follows. The opposite corner stays at (300, 200), so the new corner is (140, 40). The
        // next row reaches the same rectangle with the height leading.
        QTest::newRow("ratio: corner mostly sideways keeps width") << 1.0 << QPointF(115, 65) << QPointF(40, 10) << 1.0 << QRectF(140, 40, 160, 160);
        QTest::newRow("ratio: corner mostly down keeps height") << 1.0 << QPointF(115, 65) << QPointF(10, 40) << 1.0 << QRectF(140, 40, 160, 160);
        QTest::newRow("ratio: top edge changes width symmetrically") << 1.0 << QPointF(215, 65) << QPointF(0, 50) << 1.0 << QRectF(125, 50, 150, 150);
    }
    void manipulation()
    {
        QFETCH(double, ratio);
        QFETCH(QPointF, start);
        QFETCH(QPointF, translation);
        QFETCH(double, scale);
        QFETCH(QRectF, expected);
        Fixture f(QSize(1000, 500), QSizeF(430, 330), ratio);
        f.gesture(start, translation, scale);
        QCOMPARE(f.control.cropRect(), expected);
        QVERIFY(!f.control.isManipulating());
        // The published crop follows the rectangle in picture pixels.
        QCOMPARE(f.control.CropLeft(), int(expected.left() / 0.4));
        // The left side is cut down and the width rounded up. For the minimum crop at 399, 997.5
        // becomes 997 and 2.5 becomes 3, which together end exactly at the picture width of 1000.
        QCOMPARE(f.control.CropWidth(), int(std::ceil(expected.width() / 0.4)));
    }

    void manipulatingFlagAndCursor()
    {
        Fixture f(QSize(1000, 500), QSizeF(430, 330));
        f.control.ManipulationStarting();
        f.control.ManipulationStarted(QPointF(200, 150), QPointF(), 1.0);
        QVERIFY(f.control.isManipulating());
        QCOMPARE(f.control.dragMode(), Mode::Full);
        const int before = f.control.Cursor();
        f.control.PointerMoved(QPointF(5, 55)); // ignored while manipulating
        QCOMPARE(f.control.Cursor(), before);
        f.control.ManipulationCompleted(QPointF(5, 55), QPointF(), 1.0);
        // Completion runs the hit test again at the final point, so the cursor fits the place
        // where the pointer ended, here the top-left handle.
        QCOMPARE(f.control.Cursor(), int(Qt::SizeFDiagCursor));
    }

    void desiredRatioChangeMovesOnlyTheWorkingRectangle()
    {
        Fixture f(QSize(1000, 500), QSizeF(430, 330));
        QSignalSpy crop(&f.control, &CropControl::CropChanged);
        f.control.setDesiredAspectRatio(1.0);
        QCOMPARE(f.control.cropRect(), QRectF(100, 0, 200, 200));
        // The published crop still describes the whole picture, although the working rectangle is
        // already a square.
        QCOMPARE(crop.count(), 0);
        QCOMPARE(f.control.CropWidth(), 1000);
        // An appearance change lays out again and publishes.
        f.control.setDragControlSize(40);
        // Handles of 40 leave 390 x 290, so the factor is 0.39 and the picture is shown 390 x 195.
        // The square of 195 is again 195 / 0.39 = 500 picture pixels.
        QCOMPARE(f.control.CropWidth(), 500);
    }

    void templateParts_data()
    {
        QTest::addColumn<bool>("canvas");
        QTest::addColumn<bool>("image");
        QTest::addColumn<QString>("message");
        QTest::newRow("complete") << true << true << QString();
        QTest::newRow("no canvas") << false << true << "CropControl requires an Canvas called PART_Canvas in its template.";
        QTest::newRow("no image") << true << false << "CropControl requires an Image called PART_Image in its template.";
    }
    void templateParts()
    {
        QFETCH(bool, canvas);
        QFETCH(bool, image);
        QFETCH(QString, message);
        QQmlEngine engine;
        QQmlComponent c(&engine);
        c.setData("import QtQuick\nImage {}", QUrl());
        std::unique_ptr<QObject> img(c.create());
        QQuickItem item;
        QObject plain;
        CropControl control;
        // A plain item where the image should be is the wrong type.
        QCOMPARE(control.OnApplyTemplate(canvas ? static_cast<QObject *>(&item) : &plain,
                                         image ? img.get() : static_cast<QObject *>(&item)),
                 message);
    }

    void markup()
    {
        // The types must be registered before the component is created, or the import of Veltora
        // fails.
        Veltora::Controls::registerViewerQmlTypes();
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("p.png"));
        QImage picture(1000, 500, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QVERIFY(picture.save(file));
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Veltora 1.0\nCropControl { width: 430; height: 330 }", QUrl("qrc:/test/Crop.qml"));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("templateError").toString(), QString());
        auto *crop = object->property("crop").value<CropControl *>();
        QVERIFY(crop);
        // The spy is attached before the source is set, so the signal cannot be missed however
        // quickly the picture loads.
        QSignalSpy opened(crop, &CropControl::ImageOpened);
        object->setProperty("source", QUrl::fromLocalFile(file));
        // Loading may finish in a later turn of the event loop, so the check keeps processing
        // events until the count is reached or it times out.
        QTRY_COMPARE(opened.count(), 1);
        QCOMPARE(crop->CropWidth(), 1000);
        QCOMPARE(crop->ImageRect(), QRectF(15, 65, 400, 200));
    }

    // Gesture calls that arrive before a template and picture exist must do nothing: there is no
    // factor to convert with yet, and the crop stays at zero.
    void nothingBeforeLayout()
    {
        CropControl control;
        control.ManipulationStarting();
        control.ManipulationDelta(QPointF(10, 10), 2.0);
        QVERIFY(!control.IsImageLoaded());
        QVERIFY(control.Handles().isEmpty());
        QCOMPARE(control.CropWidth(), 0);
    }
};

// Qt Quick items and the cursor shapes need a GUI application, not just a core one.
QTEST_MAIN(tst_CropControl)
#include "tst_CropControl.moc"
