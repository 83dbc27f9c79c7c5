#include "Controls/BitmapCache.h"
#include "Controls/BitmapTools.h"
#include "Controls/ImageEx.h"
#include "Controls/ImageLoader.h"
#include "Controls/ImagingQmlTypes.h"

#include "DevServer.h"
#include "TestEnvironment.h"
#include "platform/AppData.h"
#include "platform/FirstFrame.h"

#include <QQmlComponent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QQmlContext>
#include <QtTest>
#include <atomic>
#include <limits>

using namespace Veltora::Controls;

class TestImageEx : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServer> server;
    std::unique_ptr<Veltora::Test::TestEnvironment> env;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;

    // Goes through a QQmlComponent, so the control is set up by the QML engine as in an
    // application. setParentItem() places it in the scene, while setParent() makes the window its
    // QObject owner, which is why tests never delete it themselves unless they want it gone early.
    // Returns null, with the component's errors logged, if creation fails.
    ImageEx *create(double w = 400, double h = 300)
    {
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nimport Veltora 1.0\nImageEx {}", QUrl("qrc:/test/ImageExTest.qml"));
        QObject *object = component.create();
        if (!object)
            qWarning() << component.errors();
        auto *item = qobject_cast<ImageEx *>(object);
        if (item) {
            item->setParentItem(window->contentItem());
            item->setParent(window.get());
            // With both sizes 0 the item is left without an explicit size; the "sized by its
            // picture" row depends on that.
            if (w > 0 || h > 0)
                item->setSize(QSizeF(w, h));
        }
        return item;
    }
    QString picture(const QString &name) const { return server->url("/images/" + name); }
    // toLocalFile() is empty for an address that is not a file, so the name is empty until a
    // cached copy is shown.
    static QString shownName(const ImageEx *image) { return QFileInfo(image->DisplaySource().toLocalFile()).fileName(); }

