/*
 * Checks the article body at three levels: the blocks that BuildBlocks makes of HTML, the answers
 * of PostBlocksModel on shown text, picture size and justification, and the PostItem control
 * itself, partly in a QML window. Helpers turn block lists and rich text into one-line strings, so
 * that table rows can state a whole result. The block tests fill a RenderInput and call
 * BuildBlocks directly. Tests that go through setItem wait for PostLoaded instead, because the
 * render ends after the call returns. Where a relative link is tapped, a TestEnvironment has to be
 * alive first, as its address is the base of the link.
 */
#include "html/HtmlQmlTypes.h"
#include "html/PostItem.h"
#include "html/RichTextWriter.h"
#include "Controls/ImageEx.h"
#include "data/NewsSchema.h"

#include "TestEnvironment.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QThreadPool>
#include <QtTest>

using namespace Veltora;
using Html::PostBlock;
using Html::PostItem;

namespace {

using Kind = PostBlock::Kind;

// One line per block: kind, then its text without tags or the picture's address and size.
QString describe(const QList<PostBlock> &blocks)
{
    // Since the entries are joined into one string, an expected value fixes the order and the
    // number of blocks as well as their content. An empty list gives an empty string.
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
            // The round trip through a QTextDocument drops the tags and decodes references, so
            // rows compare what a reader would see and not how the markup was written.
            doc.setHtml(b.text);
            QString plain = doc.toPlainText();
            // Paragraph ends, line breaks and table cells all come out of toPlainText as newlines.
            // The separate sign for tables makes cells visible: two rows of two cells read
            // |a|b|c|d|.
            plain.replace(QLatin1Char('\n'), b.kind == Kind::Table ? QLatin1Char('|') : QLatin1Char('/'));
            out << PostBlock::kindName(b.kind) + QLatin1Char(' ') + plain;
        }
        }
    }
    return out.join(QStringLiteral("; "));
}

// Rich text as it shows: each run of text led by its formatting in braces when
// that changes ({} is plain again): b bold, i italic, u underline, s struck
// out, the pixel size, the colour, href= the link's address. Lines end in "/",
// paragraphs are joined by " // ".
QString richDump(const QString &html)
{
    QTextDocument doc;
    doc.setHtml(html);
    QStringList paragraphs;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QString line;
        // Starts empty for each paragraph, so a paragraph that opens in bold repeats its {b} even
        // if the one before ended in bold, and one that opens plain has no braces.
        QString shownFormat;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat cf = f.charFormat();
            QStringList a;
            // Weights from DemiBold up count as bold, so the dump does not depend on the exact
            // weight that was set.
            if (cf.fontWeight() >= QFont::DemiBold)
                a << QStringLiteral("b");
            if (cf.fontItalic())
                a << QStringLiteral("i");
            if (cf.fontUnderline())
                a << QStringLiteral("u");
            if (cf.fontStrikeOut())
                a << QStringLiteral("s");
            // Size and colour are listed just where the format sets them; text that inherits the
            // document's defaults shows neither.
            if (cf.hasProperty(QTextFormat::FontPixelSize))
                a << QString::number(cf.intProperty(QTextFormat::FontPixelSize)) + QStringLiteral("px");
            if (cf.hasProperty(QTextFormat::ForegroundBrush))
                a << cf.foreground().color().name();
            if (cf.isAnchor())
                a << QStringLiteral("href=") + cf.anchorHref();
            const QString format = a.join(QLatin1Char(','));
            // Neighbouring fragments may differ in a property that is not dumped here, so braces
            // are written on a change of the dumped format and not per fragment. A bold word
            // between plain ones gives: plain {b}bold{} text.
            if (format != shownFormat)
                line += QLatin1Char('{') + format + QLatin1Char('}');
            shownFormat = format;
            // QTextDocument keeps a line break inside a paragraph as the line separator character,
            // not as a new block.
            line += QString(f.text()).replace(QChar::LineSeparator, QLatin1Char('/'));
        }
        paragraphs << line;
    }
    return paragraphs.join(QStringLiteral(" // "));
}

