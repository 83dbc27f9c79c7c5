/*
 * Tests GIF playback from raw bytes up to the QML control. The first slots call LoadFrames,
 * DecodeFramePixels and MergePixels directly; the later ones build a GifControl through create()
 * and drive it with a manual clock. Advancing the clock makes a tick due, but the picture may
 * arrive later through the event loop, so a slot waits with QTRY for the signal count before it
 * moves the clock again. The clock is shared by the whole run and is not set back between tests,
 * so the tests count on steps of time and not on absolute times.
 */
#include "Controls/GifControl.h"
#include "Controls/GifFrames.h"
#include "Controls/ImagingQmlTypes.h"

#include "DevServer.h"
#include "GifFixture.h"
#include "TestEnvironment.h"
#include "platform/Clock.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>


using namespace Veltora::Controls;
using Veltora::Test::LoadTimeoutMs;
using Veltora::Platform::ManualClock;
using Veltora::Platform::MonotonicClock;

namespace {

const QRgb Red = qRgb(255, 0, 0);
const QRgb Green = qRgb(0, 255, 0);
const QRgb Blue = qRgb(0, 0, 255);

// Screen 4 x 2.
//  0: full red, 5 cs, disposal 1
//  1: at (1,0) 2 x 1 [green, transparent], 2 cs (shown 30 ms)
//  2: at (2,1) 2 x 1 [blue, blue], 10 cs, disposal 2: replaces the canvas, which becomes 2 x 1
//  3: at (0,0) 1 x 1 [green], no control extension (30 ms), merged
QByteArray fixture()
{
    using GifFixture::Frame;
    // Frame takes the rectangle, the colour indices, the delay in hundredths of a second, the
    // disposal and the transparent index. A delay of -1 leaves out the control extension, and a
    // transparent index of -1 means none.
    return GifFixture::build(4, 2,
                             {Frame{QRect(0, 0, 4, 2), {0, 0, 0, 0, 0, 0, 0, 0}, 5, 1, -1},
                              Frame{QRect(1, 0, 2, 1), {1, 3}, 2, 1, 3},
                              Frame{QRect(2, 1, 2, 1), {2, 2}, 10, 2, -1},
                              Frame{QRect(0, 0, 1, 1), {1}, -1, 0, -1}});
}

// Forces alpha to 255 so that pixels can be compared with the opaque colours above whatever the
// image stores as alpha.
QRgb at(const QImage &image, int x, int y) { return image.pixel(x, y) | 0xff000000u; }

} // namespace

class TestGifControl : public QObject
{
    Q_OBJECT

    ManualClock clock;
    // Lives as long as the test object; each call of fixtureFile() overwrites the same file in it.
    QTemporaryDir dir;
    // Declared before the window so that it is also destroyed after it, as in cleanup().
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    // Made before the control completes: a picture read and decoded quickly is shown
    // before create() returns, and a spy made afterwards would miss it.
    std::unique_ptr<QSignalSpy> openedSpy;
    std::unique_ptr<QSignalSpy> shownSpy;
    std::unique_ptr<QSignalSpy> failedSpy;

    // Builds a control in the window and returns it, or null when the QML does not compile. The
    // window owns the result, so callers do not delete it. The three spies are replaced on each
    // call and refer to the latest control.
    GifControl *create(const QUrl &source, bool autoPlay = true, bool looping = true)
    {
        QQmlComponent component(engine.get());
        component.setData("import Veltora 1.0\nGifControl { width: 40; height: 20 }", QUrl("qrc:/test/Gif.qml"));
        // beginCreate stops before the component is completed, which leaves room to set the
        // properties and attach the spies; completeCreate then has to follow while the component
        // still exists.
        auto *gif = qobject_cast<GifControl *>(component.beginCreate(engine->rootContext()));
        if (!gif) {
            qWarning() << component.errors();
            return nullptr;
        }
        gif->setAutoPlay(autoPlay);
        gif->setIsLooping(looping);
        gif->setSource(source);
        // The two parents do different jobs: the parent item places the control in the window's
        // scene, and the QObject parent makes the window delete it.
        gif->setParentItem(window->contentItem());
        gif->setParent(window.get());
        openedSpy = std::make_unique<QSignalSpy>(gif, &GifControl::ImageOpened);
        shownSpy = std::make_unique<QSignalSpy>(gif, &GifControl::FrameShown);
        failedSpy = std::make_unique<QSignalSpy>(gif, &GifControl::ImageFailed);
        component.completeCreate();
        return gif;
    }
    // The QFile closes when the function returns, so the data is written out before the caller
    // hands the URL to a control.
    QUrl fixtureFile()
    {
        const QString path = dir.filePath("anim.gif");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(fixture());
        return QUrl::fromLocalFile(path);
    }

private slots:
    void initTestCase()
    {
        // The inline QML imports Veltora 1.0, so the types must be registered before the first
        // create().
        registerImagingQmlTypes();
        MonotonicClock::setInstance(&clock);
    }
    // The clock is a member of this object, so the global pointer to it is taken back before the
    // object goes.
    void cleanupTestCase() { MonotonicClock::setInstance(nullptr); }
    // Runs before each slot and each data row, so no control or window carries over.
    void init()
    {
        engine = std::make_unique<QQmlEngine>();
        window = std::make_unique<QQuickWindow>();
    }
    void cleanup()
    {
        // Order matters: the spies go first, then the window, which deletes the control, and last
        // the engine that created it.
        openedSpy.reset();
        shownSpy.reset();
        failedSpy.reset();
        window.reset();
        engine.reset();
    }