private slots:
    // The types must be registered before a component with "import Veltora 1.0" is compiled; once
    // per process is enough.
    void initTestCase() { registerImagingQmlTypes(); }
    void init()
    {
        server = std::make_unique<DevServer>();
        // The server has to listen before baseUrl() is read for the environment below.
        QVERIFY(server->listen());
        env = std::make_unique<Veltora::Test::TestEnvironment>(server->baseUrl());
        engine = std::make_unique<QQmlEngine>();
        window = std::make_unique<QQuickWindow>();
        window->resize(1600, 1200);
    }
    void cleanup()
    {
        // The first-frame hold is global. Qt Test calls cleanup() after a failed test too, so a
        // test that stops while holding does not stall the pictures of the next one.
        Veltora::Platform::FirstFrame::release();
        // The window owns the controls, so it goes before the engine that created them; the
        // environment and the server it points to go last.
        window.reset();
        engine.reset();
        env.reset();
        server.reset();
    }

    void textSources_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QUrl>("current");
        QTest::addColumn<QUrl>("shown");
        QTest::newRow("relative path") << "images/a.png" << QUrl("ms-appx:///images/a.png") << QUrl("qrc:/images/a.png");
        QTest::newRow("leading slashes") << "//images/a.png" << QUrl("ms-appx:///images/a.png") << QUrl("qrc:/images/a.png");
        QTest::newRow("package address") << "ms-appx:///Assets/x.png" << QUrl("ms-appx:///Assets/x.png") << QUrl("qrc:/Assets/x.png");
        QTest::newRow("not an address") << "a b:c d%" << QUrl() << QUrl();
        QTest::newRow("empty") << "" << QUrl() << QUrl();
    }
    void textSources()
    {
        QFETCH(QString, text);
        ImageEx *image = create();
        QVERIFY(image);
        image->setSource(text);
        // QTEST compares with the current row's column of that name. There is no waiting here:
        // packaged addresses are resolved within setSource().
        QTEST(image->CurrentUri(), "current");
        QTEST(image->DisplaySource(), "shown");
        QFETCH(QUrl, shown);
        QCOMPARE(image->HasContent(), !shown.isEmpty());
    }

    void stretchMapsToFillMode_data()
    {
        QTest::addColumn<int>("stretch");
        QTest::addColumn<int>("fillMode"); // QQuickImage::FillMode
        QTest::newRow("none: as it is") << int(ImageEx::StretchMode::None) << 6;            // Pad
        QTest::newRow("fill: stretched") << int(ImageEx::StretchMode::Fill) << 0;           // Stretch
        QTest::newRow("uniform: fitted") << int(ImageEx::StretchMode::Uniform) << 1;        // PreserveAspectFit
        QTest::newRow("uniform to fill: cropped") << int(ImageEx::StretchMode::UniformToFill) << 2; // PreserveAspectCrop
    }
    void stretchMapsToFillMode()
    {
        QFETCH(int, stretch);
        ImageEx *image = create();
        // The default is checked first. For the Uniform row the setter then changes nothing, so
        // that row tests the initial fill mode.
        QCOMPARE(image->Stretch(), ImageEx::StretchMode::Uniform);
        image->setStretch(ImageEx::StretchMode(stretch));
        QTEST(image->Image()->property("fillMode").toInt(), "fillMode");
    }

    void streamSourceClearsWhatIsNoStream()
    {
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nimport Veltora 1.0\nImage { source: \"qrc:/x.png\"; ImageLoader.streamSource: 5 }",
                          QUrl("qrc:/test/LoaderTest.qml"));
        std::unique_ptr<QObject> image(component.create());
        QVERIFY2(image, qPrintable(component.errorString()));
        // The invalid stream value wins over the source written in the same QML object.
        QCOMPARE(image->property("source").toUrl(), QUrl()); // 5 is no stream
        // Gives the source a value again, so that the clearing by an empty QVariant further down
        // can be seen.
        image->setProperty("source", QUrl("qrc:/y.png"));
        // The attached property keeps the value it was given, even one that cannot be shown.
        QCOMPARE(ImageLoader::GetStreamSource(image.get()).toInt(), 5);
        ImageLoader::SetStreamSource(image.get(), QVariant());
        QCOMPARE(image->property("source").toUrl(), QUrl());
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ImageLoader::GetStreamSource(nullptr));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ImageLoader::SetStreamSource(nullptr, QVariant()));
    }

    void appDataShownDirectly()
    {
        ImageEx *image = create();
        // The counter is shared by the whole class, so the test compares with a starting value
        // instead of 0.
        const int productions = BitmapCache::productionsStarted();
        image->setSource(QUrl("ms-appdata:///local/pics/a.png"));
        QCOMPARE(image->DisplaySource(), QUrl::fromLocalFile(Veltora::Platform::AppData::localFolder() + "/pics/a.png"));
        QCOMPARE(BitmapCache::productionsStarted(), productions);
        // A name that leaves its folder is refused.
        image->setSource(QUrl("ms-appdata:///local/../../etc/passwd"));
        // The refusal also takes away the picture shown before; the old address does not linger.
        QCOMPARE(image->DisplaySource(), QUrl());
    }

    void sizeClassFollowsTheArea()
    {
        ImageEx *image = create(400, 300);
        image->setSource(picture("photo-11-2400x1600.jpg"));
        QTRY_VERIFY(shownName(image).startsWith("M."));
        // Status 1 is Image.Ready. Waiting for it lets the medium picture settle before the
        // requests are counted.
        QTRY_VERIFY(image->IsAnimatedBitmap() == false && image->Image()->property("status").toInt() == 1);
        // Taken before the control grows: the comparison at the end therefore also proves that the
        // large copy was made without another request for the picture.
        const int gets = int(server->journalFor("/images/photo-11-2400x1600.jpg").size());

        image->setSize(QSizeF(1200, 800));
        QCOMPARE(image->CurrentSize(), QSizeF(1200, 800));
        QTRY_VERIFY(shownName(image).startsWith("L."));

        // Same class again: nothing new is asked.
        const int productions = BitmapCache::productionsStarted();
        image->setSize(QSizeF(1300, 900));
        // CurrentSize keeps the area that brought the change of class, not the latest size of the
        // item.
        QCOMPARE(image->CurrentSize(), QSizeF(1200, 800));
        QCOMPARE(BitmapCache::productionsStarted(), productions);
        QCOMPARE(int(server->journalFor("/images/photo-11-2400x1600.jpg").size()), gets);
    }

    // The picture decodes at the laid-out size (rounded up to the step), through the pixmap
    // cache; a control sized by its picture, or one that does not stretch, decodes it whole.
    void decodesAtTheShownSize_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("stretch");
        QTest::addColumn<QSize>("decode");
        const int uniform = int(ImageEx::StretchMode::Uniform);
        // The step is 32: 400 is 12.5 steps and becomes 13, or 416; 300 is 9.375 steps and becomes
        // 10, or 320.
        QTest::newRow("card") << 400.0 << 300.0 << uniform << QSize(416, 320);
        QTest::newRow("exact steps") << 320.0 << 192.0 << int(ImageEx::StretchMode::UniformToFill) << QSize(320, 192);
        // 100.5 is just over 3 steps and becomes 4, or 128; 64 is exactly 2 and stays.
        QTest::newRow("fractions round up") << 100.5 << 64.0 << uniform << QSize(128, 64);
        // QSize(0, 0) means no limit on decoding. A default QSize() is (-1, -1), for which
        // isNull() is false, so it would not do here.
        QTest::newRow("sized by its picture") << 0.0 << 0.0 << uniform << QSize(0, 0);
        QTest::newRow("no stretch") << 400.0 << 300.0 << int(ImageEx::StretchMode::None) << QSize(0, 0);
    }
    void decodesAtTheShownSize()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(int, stretch);
        QFETCH(QSize, decode);
        ImageEx *image = create(width, height);
        image->setStretch(ImageEx::StretchMode(stretch));
        QCOMPARE(image->DecodeSize(), decode);
        QQuickItem *inner = image->Image();
        // The size is already passed on before a source is set, so the first decode can use it.
        QCOMPARE(inner->property("sourceSize").toSize(), decode);
        QVERIFY(inner->property("cache").toBool());
        image->setSource(picture("photo-11-2400x1600.jpg"));
        QTRY_COMPARE_WITH_TIMEOUT(inner->property("status").toInt(), 1, Veltora::Test::LoadTimeoutMs);
        // The implicit size is that of the decoded picture, valid once the status is Ready. For a
        // 3:2 picture, 416 x 320 fitted gives about 416 x 277, within both limits; 320 x 192
        // cropped gives about 320 x 213, within one of them, hence the "or" below.
        const QSizeF decoded(inner->implicitWidth(), inner->implicitHeight());
        // Fitted within the decode size, or (cropping) covering it in one dimension exactly.
        if (!decode.isNull())
            QVERIFY2((decoded.width() <= decode.width() || decoded.height() <= decode.height()) && decoded.width() < 960,
                     qPrintable(QStringLiteral("%1x%2").arg(decoded.width()).arg(decoded.height())));
        else
            QCOMPARE(decoded, QSizeF(960, 640)); // the medium copy, whole
    }

    void infiniteWidthIsLargeClass()
    {
        ImageEx *image = create(400, 300);
        image->setSource(picture("photo-12-1000x700.jpg"));
        QTRY_VERIFY(shownName(image).startsWith("M."));
        image->Measure(QSizeF(std::numeric_limits<double>::infinity(), 300));
        // An unbounded width is recorded as 32767, a finite number that falls in the large class.
        QCOMPARE(image->CurrentSize(), QSizeF(32767, 300));
        QTRY_VERIFY(shownName(image).startsWith("L."));
    }

    void lateAnswerIgnored()
    {
        ImageEx *image = create(400, 300);
        // The delay must be in place before the source is set, so that the first picture answers
        // after the second.
        server->setFault("/images/photo-13-900x600.jpg", DevServerFault::delay(400));
        image->setSource(picture("photo-13-900x600.jpg"));
        image->setSource(picture("photo-14-900x600.jpg"));
        const QString newer = "M." + BitmapCache::BuildKey(QUrl(picture("photo-14-900x600.jpg")));
        QTRY_COMPARE(shownName(image), newer);
        // Wait for the slow production to finish, then for its answer to be handled.
        const QString older = BitmapCache::EnsureCacheFolder() + "/M." + BitmapCache::BuildKey(QUrl(picture("photo-13-900x600.jpg")));
        QTRY_VERIFY(QFile::exists(older));
        // Attached once the newer picture is showing, so any count means that it was replaced. The
        // name check at the end also catches a replacement that came before the spy.
        QSignalSpy shown(image, &ImageEx::DisplaySourceChanged);
        QTest::qWait(50);
        QCOMPARE(shown.count(), 0);
        QCOMPARE(shownName(image), newer);
    }

    void lookupWaitsForTheFirstFrame()
    {
        // While the window's first frame is awaited a picture is not looked up; the newest
        // source is, once the frame is shown.
        Veltora::Platform::FirstFrame::hold();
        ImageEx *image = create(400, 300);
        image->setSource(picture("photo-17-600x400.jpg"));
        // Replaces the waiting source; the two are not queued.
        image->setSource(picture("photo-18-600x400.jpg"));
        // A call that went to the server after both sources were set has its answer...
        QNetworkAccessManager probe;
        // The reply is a child of the manager. Declared after it, the reply is destroyed first and
        // is not deleted twice.
        std::unique_ptr<QNetworkReply> reply(probe.get(QNetworkRequest(QUrl(picture("photo-19-60x40.jpg")))));
        // A full round trip to the same server stands in for a fixed wait: a lookup begun by
        // setSource() would have had its chance to show in the journal.
        QTRY_VERIFY(reply->isFinished());
        // ...and neither picture was asked for.
        QCOMPARE(int(server->journalFor("/images/photo-17-600x400.jpg").size()), 0);
        QCOMPARE(int(server->journalFor("/images/photo-18-600x400.jpg").size()), 0);
        QVERIFY(!image->HasContent());

        Veltora::Platform::FirstFrame::release();
        QTRY_COMPARE(shownName(image), "M." + BitmapCache::BuildKey(QUrl(picture("photo-18-600x400.jpg"))));
        QCOMPARE(int(server->journalFor("/images/photo-17-600x400.jpg").size()), 0);
        QCOMPARE(int(server->journalFor("/images/photo-18-600x400.jpg").size()), 1);
    }

    void animatedPictureOpensStill()
    {
        ImageEx *image = create(300, 200);
        QSignalSpy loaded(image, &ImageEx::BimapImageLoaded);
        image->setSource(picture("anim.gif"));
        QTRY_COMPARE(loaded.count(), 1);
        QVERIFY(image->IsAnimatedBitmap());
        QVERIFY(!image->IsPlaying());
        QVERIFY(!image->PlayButtonVisible());
        // The owner's play button starts and stops it; stopping shows the button again.
        image->StartPlaying();
        QVERIFY(image->IsPlaying());
        image->StopPlaying();
        QVERIFY(!image->IsPlaying());
        QVERIFY(image->PlayButtonVisible());
        QCOMPARE(loaded.count(), 1);

        QSignalSpy still(image, &ImageEx::BimapImageLoaded);
        const QUrl png(picture("photo-15-300x200.png"));
        image->setSource(png);
        // The animation's play button goes with its picture, and stays away once the still one opened.
        QVERIFY(!image->PlayButtonVisible());
        QTRY_COMPARE(shownName(image), "M." + BitmapCache::BuildKey(png));
        QTRY_COMPARE(image->Image()->property("status").toInt(), 1);
        QVERIFY(!image->PlayButtonVisible());
        QTRY_COMPARE(image->Image()->property("frameCount").toInt(), 1);
        QCOMPARE(still.count(), 0);
        QVERIFY(!image->IsAnimatedBitmap());
        image->StartPlaying(); // a still picture never plays
        QVERIFY(!image->IsPlaying());
    }

    // The pointer entering and leaving a picture reaches those who listen for it, through the
    // window's own mouse moves.
    void pointerOverThePicture()
    {
        ImageEx *image = create(200, 100);
        image->setPosition(QPointF(50, 50));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QSignalSpy entered(image, &ImageEx::PointerEntered);
        QSignalSpy exited(image, &ImageEx::PointerExited);
        QTest::mouseMove(window.get(), QPoint(10, 10));
        QTest::mouseMove(window.get(), QPoint(100, 80));
        QTRY_COMPARE(entered.count(), 1);
        QCOMPARE(exited.count(), 0);
        QTest::mouseMove(window.get(), QPoint(400, 400));
        QTRY_COMPARE(exited.count(), 1);
        QCOMPARE(entered.count(), 1);
    }

    void clearing()
    {
        ImageEx *image = create();
        image->setSource(picture("photo-16-500x500.jpg"));
        QTRY_VERIFY(image->HasContent());
        // An empty QVariant clears at once, without a turn of the event loop.
        image->setSource(QVariant());
        QVERIFY(!image->HasContent());
        QCOMPARE(image->DisplaySource(), QUrl());

        // A picture the cache cannot provide leaves the control empty.
        image->setSource(picture("nothing-here.jpg"));
        // HasContent is already false from the clearing above, so the request is awaited first;
        // otherwise the next check would pass before anything was tried.
        QTRY_COMPARE(int(server->journalFor("/images/nothing-here.jpg").size()), 1);
        QTRY_VERIFY(!image->HasContent());
    }

    // A grid (or a list that reuses its cards) scrolled down, then back up over the cards: the pictures
    // show, and neither the files nor the pictures are read on the interface thread (the cache
    // looks and scales on other threads, the inner image decodes asynchronously).
    void scrollingReadsNothingOnTheInterfaceThread_data()
    {
        QTest::addColumn<bool>("reuse");
        QTest::newRow("grid, cards made anew") << false;
        // A list that reuses its delegates (as an article's body does) gives a card showing one
        // picture the address of another.
        QTest::newRow("list, cards reused") << true;
    }
    void scrollingReadsNothingOnTheInterfaceThread()
    {
        QFETCH(bool, reuse);
        QStringList pictures;
        for (int i = 0; i < 40; ++i)
            pictures << picture(QStringLiteral("photo-%1-300x200.jpg").arg(40 + i));
        engine->rootContext()->setContextProperty("pictures", pictures);
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nimport Veltora 1.0\n"
                          + QByteArray(reuse ? "ListView { width: 200; reuseItems: true\n"
                                             : "GridView { width: 800; cellWidth: 200; cellHeight: 150\n")
                          + "  height: 300; model: pictures\n"
                          "  delegate: ImageEx { required property string modelData\n"
                          "    width: 200; height: 150; source: modelData; stretch: ImageExBase.UniformToFill } }",
                          QUrl("qrc:/test/ImageExGrid.qml"));
        std::unique_ptr<QQuickItem> grid(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(grid, qPrintable(component.errorString()));
        grid->setParentItem(window->contentItem());
        struct Counts
        {
            std::atomic<int> interfaceThread{0};
            std::atomic<int> elsewhere{0};
        };
        auto counts = std::make_shared<Counts>();
        BitmapTools::setDiskObserverForTests([counts] {
            (QThread::currentThread() == QCoreApplication::instance()->thread() ? counts->interfaceThread
                                                                                  : counts->elsewhere)++;
        });
        const auto stopWatching = qScopeGuard([] { BitmapTools::setDiskObserverForTests({}); });
        // Every card in sight shows its own picture, decoded.
        const auto inSight = [&] {
            QList<ImageEx *> cards;
            const auto items = grid->property("contentItem").value<QQuickItem *>()->childItems();
            for (QQuickItem *item : items) {
                auto *card = qobject_cast<ImageEx *>(item);
                if (!card)
                    continue;
                const double top = card->y() - grid->property("contentY").toDouble();
                if (top + card->height() > 0 && top < grid->height() && card->isVisible())
                    cards << card;
            }
            return cards;
        };
        const auto ownPicture = [](ImageEx *card) {
            return card->DisplaySource() == BitmapCache::KnownImageUri(card->CurrentUri(), 200, 150);
        };
        const auto shown = [&] {
            const auto cards = inSight();
            for (ImageEx *card : cards) {
                if (!card->HasContent() || card->Image()->property("status").toInt() != 1
                    || !card->Image()->property("asynchronous").toBool() || !ownPicture(card))
                    return false;
            }
            return !cards.isEmpty();
        };
        // At no moment a card shows another address's picture (it may show none yet).
        const auto noneWrong = [&] {
            const auto cards = inSight();
            return std::all_of(cards.cbegin(), cards.cend(),
                               [&](ImageEx *card) { return card->DisplaySource().isEmpty() || ownPicture(card); });
        };
        const double end = grid->property("contentHeight").toDouble() - grid->height();
        QVERIFY(end > 600);
        for (double y = 0; y <= end; y += 150) {
            grid->setProperty("contentY", y);
            QVERIFY(noneWrong());
            QTRY_VERIFY_WITH_TIMEOUT(shown(), Veltora::Test::LoadTimeoutMs);
        }
        const int downloads = int(server->journal().size());
        for (double y = end; y >= 0; y -= 150) {
            grid->setProperty("contentY", y);
            QVERIFY(noneWrong());
            QTRY_VERIFY_WITH_TIMEOUT(shown(), Veltora::Test::LoadTimeoutMs);
        }
        QCOMPARE(int(server->journal().size()), downloads); // back up from the cache alone
        QCOMPARE(counts->interfaceThread.load(), 0);
        QVERIFY(counts->elsewhere.load() > 0);
    }

    // A card made again for a picture shown before shows it in the frame that makes it, read
    // from nothing on the interface thread; the cache still looks at the disk for it.
    void knownPictureShowsAtOnce()
    {
        const QString address = picture("photo-21-900x600.jpg");
        ImageEx *first = create(300, 200);
        first->setSource(address);
        QTRY_COMPARE_WITH_TIMEOUT(first->Image()->property("status").toInt(), 1, Veltora::Test::LoadTimeoutMs);
        const int productions = BitmapCache::productionsStarted();
        int interfaceThread = 0;
        BitmapTools::setDiskObserverForTests([&interfaceThread] {
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                ++interfaceThread;
        });
        const auto stopWatching = qScopeGuard([] { BitmapTools::setDiskObserverForTests({}); });
        ImageEx *again = create(300, 200);
        again->setSource(address);
        QCOMPARE(again->DisplaySource(), first->DisplaySource());
        QCOMPARE(again->Image()->property("status").toInt(), 1); // from the pixmap cache
        QCOMPARE(interfaceThread, 0);
        QTRY_COMPARE(BitmapCache::productionsStarted(), productions + 1);
        QCOMPARE(int(server->journalFor("/images/photo-21-900x600.jpg").size()), 1);
    }

    // A control given another address (a list's reused card) never shows the last picture for
    // it: a known picture takes its place at once, an unknown one leaves the control empty until
    // it arrives.
    void anotherAddressReplacesThePicture()
    {
        const QString shownFirst = picture("photo-24-900x600.jpg");
        const QString knownElsewhere = picture("photo-25-900x600.jpg");
        const QString unknown = picture("photo-26-900x600.jpg");
        ImageEx *other = create(300, 200);
        other->setSource(knownElsewhere);
        QTRY_COMPARE_WITH_TIMEOUT(other->Image()->property("status").toInt(), 1, Veltora::Test::LoadTimeoutMs);
        ImageEx *card = create(300, 200);
        card->setSource(shownFirst);
        QTRY_COMPARE_WITH_TIMEOUT(card->Image()->property("status").toInt(), 1, Veltora::Test::LoadTimeoutMs);
        const QUrl first = card->DisplaySource();

        card->setSource(knownElsewhere);
        QCOMPARE(card->DisplaySource(), other->DisplaySource());
        QVERIFY(card->HasContent());

        card->setSource(unknown);
        QVERIFY(!card->HasContent());
        QCOMPARE(card->DisplaySource(), QUrl());
        QTRY_VERIFY_WITH_TIMEOUT(card->HasContent(), Veltora::Test::LoadTimeoutMs);
        QVERIFY(card->DisplaySource() != first);
        QCOMPARE(card->DisplaySource(), BitmapCache::KnownImageUri(QUrl(unknown), 300, 200));

        // The same address again keeps what shows while it is looked up anew.
        const QUrl shown = card->DisplaySource();
        card->setSource(unknown);
        QCOMPARE(card->DisplaySource(), shown);
    }

    // A control given its source before the layout gave it a size waits for the size: the known
    // file is not decoded whole first.
    void knownPictureWaitsForItsSize()
    {
        const QString address = picture("photo-23-900x600.jpg");
        ImageEx *first = create(300, 200);
        first->setSource(address);
        QTRY_COMPARE_WITH_TIMEOUT(first->Image()->property("status").toInt(), 1, Veltora::Test::LoadTimeoutMs);
        ImageEx *again = create(0, 0);
        again->setStretch(ImageEx::StretchMode::UniformToFill);
        again->setSource(address);
        QCOMPARE(again->DisplaySource(), QUrl());
        again->setSize(QSizeF(300, 200));
        QCOMPARE(again->DisplaySource(), first->DisplaySource());
        QCOMPARE(again->Image()->property("sourceSize").toSize(), again->DecodeSize());
        QVERIFY(!again->DecodeSize().isEmpty());
    }

    // The known file went behind the cache's back (a cleaner emptied the folder): the card
    // fetches the picture again and shows it, not an empty frame.
    void knownFileGoneIsFetchedAgain()
    {
        const QString address = picture("photo-22-900x600.jpg");
        ImageEx *first = create(300, 200);
        first->setSource(address);
        QTRY_COMPARE_WITH_TIMEOUT(first->Image()->property("status").toInt(), 1, Veltora::Test::LoadTimeoutMs);
        const QString known = first->DisplaySource().toLocalFile();
        for (const QString &name : QDir(BitmapCache::EnsureCacheFolder()).entryList(QDir::Files))
            QVERIFY(QFile::remove(BitmapCache::EnsureCacheFolder() + "/" + name));
        // Not a size the pixmap cache holds: the inner image reads the file.
        ImageEx *again = create(280, 190);
        again->setSource(address);
        QTRY_COMPARE_WITH_TIMEOUT(again->Image()->property("status").toInt(), 1, Veltora::Test::LoadTimeoutMs);
        QVERIFY(again->HasContent());
        QCOMPARE(again->DisplaySource().toLocalFile(), known);
        QVERIFY(QFile::exists(known));
        QCOMPARE(int(server->journalFor("/images/photo-22-900x600.jpg").size()), 2);
    }

    void progressRingsAreCapped()
    {
        QList<ImageEx *> images;
        for (int i = 0; i < 101; ++i) {
            images << create();
            images.last()->SetProgress();
        }
        QCOMPARE(ImageEx::progressCount(), 100);
        // The 101st request is turned down quietly and its control simply has no ring.
        QVERIFY(!images.last()->ProgressActive());
        images.first()->ClearProgress();
        QCOMPARE(ImageEx::progressCount(), 99);
        images.first()->Measure(QSizeF(40, 400)); // no ring: the play button follows the area
        // Of the 101 controls 99 still hold a ring. Deleting those gives their places back, while
        // the first and the last hold none and must not be subtracted, or the count would end at
        // -2.
        qDeleteAll(images);
        QCOMPARE(ImageEx::progressCount(), 0);
    }
};

// QTEST_MAIN supplies the application object that QQuickWindow needs. The .moc include is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestImageEx)
#include "tst_ImageEx.moc"
