/*
 * Tests cropping at three levels: SelectedRegion as plain geometry, ImageCropper as the link
 * between picture, display size and selection, and CropBitmap for cutting pixels out of a file. A
 * cropper needs its template applied, then a root size and a picture; SourceImage_SizeChanged then
 * reports the displayed size, which places the selection and leads to a preview. Selections are in
 * display units, so they are divided by the display scale to reach source pixels.
 */
#include "Controls/ImageCropper.h"
#include "TestEnvironment.h"
#include "platform/AppData.h"

#include <QCoroTask>
#include <QDir>
#include <QImage>
#include <QtTest>

using namespace Veltora::Controls;

namespace {
// Red holds x and green holds y, both modulo 256, so a pixel found in a crop tells which source
// position it came from.
QImage picture(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, 128));
    return image;
}
} // namespace

class tst_ImageCropper : public QObject
{
    Q_OBJECT
    std::unique_ptr<Veltora::Test::TestEnvironment> env;

    SelectedRegion *region(ImageCropper &c) { return c.Region(); }
    // The selection (100, 100)-(300, 300) inside (0, 0, 400, 400).
    static void placeSelection(SelectedRegion &r)
    {
        r.setOuterRect(QRectF(0, 0, 400, 400));
        // The arguments are left, top, right and bottom, not a width and height: the selection is
        // 200 x 200.
        r.ResetCorner(100, 100, 300, 300);
    }

private slots:
    // A new environment for each slot and data row, in place before the slot builds its cropper.
    void init() { env = std::make_unique<Veltora::Test::TestEnvironment>(); }
    void cleanup() { env.reset(); }

    void widePictureInASquareRoot()
    {
        ImageCropper cropper;
        cropper.OnApplyTemplate();
        cropper.setLayoutRootSize(400, 400);
        // waitFor keeps the event loop running until the coroutine ends, and its result says
        // whether the picture was accepted.
        QVERIFY(QCoro::waitFor(cropper.OnSourceImageChanged(picture(2000, 1000))));
        QVERIFY(QFile::exists(QDir(Veltora::Platform::AppData::localCacheFolder()).filePath(QStringLiteral("current_image.png"))));
        QCOMPARE(cropper.sourcePixelSize(), QSize(2000, 1000));
        QCOMPARE(cropper.DisplayedImage().size(), QSize(400, 200)); // scale 0.2
        // A loaded picture alone gives no preview; that follows once the displayed size is known.
        QVERIFY(cropper.CroppedImage().isNull());
        cropper.SourceImage_SizeChanged(400, 200);
        QVERIFY(cropper.isCanvasVisible());
        // The first selection is the largest square at the top left, with the shorter side, 200,
        // as its edge. At scale 0.2 that is 200 / 0.2 = 1000 source pixels.
        QCOMPARE(region(cropper)->SelectedRect(), QRectF(0, 0, 200, 200));
        QCOMPARE(region(cropper)->OuterRect(), QRectF(0, 0, 400, 200));
        QCOMPARE(region(cropper)->MinSelectRegionSize, 60.0);
        // The first preview: the 1000 x 1000 region at scale 1.
        QTRY_VERIFY(!cropper.CroppedImage().isNull());
        QCOMPARE(cropper.CroppedImage().size(), QSize(1000, 1000));
        // The crop starts at the source's origin and is not resized, so its coordinates equal
        // those of the source.
        QCOMPARE(cropper.CroppedImage().pixel(10, 20), qRgb(10, 20, 128));
    }

