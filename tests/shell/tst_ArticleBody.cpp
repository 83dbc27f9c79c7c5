// An article body as a reader meets it in the real shell: a quotation with a line
// break, pictures inside bold text and inside a link, a heading, and a video whose
// play button is clicked in the window, light and dark, narrow and wide.
#include "ShellHarness.h"
#include "Controls/VideoItem.h"
#include "Views/ArticleDetail/ArticleDetail.h"
#include "data/UserSettings.h"
#include "framework/WindowBounds.h"
#include "platform/Http.h"
#include "platform/Launcher.h"
#include "platform/VideoResolver.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>

using namespace Veltora;
using Views::ArticleDetail;

namespace {

// Used twice and must agree: it builds the thumbnail path in the served body, and the watch
// address that playClick expects the launcher to receive.
const char *const VideoId = "Xq3bT9kLm2A";

QJsonObject attachment(const QString &url, int w, int h)
{
    return QJsonObject{{"url", url}, {"width", w}, {"height", h}};
}

} // namespace

// Each test swaps the test server's answer for a hand-written article body, opens that article in
// a real shell window, and checks the result through QML object names, properties and screenshots.
// Overrides such as the video resolver go in before the shell starts, and serveOwnBody runs after
// it, since it needs the running server's own reply as a template. Block positions in the tests
// follow from the order of the HTML in serveOwnBody, so changing that body means changing the
// expected kinds and the row passed to scrollTo.
class tst_ArticleBody : public QObject
{
    Q_OBJECT
    Test::ShellHarness shell;

    // The test server's first article with a body of our own, answered to every feed or article request.
    QString serveOwnBody()
    {
        // Needs a server with at least one article. The real reply is fetched before the override
        // below is set, so every field not replaced here keeps the value the server gave it.
        const QString pid = shell.site->server().articleIds().first();
        const QString base = shell.site->base();
        const Platform::HttpResponse reply = QCoro::waitFor(
            Platform::Http::get(QUrl(shell.site->url("/client/main/get_all.php?isuwp=1&postid=" + pid))));
        QJsonObject root = QJsonDocument::fromJson(reply.body).object();
        QJsonArray products = root.value("products").toArray();
        QJsonObject post = products.first().toObject();
        const QString big = base + "/images/photo-0-1600x1000.jpg";
        const QString small = base + "/images/photo-0-480x300.jpg";
        const QString video = base + "/images/youtube/vi/" + VideoId + "/hqdefault.jpg";
        // Gives ten blocks: 0 the heading, 1 the quotation, 2 to 4 the text split around the first
        // picture, 5 to 7 the link text split around the second, 8 the video, 9 the last
        // paragraph. The line break and nested italics must not split the quotation.
        post.insert("description", QString::fromUtf8(
            "<h2>Первые впечатления</h2>"
            "<p>[bq]Главное в этом обновлении — <b>стабильность<br><i>и скорость</i></b>, а не новые функции.</p>"
            "<p>Снимок экрана <b>до<img src=\"%1\">после</b> обновления.</p>"
            "<p>Подробнее — в <a href=\"https://example.org/news\">блоге<img src=\"%2\">разработчиков</a> и на форуме.</p>"
            "<p><img src=\"%3\" width=\"480\" height=\"360\" /></p>"
            "<p>Автономность порадовала: при умеренной нагрузке телефон спокойно доживает до вечера второго дня.</p>")
                                    .arg(small, big, video));
        // The first two img tags carry no width or height, so their sizes appear only here; the
        // video's thumbnail has the same 480 by 360 in both places.
        post.insert("attachments", QJsonArray{attachment(small, 480, 300), attachment(big, 1600, 1000),
                                              attachment(video, 480, 360)});
        // Qt's JSON types are values, so the edited post has to be written back into the array,
        // and the array into the root, in that order.
        products.replace(0, post);
        root.insert("products", products);
        // Every request, not the next: a wide feed may still be asking for its next page.
        shell.site->server().setFault("/client/main/get_all.php",
                                      DevServerFault::rawBody(QJsonDocument(root).toJson(QJsonDocument::Compact), -1));
        return pid;
    }

