#include "html/HtmlQmlTypes.h"
#include "html/PostItem.h"
#include "html/RichTextWriter.h"
#include "data/NewsSchema.h"

#include "TestEnvironment.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTextDocument>
#include <QtTest>

using namespace Veltora;
using Html::PostBlock;
using Html::PostItem;

namespace {

using Kind = PostBlock::Kind;

// One line per block: kind, then its text without tags or the picture's address and size.
QString describe(const QList<PostBlock> &blocks)
{
    QStringList out;
    for (const PostBlock &b : blocks) {
        switch (b.kind) {
        case Kind::Picture:
            out << QStringLiteral("picture %1 %2x%3").arg(b.url).arg(b.photoWidth).arg(b.photoHeight);
            break;
        case Kind::Video:
            out << QStringLiteral("video '%1'").arg(b.videoId);
            break;
        default: {
            QTextDocument doc;
            doc.setHtml(b.text);
            QString plain = doc.toPlainText();
            plain.replace(QLatin1Char('\n'), QLatin1Char('/'));
            out << PostBlock::kindName(b.kind) + QLatin1Char(' ') + plain;
        }
        }
    }
    return out.join(QStringLiteral("; "));
}

// Items of a view are not QObject children of it: walk the item tree.
QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    const auto children = root->childItems();
    for (QQuickItem *c : children) {
        if (QQuickItem *found = findItem(c, name))
            return found;
    }
    return nullptr;
}

Data::Photo photo(const QString &url, int w, int h)
{
    Data::Photo p;
    p.url = url;
    p.width = w;
    p.height = h;
    return p;
}

} // namespace

Q_DECLARE_METATYPE(QList<Veltora::Data::Photo>)