    void frameProperties_data()
    {
        QTest::addColumn<int>("frame");
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<double>("delay");
        QTest::addColumn<bool>("dispose");
        QTest::newRow("5 hundredths") << 0 << QRectF(0, 0, 4, 2) << 50.0 << false;
        // 2 hundredths are 20 ms, below the minimum of 30 ms, so the delay is raised.
        QTest::newRow("2 hundredths raised to 30 ms") << 1 << QRectF(1, 0, 2, 1) << 30.0 << false;
        QTest::newRow("disposal 2") << 2 << QRectF(2, 1, 2, 1) << 100.0 << true;
        QTest::newRow("no control extension") << 3 << QRectF(0, 0, 1, 1) << 30.0 << false;
    }
    void frameProperties()
    {
        QFETCH(int, frame);
        const auto frames = LoadFrames(fixture());
        QVERIFY(frames);
        QCOMPARE(frames->size(), 4);
        const FrameProperties p = frames->at(frame).Properties;
        QTEST(p.Rect, "rect");
        QTEST(p.DelayMilliseconds, "delay");
        QTEST(p.ShouldDispose, "dispose");
    }

    void framePixelsKeepTransparency()
    {
        const auto frames = LoadFrames(fixture());
        // The size is that of the frame's own rectangle, not of the 4 x 2 screen: 2 pixels of 4
        // bytes make 8.
        const QByteArray pixels = DecodeFramePixels(frames->at(1).Data, QSize(2, 1));
        QCOMPARE(pixels.size(), 8);
        QCOMPARE(quint8(pixels[3]), quint8(255)); // green, opaque
        // Green is the second byte whether the order is RGBA or BGRA, so the check does not depend
        // on it.
        QCOMPARE(quint8(pixels[1]), quint8(255));
        QCOMPARE(quint8(pixels[7]), quint8(0));   // transparent
    }