    // Opens the article as a tap in the feed does; the page once its body is shown.
    ArticleDetail *openArticle(const QString &pid)
    {
        // Returns null if the article isn't shown within the timeout, so callers check the result
        // before using it.
        Data::PostNavigation navigation;
        navigation.PostID = pid;
        Test::ShellHarness::frame()->Navigate(QStringLiteral("ArticleDetail"), QVariant::fromValue(navigation));
        ArticleDetail *page = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            // Looked up again on each poll, because the current page may still be the previous
            // one, or one for another article, until navigation is done.
            page = Test::ShellHarness::current<ArticleDetail>();
            if (!page || page->pid() != pid || !page->postItem())
                return false;
            QQuickItem *post = page->postItem();
            // Both conditions are needed: a page that isn't rendering may simply have no blocks
            // yet.
            return !post->property("Rendering").toBool()
                && post->property("Blocks").value<QAbstractItemModel *>()->rowCount() > 0;
        }, Test::LoadTimeoutMs);
        return shown ? page : nullptr;
    }

    // Brings the body's block to the top of the view.
    static void scrollTo(QQuickItem *post, int row)
    {
        // The list is found by object name in the post's subtree, so it exists only once
        // openArticle has returned a page.
        QQuickItem *list = post->findChild<QQuickItem *>(QStringLiteral("RootScroll"));
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, 1 /* ListView.Beginning */));
    }

    // Every picture of the body from the test server in view has arrived (the
    // unreachable ones never do).
    bool serverPicturesShown() const
    {
        // Walks the whole item tree with an explicit stack and stops at the first picture still
        // missing. With no matching picture in view it returns true, so callers first wait for
        // something that proves the body is on screen.
        QList<QQuickItem *> pending{shell.window()->contentItem()};
        const QRectF window(0, 0, shell.window()->width(), shell.window()->height());
        while (!pending.isEmpty()) {
            QQuickItem *next = pending.takeLast();
            // Children are queued before the filters below, so skipping an item never skips what
            // is inside it.
            pending.append(next->childItems());
            if (!next->inherits("Veltora::Controls::ImageEx") || !next->isVisible() || next->width() <= 0)
                continue;
            if (next->objectName() != QLatin1String("Picture") && next->objectName() != QLatin1String("PreviewImage"))
                continue;
            if (!next->property("Source").toString().startsWith(shell.site->base()))
                continue;
            // Scene coordinates are compared with the window's rectangle, so pictures scrolled out
            // of view don't hold up the wait.
            if (next->mapRectToScene(QRectF(0, 0, next->width(), next->height())).intersects(window)
                && !next->property("HasContent").toBool())
                return false;
        }
        return true;
    }

    static QStringList kinds(QQuickItem *post)
    {
        // Reads each row's block kind from the first custom role, in display order; the model must
        // already exist, which openArticle ensures.
        auto *model = post->property("Blocks").value<QAbstractItemModel *>();
        QStringList out;
        for (int i = 0; i < model->rowCount(); ++i)
            out << model->index(i, 0).data(Qt::UserRole + 1).toString();
        return out;
    }

