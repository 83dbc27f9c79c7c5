/*
 * Parses HTML strings with HtmlParser::ParseHtml and compares the tree, dumped as compact text,
 * with the expected dump. Further tests build very large inputs to check the limits on nesting,
 * attributes and carried inline elements, reading the node tree directly. The last test covers the
 * clipboard header, which is added and then stripped again.
 */
#include "HtmlTestDump.h"
#include "html/HtmlParser.h"

#include <QtTest>

using namespace Veltora::Html;

class TestHtmlParser : public QObject
{
    Q_OBJECT
private slots:
    // In a dump, children stand in parentheses, attributes in braces, text in quotes, and a
    // comment is quoted text after an exclamation mark.
    void tree_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");

        QTest::newRow("plain text") << "hello" << "html('hello')";
        QTest::newRow("one html element is the root") << "<HTML><body>x</body></HTML>" << "html(body('x'))";
        // The line break becomes an empty text node, so the html element is no longer alone at the
        // top and an artificial html root wraps both.
        QTest::newRow("leading line break keeps artificial root")
            << "\n<html>x</html>" << "html('' html('x'))";
        QTest::newRow("doctype keeps artificial root")
            << "<!DOCTYPE html><html>x</html>" << "html('' html('x'))";
        QTest::newRow("unclosed p elements are siblings") << "<p>a<p>b" << "html(p('a') p('b'))";
        QTest::newRow("div closes p") << "<p>a<div>b</div>" << "html(p('a') div('b'))";
        QTest::newRow("li closes li") << "<ul><li>a<li>b</ul>" << "html(ul(li('a') li('b')))";
        QTest::newRow("td closes td") << "<table><tr><td>a<td>b</table>" << "html(table(tr(td('a') td('b'))))";
        // The open b is closed before the block, reopened inside p and opened again after it,
        // which makes three b elements from one.
        QTest::newRow("inline carried across block")
            << "<b>x<p>y</p>z</b>" << "html(b('x') p(b('y')) b('z'))";
        QTest::newRow("empty inline element") << "<b></b>" << "html(b)";
        // An inline start waits until content or its closing tag arrives; here neither does, so no
        // b node is made.
        QTest::newRow("inline start at end gives nothing") << "x<b>" << "html('x')";
        QTest::newRow("image inside a pending inline belongs to it") << "<b><img src=a></b>" << "html(b(img{src=a}))";
        QTest::newRow("picture inside a link belongs to it") << "<a href=u><img src=a></a>" << "html(a{href=u}(img{src=a}))";
        // The ignored tag still separates the text into two nodes.
        QTest::newRow("stray closing tag ignored") << "a</div>b" << "html('a' 'b')";
        QTest::newRow("unknown element keeps content")
            << "<section>a<b>c</b></section>" << "html('a' b('c'))";
        QTest::newRow("attribute names keep case, empty value")
            << "<img SRC='x' alt>" << "html(img{SRC=x,alt=})";
        QTest::newRow("attributes of unknown elements discarded") << "<nav id=n>t</nav>" << "html('t')";
        QTest::newRow("prefixed attribute skipped") << "<p xml:lang=ru a=b>t" << "html(p{a=b}('t'))";
        QTest::newRow("prefixed element dropped, content kept") << "<p>a<o:p>b</o:p></p>" << "html(p('a' 'b'))";
        QTest::newRow("repeated attribute keeps the first") << "<a href=1 href=2>t</a>" << "html(a{href=1}('t'))";
        // An unknown element written as self-closing becomes a node, while an unknown start tag
        // such as section is dropped and its content moves to the parent.
        QTest::newRow("self-closing unknown stays") << "<foo/>x" << "html(foo 'x')";
        // Unlike a normal div start, the self-closing form leaves the open p alone, so b stays
        // inside it.
        QTest::newRow("self-closing div closes nothing") << "<p>a<div/>b" << "html(p('a' div 'b'))";
        QTest::newRow("self-closing b is not pending") << "<b/>x" << "html(b 'x')";
        QTest::newRow("less-than and letter in a script starts no tag")
            << "<script>if (a<b) x</script>" << "html(script('if (a<b) x'))";
        QTest::newRow("script tag inside script is text")
            << "<script>a<b>c</script>d" << "html(script('a<b>c') 'd')";
        QTest::newRow("style holds raw text") << "<style>a<b{}</style>" << "html(style('a<b{}'))";
        QTest::newRow("unterminated script takes the rest") << "<script>a<b" << "html(script('a<b'))";
        // The line feed right after the pre tag is dropped; all later white space inside pre is
        // kept.
        QTest::newRow("pre keeps white space, text after it collapses")
            << "<pre>\n a\n  b</pre> c   d" << "html(pre(' a\n  b') ' c d')";
        QTest::newRow("comment node") << "a<!--c-->b" << "html('a' !'c' 'b')";
        QTest::newRow("unterminated comment ends the parse") << "<p>a<!--b" << "html(p('a' !'b'))";
        QTest::newRow("references not decoded") << "<p title='&amp;'>&lt;" << "html(p{title=&amp;}('&lt;'))";
    }
    void tree()
    {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        HtmlDocument doc = HtmlParser::ParseHtml(html);
        // Must come first, as the next checks dereference root.
        QVERIFY(doc.root);
        QCOMPARE(doc.root->namespaceUri(), HtmlParser::XhtmlNamespace());
        QCOMPARE(Test::dumpNode(doc.root), expected);
    }

    void nestingIsBounded_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::newRow("divs") << "<div>";
        QTest::newRow("inline starts without content") << "<b>";
        QTest::newRow("inline starts with content") << "<i>x";
        QTest::newRow("mixed") << "<span><div><em>y";
    }
    // Each unit opens another level 20000 times. The text at the end must survive as the deepest
    // last node, even though the levels beyond the limit can't all be built.
    void nestingIsBounded()
    {
        QFETCH(QString, unit);
        const QString html = unit.repeated(20000) + QStringLiteral("end");
        HtmlDocument doc = HtmlParser::ParseHtml(html);
        int depth = 0;
        const XmlNode *deepest = doc.root;
        for (const XmlNode *n = doc.root; n; n = n->lastChild()) {
            ++depth;
            deepest = n;
        }
        // depth counts the root and the final text node as well, which the allowance of 2 has room
        // for.
        QVERIFY2(depth <= HtmlParser::MaxNestingDepth + 2, qPrintable(QString::number(depth)));
        QVERIFY(deepest->isText());
        QVERIFY(deepest->text().endsWith(QStringLiteral("end")));
    }

    // Attributes beyond the bound are dropped; repeated names keep the first value.
    void manyAttributes()
    {
        QString html = QStringLiteral("<p");
        // Only 500 names occur among the 50000 attributes: a5 is given 5, then 505, 1005 and so
        // on, and must keep 5.
        for (int i = 0; i < 50000; ++i)
            html += QStringLiteral(" a%1=%2").arg(i % 500).arg(i);
        html += QStringLiteral(">x");
        HtmlDocument doc = HtmlParser::ParseHtml(html);
        const XmlNode *p = doc.root->firstChild();
        QVERIFY(p);
        QCOMPARE(p->attributes().size(), 500);
        QCOMPARE(p->attribute(QStringLiteral("a5")), QStringLiteral("5"));

        QString wide = QStringLiteral("<p");
        for (int i = 0; i < 3000; ++i)
            wide += QStringLiteral(" b%1=1").arg(i);
        HtmlDocument wideDoc = HtmlParser::ParseHtml(wide + QStringLiteral(">x"));
        // All 3000 names differ here, so the size shows the limit itself and not the removal of
        // duplicates.
        QCOMPARE(wideDoc.root->firstChild()->attributes().size(), HtmlParser::MaxAttributes);
    }

    void carriedFormattingIsBounded()
    {
        // Unclosed formatting reopened in every block must not multiply.
        const QString html = QStringLiteral("<b>").repeated(100) + QStringLiteral("x") + QStringLiteral("<p>y").repeated(1000);
        HtmlDocument doc = HtmlParser::ParseHtml(html);
        // Reopening all 100 b elements in each of 1000 paragraphs would make about 100000 nodes.
        // The bound allows each paragraph the carried elements plus 3, and 200 more for the
        // opening run of b elements and its text.
        QVERIFY(doc.document->nodeCount() < 1000 * (HtmlParser::MaxCarriedInlineElements + 3) + 200);
    }

    void clipboardHeader()
    {
        const QString html = QStringLiteral("<html><!--StartFragment-->x<!--EndFragment--></html>");
        const QString data = HtmlParser::AddHtmlClipboardHeader(html);
        QVERIFY(data.startsWith(QStringLiteral("Version:1.0\r\nStartHTML:0000000157\r\n")));
        // The header is 157 characters long, which is also the StartHTML offset, because the
        // markup follows it directly.
        QCOMPARE(data.size(), 157 + html.size());
        // The fragment starts after <html> (6) and the StartFragment comment (20), so the field
        // reads 0000000183. Offsets are padded to ten digits, which keeps the header length
        // independent of their values.
        QVERIFY(data.contains(QStringLiteral("StartFragment:%1").arg(157 + 6 + 20, 10, 10, QLatin1Char('0'))));
        QCOMPARE(HtmlParser::ExtractHtmlFromClipboardData(data), html);
        // Data without a header yields this message text, so a caller can't detect failure by
        // testing for an empty string.
        QCOMPARE(HtmlParser::ExtractHtmlFromClipboardData(QStringLiteral("nothing")),
                 QStringLiteral("ERROR: Urecognized html header"));
    }
};

QTEST_GUILESS_MAIN(TestHtmlParser)
#include "tst_htmlparser.moc"
