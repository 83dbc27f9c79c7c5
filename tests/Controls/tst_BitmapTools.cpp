/*
 * Exercises the picture helpers end to end on real files: pictures are built in memory, written
 * into a fresh temporary directory, passed through the asynchronous resize, save, load or download
 * calls, and read back for size, format and bytes. Each coroutine is run to its end with waitFor,
 * so a test body reads as plain sequential code. The download cases also need a listening local
 * server, whose faults are set between calls and stay in force until replaced or cleared.
 */
#include "Controls/BitmapTools.h"

#include "DevServer.h"
#include "SamplePictures.h"
#include "TestEnvironment.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

using namespace Veltora::Controls;

namespace {

// The buffer writes straight into bytes, so nothing has to be flushed before the return. An
// encoder that fails leaves the array empty or incomplete, and the test using it then fails later.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

QImage picture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    return image;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Returns void because QVERIFY leaves the function with a bare return. A failed open is recorded
// as a test failure, but it ends only this helper and not the calling test.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Decodes the whole picture, because the reader's own size() gives the stored size before the
// orientation is applied. An unreadable file gives an empty size.
QSize orientedSize(const QString &path)
{
    QImageReader r(path);
    r.setAutoTransform(true);
    return r.read().size();
}

} // namespace

class TestBitmapTools : public QObject
{
    Q_OBJECT
private slots:
    void resizeUniform_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QSize>("expected");
        QTest::addColumn<bool>("byteCopy");
        // The longer side decides the scale: 960 / 3000 = 0.32, so the height becomes 1000 x 0.32
        // = 320. In the next row 960 / 2000 = 0.48 turns the width of 500 into 240.
        QTest::newRow("wide jpeg scaled") << encoded(picture(3000, 1000), "jpeg") << QSize(960, 320) << false;
        QTest::newRow("tall png scaled") << encoded(picture(500, 2000), "png") << QSize(240, 960) << false;
        QTest::newRow("fitting picture copied") << encoded(picture(640, 480), "jpeg") << QSize(640, 480) << true;
        // At 200 x 120 the animation is within the 960 limit, and the byte copy keeps its frames,
        // which decoding and encoding a single image would lose.
        QTest::newRow("animated gif copied") << Veltora::DevServerDetail::makeAnimatedGif() << QSize(200, 120) << true;
        // Stored 2000 x 1000 but shown turned: fits as 480 x 960.
        QTest::newRow("exif orientation honoured")
            << Veltora::DevServerDetail::withExifOrientation(encoded(picture(2000, 1000), "jpeg"), 6) << QSize(480, 960) << false;
    }
    void resizeUniform()
    {
        QFETCH(QByteArray, source);
        QFETCH(QSize, expected);
        QFETCH(bool, byteCopy);
        QTemporaryDir dir;
        // The suffix .1 names no picture format, so the format has to come from the content of the
        // file.
        const QString src = dir.filePath("L.1");
        const QString dst = dir.filePath("M.1");
        writeAll(src, source);
        QVERIFY(QCoro::waitFor(BitmapTools::ResizeImageUniformAsync(src, dst, 960, 960)));
        QCOMPARE(orientedSize(dst), expected);
        // Compares the outcome of the comparison with the flag: a scaled picture must differ from
        // its source, and a fitting one must match it byte for byte.
        QCOMPARE(readAll(dst) == source, byteCopy);
        // The file keeps its format: no extension needed to read it.
        QCOMPARE(QImageReader(dst).format(), QImageReader(src).format());
    }

    void resizeToFill()
    {
        QTemporaryDir dir;
        const QString src = dir.filePath("src");
        writeAll(src, encoded(picture(3000, 1000), "png"));
        QVERIFY(QCoro::waitFor(BitmapTools::ResizeImageUniformToFillAsync(src, dir.filePath("dst"), 960, 960)));
        // Filling takes the larger of the two factors, 960 / 1000 = 0.96, so the width becomes
        // 2880. The part beyond 960 is kept, not cut off.
        QCOMPARE(orientedSize(dir.filePath("dst")), QSize(2880, 960));
    }

    void resizeFailures()
    {
        QTemporaryDir dir;
        writeAll(dir.filePath("junk"), "<html>not a picture</html>");
        QVERIFY(!QCoro::waitFor(BitmapTools::ResizeImageUniformAsync(dir.filePath("junk"), dir.filePath("out"), 960, 960)));
        QVERIFY(!QCoro::waitFor(BitmapTools::ResizeImageUniformAsync(dir.filePath("missing"), dir.filePath("out"), 960, 960)));
        // Neither failure may leave a target behind, whether the source could not be decoded or
        // did not exist.
        QVERIFY(!QFile::exists(dir.filePath("out")));
    }

    void atMostTenReencodingsAtOnce()
    {
        QCOMPARE(BitmapTools::reencodePool()->maxThreadCount(), 10);
        // With a pool of its own, the limit of ten does not change the thread count of the global
        // pool that other work shares.
        QVERIFY(BitmapTools::reencodePool() != QThreadPool::globalInstance());
    }

    void encoderByExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("encoder");
        QTest::newRow("bmp") << "a.bmp" << QByteArray("bmp");
        QTest::newRow("dib") << "a.dib" << QByteArray("bmp");
        QTest::newRow("tif") << "a.tif" << QByteArray("tiff");
        QTest::newRow("gif") << "a.gif" << QByteArray("gif");
        QTest::newRow("jpg") << "a.jpg" << QByteArray("jpeg");
        // The dot in the directory name must not be taken for the start of the extension.
        QTest::newRow("jpeg") << "dir.x/a.jpeg" << QByteArray("jpeg");
        QTest::newRow("jfif") << "a.jfif" << QByteArray("jpeg");
        QTest::newRow("jxr") << "a.wdp" << QByteArray("jxr");
        // The match is case-sensitive, so JPG in capitals falls through to the PNG default, just
        // as a name without an extension does.
        QTest::newRow("upper-case JPG") << "a.JPG" << QByteArray("png");
        QTest::newRow("none") << "current_image" << QByteArray("png");
        QTest::newRow("png") << "a.png" << QByteArray("png");
    }
    void encoderByExtension()
    {
        QFETCH(QString, name);
        QTEST(WriteableBitmapExtensions::GetEncoderId(name), "encoder");
    }

    void saveAndLoad_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("png") << "current_image.png" << QByteArray("png");
        QTest::newRow("jpeg") << "shared.jpeg" << QByteArray("jpeg");
        QTest::newRow("bmp") << "shared.bmp" << QByteArray("bmp");
        QTest::newRow("upper-case JPG is PNG") << "shared.JPG" << QByteArray("png");
        QTest::newRow("gif has no encoder here: PNG") << "shared.gif" << QByteArray("png");
    }
    void saveAndLoad()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        QTemporaryDir dir;
        QImage bitmap(123, 45, QImage::Format_ARGB32_Premultiplied);
        bitmap.fill(QColor(200, 10, 10));
        const QString path = dir.filePath(name);
        QVERIFY(QCoro::waitFor(WriteableBitmapExtensions::SaveAsync(bitmap, path)));
        QCOMPARE(QImageReader(path).format(), format);
        const QImage loaded = QCoro::waitFor(WriteableBitmapExtensions::LoadAsync(path));
        QCOMPARE(loaded.size(), bitmap.size());
        // 96 dots per inch is 96 / 0.0254 = 3779.5 dots per metre, rounded to 3780. The check is
        // limited to the PNG rows.
        if (format == "png") {
            // 96 dots per inch.
            QCOMPARE(loaded.dotsPerMeterX(), 3780);
            QCOMPARE(loaded.dotsPerMeterY(), 3780);
        }
        // JPEG is lossy, so the red of 200 is only required to stay above 150 rather than to match
        // exactly.
        QCOMPARE(QColor(loaded.pixel(10, 10)).red() > 150, true);
    }

    void loadFailure()
    {
        QTemporaryDir dir;
        QVERIFY(QCoro::waitFor(WriteableBitmapExtensions::LoadAsync(dir.filePath("none.png"))).isNull());
        // A null image has no pixels to encode, so saving it must report false.
        QVERIFY(!QCoro::waitFor(WriteableBitmapExtensions::SaveAsync(QImage(), dir.filePath("x.png"))));
    }

    void download()
    {
        DevServer server;
        QVERIFY(server.listen());
        Veltora::Test::TestEnvironment env(server.baseUrl());
        QTemporaryDir dir;
        const QString target = dir.filePath("L.7");
        const QUrl good(server.url("/images/photo-3-800x600.jpg"));

        QVERIFY(QCoro::waitFor(BitmapTools::DownloadImageAsync(target, good)));
        QCOMPARE(QImageReader(target).size(), QSize(800, 600));

        // An error page is no picture: false, the earlier file stays, no temporary files left.
        const QByteArray before = readAll(target);
        server.setFault("/images/photo-3-800x600.jpg", DevServerFault::httpStatus(500, "<html>error</html>"));
        QVERIFY(!QCoro::waitFor(BitmapTools::DownloadImageAsync(target, good)));
        QCOMPARE(readAll(target), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"L.7"});

        // A dropped connection and a missing picture fail the same way.
        // Qt resends an idempotent request once after a dropped connection: drop them all.
        server.setFault("/images/photo-3-800x600.jpg", DevServerFault::drop(-1));
        QVERIFY(!QCoro::waitFor(BitmapTools::DownloadImageAsync(dir.filePath("L.8"), good)));
        QVERIFY(!QCoro::waitFor(BitmapTools::DownloadImageAsync(dir.filePath("L.8"), QUrl(server.url("/images/nothing.jpg")))));
        // L.8 never had a good download, so here the rule is that no target appears at all, while
        // L.7 above had to keep its earlier content.
        QVERIFY(!QFile::exists(dir.filePath("L.8")));
        server.clearFaults();

        // A temporary file left by a crashed download does not block the next one.
        writeAll(dir.filePath("L.9.tmp"), "half");
        QVERIFY(QCoro::waitFor(BitmapTools::DownloadImageAsync(dir.filePath("L.9"), good)));
        QCOMPARE(QImageReader(dir.filePath("L.9")).size(), QSize(800, 600));
    }
};

// QImage needs no window system, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestBitmapTools)
#include "tst_BitmapTools.moc"