    void loadFailures_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("frames");
        QTest::newRow("html") << QByteArray("<html>nope</html>") << false << 0;
        QTest::newRow("header only") << QByteArray("GIF89a\x04\x00") << false << 0;
        // The searched bytes open the control extension of frame 2, where 08 encodes disposal 2
        // without transparency. The two whole frames before the cut are kept, and loading still
        // succeeds.
        QTest::newRow("cut in the third frame") << fixture().left(fixture().indexOf("\x21\xf9\x04\x08")) << true << 2;
    }
    void loadFailures()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, ok);
        const auto frames = LoadFrames(data);
        QCOMPARE(bool(frames), ok);
        if (frames)
            QTEST(int(frames->size()), "frames");
    }

    void merge_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("expected");
        // A 3 x 1 canvas of bytes 'a', 'b', 'c' per pixel; alpha is the fourth byte.
        const QByteArray canvas("aaaabbbbcccc");
        // Alpha 1 is already enough to copy a pixel. The literal is split because c is a hex digit
        // and would otherwise be read as part of the escape.
        QTest::newRow("opaque pixel copied") << QRectF(1, 0, 1, 1) << QByteArray("xyz\x01", 4) << QByteArray("aaaaxyz\x01" "cccc", 12);
        // The explicit length keeps the final zero byte, which a plain C string would lose.
        QTest::newRow("transparent pixel leaves the canvas") << QRectF(1, 0, 1, 1) << QByteArray("xyz\x00", 4) << canvas;
        // The frame covers columns 2 and 3 of a canvas that ends at column 2, so its second pixel
        // must not wrap or write past the end.
        QTest::newRow("past the right edge dropped") << QRectF(2, 0, 2, 1) << QByteArray("111\x01" "222\x02", 8) << QByteArray("aaaabbbb111\x01", 12);
        QTest::newRow("below the canvas dropped") << QRectF(0, 1, 1, 1) << QByteArray("111\x01", 4) << canvas;
        // The rectangle asks for 12 bytes and gets 4: one pixel is merged and the rest of the
        // canvas stays.
        QTest::newRow("short frame data stops") << QRectF(0, 0, 3, 1) << QByteArray("111\x01", 4) << QByteArray("111\x01" "bbbbcccc", 12);
    }
    void merge()
    {
        QFETCH(QRectF, rect);
        QFETCH(QByteArray, frame);
        QByteArray canvas("aaaabbbbcccc");
        // Changes the canvas in place. The 3 is its width in pixels, needed to find the start of a
        // row.
        MergePixels(canvas, 3, frame, rect);
        QTEST(canvas, "expected");
    }

    // Plays one whole loop and the first frame of the next. After a frame is shown, the interval
    // is that frame's own delay; before the first one it is 100 ms.
    void timingAndDisposal()
    {
        GifControl *gif = create(fixtureFile());
        QVERIFY(gif);
        QSignalSpy &opened = *openedSpy;
        QSignalSpy &shown = *shownSpy;
        QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, LoadTimeoutMs);
        QVERIFY(gif->IsPlaying());
        QCOMPARE(gif->TimerInterval(), qint64(100));

        // The first tick comes 100 ms after Play.
        clock.advance(99);
        QCOMPARE(shown.count(), 0);
        clock.advance(1);
        QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, LoadTimeoutMs);
        QCOMPARE(gif->TimerInterval(), qint64(50));
        QImage image = gif->CurrentImage();
        QCOMPARE(image.size(), QSize(4, 2));
        QCOMPARE(at(image, 3, 1), Red);

        // Frame 0 stays 50 ms; frame 1 merges, its transparent pixel keeps red.
        clock.advance(49);
        // One millisecond short of frame 0's delay, so nothing new may appear.
        QCOMPARE(shown.count(), 1);
        clock.advance(1);
        QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 2, LoadTimeoutMs);
        image = gif->CurrentImage();
        QCOMPARE(at(image, 0, 0), Red);
        QCOMPARE(at(image, 1, 0), Green);
        QCOMPARE(at(image, 2, 0), Red);
        QCOMPARE(gif->TimerInterval(), qint64(30));

        // Frame 2 (disposal 2) replaces the canvas with itself at its own size.
        clock.advance(30);
        QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 3, LoadTimeoutMs);
        image = gif->CurrentImage();
        QCOMPARE(image.size(), QSize(2, 1));
        QCOMPARE(at(image, 0, 0), Blue);
        QCOMPARE(gif->TimerInterval(), qint64(100));

        // Frame 3 merges onto that canvas.
        clock.advance(100);
        QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 4, LoadTimeoutMs);
        image = gif->CurrentImage();
        QCOMPARE(at(image, 0, 0), Green);
        QCOMPARE(at(image, 1, 0), Blue);
        // Index already points to the frame that comes next while frame 3 is on show.
        QCOMPARE(gif->Index(), 0); // wrapped, looping

        clock.advance(30);
        QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 5, LoadTimeoutMs);
        QCOMPARE(shown.last().first().toInt(), 0);
        // Starting over brings back the full 4 x 2 canvas after the 2 x 1 one left by frame 2.
        QCOMPARE(gif->CurrentImage().size(), QSize(4, 2));
    }

    void notLoopingEndsOnTheFirstFrame()
    {
        GifControl *gif = create(fixtureFile(), true, false);
        QSignalSpy &shown = *shownSpy;
        QTRY_VERIFY_WITH_TIMEOUT(gif->IsPlaying(), LoadTimeoutMs);
        // The steps are the starting 100 ms, then the delays of frames 0 and 1, and they bring up
        // frames 0, 1 and 2.
        for (qint64 step : {100, 50, 30}) {
            const int before = int(shown.count());
            clock.advance(step);
            // Waiting here keeps one frame per step; the next interval is known once the frame has
            // been shown.
            QTRY_COMPARE_WITH_TIMEOUT(int(shown.count()), before + 1, LoadTimeoutMs);
        }
        // The last frame, then Stop shows frame 0 again and playing ends.
        clock.advance(100);
        // One tick adds two to the count, 3 + 2 = 5: frame 3, then frame 0 from stopping.
        QTRY_COMPARE_WITH_TIMEOUT(int(shown.count()), 5, LoadTimeoutMs);
        QCOMPARE(shown.at(3).first().toInt(), 3);
        QTRY_VERIFY_WITH_TIMEOUT(!gif->IsPlaying(), LoadTimeoutMs);
        QCOMPARE(shown.last().first().toInt(), 0);
        QCOMPARE(gif->CurrentImage().size(), QSize(4, 2));
        const int count = int(shown.count());
        clock.advance(1000);
        QCOMPARE(int(shown.count()), count);
    }

    // Without autoplay, frame 0 still appears, but time brings no further frame until Play() is
    // called, and then the first tick again takes 100 ms.
    void autoPlayOff()
    {
        GifControl *gif = create(fixtureFile(), false);
        QSignalSpy &shown = *shownSpy;
        QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, LoadTimeoutMs);
        QCOMPARE(shown.first().first().toInt(), 0);
        QVERIFY(!gif->IsPlaying());
        clock.advance(1000);
        QCOMPARE(shown.count(), 1);
        gif->Play();
        clock.advance(100);
        QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 2, LoadTimeoutMs);
    }

    void unloadSuspendsAndResumes()
    {
        GifControl *gif = create(fixtureFile());
        QSignalSpy &opened = *openedSpy;
        QSignalSpy &shown = *shownSpy;
        QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, LoadTimeoutMs);
        clock.advance(100);
        QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, LoadTimeoutMs);
        // The QObject parent is still the window, so the control survives being taken out of the
        // scene.
        gif->setParentItem(nullptr); // leaves the window
        QVERIFY(!gif->TimerRunning());
        // Playing is the wish to play and the timer is its execution: leaving the window stops the
        // timer alone, so playback can go on later.
        QVERIFY(gif->IsPlaying());
        clock.advance(1000);
        QCOMPARE(shown.count(), 1);
        gif->setParentItem(window->contentItem());
        QVERIFY(gif->TimerRunning());
        // The 1000 ms spent outside the window brought nothing; frame 0's delay of 50 ms now
        // brings frame 1.
        clock.advance(50);
        QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 2, LoadTimeoutMs);
        QCOMPARE(shown.last().first().toInt(), 1); // the next frame, not the first again
        QCOMPARE(opened.count(), 1);               // not read again
    }

    void nullSourceStopsAndKeepsTheFrame()
    {
        GifControl *gif = create(fixtureFile());
        QSignalSpy &shown = *shownSpy;
        QTRY_VERIFY_WITH_TIMEOUT(gif->IsPlaying(), LoadTimeoutMs);
        clock.advance(100);
        QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, LoadTimeoutMs);
        gif->setSource(QUrl());
        QVERIFY(!gif->IsPlaying());
        QVERIFY(!gif->TimerRunning());
        // Clearing the source differs from the end of a loop: the picture on show stays and frame
        // 0 is not shown again, so the count remains 1.
        QCOMPARE(gif->CurrentImage().size(), QSize(4, 2));
        clock.advance(1000);
        QCOMPARE(shown.count(), 1);
    }

    void httpBodyThatIsNoPictureFailsOnce()
    {
        DevServer server;
        QVERIFY(server.listen());
        Veltora::Test::TestEnvironment env(server.baseUrl());
        // The reply arrives, but its body is HTML, so the failure comes from reading the frames
        // and not from the connection.
        server.setFault("/images/anim.gif", DevServerFault::rawBody("<html>not here</html>"));
        GifControl *gif = create(QUrl(server.url("/images/anim.gif")));
        QSignalSpy &failed = *failedSpy;
        QSignalSpy &opened = *openedSpy;
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, LoadTimeoutMs);
        QVERIFY(!failed.first().first().value<Veltora::Html::ExceptionEventArgs>().message().isEmpty());
        QCOMPARE(opened.count(), 0);
        QCOMPARE(gif->FrameCount(), 0);

        // The server's own animated picture plays.
        gif->setSource(QUrl(server.url("/images/anim.gif?again")));
        QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, LoadTimeoutMs);
        QCOMPARE(gif->FrameCount(), 4);
        QCOMPARE(failed.count(), 1);
    }
};

// Creates an application object, which QQuickWindow needs, and the event loop on which the QTRY
// waits rely.
QTEST_MAIN(TestGifControl)
#include "tst_GifControl.moc"

