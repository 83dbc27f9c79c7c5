/*
 * Checks a video item that shows a preview picture, plays the video on a tap and can hand it to
 * another application. Both actions first ask the process-wide VideoResolver for a stream; a tap
 * then plays it through the resolver, while the open-with link launches a URI. The fake resolver
 * records lookups and plays, a local server delivers the previews, and the test environment
 * records launched URIs. The tests read these three records together with the item's visible
 * state.
 */
#include "Controls/ImagingQmlTypes.h"
#include "Controls/VideoItem.h"

#include "DevServer.h"
#include "TestEnvironment.h"
#include "platform/VideoResolver.h"

#include <QQmlComponent>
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
    // Has to be filled before an item asks for its preview, as the address is built from it.
    QString previewBase;
    // False makes a lookup finish normally but without a stream.
    bool hasStream = true;
    bool playWorks = true;
    QStringList lookups;
    QList<QUrl> played;

    QUrl GetHighQualityThumbnailUri(const QString &id) const override
    {
        // Follows the same identifier rule as the real class, so a bad identifier gives an empty
        // address here too.
        if (!IsValidVideoId(id))
            return {};
        return QUrl(previewBase + "/images/youtube/vi/" + id + "/hqdefault.jpg");
    }
    QCoro::Task<std::optional<VideoStream>> GetVideoUriAsync(QString id, int maxQuality) override
    {
        // Noted before the stream check, so that lookups that find nothing are recorded as well.
        // An entry reads like dQw4w9WgXcQ@720: identifier, then wanted quality.
        lookups << QStringLiteral("%1@%2").arg(id).arg(maxQuality);
        if (!hasStream)
            co_return std::nullopt;
        co_return VideoStream{QUrl("https://video.example/" + id + ".mp4")};
    }
    QCoro::Task<bool> PlayAsync(VideoStream stream) override
    {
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
    // Shared with VideoResolver, so the test can still change its answers and read its records
    // after installing it.
    std::shared_ptr<FakeResolver> resolver;

private slots:
    void initTestCase() { Controls::registerImagingQmlTypes(); }
    void init()
    {
        // The server comes first because the environment and the resolver are both given its
        // address.
        server = std::make_unique<DevServer>();
        QVERIFY(server->listen());
        env = std::make_unique<Test::TestEnvironment>(server->baseUrl());
        resolver = std::make_shared<FakeResolver>();
        resolver->previewBase = server->baseUrl();
        VideoResolver::setInstance(resolver);
    }
    void cleanup()
    {
        // Taken down in reverse order: the global resolver is withdrawn first, and the server
        // whose address the others use goes last.
        VideoResolver::setInstance(nullptr);
        resolver.reset();
        env.reset();
        server.reset();
    }

    void identifierCheck_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("valid");
        QTest::newRow("usual") << "dQw4w9WgXcQ" << true;
        QTest::newRow("dash and underscore") << "a-b_c-d_e-f" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("ten") << "dQw4w9WgXc" << false;
        QTest::newRow("twelve") << "dQw4w9WgXcQQ" << false;
        // This row and those after it are 11 characters long, like a valid identifier, so they can
        // only be rejected for the characters they contain.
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
        // The tap and the open-with link each make a lookup of their own, so a valid identifier
        // leaves two of them, but only the second action launches a URI.
        QCoro::waitFor(item.PlayTapAsync());
        QCoro::waitFor(item.OpenWithAsync());
        // An identifier that is not one reaches neither the resolver nor the launcher.
        QCOMPARE(resolver->lookups.size(), valid ? 2 : 0);
        QCOMPARE(env->launchedUris(), valid ? QStringList{"vnd.youtube:" + id} : QStringList{});
        QVERIFY(!item.ProgressActive());

        // The default resolver builds nothing from it either.
        Platform::BrowserVideoResolver browser;
        QCOMPARE(browser.GetHighQualityThumbnailUri(id).isEmpty(), !valid);
        // The lookup returns an optional; the cast reduces it to whether there is a stream at all.
        QCOMPARE(bool(QCoro::waitFor(browser.GetVideoUriAsync(id, 720))), valid);
    }

    void browserResolverPlaysInTheBrowser()
    {
        Platform::BrowserVideoResolver browser;
        QCOMPARE(browser.GetHighQualityThumbnailUri("dQw4w9WgXcQ"), QUrl("https://img.youtube.com/vi/dQw4w9WgXcQ/hqdefault.jpg"));
        const auto stream = QCoro::waitFor(browser.GetVideoUriAsync("dQw4w9WgXcQ", 720));
        QVERIFY(stream);
        // For this resolver the stream is the address of the watch page, and playing means passing
        // it to the launcher.
        QVERIFY(QCoro::waitFor(browser.PlayAsync(*stream)));
        QCOMPARE(env->launchedUris(), QStringList{"https://www.youtube.com/watch?v=dQw4w9WgXcQ"});
    }

    void playing()
    {
        VideoItem item;
        item.setVideoID("dQw4w9WgXcQ");
        // Called by hand in place of a picture that has finished loading, since the controls and
        // the play button appear only after that.
        item.Image_ImageOpened();
        QVERIFY(item.PlayButtonVisible() && item.ControlsVisible());
        QCoro::waitFor(item.PlayTapAsync());
        QCOMPARE(resolver->lookups, QStringList{"dQw4w9WgXcQ@720"});
        QCOMPARE(resolver->played, QList<QUrl>{QUrl("https://video.example/dQw4w9WgXcQ.mp4")});
        QVERIFY(!item.ProgressActive());
        QVERIFY(item.PlayButtonVisible()); // played elsewhere: the preview can be played again
    }

    void failedLookupLeavesNoPlayButtonButOpenWithWorks()
    {
        VideoItem item;
        item.setVideoID("dQw4w9WgXcQ");
        item.Image_ImageOpened();
        resolver->hasStream = false;
        QCoro::waitFor(item.PlayTapAsync());
        // A failed lookup ends the progress display but does not bring the play button back,
        // unlike the successful tap in playing().
        QVERIFY(!item.PlayButtonVisible());
        QVERIFY(!item.ProgressActive());
        QVERIFY(resolver->played.isEmpty());

        // Without a stream the open-with link hands nothing over, but resets the item.
        QCoro::waitFor(item.OpenWithAsync());
        QVERIFY(env->launchedUris().isEmpty());
        QVERIFY(item.PlayButtonVisible());
        // Every open-with call looks the stream up again, so the same item succeeds as soon as the
        // resolver has one.
        resolver->hasStream = true;
        QCoro::waitFor(item.OpenWithAsync());
        QCOMPARE(env->launchedUris(), QStringList{"vnd.youtube:dQw4w9WgXcQ"});
    }

    void controlsWaitForThePreview_data()
    {
        QTest::addColumn<bool>("previewLoads");
        QTest::newRow("preview arrives") << true;
        QTest::newRow("preview never arrives") << false;
    }
    void controlsWaitForThePreview()
    {
        QFETCH(bool, previewLoads);
        const QString id = "abcdefghijk";
        const QString path = "/images/youtube/vi/" + id + "/hqdefault.jpg";
        // The fault must be in place before the component is created, because creating the item
        // with its identifier starts the request for the preview.
        if (!previewLoads)
            server->setFault(path, DevServerFault::httpStatus(404, "", -1));
        QQmlEngine engine;
        QQuickWindow window;
        QQmlComponent component(&engine);
        component.setData("import Veltora 1.0\nVideoItem { width: 480; videoID: \"" + id.toUtf8() + "\" }",
                          QUrl("qrc:/test/VideoItemTest.qml"));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *item = qobject_cast<VideoItem *>(object.get());
        item->setParentItem(window.contentItem());
        // Checked before the test waits for anything, so in both rows the controls start out
        // hidden.
        QVERIFY(!item->ControlsVisible());
        QVERIFY(!item->PlayButtonVisible());
        if (previewLoads) {
            QTRY_VERIFY(item->ControlsVisible());
            QVERIFY(item->PlayButtonVisible());
        } else {
            // Waits until the server has seen the request, then a little longer for the failed
            // answer to reach the item. Without both waits the checks below would pass simply
            // because nothing had happened yet.
            QTRY_COMPARE(int(server->journalFor(path).size()), 1);
            QTest::qWait(50);
            QVERIFY(!item->ControlsVisible());
            QVERIFY(!item->PlayButtonVisible());
        }
    }
};

QTEST_MAIN(TestVideoItem)
#include "tst_VideoItem.moc"
