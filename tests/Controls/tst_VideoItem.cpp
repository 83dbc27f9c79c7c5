/*
 * Drives VideoItem and the resolvers behind it, first as a bare object and at the end as an item
 * clicked in a shown window. A tap goes from the item to the VideoResolver instance for a stream,
 * then to that resolver's PlayAsync; opening with another app also looks up a stream but ends at
 * the launcher. The tests swap the shared resolver for FakeResolver, whose flags choose the
 * outcome and whose lists record what was asked. They then compare those lists and the launched
 * addresses with the item's message, glyph and progress state. init() rebuilds server, environment
 * and resolver for every test row, in an order cleanup() reverses.
 */
#include "Controls/ImagingQmlTypes.h"
#include "Controls/VideoItem.h"

#include "DevServer.h"
#include "TestEnvironment.h"
#include "platform/VideoResolver.h"

#include "Controls/BitmapCache.h"
#include "platform/Launcher.h"

#include <QQmlComponent>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtTest>

using namespace Veltora;
using Controls::VideoItem;
using Platform::VideoResolver;
using Platform::VideoStream;

namespace {

// Previews from the test server; streams as told.
class FakeResolver : public VideoResolver
{
public:
    QString previewBase;
    // False makes the lookup end without a stream, the first of two places where a tap can fail;
    // playWorks is the second.
    bool hasStream = true;
    bool playWorks = true;
    // One entry per lookup as id@quality, for example "dQw4w9WgXcQ@720".
    QStringList lookups;
    QList<QUrl> played;

    // Turns a bad id into an empty URL, which identifierCheck() sees again as an empty
    // PreviewSource.
    QUrl GetHighQualityThumbnailUri(const QString &id) const override
    {
        if (!IsValidVideoId(id))
            return {};
        return QUrl(previewBase + "/images/youtube/vi/" + id + "/hqdefault.jpg");
    }
    // Does not check the id and records it before looking at hasStream. A bad id that got past
    // VideoItem would therefore show up in lookups, and a lookup that finds nothing still counts.
    QCoro::Task<std::optional<VideoStream>> GetVideoUriAsync(QString id, int maxQuality) override
    {
        lookups << QStringLiteral("%1@%2").arg(id).arg(maxQuality);
        if (!hasStream)
            co_return std::nullopt;
        co_return VideoStream{QUrl("https://video.example/" + id + ".mp4")};
    }
    QCoro::Task<bool> PlayAsync(VideoStream stream) override
    {
        // Recorded before the answer, so a refused attempt also leaves one entry.
        played << stream.Uri;
        co_return playWorks;
    }
};

} // namespace

class TestVideoItem : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServer> server;
    std::unique_ptr<Test::TestEnvironment> env;
    // Shared with the static instance slot; the test keeps its own pointer to set the flags and
    // read the lists while an item uses the resolver.
    std::shared_ptr<FakeResolver> resolver;