    void sizeLimit_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("accepted");
        // One side below 60 is enough for refusal, however long the other is.
        QTest::newRow("59 wide is refused") << QSize(59, 400) << false;
        QTest::newRow("59 high is refused") << QSize(400, 59) << false;
        QTest::newRow("60 x 60 is accepted") << QSize(60, 60) << true;
    }
    void sizeLimit()
    {
        QFETCH(QSize, size);
        QFETCH(bool, accepted);
        ImageCropper cropper;
        cropper.OnApplyTemplate();
        cropper.setLayoutRootSize(400, 400);
        // An accepted picture comes first so that a refusal has something to leave in place.
        QVERIFY(QCoro::waitFor(cropper.OnSourceImageChanged(picture(200, 100))));
        // Attached after the first picture, so it counts the second one alone.
        QSignalSpy refused(&cropper, &ImageCropper::ImageRefused);
        QCOMPARE(QCoro::waitFor(cropper.OnSourceImageChanged(picture(size.width(), size.height()))), accepted);
        QCOMPARE(refused.count(), accepted ? 0 : 1);
        if (!accepted) {
            QCOMPARE(refused.first().first().toString(), QStringLiteral("Image is too small."));
            QCOMPARE(cropper.sourcePixelSize(), QSize(200, 100)); // the shown picture stays
        } else {
            QCOMPARE(cropper.sourcePixelSize(), size);
        }
    }

    void corners_data()
    {
        QTest::addColumn<QString>("corner");
        QTest::addColumn<QPointF>("update");
        QTest::addColumn<QRectF>("expected");
        // Selection (100, 100)-(300, 300) inside (0, 0, 400, 400), minimum 60.
        QTest::newRow("top-left inwards stops 60 short") << "TopLeftCorner" << QPointF(500, 500) << QRectF(240, 240, 60, 60);
        // The opposite corner stays at (300, 300) while the dragged one stops at (0, 0), which
        // makes 300 x 300.
        QTest::newRow("top-left outwards stops at the edge") << "TopLeftCorner" << QPointF(-500, -500) << QRectF(0, 0, 300, 300);
        // Moves the right edge to 350 and the top to 80; left and bottom stay, so the size is 250
        // x 220.
        QTest::newRow("top-right") << "TopRightCorner" << QPointF(50, -20) << QRectF(100, 80, 250, 220);
        // The axes are limited separately: left moves freely to 80, while the bottom stops at 400
        // instead of 600.
        QTest::newRow("bottom-left past the bottom") << "BottomLeftCorner" << QPointF(-20, 500) << QRectF(80, 100, 220, 300);
        // The right edge stops at 100 + 60 = 160, and the bottom still moves by the full -10 to
        // 290.
        QTest::newRow("bottom-right inwards") << "BottomRightCorner" << QPointF(-500, -10) << QRectF(100, 100, 60, 190);
    }
    void corners()
    {
        QFETCH(QString, corner);
        QFETCH(QPointF, update);
        QFETCH(QRectF, expected);
        SelectedRegion r;
        // A region on its own has to be given its minimum; inside a cropper it is already 60 after
        // a picture is shown.
        r.MinSelectRegionSize = 60;
        placeSelection(r);
        r.UpdateCorner(corner, update.x(), update.y());
        QCOMPARE(r.SelectedRect(), expected);
    }

    void unknownCorner()
    {
        SelectedRegion r;
        try {
            r.UpdateCorner(QStringLiteral("Middle"), 1, 1);
            QFAIL("accepted an unknown corner");
        } catch (const std::invalid_argument &e) {
            // The two spaces after the name belong to the message, which is compared exactly.
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("cornerName: Middle  is not recognized."));
        }
    }

    void cornerDragMovesBothAxesEqually()
    {
        ImageCropper cropper;
        cropper.OnApplyTemplate();
        placeSelection(*region(cropper));
        cropper.Corner_PointerPressed(7, QPointF(100, 100));
        // The vertical step takes the size of the horizontal one but keeps its own sign, so left
        // becomes 110 and top 90, leaving 190 x 210.
        cropper.Corner_PointerMoved(QStringLiteral("TopLeftCorner"), 7, QPointF(110, 97)); // (10, -3) -> (10, -10)
        QCOMPARE(region(cropper)->SelectedRect(), QRectF(110, 90, 190, 210));
        // Another pointer without a press moves nothing.
        cropper.Corner_PointerMoved(QStringLiteral("TopLeftCorner"), 8, QPointF(300, 300));
        QCOMPARE(region(cropper)->SelectedRect(), QRectF(110, 90, 190, 210));
        cropper.Corner_PointerReleased(7);
        // After the release, pointer 7 is treated like one that was not pressed.
        cropper.Corner_PointerMoved(QStringLiteral("TopLeftCorner"), 7, QPointF(150, 150));
        QCOMPARE(region(cropper)->SelectedRect(), QRectF(110, 90, 190, 210));
    }

    void moveAndPinch_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPointF>("move");
        QTest::addColumn<QRectF>("expected");
        // The left edge stops at 400 - 200 = 200, so the selection slides along the border without
        // being squeezed.
        QTest::newRow("move right against the edge keeps the width") << 1.0 << QPointF(500, 0) << QRectF(200, 100, 200, 200);
        QTest::newRow("move up-left against the corner") << 1.0 << QPointF(-500, -500) << QRectF(0, 0, 200, 200);
        QTest::newRow("move right and up") << 1.0 << QPointF(20, -30) << QRectF(120, 70, 200, 200);
        // A side of 200 * 0.1 = 20 centred on (200, 200) would start at 190. The side is 60
        // counted from that corner, so the result is no longer centred.
        QTest::newRow("pinch smaller stops at 60") << 0.1 << QPointF(40, 40) << QRectF(190, 190, 60, 60);
        // 200 * 1.5 = 300 around the centre (200, 200) starts at 50; with the move it would have
        // started elsewhere.
        QTest::newRow("pinch larger ignores the move") << 1.5 << QPointF(40, 40) << QRectF(50, 50, 300, 300);
    }
    void moveAndPinch()
    {
        QFETCH(double, scale);
        QFETCH(QPointF, move);
        QFETCH(QRectF, expected);
        SelectedRegion r;
        r.MinSelectRegionSize = 60;
        placeSelection(r);
        r.UpdateSelectedRect(scale, move.x(), move.y());
        QCOMPARE(r.SelectedRect(), expected);
    }

    void previewScale_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("output");
        // A 100 x 100 selection on a 400 x 400 canvas.
        QTest::newRow("display scale 0.5: 200 x 200 crop, output scale 2") << QSize(800, 800) << QSize(400, 400);
        // Both rows end at 400 x 400: a crop smaller than that is enlarged, by 400 / 100 = 4 here,
        // whereas the 1000 x 1000 crop in widePictureInASquareRoot keeps its size.
        QTest::newRow("display scale 1: 100 x 100 crop, output scale 4") << QSize(400, 400) << QSize(400, 400);
    }
    void previewScale()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, output);
        ImageCropper cropper;
        cropper.OnApplyTemplate();
        cropper.setLayoutRootSize(400, 400);
        QVERIFY(QCoro::waitFor(cropper.OnSourceImageChanged(picture(source.width(), source.height()))));
        cropper.SourceImage_SizeChanged(400, 400);
        region(cropper)->ResetCorner(0, 0, 100, 100);
        // Awaited directly, so the image read next belongs to the selection just set.
        QCoro::waitFor(cropper.UpdatePreviewImage());
        QCOMPARE(cropper.CroppedImage().size(), output);
    }

    void emptySizeHidesTheCanvas()
    {
        ImageCropper cropper;
        cropper.OnApplyTemplate();
        // The canvas follows the reported size alone; no picture has been loaded here.
        cropper.SourceImage_SizeChanged(400, 200);
        QVERIFY(cropper.isCanvasVisible());
        cropper.SourceImage_SizeChanged(0, 0);
        QVERIFY(!cropper.isCanvasVisible());
        QCOMPARE(region(cropper)->OuterRect(), QRectF());
        QCOMPARE(region(cropper)->SelectedRect(), QRectF(0, 0, 0, 0));
    }

    void regionNotifiesChanges()
    {
        SelectedRegion r;
        QSignalSpy spy(&r, &SelectedRegion::PropertyChanged);
        r.ResetCorner(0, 0, 10, 10);
        QStringList names;
        for (const auto &args : spy)
            names << args.first().toString();
        // Left and top are already 0 and stay silent. Right and bottom each announce themselves
        // and then SelectedRect, which is why it appears twice and the order counts.
        QCOMPARE(names, (QStringList{"BottomRightCornerCanvasLeft", "SelectedRect", "BottomRightCornerCanvasTop", "SelectedRect"}));
        spy.clear();
        // Setting the same values again must not raise a single notification.
        r.ResetCorner(0, 0, 10, 10);
        QCOMPARE(spy.count(), 0);
    }

    void croppedRegionStaysInside()
    {
        ImageCropper cropper;
        const QString file = QDir(Veltora::Platform::AppData::localCacheFolder()).filePath(QStringLiteral("c.png"));
        // PNG is lossless, so exact pixel values can be expected after reading the file back.
        QVERIFY(picture(100, 50).save(file));
        // A start beyond the edge is pulled back; a region larger than the picture shrinks to it.
        QImage out = CropBitmap::GetCroppedBitmap(file, QPointF(90, 40), QSizeF(20, 20), 1.0);
        QCOMPARE(out.size(), QSize(20, 20));
        // 90 + 20 passes the width of 100, so x goes back to 80; 40 + 20 passes the height of 50,
        // so y goes back to 30.
        QCOMPARE(out.pixel(0, 0), qRgb(80, 30, 128));
        // The infinite scale must not reach the output size, which stays at the region's own 100 x
        // 50.
        out = CropBitmap::GetCroppedBitmap(file, QPointF(0, 0), QSizeF(300, 300), qInf());
        QCOMPARE(out.size(), QSize(100, 50));
    }
};

// Supplies the application and event loop used by waitFor and QTRY_VERIFY.
QTEST_MAIN(tst_ImageCropper)
#include "tst_ImageCropper.moc"