private slots:
    void initTestCase() { Test::ShellHarness::registerTypes(); }
    void init() { QVERIFY(shell.setUp()); }
    // Runs after failed tests too, where a QVERIFY has returned early, so the process-wide
    // resolver and window bounds don't leak into the next row.
    void cleanup()
    {
        Platform::VideoResolver::setInstance(nullptr);
        Controls::WindowBounds::setForTests(std::nullopt);
        shell.tearDown();
    }

    // The body as blocks, looked at in both themes and widths; the video's
    // preview comes from the test server or, where its host is unreachable,
    // the placeholder shows the play button.
    void looks_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("previewReachable");
        QTest::newRow("420 light") << 420 << "Light" << true;
        QTest::newRow("420 dark, preview unreachable") << 420 << "Dark" << false;
        QTest::newRow("1400 light, preview unreachable") << 1400 << "Light" << false;
        QTest::newRow("1400 dark") << 1400 << "Dark" << true;
    }
    void looks()
    {
        QFETCH(int, width);
        QFETCH(QString, theme);
        QFETCH(bool, previewReachable);
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        // The port has to be read while the server listens, since serverPort() gives 0 once it is
        // closed. Closing it afterwards leaves an address where this test accepts no connections.
        const QString previews = previewReachable ? shell.site->base() + "/images/youtube"
                                                  : QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
        closed.close();
        Platform::VideoResolver::setInstance(
            std::make_shared<Platform::BrowserVideoResolver>(previews, QStringLiteral("https://www.youtube.com")));
        Data::UserSettings::AddOrUpdateValue(QStringLiteral("Theme"), theme);
        Controls::WindowBounds::setForTests(QRectF(0, 0, width, 900));
        QVERIFY(shell.start(width, 900));
        ArticleDetail *page = openArticle(serveOwnBody());
        QVERIFY(page);
        QQuickItem *post = page->postItem();
        QCOMPARE(kinds(post), (QStringList{"paragraph", "quote", "paragraph", "picture", "paragraph", "paragraph",
                                           "picture", "paragraph", "video", "paragraph"}));
        // Waiting for the quotation first keeps serverPicturesShown from passing on a window that
        // has no pictures yet.
        QVERIFY(QTest::qWaitFor([&] { return shell.find(QStringLiteral("Quote")) != nullptr; }, Test::LoadTimeoutMs));
        QTRY_VERIFY_WITH_TIMEOUT(serverPicturesShown(), Test::LoadTimeoutMs);
        // Gives article-body-420-light for the first row; each row has its own width and theme
        // pair, so no screenshot overwrites another.
        const QString name = QStringLiteral("article-body-%1-%2").arg(width).arg(theme.toLower());
        QVERIFY(shell.screenshot(name));

        // The heading reads as words, never letter-spaced.
        QQuickItem *heading = shell.find(QStringLiteral("Block0"))->findChild<QQuickItem *>(QStringLiteral("Paragraph"));
        QVERIFY(heading);
        QCOMPARE(heading->property("horizontalAlignment").toInt(), int(Qt::AlignLeft));

        // Row 8 is the video in the list of kinds checked above.
        scrollTo(post, 8);
        QQuickItem *video = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (video = shell.find(QStringLiteral("PlayButton"))) && video->isVisible(); },
                                Test::LoadTimeoutMs));
        if (previewReachable)
            QTRY_VERIFY_WITH_TIMEOUT(shell.find(QStringLiteral("Controls"))->isVisible(), Test::LoadTimeoutMs);
        // Checked again because scrolling has brought different pictures into view.
        QTRY_VERIFY_WITH_TIMEOUT(serverPicturesShown(), Test::LoadTimeoutMs);
        QVERIFY(shell.screenshot(name + QStringLiteral("-video")));
    }

    // A click on the video's play button in the window opens the video's page,
    // or says that it could not: the launcher refuses, or there is no xdg-open.
    void playClick_data()
    {
        QTest::addColumn<QString>("launcher"); // "opens", "refuses", "none"
        QTest::newRow("opens") << "opens";
        QTest::newRow("refuses") << "refuses";
        QTest::newRow("no xdg-open") << "none";
    }
    void playClick()
    {
        QFETCH(QString, launcher);
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        // The preview address is unreachable in every row, so the click always lands on the
        // placeholder with its play glyph.
        Platform::VideoResolver::setInstance(std::make_shared<Platform::BrowserVideoResolver>(
            QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort()), QStringLiteral("https://www.youtube.com")));
        closed.close();
        QVERIFY(shell.start(1400, 900));
        ArticleDetail *page = openArticle(serveOwnBody());
        QVERIFY(page);
        QStringList asked;
        QTemporaryDir emptyPath;
        const QByteArray oldPath = qgetenv("PATH");
        // Declared after emptyPath and oldPath, so it runs before either is destroyed: PATH is
        // restored while the temporary directory still exists, even when a check below returns
        // early.
        auto restorePath = qScopeGuard([&] { qputenv("PATH", oldPath); });
        if (launcher == QLatin1String("none")) {
            // With no handler installed, nothing is recorded in asked, and a PATH holding only an
            // empty directory offers no xdg-open.
            Platform::Launcher::setHandlerForTests({});
            qputenv("PATH", emptyPath.path().toUtf8());
        } else {
            const bool works = launcher == QLatin1String("opens");
            // works is captured by value because it goes out of scope at the end of this branch,
            // before the click calls the handler.
            Platform::Launcher::setHandlerForTests([&asked, works](const QUrl &u) {
                asked << u.toString();
                return works;
            });
        }
        scrollTo(page->postItem(), 8);
        QVERIFY(QTest::qWaitFor([&] {
            QQuickItem *glyph = shell.find(QStringLiteral("PlayButton"));
            return glyph && glyph->isVisible();
        }, Test::LoadTimeoutMs));
        QVERIFY(shell.clickNamed(QStringLiteral("PlayerLayout")));
        // The message item must exist in every row; the outcome is told by its visibility alone.
        QQuickItem *message = shell.find(QStringLiteral("VideoMessage"));
        QVERIFY(message);
        if (launcher == QLatin1String("opens")) {
            QTRY_COMPARE(asked, QStringList{QStringLiteral("https://www.youtube.com/watch?v=") + VideoId});
            // Meaningful only after the wait above, once the launcher has been asked and has
            // accepted.
            QVERIFY(!message->isVisible());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(message->isVisible(), Test::LoadTimeoutMs);
            // In view with the glyph that was clicked, not under the page's bars.
            const QRectF shown = message->mapRectToScene(QRectF(0, 0, message->width(), message->height()));
            QQuickItem *glyph = shell.find(QStringLiteral("PlayButton"));
            // Both positions are in scene coordinates: the message must end at or above the
            // glyph's top edge and, by the next check, start inside the window.
            QVERIFY(shown.bottom() <= glyph->mapToScene(QPointF(0, 0)).y());
            QVERIFY(shown.top() >= 0);
            QCOMPARE(shell.find(QStringLiteral("VideoMessageText"))->property("text").toString(),
                     QString::fromUtf8("Не удалось открыть видео"));
            // A refusal still counts as one request, while the row without xdg-open never reaches
            // a handler and leaves the list empty.
            QCOMPARE(asked.size(), launcher == QLatin1String("refuses") ? 1 : 0);
            QVERIFY(shell.screenshot(QStringLiteral("article-body-video-failed-%1").arg(launcher)));
        }
        // Whatever the outcome, the play button stays on screen, so the reader can click it again.
        QVERIFY(shell.find(QStringLiteral("PlayButton"))->isVisible());
    }
};

QTEST_MAIN(tst_ArticleBody)
#include "tst_ArticleBody.moc"