// Like describe, with the text's formatting (richDump) as the body shows it in linkColor.
QString describeRich(const QList<PostBlock> &blocks, const QColor &linkColor)
{
    // The link colour is given to the model and not to BuildBlocks, so the text has to be read
    // back through shownText. The model's row i is the block at i in the list.
    Html::PostBlocksModel model;
    model.setLinkColor(linkColor);
    model.setBlocks(blocks);
    QStringList out;
    for (int i = 0; i < blocks.size(); ++i) {
        const PostBlock &b = blocks.at(i);
        switch (b.kind) {
        case Kind::Picture:
            // The link is added just for pictures that have one, so rows with ordinary pictures
            // read the same as in describe.
            out << QStringLiteral("picture %1 %2x%3").arg(b.url).arg(b.photoWidth).arg(b.photoHeight)
                    + (b.link.isEmpty() ? QString() : QStringLiteral(" -> ") + b.link);
            break;
        case Kind::Video:
            out << QStringLiteral("video '%1'").arg(b.videoId);
            break;
        default:
            out << PostBlock::kindName(b.kind) + QLatin1Char(' ') + richDump(model.shownText(i));
        }
    }
    return out.join(QStringLiteral("; "));
}

// Items of a view are not QObject children of it: walk the item tree.
QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    // A null root is accepted so that lookups can be nested: if the outer item is not found, the
    // inner call returns null as well and the test can report it.
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    const auto children = root->childItems();
    for (QQuickItem *c : children) {
        // Depth first, and the first match wins. A name that occurs in several blocks has to be
        // searched from its own block.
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

// addColumn and QFETCH carry values through the meta type system, which has to know this list
// type. The macro belongs outside namespaces and before the first use of the type.
Q_DECLARE_METATYPE(QList<Veltora::Data::Photo>)

class TestPostItem : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs this slot once before the tests, so the types are registered by the time the QML
    // tests create a PostItem.
    void initTestCase() { Html::registerHtmlQmlTypes(); }

    void blocks_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QList<Data::Photo>>("photos");
        QTest::addColumn<QString>("expected");
        const QList<Data::Photo> none;

        QTest::newRow("one paragraph") << "<p>Привет, мир</p>" << none << "paragraph Привет, мир";
        // A run of breaks before an element makes a single cut, with no empty paragraphs between
        // the two.
        QTest::newRow("three line breaks split once")
            << "<p>one<br><br><br><b>two</b></p>" << none << "paragraph one; paragraph two";
        QTest::newRow("white space between inline elements stays")
            << "<p><b>a</b> <i>b</i></p>" << none << "paragraph a b";
        QTest::newRow("bold word stays in its sentence")
            << "<p>plain <b>bold</b> text</p>" << none << "paragraph plain bold text";
        // What follows the break decides. Bare text keeps it as a line break inside the paragraph,
        // while an element, like the italic one in the next row, starts a new paragraph.
        QTest::newRow("line break before text only stays a line break")
            << "<p>x <b>a<br>b</b> y</p>" << none << "paragraph x a/b y";
        QTest::newRow("line break inside bold splits the paragraph in order")
            << "<p>x <b>a<br><i>b</i></b> y</p>" << none << "paragraph x a; paragraph b y";
        // The marker at the start of the paragraph selects the block's kind and is itself removed
        // from the text.
        QTest::newRow("quote marker makes a quote box")
            << "<p>[bq]quoted <b>text</b><br>more</p>" << none << "quote quoted text/more";
        // A picture is a block of its own, so it cuts the paragraph around it in two. Its size
        // comes from the attachment with the same address, as the markup gives none.
        QTest::newRow("attached picture in order")
            << "<p>before<img src='http://h/p.jpg'>after</p>" << QList<Data::Photo>{photo("http://h/p.jpg", 800, 600)}
            << "paragraph before; picture http://h/p.jpg 800x600; paragraph after";
        // The photo in the list has another address, so neither that address nor its 800x600 is
        // taken over; the block falls back to the built-in asset.
        QTest::newRow("unmatched picture is the empty picture")
            << "<p><img src='http://h/x.jpg'></p>" << QList<Data::Photo>{photo("http://h/p.jpg", 800, 600)}
            << "picture ms-appx:///Assets/1x1.png 0x0";
        // One missing side clears both: 0 by 600 becomes 0x0, so no half-known size reaches the
        // layout.
        QTest::newRow("attachment of size 0 keeps its address at 0x0")
            << "<p><img src='http://h/p.jpg'></p>" << QList<Data::Photo>{photo("http://h/p.jpg", 0, 600)}
            << "picture http://h/p.jpg 0x0";
        // The id is the path part after vi/. The attachment has a size, but the address alone
        // makes the block a video.
        QTest::newRow("youtube attachment is a video")
            << "<p><img src='http://img.youtube.com/vi/abcdefghijk/0.jpg'></p>"
            << QList<Data::Photo>{photo("http://img.youtube.com/vi/abcdefghijk/0.jpg", 480, 360)}
            << "video 'abcdefghijk'";
        // The part after vi/ is too short to be taken as an id, yet the block stays a video and
        // does not fall back to a picture.
        QTest::newRow("youtube address with a short id is a video without id")
            << "<p><img src='http://img.youtube.com/vi/abc'></p>"
            << QList<Data::Photo>{photo("http://img.youtube.com/vi/abc", 480, 360)} << "video ''";
        QTest::newRow("youtube address without vi is a video without id")
            << "<p><img src='http://youtube.com/x.jpg'></p>"
            << QList<Data::Photo>{photo("http://youtube.com/x.jpg", 480, 360)} << "video ''";
        // No attachment has the address of the image, but since it is a YouTube one, the attached
        // videounavailable picture stands in, with its own size. The result is a picture and not a
        // video.
        QTest::newRow("unmatched youtube takes the unavailable picture")
            << "<p><img src='http://youtube.com/vi/abcdefghijk/0.jpg'></p>"
            << QList<Data::Photo>{photo("http://h/videounavailable.jpg", 480, 360)}
            << "picture http://h/videounavailable.jpg 480x360";
        // Each list level adds three spaces of indent, so the inner item has six. It becomes a
        // paragraph of its own, not a part of the outer item.
        QTest::newRow("nested list items on their own lines")
            << "<ul><li>a<ul><li>b</li></ul></li></ul>" << none
            << QStringLiteral("paragraph %1\u2022 a; paragraph %2\u2022 b").arg(QString(3, QLatin1Char(' ')), QString(6, QLatin1Char(' ')));
        QTest::newRow("definition list keeps term and definition apart")
            << QString::fromUtf8("<dl><dt>Термин</dt><dd>Определение</dd></dl>") << none
            << QString::fromUtf8("paragraph Термин; paragraph Определение");
        QTest::newRow("pre keeps its lines and indentation")
            << "<pre>a\n  b</pre>" << none << "paragraph a/  b";
        // The less-than sign in the script looks like the start of a tag. Reading it as one would
        // swallow markup after it, so the paragraph behind the script has to survive.
        QTest::newRow("script text never shows") << "<script>if(a<b){}</script><p>b</p>" << none << "paragraph b";
        QTest::newRow("table passes through whole")
            << "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>" << none
            << "table |a|b|c|d|";
        // One decoding turns the first reference into the text of another reference, which must be
        // shown as it stands. Decoding again would make a less-than sign of it.
        QTest::newRow("reference decoded once") << "<p>&amp;lt; &lt;b&gt;</p>" << none << "paragraph &lt; <b>";
    }
    void blocks()
    {
        QFETCH(QString, html);
        QFETCH(QList<Data::Photo>, photos);
        QFETCH(QString, expected);
        PostItem::RenderInput input;
        input.content = html;
        input.attachments = photos;
        // Set for rows without photos too, so that an empty list counts as given; justification()
        // leaves the flag at its default.
        input.hasAttachments = true;
        QCOMPARE(describe(PostItem::BuildBlocks(input)), expected);
    }

    // The written rich text, formatting and link addresses included; links
    // without a colour of their own take the body's text colour (here #123456).
    void richBlocks_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QList<Data::Photo>>("photos");
        QTest::addColumn<QString>("expected");
        const QList<Data::Photo> none;
        const QList<Data::Photo> p800{photo("http://h/p.jpg", 800, 600)};

        QTest::newRow("bold word in its sentence")
            << "<p>plain <b>bold</b> text</p>" << none << "paragraph plain {b}bold{} text";
        QTest::newRow("italic inside bold") << "<p><b>a<i>b</i></b></p>" << none << "paragraph {b}a{b,i}b";
        // richBlocks() does not set fontSize, so the 12 px here and the 43 px of the heading below
        // are the sizes that go with the default.
        QTest::newRow("colour and size of a font element")
            << "<p><font color='#ff0000' size='3'>r</font></p>" << none << "paragraph {12px,#ff0000}r";
        QTest::newRow("heading size") << "<h2>T</h2>" << none << "paragraph {43px}T";
        // The s element gets no formatting, so its text comes back plain after the underlined
        // part.
        QTest::newRow("underline") << "<p><u>u</u> and <s>s</s></p>" << none << "paragraph {u}u{} and s";
        // The reference in the address is decoded, so the link leads to a=1&b=2.
        QTest::newRow("link takes the text colour")
            << "<p>see <a href='http://x/y?a=1&amp;b=2'>here</a></p>" << none
            << "paragraph see {u,#123456,href=http://x/y?a=1&b=2}here";
        QTest::newRow("link keeps its own colour")
            << "<p><a href='/p' style='color:#ff0000'>red</a></p>" << none << "paragraph {u,#ff0000,href=/p}red";
        // The link colour must not be put in by a blind replacement over the whole text: #01ab23
        // written as a word stays, while the link beside it turns to #123456. The next row asks
        // the same of a colour in a style attribute.
        QTest::newRow("the placeholder colour in visible text stays")
            << "<p>color #01ab23 is green <a href='h'>l</a></p>" << none
            << "paragraph color #01ab23 is green {u,#123456,href=h}l";
        QTest::newRow("the placeholder colour in an author style stays")
            << "<p><span style='color:#01ab23'>g</span> <a href='h'>l</a></p>" << none
            << "paragraph {#01ab23}g{} {u,#123456,href=h}l";
        // In an ordinary paragraph this break, with an element after it, would start a new block.
        // In a quote it stays a line break, so that the quote is not cut apart.
        QTest::newRow("a line break in bold stays inside its quote")
            << "<p>[bq]quoted <b>a<br><i>more</i></b> end</p>" << none << "quote quoted {b}a/{b,i}more{} end";
        // The bold run is closed before the picture and opened again after it, so both halves stay
        // bold and the words keep their order.
        QTest::newRow("picture inside bold keeps the text's order and words")
            << "<p>one <b>x<img src='http://h/p.jpg'>y</b> two</p>" << p800
            << "paragraph one {b}x; picture http://h/p.jpg 800x600; paragraph {b}y{} two";
        // The link is split in the same way, and the picture between its halves carries the
        // address itself, shown after the arrow.
        QTest::newRow("picture inside a link keeps the text's order and words")
            << "<p>one <a href='http://l/'>x<img src='http://h/p.jpg'>y</a> two</p>" << p800
            << "paragraph one {u,#123456,href=http://l/}x; picture http://h/p.jpg 800x600 -> http://l/; "
               "paragraph {u,#123456,href=http://l/}y{} two";
        // The space before the picture remains, which gives the gap after "one"; the space after
        // it is gone at the start of the new paragraph.
        QTest::newRow("picture between plain words")
            << "<p>one <img src='http://h/p.jpg'> two</p>" << p800
            << "paragraph one ; picture http://h/p.jpg 800x600; paragraph two";
        // The first two breaks go; the last one has only text after it and stays a line break.
        QTest::newRow("three line breaks between two words")
            << "<p>one<br><br><br>two</p>" << none << "paragraph one/two";
    }
    void richBlocks()
    {
        QFETCH(QString, html);
        QFETCH(QList<Data::Photo>, photos);
        QFETCH(QString, expected);
        PostItem::RenderInput input;
        input.content = html;
        input.attachments = photos;
        input.hasAttachments = true;
        QCOMPARE(describeRich(PostItem::BuildBlocks(input), QColor(0x12, 0x34, 0x56)), expected);
    }

    // A picture inside a link follows the link when tapped.
    void pictureInsideLink()
    {
        // Has to exist before the tap, since the site-relative link is resolved against this
        // address.
        Test::TestEnvironment env(QStringLiteral("http://127.0.0.1:8080"));
        PostItem::RenderInput input;
        input.content = QStringLiteral("<p><a href='/?p=5'><img src='http://h/p.jpg'></a></p>");
        input.attachments = {photo("http://h/p.jpg", 100, 50)};
        input.hasAttachments = true;
        const QList<PostBlock> blocks = PostItem::BuildBlocks(input);
        // describe does not print a picture's link, so this line checks just the picture; the tap
        // below proves that the link was kept.
        QCOMPARE(describe(blocks), QStringLiteral("picture http://h/p.jpg 100x50"));
        PostItem post;
        // Blocks are put into the model directly, which skips the render and leaves nothing to
        // wait for.
        post.Blocks()->setBlocks(blocks);
        QSignalSpy links(&post, &PostItem::HyperlinkClick);
        QSignalSpy pictures(&post, &PostItem::ImageTapped);
        Controls::ImageEx image;
        post.Image_Tapped(&image, 0);
        // The two signals exclude each other here: a linked picture opens its link and must not
        // also open the picture.
        QCOMPARE(pictures.count(), 0);
        QCOMPARE(links.count(), 1);
        QCOMPARE(links.at(0).at(1).value<Html::HyperlinkClickEventArgs>().NavigationUri,
                 QUrl(QStringLiteral("http://127.0.0.1:8080/?p=5")));
    }

    void linkNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("raised"); // empty: no event
        QTest::newRow("absolute") << "https://example.com/a?b=1" << "https://example.com/a?b=1";
        QTest::newRow("site relative") << "/2026/12/post" << "http://127.0.0.1:8080/2026/12/post";
        QTest::newRow("empty name") << "" << "";
        // hyperlink_Click itself drops this scheme, so the page gets no event that it would have
        // to filter.
        QTest::newRow("script address") << "javascript:alert(1)" << "";
    }
    void linkNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, raised);
        Test::TestEnvironment env(QStringLiteral("http://127.0.0.1:8080"));
        PostItem post;
        QSignalSpy links(&post, &PostItem::HyperlinkClick);
        post.hyperlink_Click(name);
        // A failed QCOMPARE leaves the test function, so the access to the first signal below is
        // not reached with an empty spy.
        QCOMPARE(links.count(), raised.isEmpty() ? 0 : 1);
        if (!raised.isEmpty())
            QCOMPARE(links.at(0).at(1).value<Html::HyperlinkClickEventArgs>().NavigationUri.toString(), raised);
    }

    // Play button, playing picture, still picture: only a tap that starts or
    // stops nothing reaches the page.
    void tapSequence_data()
    {
        QTest::addColumn<QString>("steps");    // p: play button tap, t: picture tap
        QTest::addColumn<bool>("animated");
        QTest::addColumn<int>("events");
        QTest::addColumn<bool>("playing");
        QTest::newRow("still picture tap raises once") << "t" << false << 1 << false;
        // The tap on the button reaches the picture as well, hence the t after p. That one picture
        // tap is swallowed; otherwise it would stop the animation just started.
        QTest::newRow("play button starts, its picture tap is ignored") << "pt" << true << 0 << true;
        // The first t is swallowed and the second stops the picture. Stopping uses up the tap, so
        // the page still hears nothing; in the next row a third t finds the picture still and
        // raises the event.
        QTest::newRow("tap on the playing picture stops it") << "ptt" << true << 0 << false;
        QTest::newRow("then a tap raises") << "pttt" << true << 1 << false;
    }
    void tapSequence()
    {
        QFETCH(QString, steps);
        QFETCH(bool, animated);
        QFETCH(int, events);
        QFETCH(bool, playing);
        PostItem post;
        PostBlock b;
        b.kind = Kind::Picture;
        b.url = QStringLiteral("http://h/a.gif");
        b.photoWidth = b.photoHeight = 10;
        post.Blocks()->setBlocks({b});
        Controls::ImageEx image;
        // There is no QML delegate here, so the test passes the signal on by hand. The connection
        // comes before ImageEx_Opened so that a signal raised while opening is not missed.
        connect(&image, &Controls::ImageEx::BimapImageLoaded, &post, [&] { post.Image_BimapImageLoaded(&image); });
        image.ImageEx_Opened(animated);
        QCOMPARE(image.PlayButtonVisible(), animated);
        QSignalSpy tapped(&post, &PostItem::ImageTapped);
        for (QChar step : steps) {
            if (step == QLatin1Char('p'))
                post.PlayButton_Tapped(&image);
            else
                post.Image_Tapped(&image, 0);
        }
        QCOMPARE(tapped.count(), events);
        QCOMPARE(image.IsPlaying(), playing);
        if (events)
            QCOMPARE(tapped.at(0).at(1).value<Html::ImageTappedEventArgs>().ImageUrl, b.url);
    }

    // The last value set wins; a render that a later value overtook raises nothing,
    // and a control destroyed while it renders is not touched.
    void overlappingRenders()
    {
        // Declared before the control, so the records are destroyed after it; setItem is given
        // their addresses.
        Data::NewsSchema first, second;
        first.setTitle(QStringLiteral("first"));
        // The long content keeps the first render busy, which gives the second setItem the chance
        // to overtake it.
        first.setContent(QStringLiteral("<p>").repeated(2000) + QStringLiteral("one"));
        second.setTitle(QStringLiteral("second"));
        second.setContent(QStringLiteral("<p>two</p>"));
        PostItem post;
        QSignalSpy loaded(&post, &PostItem::PostLoaded);
        post.setItem(&first);
        post.setItem(&second);
        QVERIFY(loaded.wait(Test::LoadTimeoutMs));
        QCOMPARE(post.PostTitle(), QStringLiteral("second"));
        // Any late answer for the first value would arrive by now.
        post.setItem(nullptr);
        post.setItem(&second);
        QVERIFY(loaded.wait(Test::LoadTimeoutMs));
        // One signal for each completed render of the second record. A signal from the overtaken
        // first render would make it three.
        QCOMPARE(loaded.count(), 2);
        QCOMPARE(post.Blocks()->count(), 1);

        auto *doomed = new PostItem;
        doomed->setItem(&first);
        delete doomed;
        // The abandoned render ends on the pool without touching the control.
        QThreadPool::globalInstance()->waitForDone(Test::LoadTimeoutMs);
        // Delivers what the pool thread may have queued for the main thread, so that a late answer
        // to the deleted control would show up inside this test.
        QCoreApplication::processEvents();
    }

    void shownSize_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<double>("layout");
        QTest::addColumn<QSizeF>("expected");
        // The width is capped at the layout width and the height follows in proportion: 600 * 400
        // / 800 = 300.
        QTest::newRow("wider than the body") << 800 << 600 << 400.0 << QSizeF(400, 300);
        // A wide body does not enlarge the picture beyond its own size.
        QTest::newRow("narrower than the body") << 800 << 600 << 1000.0 << QSizeF(800, 600);
        // Without both sides there is no proportion to scale by, so the result is empty.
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

    // Justified text never spreads a line's letters or widens its gaps far;
    // headings and tables are never justified.
    void justification_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("justified");
        const QString prose = QString::fromUtf8(
            "<p>Обновление распространяется постепенно, поэтому не все пользователи получат его в первый же день. "
            "Проверить наличие можно в разделе «Параметры» и там же включить автоматическую установку.</p>");
        QTest::newRow("prose at 396") << prose << 396.0 << true;
        QTest::newRow("prose at 1000") << prose << 1000.0 << true;
        QTest::newRow("heading at 396") << QString::fromUtf8("<h2>Первые впечатления</h2>") << 396.0 << false;
        // The whole heading fits on one line here and is still refused: the rule depends on the
        // block being a heading, not on the width.
        QTest::newRow("heading on one line") << QString::fromUtf8("<h2>Первые впечатления</h2>") << 2000.0 << false;
        // At 220 the long words end up alone on their lines, and a lone word has no gaps to widen.
        QTest::newRow("one word alone on a line")
            << QString::fromUtf8("<p>Слово достопримечательностями восьмидесятилетнего</p>") << 220.0 << false;
        // Justifying does not stretch the last line of a paragraph, so a single line may be
        // reported as justified without any visible effect.
        QTest::newRow("short paragraph on one line") << QString::fromUtf8("<p>Короткий абзац</p>") << 396.0 << true;
        QTest::newRow("lines ending in line breaks") << QString::fromUtf8("<p>Один<br>два</p>") << 396.0 << true;
        QTest::newRow("table") << "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>"
                               << 396.0 << false;
        QTest::newRow("quote at 396")
            << QString::fromUtf8("<p>[bq]Главное в этом обновлении — стабильность. Новых функций немного, "
                                 "зато старые работают так, как должны.</p>")
            << 396.0 << true;
    }
    void justification()
    {
        QFETCH(QString, html);
        QFETCH(double, width);
        QFETCH(bool, justified);
        PostItem::RenderInput input;
        input.content = html;
        input.fontSize = 16;
        const QList<PostBlock> blocks = PostItem::BuildBlocks(input);
        // The calls below ask about row 0, so the markup of each row has to give exactly one
        // block.
        QCOMPARE(blocks.size(), 1);
        Html::PostBlocksModel model;
        model.setBlocks(blocks);
        QCOMPARE(model.justifies(0, width, 16), justified);
        // The answer is kept per width, and follows a new one.
        QCOMPARE(model.justifies(0, width, 16), justified);
        // JustifiesWell gets just text, size and width and cannot tell a heading from prose. It is
        // therefore compared with the model for plain paragraphs alone.
        if (blocks.first().kind == Kind::Paragraph && !blocks.first().heading)
            QCOMPARE(Html::PostBlocksModel::JustifiesWell(blocks.first().text, 16, width), justified);
    }

    // Pictures follow the body's width, links the item's text colour, and
    // headings are not justified, in the control's own window.
    void layoutInQml()
    {
        Test::TestEnvironment env;
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // A body of 400 (side margins of 12 under 600).
        component.setData("import QtQuick\nimport Veltora 1.0\nPostItem { width: 424; height: 900; foreground: '#123456' }",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *post = qobject_cast<PostItem *>(object.get());
        QQuickWindow window;
        window.resize(1100, 900);
        // The parent item gives the control its place in the scene but does not own it; the
        // unique_ptr still deletes it.
        post->setParentItem(window.contentItem());
        window.show();

        Data::NewsSchema record;
        record.setTitle(QStringLiteral("t"));
        // The picture's host answers nothing: only its place counts here.
        record.setContent(QString::fromUtf8("<h2>Первые впечатления</h2><p><img src='http://127.0.0.1:1/p.jpg'></p>"
                                            "<p>см. <a href='/post/1'>ссылку</a></p>"));
        record.setPhotos({photo(QStringLiteral("http://127.0.0.1:1/p.jpg"), 800, 600)});
        // Created before setItem so that the signal cannot be missed.
        QSignalSpy loaded(post, &PostItem::PostLoaded);
        post->setItem(&record);
        QVERIFY(loaded.wait(Test::LoadTimeoutMs));
        // Heading, picture and linked paragraph, in this order; they are looked up as Block0 and
        // Block2 further down.
        QCOMPARE(post->Blocks()->count(), 3);

        QQuickItem *picture = nullptr, *placeholder = nullptr;
        // The items of the blocks may appear some time after PostLoaded, so both lookups are
        // repeated until they succeed in the same pass or the time is up.
        QTRY_VERIFY_WITH_TIMEOUT((picture = findItem(window.contentItem(), QStringLiteral("Picture")))
                                     && (placeholder = findItem(window.contentItem(), QStringLiteral("Placeholder"))),
                                 Test::LoadTimeoutMs);
        // 424 - 2 * 12 leaves a body of 400, and the 800x600 picture shrinks to 400x300. The
        // placeholder takes the same size although the picture cannot load, so the text below does
        // not move when a picture arrives.
        QCOMPARE(QSizeF(picture->width(), picture->height()), QSizeF(400, 300));
        QCOMPARE(QSizeF(placeholder->width(), placeholder->height()), QSizeF(400, 300));
        // A body of 1000 (side margins of 24 from 1000 on): the picture's own size.
        post->setWidth(1048);
        QTRY_COMPARE(QSizeF(picture->width(), picture->height()), QSizeF(800, 600));
        QCOMPARE(QSizeF(placeholder->width(), placeholder->height()), QSizeF(800, 600));

        // The name Paragraph is used in more than one block, so the search starts from the block's
        // own item.
        QQuickItem *heading = findItem(findItem(window.contentItem(), QStringLiteral("Block0")), QStringLiteral("Paragraph"));
        QQuickItem *link = findItem(findItem(window.contentItem(), QStringLiteral("Block2")), QStringLiteral("Paragraph"));
        QVERIFY(heading && link);
        QCOMPARE(heading->property("horizontalAlignment").toInt(), int(Qt::AlignLeft));
        QCOMPARE(link->property("horizontalAlignment").toInt(), int(Qt::AlignJustify));
        QCOMPARE(richDump(link->property("text").toString()), QString::fromUtf8("см. {u,#123456,href=/post/1}ссылку"));
        // No new setItem here: the text on show has to follow a changed foreground without another
        // render.
        post->setForeground(QColor(0xab, 0xcd, 0xef));
        QTRY_COMPARE(richDump(link->property("text").toString()), QString::fromUtf8("см. {u,#abcdef,href=/post/1}ссылку"));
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
        // The record's date without its leading word.
        QCOMPARE(post->UserDevice(), QStringLiteral("27 декабря"));
        QCOMPARE(post->Blocks()->count(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(findItem(window.contentItem(), QStringLiteral("Block1")), Test::LoadTimeoutMs);

        QSignalSpy clicked(post, &PostItem::HyperlinkClick);
        post->hyperlink_Click(QStringLiteral("/post/1"));
        QCOMPARE(clicked.count(), 1);
        const auto args = clicked.at(0).at(1).value<Html::HyperlinkClickEventArgs>();
        // The environment was made without an address here, so the test checks validity and path
        // and leaves the host open.
        QVERIFY(args.NavigationUri.isValid());
        QCOMPARE(args.NavigationUri.path(), QStringLiteral("/post/1"));

        // Clearing takes effect at once, without a wait, and raises no PostLoaded: the count below
        // stays at 1.
        post->setItem(nullptr);
        QCOMPARE(post->Blocks()->count(), 0);
        QCOMPARE(post->PostTitle(), QString());
        QCOMPARE(loaded.count(), 1);
    }
};

// The windows and the text measuring need a GUI application object, which this main creates.
QTEST_MAIN(TestPostItem)
#include "tst_PostItem.moc"
