// The article body and comment text controls in QML against the test server's
// articles and comments, light and dark, with screenshots for review.
#include "html/HtmlQmlTypes.h"
#include "html/PostItem.h"
#include "html/ScrollableTextBlock.h"
#include "data/CommentsSchema.h"
#include "data/FeedReaders.h"
#include "data/NewsSchema.h"
#include "platform/Http.h"
#include "platform/Theme.h"

#include "DevServer.h"
#include "TestEnvironment.h"

#include <QCoroTask>
#include <QDir>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

using namespace Veltora;

namespace {

// waitFor runs an event loop until the reply is there, so a server living in this thread can still
// answer. The status is not looked at; callers judge the body by what the readers make of it.
QByteArray fetch(const QString &url)
{
    const Platform::HttpResponse reply = QCoro::waitFor(Platform::Http::get(QUrl(url)));
    return reply.body;
}

void collect(QQuickItem *item, const char *type, QList<QQuickItem *> &out)
{
    // inherits() compares the full C++ class name, namespaces included, and accepts derived types.
    // A Text declared in QML is therefore still found as "QQuickText". The result is in
    // depth-first order, parents before their children.
    if (item->inherits(type))
        out << item;
    const auto children = item->childItems();
    for (QQuickItem *c : children)
        collect(c, type, out);
}

// Every picture from the test server with a size on screen has its bitmap (the
// video previews come from outside, which tests do not reach).
bool picturesShown(QQuickItem *root, const QString &base)
{
    QList<QQuickItem *> pictures;
    collect(root, "Veltora::Controls::ImageEx", pictures);
    for (QQuickItem *p : std::as_const(pictures)) {
        const QString source = p->property("Source").toString();
        // Hidden pictures, those without a size and those from other addresses are passed over, so
        // a tree with none left to check counts as shown.
        if (source.startsWith(base) && p->isVisible() && p->width() > 0 && p->height() > 0
            && !p->property("HasContent").toBool()) {
            return false;
        }
    }
    return true;
}

QString screenshotDir()
{
    // Built from the program's own folder, so the working directory does not matter. mkpath makes
    // the parent folders too and accepts a folder that already exists.
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

// The properties start empty and are filled from C++ once the signal spy is in place. A comment is
// moved right by 7 for each level and its text is narrowed by the same amount: at level 2, x is 14
// and the width 420 - 14 = 406, so the right edge stays within the list.
const char *const Scene = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import Veltora 1.0
Rectangle {
    id: scene
    property bool dark: false
    property var article: null
    property var comments: []
    Universal.theme: dark ? Universal.Dark : Universal.Light
    color: Universal.background
    width: 900
    height: 900
    PostItem {
        objectName: "post"
        width: 460
        height: parent.height
        fontSize: 16
        item: scene.article
    }
    ListView {
        objectName: "comments"
        x: 470
        width: 420
        height: parent.height
        spacing: 12
        model: scene.comments
        delegate: Column {
            required property var modelData
            width: ListView.view.width
            x: modelData.ComLevel * 7
            Text {
                text: modelData.ComAuthor + " · " + modelData.ComDate
                color: Universal.accent
                font.pixelSize: 12
            }
            ScrollableTextBlock {
                objectName: "commentText"
                width: parent.width - parent.x
                fontSize: 15
                dataContext: modelData
                commentID: modelData.ComID
                text: modelData.ComContent
            }
        }
    }
}
)";

} // namespace

class TestTextControlsScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Html::registerHtmlQmlTypes(); }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        DevServer server;
        QVERIFY(server.listen());
        Test::TestEnvironment env(server.baseUrl());
        const QString pid = server.articleIds().first();
        auto articles = Data::NewsReader().LoadFeed(fetch(server.url("/client/main/get_all.php?isuwp=1&postid=" + pid)));
        QVERIFY(articles && !articles->isEmpty());
        auto comments = Data::CommentsReader().LoadFeed(fetch(server.url("/client/main/get_comments.php?pid=" + pid)));
        QVERIFY(comments && !comments->isEmpty());
        QVariantList commentObjects;
        bool withPictures = false;
        for (const auto &c : std::as_const(*comments)) {
            // The scene gets bare pointers while the feed lists keep ownership. The lists are
            // declared before the scene object and are therefore destroyed after it.
            commentObjects << QVariant::fromValue<QObject *>(c.data());
            withPictures = withPictures || !c->Photos().isEmpty();
        }
        // Without a comment that has pictures, the screenshot would not show the mosaic at all.
        QVERIFY(withPictures);

        // The application's theme object colours the author line; the scene follows it.
        Platform::Theme::instance().setRequestedTheme(dark ? Platform::ElementTheme::Dark : Platform::ElementTheme::Light);
        QQmlEngine engine;
        // Has to be set before the component is created, because bindings that name Theme are
        // evaluated during creation.
        engine.rootContext()->setContextProperty(QStringLiteral("Theme"), &Platform::Theme::instance());
        QQmlComponent component(&engine);
        component.setData(Scene, QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *scene = qobject_cast<QQuickItem *>(object.get());
        QQuickWindow window;
        window.resize(900, 900);
        scene->setParentItem(window.contentItem());
        window.show();
        // The window must be on screen before pictures are waited for and the window is grabbed.
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto *post = scene->findChild<Html::PostItem *>(QStringLiteral("post"));
        QVERIFY(post);
        // Attached before the article is set, so the signal cannot slip by unseen.
        QSignalSpy loaded(post, &Html::PostItem::PostLoaded);
        scene->setProperty("dark", dark);
        scene->setProperty("comments", commentObjects);
        scene->setProperty("article", QVariant::fromValue<QObject *>(articles->first().data()));
        QVERIFY(loaded.wait(Test::LoadTimeoutMs));
        QVERIFY(post->Blocks()->count() > 0);
        QCOMPARE(post->PostTitle(), articles->first()->Title());
        // PostLoaded covers the blocks, not their bitmaps, which arrive later over HTTP; grabbing
        // earlier could catch empty frames.
        QTRY_VERIFY_WITH_TIMEOUT(picturesShown(scene, server.baseUrl()), Test::LoadTimeoutMs);

        const QImage shot = window.grabWindow();
        QVERIFY(!shot.isNull());
        // The body's paragraphs and the comments' texts are on screen: never an empty page.
        QList<QQuickItem *> texts;
        collect(scene, "QQuickText", texts);
        int paragraphs = 0, pieces = 0;
        for (QQuickItem *t : std::as_const(texts)) {
            // The comparison adds 1 or 0. Text items are told apart by the object names the two
            // controls give them, and empty ones do not count.
            paragraphs += t->objectName() == QLatin1String("Paragraph") && !t->property("text").toString().isEmpty();
            pieces += t->objectName() == QLatin1String("TextPiece") && !t->property("text").toString().isEmpty();
        }
        QVERIFY(paragraphs > 0);
        QVERIFY(pieces > 0);
        Platform::Theme::instance().setRequestedTheme(Platform::ElementTheme::Default);
        // The row's name is part of the file name, so the light and dark pictures do not overwrite
        // each other. save() returns false if the file cannot be written, which fails the test.
        QVERIFY(shot.save(screenshotDir() + QStringLiteral("/post-and-comments-%1.png").arg(dark ? "dark" : "light")));
    }
};

QTEST_MAIN(TestTextControlsScreens)
#include "tst_TextControlsScreens.moc"
