/*
 * Checks how a comment's text is cut into pieces, turned into rich text with links, and shown
 * above a mosaic of pictures. The static steps (splitting, link making, link classification,
 * mosaic size) are tested on plain values. Link clicks run against a local server, with a
 * navigation frame and a progress hook installed, because a site link is resolved there before a
 * page opens. The root frame, the progress hook and the window bounds are shared by the whole
 * process, so the tests that set them put them back at the end.
 */
#include "html/HtmlQmlTypes.h"
#include "html/ScrollableTextBlock.h"
#include "data/CommentsSchema.h"
#include "framework/WindowBounds.h"

#include "Controls/ImageEx.h"
#include "DevServer.h"
#include "TestEnvironment.h"
#include "data/NavigationServices.h"
#include "framework/Utils.h"
#include "platform/NavigationFrame.h"
#include "platform/Page.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTextDocument>
#include <QtTest>

using namespace Veltora;
using Html::ScrollableTextBlock;

namespace {

// Gives the text as a reader would see it: entities decoded, tags gone, and line breaks as '\n'.
QString plainOf(const QString &rich)
{
    QTextDocument doc;
    doc.setHtml(rich);
    return doc.toPlainText();
}

// The addresses the rich text links to, in order.
QStringList linksOf(const QString &rich)
{
    QStringList out;
    // Matches anchors whose first attribute is a double-quoted href and captures it raw, without
    // decoding entities. Links written in another form would not be counted.
    static const QRegularExpression href(QStringLiteral("<a href=\"([^\"]*)\""));
    for (auto it = href.globalMatch(rich); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

// Text of the given length made of sentences (full stops every 40 characters or so).
QString sentences(qsizetype length)
{
    const QString sentence = QString::fromUtf8("Съешь же ещё этих мягких булок, да. ");
    QString s;
    s.reserve(length);
    // Stops when less than a whole sentence still fits, so the padding below is 0 to 35 characters
    // and never negative. The sentence has 36 characters: for 25,000,000 that makes 694,444
    // sentences and 16 times 'x'.
    while (s.size() + sentence.size() <= length)
        s += sentence;
    s += QString(length - s.size(), QLatin1Char('x'));
    return s;
}

} // namespace

class TestScrollableTextBlock : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Html::registerHtmlQmlTypes(); }

    void richText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QStringList>("links");