class TestPostItem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Html::registerHtmlQmlTypes(); }

    void blocks_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QList<Data::Photo>>("photos");
        QTest::addColumn<QString>("expected");
        const QList<Data::Photo> none;

        QTest::newRow("one paragraph") << "<p>Привет, мир</p>" << none << "paragraph Привет, мир";
        QTest::newRow("three line breaks split once")
            << "<p>one<br><br><br><b>two</b></p>" << none << "paragraph one; paragraph two";
        QTest::newRow("white space between inline elements stays")
            << "<p><b>a</b> <i>b</i></p>" << none << "paragraph a b";
        QTest::newRow("bold word stays in its sentence")
            << "<p>plain <b>bold</b> text</p>" << none << "paragraph plain bold text";
        QTest::newRow("line break before text only stays a line break")
            << "<p>x <b>a<br>b</b> y</p>" << none << "paragraph x a/b y";
        QTest::newRow("line break inside bold splits the paragraph in order")
            << "<p>x <b>a<br><i>b</i></b> y</p>" << none << "paragraph x a; paragraph b y";
        QTest::newRow("quote marker makes a quote box")
            << "<p>[bq]quoted <b>text</b><br>more</p>" << none << "quote quoted text/more";
        QTest::newRow("attached picture in order")
            << "<p>before<img src='http://h/p.jpg'>after</p>" << QList<Data::Photo>{photo("http://h/p.jpg", 800, 600)}
            << "paragraph before; picture http://h/p.jpg 800x600; paragraph after";
        QTest::newRow("unmatched picture is the empty picture")
            << "<p><img src='http://h/x.jpg'></p>" << QList<Data::Photo>{photo("http://h/p.jpg", 800, 600)}
            << "picture ms-appx:///Assets/1x1.png 0x0";
        QTest::newRow("attachment of size 0 keeps its address at 0x0")
            << "<p><img src='http://h/p.jpg'></p>" << QList<Data::Photo>{photo("http://h/p.jpg", 0, 600)}
            << "picture http://h/p.jpg 0x0";
        QTest::newRow("youtube attachment is a video")
            << "<p><img src='http://img.youtube.com/vi/abcdefghijk/0.jpg'></p>"
            << QList<Data::Photo>{photo("http://img.youtube.com/vi/abcdefghijk/0.jpg", 480, 360)}
            << "video 'abcdefghijk'";
        QTest::newRow("youtube address with a short id is a video without id")
            << "<p><img src='http://img.youtube.com/vi/abc'></p>"
            << QList<Data::Photo>{photo("http://img.youtube.com/vi/abc", 480, 360)} << "video ''";
        QTest::newRow("youtube address without vi is a video without id")
            << "<p><img src='http://youtube.com/x.jpg'></p>"
            << QList<Data::Photo>{photo("http://youtube.com/x.jpg", 480, 360)} << "video ''";
        QTest::newRow("unmatched youtube takes the unavailable picture")
            << "<p><img src='http://youtube.com/vi/abcdefghijk/0.jpg'></p>"
            << QList<Data::Photo>{photo("http://h/videounavailable.jpg", 480, 360)}
            << "picture http://h/videounavailable.jpg 480x360";
    }
    void blocks()
    {
        QFETCH(QString, html);
        QFETCH(QList<Data::Photo>, photos);
        QFETCH(QString, expected);
        PostItem::RenderInput input;
        input.content = html;
        input.attachments = photos;
        input.hasAttachments = true;
        QCOMPARE(describe(PostItem::BuildBlocks(input)), expected);
    }

    void shownSize_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<double>("layout");
        QTest::addColumn<QSizeF>("expected");
        QTest::newRow("wider than the body") << 800 << 600 << 400.0 << QSizeF(400, 300);
        QTest::newRow("narrower than the body") << 800 << 600 << 1000.0 << QSizeF(800, 600);
        QTest::newRow("no width") << 0 << 600 << 400.0 << QSizeF(0, 0);
        QTest::newRow("no height") << 800 << 0 << 400.0 << QSizeF(0, 0);
    }
    void shownSize()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(double, layout);
        QFETCH(QSizeF, expected);
        QCOMPARE(Html::PostBlocksModel::ShownSize(w, h, layout), expected);
    }

    // The control in a window: an article renders, a null item clears it.
    void rendersInQml()
    {
        Test::TestEnvironment env;
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Veltora 1.0\nPostItem { width: 400; height: 600 }", QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *post = qobject_cast<PostItem *>(object.get());
        QVERIFY(post);
        QQuickWindow window;
        window.resize(400, 600);
        post->setParentItem(window.contentItem());
        window.show();

        Data::NewsSchema record;
        record.setTitle(QStringLiteral("<b>Заголовок</b>"));
        record.setCats(QStringLiteral("Новости"));
        record.setDate(QStringLiteral("Опубликовано 27 декабря"));
        record.setContent(QStringLiteral("<p>Первый абзац</p><p>Второй <a href='/post/1'>ссылка</a></p>"));
        QSignalSpy loaded(post, &PostItem::PostLoaded);
        post->setItem(&record);
        QVERIFY(loaded.wait(Test::LoadTimeoutMs));
        QCOMPARE(post->PostTitle(), QStringLiteral("Заголовок"));
        QCOMPARE(post->UserDevice(), QStringLiteral("27 декабря"));
        QCOMPARE(post->Blocks()->count(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(findItem(window.contentItem(), QStringLiteral("Block1")), Test::LoadTimeoutMs);

        QSignalSpy clicked(post, &PostItem::HyperlinkClick);
        post->hyperlink_Click(QStringLiteral("/post/1"));
        QCOMPARE(clicked.count(), 1);
        const auto args = clicked.at(0).at(1).value<Html::HyperlinkClickEventArgs>();
        QVERIFY(args.NavigationUri.isValid());
        QCOMPARE(args.NavigationUri.path(), QStringLiteral("/post/1"));

        post->setItem(nullptr);
        QCOMPARE(post->Blocks()->count(), 0);
        QCOMPARE(post->PostTitle(), QString());
        QCOMPARE(loaded.count(), 1);
    }
};

QTEST_MAIN(TestPostItem)
#include "tst_PostItem.moc"