private slots:
    // QML type registration holds for the whole process, so once before the first test is enough.
    void initTestCase() { Controls::registerImagingQmlTypes(); }
    void init()
    {
        server = std::make_unique<DevServer>();
        // The server has to be listening before its address is read for the environment and the
        // previews below.
        QVERIFY(server->listen());
        env = std::make_unique<Test::TestEnvironment>(server->baseUrl());
        resolver = std::make_shared<FakeResolver>();
        resolver->previewBase = server->baseUrl();
        VideoResolver::setInstance(resolver);
    }
    void cleanup()
    {
        // Empties the static slot first, so the fake of one row is not found by the next.
        VideoResolver::setInstance(nullptr);
        resolver.reset();
        env.reset();
        server.reset();
    }

    // The rows "path", "query", "space" and "cyrillic" are all 11 characters long, like a proper
    // id, so they fail on their characters alone; "ten" and "twelve" fail on length alone.
    void identifierCheck_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("valid");
        QTest::newRow("usual") << "dQw4w9WgXcQ" << true;
        QTest::newRow("dash and underscore") << "a-b_c-d_e-f" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("ten") << "dQw4w9WgXc" << false;
        QTest::newRow("twelve") << "dQw4w9WgXcQQ" << false;
        QTest::newRow("path") << "../../x?y=1" << false;
        QTest::newRow("query") << "abc&list=xy" << false;
        QTest::newRow("space") << "dQw4w9 gXcQ" << false;
        QTest::newRow("cyrillic") << "dQw4w9WgXcЖ" << false;
    }
    void identifierCheck()
    {
        QFETCH(QString, id);
        QFETCH(bool, valid);
        QCOMPARE(VideoResolver::IsValidVideoId(id), valid);

        VideoItem item;
        item.setVideoID(id);
        QCOMPARE(item.PreviewSource().isEmpty(), !valid);
        QCOMPARE(VideoItem::openWithUri(id).isEmpty(), !valid);
        // Both actions run to their end here, and each looks up a stream once: hence two lookups
        // for a good id and none for a bad one.
        QCoro::waitFor(item.PlayTapAsync());
        QCoro::waitFor(item.OpenWithAsync());
        // An identifier that is not one reaches neither the resolver nor the launcher.
        QCOMPARE(resolver->lookups.size(), valid ? 2 : 0);
        // One address although two actions ran: the fake's PlayAsync launches nothing, so only the
        // open-with action reaches the launcher.
        QCOMPARE(env->launchedUris(), valid ? QStringList{"vnd.youtube:" + id} : QStringList{});
        QVERIFY(!item.ProgressActive());

        // The default resolver builds nothing from it either.
        Platform::BrowserVideoResolver browser;
        QCOMPARE(browser.GetHighQualityThumbnailUri(id).isEmpty(), !valid);
        QCOMPARE(bool(QCoro::waitFor(browser.GetVideoUriAsync(id, 720))), valid);
    }

    void browserResolverPlaysInTheBrowser()
    {
        Platform::BrowserVideoResolver browser;
        QCOMPARE(browser.GetHighQualityThumbnailUri("dQw4w9WgXcQ"), QUrl("https://img.youtube.com/vi/dQw4w9WgXcQ/hqdefault.jpg"));
        const auto stream = QCoro::waitFor(browser.GetVideoUriAsync("dQw4w9WgXcQ", 720));
        QVERIFY(stream);
        QVERIFY(QCoro::waitFor(browser.PlayAsync(*stream)));
        // A stream from this resolver leads to the watch page, not to a media file as the fake's
        // does.
        QCOMPARE(env->launchedUris(), QStringList{"https://www.youtube.com/watch?v=dQw4w9WgXcQ"});
    }

    void playing()
    {
        VideoItem item;
        item.setVideoID("dQw4w9WgXcQ");
        // There is no window to load a picture in, so the handler is called by hand to bring the
        // item to its preview-shown state.
        item.Image_ImageOpened();
        QVERIFY(item.PlayButtonVisible() && item.ControlsVisible());
        QCoro::waitFor(item.PlayTapAsync());
        QCOMPARE(resolver->lookups, QStringList{"dQw4w9WgXcQ@720"});
        QCOMPARE(resolver->played, QList<QUrl>{QUrl("https://video.example/dQw4w9WgXcQ.mp4")});
        QVERIFY(!item.ProgressActive());
        QVERIFY(item.PlayButtonVisible()); // played elsewhere: the preview can be played again
    }

    // A tap that opens nothing says so; the glyph comes back for another try.
    void openingFails_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("hasStream");
        QTest::addColumn<bool>("playWorks");
        QTest::addColumn<QString>("message");
        const QString failed = VideoItem::openFailedText();
        QTest::newRow("played") << "dQw4w9WgXcQ" << true << true << "";
        QTest::newRow("no stream") << "dQw4w9WgXcQ" << false << true << failed;
        QTest::newRow("playing refused") << "dQw4w9WgXcQ" << true << false << failed;
        // Both flags stay true in the two bad-id rows, so the id is the only possible cause, and
        // it has a message of its own.
        QTest::newRow("no video id") << "" << true << true << VideoItem::unavailableText();
        QTest::newRow("not a video id") << "abc" << true << true << VideoItem::unavailableText();
    }
    void openingFails()
    {
        QFETCH(QString, id);
        QFETCH(bool, hasStream);
        QFETCH(bool, playWorks);
        QFETCH(QString, message);
        resolver->hasStream = hasStream;
        resolver->playWorks = playWorks;
        VideoItem item;
        item.setVideoID(id);
        QVERIFY(item.PlayButtonVisible()); // before any preview
        QCoro::waitFor(item.PlayTapAsync());
        QCOMPARE(item.Message(), message);
        QVERIFY(item.PlayButtonVisible());
        QVERIFY(!item.ProgressActive());
        // Counts the attempts that got as far as PlayAsync: 1 for "playing refused", 0 for "no
        // stream", and 0 for "abc" even though a stream was on offer.
        QCOMPARE(resolver->played.size(), hasStream && VideoResolver::IsValidVideoId(id) ? 1 : 0);
        // A tap that works takes the old message away.
        resolver->hasStream = resolver->playWorks = true;
        // With both flags true a good id now succeeds and its message is cleared. A bad id fails
        // as before and shows the unavailable text again.
        QCoro::waitFor(item.PlayTapAsync());
        QCOMPARE(item.Message(), VideoResolver::IsValidVideoId(id) ? QString() : VideoItem::unavailableText());
    }

    void openWith_data()
    {
        QTest::addColumn<bool>("hasStream");
        QTest::addColumn<bool>("launcherWorks");
        QTest::addColumn<QString>("message");
        QTest::newRow("handed over") << true << true << "";
        QTest::newRow("no stream") << false << true << VideoItem::openFailedText();
        QTest::newRow("launcher refuses") << true << false << VideoItem::openFailedText();
    }
    void openWith()
    {
        QFETCH(bool, hasStream);
        QFETCH(bool, launcherWorks);
        QFETCH(QString, message);
        resolver->hasStream = hasStream;
        QStringList asked;
        // Notes the address before answering, so a refused launch can be told from one that was
        // never tried.
        Platform::Launcher::setHandlerForTests([&](const QUrl &u) {
            asked << u.toString();
            return launcherWorks;
        });
        VideoItem item;
        item.setVideoID("dQw4w9WgXcQ");
        QCoro::waitFor(item.OpenWithAsync());
        // The stream decides only whether the launcher is asked. The address handed over is built
        // from the id, not from the stream's own https address.
        QCOMPARE(asked, hasStream ? QStringList{"vnd.youtube:dQw4w9WgXcQ"} : QStringList{});
        QCOMPARE(item.Message(), message);
        QVERIFY(item.PlayButtonVisible());
        QVERIFY(!item.ProgressActive());
    }

    // The play glyph shows over the preview or over its placeholder; the links
    // wait for the preview. A click in the window plays through the browser
    // resolver and the launcher; one that opens nothing shows the message.
    void clickInTheWindow_data()
    {
        QTest::addColumn<QString>("thumbnails"); // "server", "missing" (404), "unreachable"
        QTest::addColumn<QString>("launcher");   // "opens", "refuses", "none" (the desktop's, without xdg-open)
        QTest::newRow("preview arrives, opens") << "server" << "opens";
        QTest::newRow("preview missing, opens") << "missing" << "opens";
        QTest::newRow("thumbnail host unreachable, opens") << "unreachable" << "opens";
        QTest::newRow("launcher refuses") << "server" << "refuses";
        QTest::newRow("no launcher installed") << "unreachable" << "none";
    }
    void clickInTheWindow()
    {
        QFETCH(QString, thumbnails);
        QFETCH(QString, launcher);
        const QString id = "abcdefghijk";
        // Must equal the path the resolver builds from base below, because both the fault and the
        // request journal are looked up by it.
        const QString path = "/images/youtube/vi/" + id + "/hqdefault.jpg";
        QString base = server->baseUrl() + "/images/youtube";
        if (thumbnails == "missing") {
            server->setFault(path, DevServerFault::httpStatus(404, "", -1));
        } else if (thumbnails == "unreachable") {
            // A loopback port nobody listens on.
            QTcpServer closed;
            // Listening makes the system pick a free port. The port is read while the server is
            // still open, and leaving this block closes it, so later connections are refused.
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            base = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
        }
        // Replaces the fake from init(): previews come from base, while the watch address keeps
        // the public host.
        VideoResolver::setInstance(std::make_shared<Platform::BrowserVideoResolver>(base, "https://www.youtube.com"));
        QStringList asked;
        QTemporaryDir emptyPath;
        const QByteArray oldPath = qgetenv("PATH");
        if (launcher == "none") {
            Platform::Launcher::setHandlerForTests({});
            // An empty folder as the whole PATH leaves no xdg-open to be found.
            qputenv("PATH", emptyPath.path().toUtf8());
        } else {
            const bool works = launcher == "opens";
            Platform::Launcher::setHandlerForTests([&asked, works](const QUrl &u) {
                asked << u.toString();
                return works;
            });
        }
        // Runs on every way out, a failed check included, so later tests get the old PATH back.
        auto restorePath = qScopeGuard([&] { qputenv("PATH", oldPath); });

        QQmlEngine engine;
        QQuickWindow window;
        window.resize(480, 360);
        QQmlComponent component(&engine);
        component.setData("import Veltora 1.0\nVideoItem { width: 480; videoID: \"" + id.toUtf8() + "\" }",
                          QUrl("qrc:/test/VideoItemTest.qml"));
        // Declared after the window and so destroyed before it; setParentItem() below sets only
        // the visual parent and leaves ownership here.
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *item = qobject_cast<VideoItem *>(object.get());
        item->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *glyph = item->findChild<QQuickItem *>("PlayButton");
        auto *links = item->findChild<QQuickItem *>("Controls");
        auto *message = item->findChild<QQuickItem *>("VideoMessage");
        QVERIFY(glyph && links && message);
        QVERIFY(glyph->isVisible()); // at once, before any preview
        QVERIFY(!links->isVisible());
        if (thumbnails == "server") {
            QTRY_VERIFY(links->isVisible());
        } else {
            // Once the picture cache has given up on the preview, the links still wait.
            if (thumbnails == "missing")
                QTRY_COMPARE(int(server->journalFor(path).size()), 1);
            QTRY_VERIFY(!item->PreviewSource().isEmpty());
            // Asks the cache for the same picture and waits for its empty answer. Without this the
            // next checks could pass merely because the load had not failed yet.
            QVERIFY(QCoro::waitFor(Controls::BitmapCache::GetImageUriAsync(item->PreviewSource(), 0, 0)).isEmpty());
            // Lets the item handle whatever the failure queued for it before its links are
            // checked.
            QCoreApplication::processEvents();
            QVERIFY(!links->isVisible());
            QVERIFY(glyph->isVisible());
        }

        // The click needs window coordinates, so the glyph's own centre is mapped to the scene.
        const QPoint centre = glyph->mapToScene(QPointF(glyph->width() / 2, glyph->height() / 2)).toPoint();
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre);
        if (launcher == "opens") {
            QTRY_COMPARE(asked, QStringList{"https://www.youtube.com/watch?v=" + id});
            QVERIFY(item->Message().isEmpty());
            QVERIFY(!message->isVisible());
        } else {
            QTRY_VERIFY(message->isVisible());
            // Spelled out here, so a change of wording is noticed; openingFails() takes its text
            // from the item and would not see it.
            QCOMPARE(item->Message(), QString::fromUtf8("Не удалось открыть видео"));
            QCOMPARE(item->findChild<QQuickItem *>("VideoMessageText")->property("text").toString(), item->Message());
            // With "none" the recording handler was removed, so nothing is noted although the tap
            // did try to open the video.
            QCOMPARE(asked.size(), launcher == "refuses" ? 1 : 0);
        }
        QTRY_VERIFY(glyph->isVisible());
        QVERIFY(!item->ProgressActive());
    }
};

QTEST_MAIN(TestVideoItem)
#include "tst_VideoItem.moc"