        QTest::newRow("address between two words")
            << "see www.example.com now" << "see www.example.com now" << QStringList{"www.example.com"};
        // The picture's address leaves the text together with its line break, and "\r\n" counts as
        // one break. It also makes no link.
        QTest::newRow("picture line between two lines leaves no empty line")
            << "first\r\nhttp://h/p.jpg\r\nthird" << "first\nthird" << QStringList{};
        // Comment text is not HTML, so '<' and '&' have to be escaped before the text becomes rich
        // text.
        QTest::newRow("markup in a comment is text")
            << "<b>x</b> & y" << "<b>x</b> & y" << QStringList{};
        QTest::newRow("line feeds become line breaks") << "a\nb\rc" << "a\nb\nc" << QStringList{};
    }
    void richText()
    {
        QFETCH(QString, text);
        QFETCH(QString, plain);
        QFETCH(QStringList, links);
        const QString rich = ScrollableTextBlock::GenRichTextBlock(text);
        QCOMPARE(plainOf(rich), plain);
        QCOMPARE(linksOf(rich), links);
    }

    void parseStrings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("pieces");
        // The limit is inclusive: six characters with a limit of 6 are not split.
        QTest::newRow("not longer than the limit is one piece") << "abcdef" << 6 << QStringList{"abcdef"};
        // The full stop stands at index 8, past the limit of 4, and the space after it goes along,
        // giving a first piece of 10 characters. Pieces may therefore be longer than the limit.
        QTest::newRow("full stop within 200 after the limit, spaces after it kept")
            << "aaaaaaaa. bb" << 4 << QStringList{"aaaaaaaa. ", "bb"};
        // The first space after the limit is at index 6 and ends a piece of 7 characters. The
        // remaining "bbb" is exactly as long as the limit and stays whole.
        QTest::newRow("no full stop near: space within 100")
            << QStringLiteral("aaaaaa bbb") << 3 << QStringList{"aaaaaa ", "bbb"};
        // The rest, "bbbbb", is one longer than the limit of 4 and has no stop or space. The
        // forced cut takes limit + 1 characters, which is just the whole rest.
        QTest::newRow("a run of spaces goes with the piece") << "aaaa   bbbbb" << 4 << QStringList{"aaaa   ", "bbbbb"};
        // The full stop at index 600 is beyond 200 after the limit and the space at 601 beyond
        // 100, so neither is used. The forced cut gives 10 + 1 = 11 characters.
        QTest::newRow("no stop and no space near: cut at the limit")
            << QString(600, QLatin1Char('a')) + QStringLiteral(". b") << 10
            << QStringList{QString(11, QLatin1Char('a')), QString(11, QLatin1Char('a'))};
    }
    void parseStrings()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QStringList, pieces);
        const QStringList got = ScrollableTextBlock::ParseStrings(text, limit);
        // Joined again, the pieces must equal the input: a cut neither drops nor repeats a
        // character. Only the leading pieces are compared next, because the row of 600 letters
        // yields many more than it lists.
        QCOMPARE(got.join(QString()), text);
        QCOMPARE(got.mid(0, pieces.size()), pieces);
    }

    // The sizes named for the real limit: exactly 11,000,000 is one block; a full
    // stop at 11,000,150 followed by two spaces ends the first of two blocks.
    void parseStringsAtTheRealLimit()
    {
        constexpr qsizetype L = ScrollableTextBlock::MAX_STR_LENGTH;
        QString exact(L, QLatin1Char('a'));
        QCOMPARE(ScrollableTextBlock::ParseStrings(exact).size(), 1);
        QString text(12'000'000, QLatin1Char('a'));
        // The stop is at index L + 150, inside the 200 looked at, and the spaces are at L + 151
        // and L + 152. The first piece ends after index L + 152 and so has L + 153 characters,
        // leaving 999,847 for the second.
        text[L + 150] = QLatin1Char('.');
        text[L + 151] = QLatin1Char(' ');
        text[L + 152] = QLatin1Char(' ');
        const QStringList pieces = ScrollableTextBlock::ParseStrings(text);
        QCOMPARE(pieces.size(), 2);
        QCOMPARE(pieces.at(0).size(), L + 153);
        QCOMPARE(pieces.at(1).size(), text.size() - (L + 153));
    }

    // A 25-million-character comment becomes three text blocks that together hold all of it.
    void longTextRendersInPieces()
    {
        const QString text = sentences(25'000'000);
        ScrollableTextBlock block;
        static_cast<QQmlParserStatus &>(block).componentComplete(); // as QML does once the item is made
        block.setText(text);
        // Two pieces run slightly over 11 million, each to the end of a sentence, and the third
        // holds the remaining 3 million or so.
        QCOMPARE(block.Pieces().size(), 3);
        qsizetype total = 0;
        // The text has no line breaks, addresses or markup, so the visible length of the pieces
        // can be compared directly with the input's length.
        for (const QString &p : block.Pieces())
            total += plainOf(p).size();
        QCOMPARE(total, text.size());
    }

    void classify_data()
    {
        QTest::addColumn<QString>("match");
        QTest::addColumn<int>("kind");
        using K = ScrollableTextBlock::LinkKind;
        QTest::newRow("picture") << "http://h/a.png" << int(K::Picture);
        QTest::newRow("picture extension in capitals") << "http://h/a.JPG" << int(K::Picture);
        QTest::newRow("jpeg") << "www.h.ru/a.jpeg" << int(K::Picture);
        // A query or fragment is left out when the extension is looked at, but the extension must
        // end the path: "a.png.html" and "a.jpg/view" are ordinary links.
        QTest::newRow("picture with a query") << "h.ru/x.jpg?a=1" << int(K::Picture);
        QTest::newRow("picture with a fragment") << "http://h/x.gif#top" << int(K::Picture);
        QTest::newRow("page named like a picture") << "http://h/a.png.html" << int(K::External);
        QTest::newRow("picture word inside the path") << "http://h/a.jpg/view" << int(K::External);
        QTest::newRow("mail address") << "user@mail.ru" << int(K::Mail);
        // The environment's address has port 8080 and this one has none, so the host decides and
        // not the port. Letter case does not matter either, and the host's name inside another
        // site's path does not count.
        QTest::newRow("site address") << "http://127.0.0.1/?p=5" << int(K::Site);
        QTest::newRow("site host in capitals") << "HTTP://127.0.0.1/x" << int(K::Site);
        QTest::newRow("site host only inside the path") << "http://evil.example/127.0.0.1" << int(K::External);
        QTest::newRow("other site") << "www.example.com" << int(K::External);
    }
    void classify()
    {
        QFETCH(QString, match);
        QFETCH(int, kind);
        Test::TestEnvironment env(QStringLiteral("http://127.0.0.1:8080"));
        QCOMPARE(int(ScrollableTextBlock::Classify(match)), kind);
    }

    // A click on a link: the site's links resolve and open inside the application,
    // the rest opens outside; the article page's progress shows while it resolves.
    void linkClick_data()
    {
        QTest::addColumn<QString>("link"); // "{base}" is the test server's address
        QTest::addColumn<QString>("navigation"); // "PostID/CommentID", empty: none
        QTest::addColumn<QString>("launched");
        QTest::newRow("article link") << "{base}/?p={pid}" << "{pid}/" << "";
        QTest::newRow("comment link") << "{base}/?comment={cid}" << "{pid}/{cid}" << "";
        // A site link that the server cannot resolve falls back to opening outside, with its
        // address unchanged.
        QTest::newRow("site link the server does not know") << "{base}/nowhere" << "" << "{base}/nowhere";
        QTest::newRow("other site") << "www.example.com/a" << "" << "http://www.example.com/a";
        QTest::newRow("mail address") << "user@mail.ru" << "" << "mailto:user@mail.ru";
    }
    void linkClick()
    {
        QFETCH(QString, link);
        QFETCH(QString, navigation);
        QFETCH(QString, launched);
        // Must be listening before the environment is made, since the environment takes the
        // server's address as the site's.
        DevServer server;
        QVERIFY(server.listen());
        Test::TestEnvironment env(server.baseUrl());
        const QString pid = server.articleIds().first();
        const QString cid = server.commentIds(pid).first();
        // The data rows are built before the server runs, so its address and ids are filled in
        // here. The string is taken by value, leaving the row's own text as it was.
        auto fill = [&](QString s) {
            return s.replace(QStringLiteral("{base}"), server.baseUrl()).replace(QStringLiteral("{pid}"), pid)
                .replace(QStringLiteral("{cid}"), cid);
        };
        // The registration outlasts a single row, so later rows find it already made.
        if (!Platform::NavigationFrame::isPageTypeRegistered(QStringLiteral("ArticleDetail")))
            Platform::NavigationFrame::registerPageType(QStringLiteral("ArticleDetail"),
                                                        [] { return new Platform::Page(QStringLiteral("ArticleDetail")); });
        Platform::NavigationFrame frame;
        Controls::Utils::setRootFrame(&frame);
        QStringList progress;
        // The hook keeps a reference to this local list, and the root frame is a local too. Both
        // are reset at the end, before the locals go.
        ScrollableTextBlock::SetLinkProgressHook([&progress](bool visible) { progress << (visible ? "show" : "hide"); });

        ScrollableTextBlock block;
        block.OnUrlClick(fill(link));
        if (!navigation.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(frame.SourcePageType(), QStringLiteral("ArticleDetail"), Test::LoadTimeoutMs);
            const auto nav = frame.CurrentParameter().value<Data::PostNavigation>();
            // An article link has an empty CommentID, so the joined text ends in a slash, the same
            // as "{pid}/" in its row.
            QCOMPARE(nav.PostID + QLatin1Char('/') + nav.CommentID, fill(navigation));
            QCOMPARE(nav.NavType, Data::PostNavigationType::Unknown);
            QVERIFY(env.launchedUris().isEmpty());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(env.launchedUris().size(), 1, Test::LoadTimeoutMs);
            QCOMPARE(env.launchedUris().first(), fill(launched));
            QCOMPARE(frame.SourcePageType(), QString());
        }
        // The hiding may follow the navigation, hence the polling. Links to other sites and mail
        // addresses also give exactly one show and one hide.
        QTRY_COMPARE_WITH_TIMEOUT(progress, (QStringList{"show", "hide"}), Test::LoadTimeoutMs);
        ScrollableTextBlock::SetLinkProgressHook({});
        Controls::Utils::setRootFrame(nullptr);
    }

    // A tapped still picture reports its address and the comment's id.
    void pictureTap()
    {
        ScrollableTextBlock block;
        block.setCommentID(QStringLiteral("77"));
        Controls::ImageEx image;
        // The picture carries its address in the tag property, while the comment's id comes from
        // the block itself.
        image.setProperty("tag", QStringLiteral("http://h/p.jpg"));
        QSignalSpy tapped(&block, &ScrollableTextBlock::CommentImageTapped);
        block.OnCommentImageTapped(&image);
        QCOMPARE(tapped.count(), 1);
        const auto e = tapped.at(0).at(1).value<Html::CommentImageTapEventArgs>();
        QCOMPARE(e.ImageUrl, QStringLiteral("http://h/p.jpg"));
        QCOMPARE(e.CommentID, QStringLiteral("77"));
        QCOMPARE(tapped.at(0).at(0).value<QObject *>(), &image);
    }

    void mosaicBox_data()
    {
        QTest::addColumn<double>("window");
        QTest::addColumn<int>("level");
        QTest::addColumn<QSizeF>("box");
        // At level 2 the width is 44 less than the window: 400 - 44 = 356, and the height is 0.64
        // of that, 227.84. For 1000 the result of 956 is cut to 500, with a height of 320.
        QTest::newRow("400 at level 2") << 400.0 << 2 << QSizeF(356, 227.84);
        QTest::newRow("1000 is capped at 500") << 1000.0 << 2 << QSizeF(500, 320);
    }
    void mosaicBox()
    {
        QFETCH(double, window);
        QFETCH(int, level);
        QFETCH(QSizeF, box);
        QCOMPARE(ScrollableTextBlock::MosaicBox(ScrollableTextBlock::FirstLayoutWidth(window, level)), box);
    }

    // The control in a window: text pieces and the mosaic of the record's pictures.
    void rendersInQml()
    {
        Test::TestEnvironment env;
        // Fixes the window size that the first layout starts from; passing std::nullopt at the end
        // removes the override again.
        Controls::WindowBounds::setForTests(QRectF(0, 0, 400, 800));
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Veltora 1.0\nScrollableTextBlock { width: 380 }", QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *block = qobject_cast<ScrollableTextBlock *>(object.get());
        QVERIFY(block);
        Data::CommentsSchema comment;
        comment.setComLevel(2);
        Data::Photo p;
        p.turl = QStringLiteral("http://h/p.jpg");
        p.width = 800;
        p.height = 600;
        comment.setPhotos({p});
        block->setDataContext(&comment);
        block->setCommentID(QStringLiteral("42"));
        block->setText(QStringLiteral("Текст комментария"));
        QCOMPARE(block->Pieces().size(), 1);
        QCOMPARE(block->Cells().size(), 1);
        // Laid out first in the window less the indentation, then in the control's own width.
        QCOMPARE(block->MosaicWidth(), 380.0);
        block->setWidth(300);
        QCOMPARE(block->MosaicWidth(), 300.0);
        Controls::WindowBounds::setForTests(std::nullopt);
    }
};

QTEST_MAIN(TestScrollableTextBlock)
#include "tst_ScrollableTextBlock.moc"
