/*
 * Tests the helpers around HTML text: stripping, decoding and truncating it, splitting plain text
 * into runs and links, resolving and opening addresses, and converting XAML to HTML. Most tests
 * hand a string to a static function and compare the result with a data row. The address tests
 * also need a TestEnvironment, which supplies the base address for relative links and records what
 * was launched. The click test in addition swaps the launcher's handler and must put it back.
 */
#include "TestEnvironment.h"
#include "html/BrowserNavigationService.h"
#include "html/HtmlFromXamlConverter.h"
#include "html/HtmlUtil.h"
#include "html/LinkPolicy.h"
#include "platform/Launcher.h"

#include <QCoroTask>
#include <QtTest>

using namespace Veltora::Html;
using Inline = BrowserNavigationService::Inline;

// Makes the list usable as a column type in addColumn and QFETCH. The macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(QList<BrowserNavigationService::Inline>)

namespace {
// run and link build the expected pieces: plain text and a clickable address.
Inline run(const QString &t) { return {Inline::Kind::Run, t}; }
Inline link(const QString &t) { return {Inline::Kind::Hyperlink, t}; }
} // namespace

class TestHtmlUtil : public QObject
{
    Q_OBJECT
private slots:
    void cleanHtml_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        QTest::newRow("tags removed") << "<p>one <b>two</b></p>" << "one two";
        // Script, style and comment content goes as well, not just the tags around it.
        QTest::newRow("script style comment removed")
            << "<script>var a=1;</script><style>p{}</style>a<!-- hidden -->b" << "ab";
        // Line breaks and the tab are removed without a replacement, but the ordinary space stays.
        QTest::newRow("leading line feed removed, space kept") << "<span>\n\t a\r\n</span>" << " a";
        QTest::newRow("references decoded") << QString::fromUtf8("&laquo;Да&raquo; &amp;") << QString::fromUtf8("«Да» &");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("missing") << QString() << "";
        // A closing tag cut off by the end of input is still removed as a tag.
        QTest::newRow("broken markup") << "<b><i>x</b" << "x";
    }
    void cleanHtml()
    {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        const QString cleaned = HtmlUtil::CleanHtml(html);
        QCOMPARE(cleaned, expected);
        // QCOMPARE treats a null and an empty QString as equal, so the rule that a missing input
        // yields a non-null result needs its own check.
        QVERIFY(!cleaned.isNull());
    }

    void decodeHtml_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no markup stays") << "plain text" << "plain text";
        // The end of a paragraph becomes two line breaks.
        QTest::newRow("paragraphs become line breaks") << "<p>a</p>b" << "a\r\n\r\nb";
        // A space is put in where a tag directly follows the full stop, otherwise the sentences
        // would run together as End.Next.
        QTest::newRow("sentence end kept apart") << "End.<b>Next</b>" << "End. Next";
        QTest::newRow("apostrophe reference") << "it&#039;s" << "it's";
        // One pass turns &amp;lt; into &lt;. A second pass would turn text that shows a tag into a
        // real tag.
        QTest::newRow("decoded once") << "&amp;lt;b&amp;gt;" << "&lt;b&gt;";
        // The comment is recognisable only after its references are decoded, so comments have to
        // be removed from the decoded text.
        QTest::newRow("comment text removed") << "a&lt;!-- x --&gt;b" << "ab";
    }
    void decodeHtml()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(HtmlUtil::DecodeHtml(text), expected);
    }

    void truncation_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("trailing");
        QTest::addColumn<QString>("expected");
        // max limits the kept text only; the trailing string comes on top, giving 7 characters for
        // a max of 4.
        QTest::newRow("truncate") << "chars" << "0123456789" << 4 << "..." << "0123...";
        // A max of 0 means no limit, not an empty result.
        QTest::newRow("truncate zero") << "chars" << "0123456789" << 0 << "..." << "0123456789";
        QTest::newRow("truncate short") << "chars" << "0123" << 4 << "..." << "0123";
        QTest::newRow("truncate no trailing") << "chars" << "0123456789" << 2 << QString() << "01";
        // The first 9 characters are "one two t"; the text is then cut back to the last space,
        // which drops the t.
        QTest::newRow("words drop partial word") << "words" << "one two three" << 9 << "..." << "one two...";
        // The cut at 7 falls exactly after "two", yet the text still goes back to the last space,
        // so that whole word is lost too.
        QTest::newRow("words drop word cut at its end") << "words" << "one two three" << 7 << "..." << "one...";
        // With no space to go back to, the word itself is cut at max.
        QTest::newRow("words without space") << "words" << "onetwothree" << 5 << "..." << "onetw...";
        QTest::newRow("html closes open tags")
            << "html" << "<b>hello wonderful world</b>" << 9 << "..." << "<b>hello...</b>";
        // Tags don't count towards max. Seven visible characters are "ab cd e", and the partial
        // word is dropped. The i element is already closed by then, so the trailing text goes
        // after it but before the closing p that is added.
        QTest::newRow("html nested") << "html" << "<p><i>ab cd</i> ef gh</p>" << 7 << "~" << "<p><i>ab cd</i>~</p>";
        QTest::newRow("html short stays") << "html" << "<b>hi</b>" << 10 << "..." << "<b>hi</b>";
        // The input comes back unchanged here, although its 7 visible characters exceed the max of
        // 5.
        QTest::newRow("html stray closing tag") << "html" << "</b>abc def" << 5 << "..." << "</b>abc def";
    }
    void truncation()
    {
        QFETCH(QString, function);
        QFETCH(QString, text);
        QFETCH(int, max);
        QFETCH(QString, trailing);
        QFETCH(QString, expected);
        QString got;
        if (function == QLatin1String("chars"))
            got = HtmlUtil::Truncate(text, max, trailing);
        else if (function == QLatin1String("words"))
            got = HtmlUtil::TruncateWords(text, max, trailing);
        else
            got = HtmlUtil::TruncateHtml(text, max, trailing);
        QCOMPARE(got, expected);
    }

    void linkedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<Inline>>("expected");
        QTest::newRow("address in text")
            << "see http://example.com/a?b=1 now" << QList<Inline>{run("see "), link("http://example.com/a?b=1"), run(" now")};
        // The no-break space ends the address and stays with the text that follows.
        QTest::newRow("cyrillic word after address stays out")
            << QString::fromUtf8("http://x.ru\u00a0привет")
            << QList<Inline>{link("http://x.ru"), run(QString::fromUtf8("\u00a0привет"))};
        QTest::newRow("closing punctuation not taken")
            << "(www.example.com/x)." << QList<Inline>{run("("), link("www.example.com/x"), run(").")};
        QTest::newRow("bare domain") << "at site.ru today" << QList<Inline>{run("at "), link("site.ru"), run(" today")};
        // The domain ending must not be followed by another letter, otherwise site.ru would be
        // linked inside site.rus.
        QTest::newRow("domain followed by letters is no match") << "site.rus" << QList<Inline>{run("site.rus")};
        QTest::newRow("e-mail") << "mail a.b@host.org" << QList<Inline>{run("mail "), link("a.b@host.org")};
        // The picture address yields no piece at all. The line break before it disappears as well,
        // while the one after it stays in the next run.
        QTest::newRow("picture address left out, line breaks removed before it")
            << "look\r\nhttp://x.com/p.jpg\nend" << QList<Inline>{run("look"), run("\nend")};
        QTest::newRow("case-insensitive scheme") << "HTTPS://X.COM/" << QList<Inline>{link("HTTPS://X.COM/")};
        // Empty text gives an empty list, not a list with one empty run.
        QTest::newRow("empty") << "" << QList<Inline>{};
    }
    void linkedText()
    {
        QFETCH(QString, text);
        QFETCH(QList<Inline>, expected);
        // A broken pattern would match nothing, so checking it first shows the real cause of a
        // failure.
        QVERIFY(BrowserNavigationService::RE_URL().isValid());
        const QList<Inline> got = BrowserNavigationService::BuildInlines(text);
        // Used only for the failure message, for example run:at |link:site.ru|run: today.
        QStringList g;
        for (const Inline &i : got)
            g << (i.kind == Inline::Kind::Run ? QStringLiteral("run:") : QStringLiteral("link:")) + i.text;
        QVERIFY2(got == expected, qPrintable(g.join(QLatin1Char('|'))));
    }

    void linkPolicy_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected"); // empty: not opened
        QTest::newRow("https") << "https://example.com/a#b" << "https://example.com/a#b";
        // White space around the address is trimmed before it is judged.
        QTest::newRow("http with spaces around") << "  http://example.com/ \n" << "http://example.com/";
        QTest::newRow("mailto") << "mailto:a@b.ru" << "mailto:a@b.ru";
        QTest::newRow("site-relative path") << "/2024/01/post" << "http://127.0.0.1:9/2024/01/post";
        QTest::newRow("relative page") << "page.html?x=1" << "http://127.0.0.1:9/page.html?x=1";
        // The host comes from the address and only the scheme from the base.
        QTest::newRow("protocol-relative") << "//cdn.example.com/x" << "http://cdn.example.com/x";
        QTest::newRow("javascript") << "javascript:alert(1)" << "";
        // A tab inside the scheme name must not get the address past the refusal of javascript.
        QTest::newRow("javascript with tab inside") << "java\tscript:alert(1)" << "";
        QTest::newRow("file") << "file:///etc/passwd" << "";
        QTest::newRow("data") << "data:text/html,<b>x</b>" << "";
        QTest::newRow("empty") << "" << "";
        // The leading {} is the XAML escape for a literal value and is removed; the remaining {x}
        // is then a relative path with its braces percent-encoded.
        QTest::newRow("escaped markup value") << "{}{x}" << "http://127.0.0.1:9/%7Bx%7D";
        QTest::newRow("http without host") << "http:///x" << "";
    }
    void linkPolicy()
    {
        QFETCH(QString, address);
        QFETCH(QString, expected);
        // Supplies the base address for the relative rows, so it has to exist before Resolve is
        // called.
        Veltora::Test::TestEnvironment env(QStringLiteral("http://127.0.0.1:9"));
        const auto url = LinkPolicy::Resolve(address);
        // A refused address has no value and is compared as an empty string, which is how the rows
        // mark it.
        QCOMPARE(url ? url->toString(QUrl::FullyEncoded) : QString(), expected);
    }

    void onUrlClick()
    {
        Veltora::Test::TestEnvironment env(QStringLiteral("http://127.0.0.1:9"));
        // OnUrlClick is a coroutine, so waitFor runs it to its end before the result is checked.
        QVERIFY(QCoro::waitFor(BrowserNavigationService::OnUrlClick(QStringLiteral("www.example.com/a"))));
        QVERIFY(!QCoro::waitFor(BrowserNavigationService::OnUrlClick(QString())));
        // One entry shows two things: the www address was given the http scheme, and the empty
        // address in the second call launched nothing.
        QCOMPARE(env.launchedUris(), QStringList{QStringLiteral("http://www.example.com/a")});
        // Makes the launcher report failure, which OnUrlClick must pass on as false even for an
        // acceptable address.
        Veltora::Platform::Launcher::setHandlerForTests([](const QUrl &) { return false; });
        QVERIFY(!QCoro::waitFor(BrowserNavigationService::OnUrlClick(QStringLiteral("https://x.org"))));
        // The handler is set through a static function and would outlast this test, so it is
        // cleared again.
        Veltora::Platform::Launcher::setHandlerForTests({});
    }

    void reverseConversion_data()
    {
        QTest::addColumn<QString>("xaml");
        QTest::addColumn<QString>("expected");
        // Only a FlowDocument root is converted; another root gives an empty string, just like
        // input that isn't markup.
        QTest::newRow("other root gives nothing") << "<RichTextBlock><Paragraph>x</Paragraph></RichTextBlock>" << "";
        QTest::newRow("not markup gives nothing") << "no markup" << "";
        QTest::newRow("paragraph with run")
            << "<FlowDocument><Paragraph FontSize=\"12\"><Run FontWeight=\"Bold\">x</Run> y</Paragraph></FlowDocument>"
            << "<HTML><BODY><P STYLE=\"font-size:12;\"><SPAN STYLE=\"font-weight:bold;\">x</SPAN> y</P></BODY></HTML>";
        // XAML colours put alpha first, so FF is dropped from #FF112233 and #112233 remains.
        QTest::newRow("colours lose alpha")
            << "<FlowDocument Foreground=\"#FF112233\"><Paragraph>x</Paragraph></FlowDocument>"
            << "<HTML><BODY STYLE=\"color:#112233;\"><P>x</P></BODY></HTML>";
        // XAML lists the sides as left, top, right, bottom, and CSS as top, right, bottom, left.
        // So 1,2.5,3,4 becomes 3 3 4 1, with 2.5 rounded up to 3. The border also brings in the
        // solid style and the mso-element property.
        QTest::newRow("border and thickness")
            << "<FlowDocument><Section BorderThickness=\"1,2.5,3,4\" BorderBrush=\"Red\"><Paragraph>x</Paragraph></Section></FlowDocument>"
            << "<HTML><BODY><DIV STYLE=\"border-width:3 3 4 1;border-color:Red;border-style:solid;mso-element:para-border-div;\"><P>x</P></DIV></BODY></HTML>";
        QTest::newRow("table cells with spans")
            << "<FlowDocument><Table><TableRowGroup><TableRow><TableCell ColumnSpan=\"2\"><Paragraph>c</Paragraph></TableCell></TableRow></TableRowGroup></Table></FlowDocument>"
            << "<HTML><BODY><TABLE><TBODY><TR><TD COLSPAN=\"2\"><P>c</P></TD></TR></TBODY></TABLE></BODY></HTML>";
        // A list without a MarkerStyle becomes UL; Decimal gives OL.
        QTest::newRow("lists by marker")
            << "<FlowDocument><List MarkerStyle=\"Decimal\"><ListItem><Paragraph>a</Paragraph></ListItem></List><List><ListItem><Paragraph>b</Paragraph></ListItem></List></FlowDocument>"
            << "<HTML><BODY><OL><LI><P>a</P></LI></OL><UL><LI><P>b</P></LI></UL></BODY></HTML>";
        // The property element turns into a style on its parent and adds no text. An unknown
        // element such as Hyperlink is dropped together with its content.
        QTest::newRow("property element and unknown element")
            << "<FlowDocument><Paragraph><Paragraph.TextDecorations>u</Paragraph.TextDecorations>x<Hyperlink>gone</Hyperlink></Paragraph></FlowDocument>"
            << "<HTML><BODY><P STYLE=\"text-decoration:underline;\">x</P></BODY></HTML>";
        // Several elements share one tag, for example Section and BlockUIContainer both give DIV,
        // so the original element can't be told from the output.
        QTest::newRow("every mapped element")
            << "<FlowDocument><Section><Paragraph><Span><Bold>b</Bold><Italic>i</Italic><Run>r</Run>"
               "<InlineUIContainer>c</InlineUIContainer></Span></Paragraph></Section>"
               "<BlockUIContainer>k</BlockUIContainer><Table><TableColumn/><TableRowGroup><TableRow><TableCell>"
               "<Paragraph>t</Paragraph></TableCell></TableRow></TableRowGroup></Table></FlowDocument>"
            << "<HTML><BODY><DIV><P><SPAN><B>b</B><I>i</I><SPAN>r</SPAN><SPAN>c</SPAN></SPAN></P></DIV><DIV>k</DIV>"
               "<TABLE><COL/><TBODY><TR><TD><P>t</P></TD></TR></TBODY></TABLE></BODY></HTML>";
        // Reading the XAML decodes the references, so the text has to be escaped again when it is
        // written.
        QTest::newRow("text is escaped")
            << "<FlowDocument><Paragraph>a &lt;b&gt; &amp;</Paragraph></FlowDocument>"
            << "<HTML><BODY><P>a &lt;b&gt; &amp;</P></BODY></HTML>";
    }
    void reverseConversion()
    {
        QFETCH(QString, xaml);
        QFETCH(QString, expected);
        QCOMPARE(HtmlFromXamlConverter::ConvertXamlToHtml(xaml), expected);
    }

    void stringAdditions()
    {
        QCOMPARE(StringHTMLAdditions::XamlStringFromHtml(QString()), QString());
        // The second argument asks for a FlowDocument as the root element.
        QVERIFY(StringHTMLAdditions::XamlStringFromHtml(QStringLiteral("x"), true).startsWith(QStringLiteral("<FlowDocument")));
        // The line break and the indentation after it are removed without leaving a space, which
        // joins "big" and "world".
        QCOMPARE(StringHTMLAdditions::PlainStringFromHtml(
                     QStringLiteral("<p class=\"a\">Hello <b>big</b>\r\n  world</p><br/>")),
                 QStringLiteral("Hello bigworld"));
    }
};

QTEST_GUILESS_MAIN(TestHtmlUtil)
#include "tst_htmlutil.moc"
