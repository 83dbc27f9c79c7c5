/*
 * Converts small pieces of HTML and compares the resulting XAML, as exact text, with what is
 * written beside them. One shared table of input and expected output feeds two checks: the output
 * equals the expected text, and the output with its namespace parses as XML and serializes to the
 * same string. Further slots cover the root element, the fragment markers, the decimal point under
 * another locale, the base font size, and very deep or unbalanced input. Qt Test calls the slot
 * ending in _data first and then runs its partner once for each row, so the column names in the
 * two must agree.
 */
#include "HtmlTestDump.h"
#include "html/HtmlToXamlConverter.h"

#include <QtTest>

using namespace Veltora::Html;

namespace {

// Start of an expected cell, left without its closing bracket so that a row can append RowSpan or
// ColumnSpan, or close it at once.
const QString Cell = QStringLiteral("<TableCell BorderThickness=\"1,1,1,1\" BorderBrush=\"Black\"");

// The false asks for the RichTextBlock root that rtb() writes. Stripping the namespace keeps it
// out of the expected strings; checks that need the namespace call the converter directly.
QString convert(const QString &html, double baseFontSize = DefaultFontSize)
{
    return Test::stripNamespace(HtmlToXamlConverter::ConvertHtmlToXaml(html, false, baseFontSize));
}

// The comparison is on text, so a root without children has to be spelled in the self-closing form
// the serializer uses. An open and close pair would not match.
QString rtb(const QString &inner)
{
    return inner.isEmpty() ? QStringLiteral("<RichTextBlock />")
                           : QStringLiteral("<RichTextBlock>") + inner + QStringLiteral("</RichTextBlock>");
}

} // namespace

// Qt Test runs the private slots as test functions. addRows() sits in the plain private part so
// that it is not taken for a test itself.
class TestHtmlConverter : public QObject
{
    Q_OBJECT
private:
    // Both markup_data() and markupReadsBack_data() fill their tables from here, so a new row is
    // checked twice. Attribute order counts in the expected text, because nothing is normalized
    // before comparing.
    void addRows()
    {
        // Columns have to exist before the first newRow(), and each row must stream its values in
        // this order and with these types.
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");

        // document and blocks
        QTest::newRow("empty") << "" << rtb("<Paragraph />");
        QTest::newRow("plain text") << "hello" << rtb("<Paragraph>hello</Paragraph>");
        QTest::newRow("paragraphs directly under the root")
            << "<html><body><p>a</p><p>b</p></body></html>" << rtb("<Paragraph>a</Paragraph><Paragraph>b</Paragraph>");
        // A div turns into whatever its content needs. Inline content makes it a paragraph, a
        // block inside makes it vanish, and a block inside plus formatting of its own makes it a
        // Section that carries the formatting.
        QTest::newRow("div with inline content is a paragraph")
            << "<div>a <b>b</b></div>" << rtb("<Paragraph>a <Run FontWeight=\"bold\">b</Run></Paragraph>");
        QTest::newRow("div around a paragraph is flattened") << "<div><p>x</p></div>" << rtb("<Paragraph>x</Paragraph>");
        QTest::newRow("formatted div is a section")
            << "<div style='text-align:center'><p>x</p></div>"
            << rtb("<Section TextAlignment=\"center\"><Paragraph>x</Paragraph></Section>");
        // XAML would collapse ordinary spaces, so the three spaces come out as three no-break
        // spaces. The block inside forces a Section, which then holds the font in place of a
        // Paragraph.
        QTest::newRow("pre with blocks is a monospaced section keeping its spaces")
            << "<pre><p>x   y</p></pre>"
            << rtb(QString::fromUtf8("<Section FontFamily=\"Courier New\" FontSize=\"14\" TextAlignment=\"Left\"><Paragraph>x\u00a0\u00a0\u00a0y</Paragraph></Section>"));
        QTest::newRow("pre with text is a paragraph")
            << "<pre>x</pre>" << rtb("<Paragraph FontFamily=\"Courier New\" FontSize=\"14\" TextAlignment=\"Left\">x</Paragraph>");
        QTest::newRow("text between paragraphs is an implicit paragraph")
            << "<p>a</p>text<p>b</p>" << rtb("<Paragraph>a</Paragraph><Paragraph>text</Paragraph><Paragraph>b</Paragraph>");
        QTest::newRow("white space between paragraphs adds nothing")
            << "<p>a</p> \n <p>b</p>" << rtb("<Paragraph>a</Paragraph><Paragraph>b</Paragraph>");
        QTest::newRow("script and style dropped")
            << "<p>a</p><script>x()</script><style>i{color:red}</style>" << rtb("<Paragraph>a</Paragraph>");
        // A cell outside a table loses its tag but not its text, and the paragraph after it must
        // not be swallowed.
        QTest::newRow("content after a stray cell is kept")
            << "<p>a</p><td>b</td><p>c</p>" << rtb("<Paragraph>a</Paragraph><Paragraph>b</Paragraph><Paragraph>c</Paragraph>");
        QTest::newRow("stray row keeps its cells' content")
            << "<div><tr><td>a</td></tr>b</div>" << rtb("<Paragraph>a</Paragraph><Paragraph>b</Paragraph>");
        QTest::newRow("blockquote like a div, marker passes through")
            << "<blockquote><p>[bq]x</p></blockquote>" << rtb("<Paragraph>[bq]x</Paragraph>");
        // Only the element and its content go; the text on both sides still joins into one
        // paragraph, giving ab.
        QTest::newRow("unknown openable element dropped with content")
            << "<p>a<iframe src=v>x</iframe>b</p>" << rtb("<Paragraph>ab</Paragraph>");
        // Without an end mark the comment runs to the end of the input, so the paragraph after it
        // is lost as well.
        QTest::newRow("unterminated comment keeps what came before")
            << "<p>a</p><!--b<p>c</p>" << rtb("<Paragraph>a</Paragraph>");

        // element properties
        QTest::newRow("heading size, bold run without size")
            << "<h2>T <b>x</b></h2>" << rtb("<Paragraph FontSize=\"42.667\">T <Run FontWeight=\"bold\">x</Run></Paragraph>");
        // Sizes that are not whole are written with three decimals, and whole ones without a
        // decimal point.
        QTest::newRow("every heading size")
            << "<h1>a</h1><h3>b</h3><h4>c</h4><h5>d</h5><h6>e</h6>"
            << rtb("<Paragraph FontSize=\"72\">a</Paragraph><Paragraph FontSize=\"32\">b</Paragraph>"
                   "<Paragraph FontSize=\"22.667\">c</Paragraph><Paragraph FontSize=\"20\">d</Paragraph>"
                   "<Paragraph FontSize=\"18.667\">e</Paragraph>");
        // The font matches that of pre, but TextAlignment belongs to blocks and is left off a Run.
        QTest::newRow("samp run has no alignment")
            << "<p><samp>x</samp></p>" << rtb("<Paragraph><Run FontFamily=\"Courier New\" FontSize=\"14\">x</Run></Paragraph>");
        // One unit of the size attribute counts as 4, so 3 gives 12. The output order is
        // Foreground, FontFamily, FontSize, although the input names face, size and colour.
        QTest::newRow("font element attributes")
            << "<p><font face='Arial' size='3' color='#f00'>x</font></p>"
            << rtb("<Paragraph><Run Foreground=\"#f00\" FontFamily=\"Arial\" FontSize=\"12\">x</Run></Paragraph>");
        // Sizes are held between 1 and 1000. Here 0 times 4 is 0 and is raised to 1; in the next
        // row 300 times 4 is 1200 and is lowered to 1000.
        QTest::newRow("font size 0 gives 1") << "<p><font size=0>x</font></p>" << rtb("<Paragraph><Run FontSize=\"1\">x</Run></Paragraph>");
        QTest::newRow("font size 300 gives 1000") << "<p><font size=300>x</font></p>" << rtb("<Paragraph><Run FontSize=\"1000\">x</Run></Paragraph>");
        QTest::newRow("font size with sign") << "<p><font size=+1>x</font></p>" << rtb("<Paragraph><Run FontSize=\"4\">x</Run></Paragraph>");
        // A value that cannot be read drops the FontSize attribute alone. The Run stays, now
        // without attributes.
        QTest::newRow("font size not a number") << "<p><font size=big>x</font></p>" << rtb("<Paragraph><Run>x</Run></Paragraph>");
        QTest::newRow("fractional font size in the invariant form")
            << "<p><font size=2.5>x</font></p>" << rtb("<Paragraph><Run FontSize=\"10\">x</Run></Paragraph>");
        QTest::newRow("underline on inline") << "<p><u>x</u></p>" << rtb("<Paragraph><Run TextDecorations=\"Underline\">x</Run></Paragraph>");
        // The same decoration that gives TextDecorations on a Run is left out on a Paragraph.
        QTest::newRow("underline on block ignored") << "<p style='text-decoration:underline'>x</p>" << rtb("<Paragraph>x</Paragraph>");
        QTest::newRow("heading style overrides default size")
            << "<h1 style='font-size:20px'>x</h1>" << rtb("<Paragraph FontSize=\"20\">x</Paragraph>");
        // The default base size is 16, so 1.5 times 16 gives 24.
        QTest::newRow("em refers to the base size") << "<p style='font-size:1.5em'>x</p>" << rtb("<Paragraph FontSize=\"24\">x</Paragraph>");
        // The h3 sets 32 and the span takes half of that, 16. Measured from the base size it would
        // be 8.
        QTest::newRow("percent refers to the parent")
            << "<h3><span style='font-size:50%'>x</span></h3>"
            << rtb("<Paragraph FontSize=\"32\"><Run FontSize=\"16\">x</Run></Paragraph>");
        QTest::newRow("width on paragraph ignored") << "<p style='width:10px'>x</p>" << rtb("<Paragraph>x</Paragraph>");
        QTest::newRow("background on span ignored")
            << "<p><span style='background-color:red'>x</span></p>" << rtb("<Paragraph><Run>x</Run></Paragraph>");
        // This brace value is written by the converter itself and has to stay unescaped to work as
        // a resource reference. The same text arriving from a font colour attribute is escaped, as
        // a row further down shows.
        QTest::newRow("mark uses the accent reference")
            << "<p><mark>x</mark></p>" << rtb("<Paragraph><Run Foreground=\"{StaticResource PhoneAccentBrush}\">x</Run></Paragraph>");

        // inlines and links
        QTest::newRow("span with nested inline")
            << "<p><b>x<i>y</i></b></p>"
            << rtb("<Paragraph><Span FontWeight=\"bold\">x<Run FontStyle=\"italic\">y</Run></Span></Paragraph>");
        // The parser turns the reference into a plain ampersand and the serializer writes it as a
        // reference again, so the output looks like the input. The leading space survives, and the
        // address goes into both Name and NavigateUri.
        QTest::newRow("link keeps its address as written, references read once")
            << "<p><a href=' /a?b=1&amp;c#f'>t</a></p>"
            << rtb("<Paragraph><Hyperlink Name=\" /a?b=1&amp;c#f\" NavigateUri=\" /a?b=1&amp;c#f\">t</Hyperlink></Paragraph>");
        QTest::newRow("link name in capitals") << "<p><a HREF=u>t</a></p>" << rtb("<Paragraph><Hyperlink Name=\"u\" NavigateUri=\"u\">t</Hyperlink></Paragraph>");
        // What decides is whether href is present, not what it holds: without it a Run comes out,
        // while an empty one in the next row still gives a Hyperlink.
        QTest::newRow("link without href is a run") << "<p><a name=x>t</a></p>" << rtb("<Paragraph><Run>t</Run></Paragraph>");
        QTest::newRow("link with empty href") << "<p><a href=''>t</a></p>" << rtb("<Paragraph><Hyperlink Name=\"\" NavigateUri=\"\">t</Hyperlink></Paragraph>");
        // A paragraph cannot hold another block here, so the div becomes a LineBreak followed by a
        // Run.
        QTest::newRow("block inside inline content starts a line")
            << "<h4>a<div>b</div></h4>" << rtb("<Paragraph FontSize=\"22.667\">a<LineBreak /><Run>b</Run></Paragraph>");
        // Outside pre a no-break space is levelled to an ordinary one, whether typed or written as
        // a reference. In pre the change goes the other way.
        QTest::newRow("no-break space and its reference become a space")
            << QString::fromUtf8("<p>a\u00a0b&nbsp;c</p>") << rtb("<Paragraph>a b c</Paragraph>");
        // The characters U+007F and U+0085 vanish without leaving a space, so the letters close
        // up.
        QTest::newRow("control characters removed") << QString::fromUtf8("<p>a\u007fb\u0085c</p>") << rtb("<Paragraph>abc</Paragraph>");
        // The rule is imitated by a line of dashes with a LineBreak on each side, which keeps
        // everything in one paragraph.
        QTest::newRow("line break and rule")
            << "<p>a<br>b<hr>c</p>"
            << rtb("<Paragraph>a<LineBreak />b<LineBreak />----------------------<LineBreak />c</Paragraph>");

        // data never becomes markup
        QTest::newRow("address starting with a brace is escaped")
            << "<p><a href='{Binding X}'>t</a></p>"
            << rtb("<Paragraph><Hyperlink Name=\"{}{Binding X}\" NavigateUri=\"{}{Binding X}\">t</Hyperlink></Paragraph>");
        // A XAML attribute value that starts with an opening brace is read as a markup extension.
        // The {} prefix marks it as plain text, so input cannot name a resource or a binding.
        QTest::newRow("colour attribute starting with a brace is escaped")
            << "<p><font color='{StaticResource PhoneAccentBrush}'>t</font></p>"
            << rtb("<Paragraph><Run Foreground=\"{}{StaticResource PhoneAccentBrush}\">t</Run></Paragraph>");
        // The quotes must come out as references. Written as they are, they would end the
        // attribute and turn the rest into a Foreground attribute of its own.
        QTest::newRow("quotes in a value stay inside it")
            << "<p><a href='x\" Foreground=\"Red'>t</a></p>"
            << rtb("<Paragraph><Hyperlink Name=\"x&quot; Foreground=&quot;Red\" NavigateUri=\"x&quot; Foreground=&quot;Red\">t</Hyperlink></Paragraph>");
        QTest::newRow("markup in text is text")
            << "<p>&lt;Run&gt; <b>x</b></p>" << rtb("<Paragraph>&lt;Run&gt; <Run FontWeight=\"bold\">x</Run></Paragraph>");

        // pictures
        QTest::newRow("image in a paragraph")
            << "<p>a<img src='p.jpg'>b</p>"
            << rtb("<Paragraph>a<LineBreak /><InlineUIContainer><Image Tag=\"p.jpg\" /></InlineUIContainer>b</Paragraph>");
        // Nothing is added, not even the LineBreak that otherwise goes before a picture. In the
        // next row the image stands outside any paragraph, and the implicit paragraph made for it
        // remains, empty.
        QTest::newRow("image without src adds nothing") << "<p><img>x</p>" << rtb("<Paragraph>x</Paragraph>");
        QTest::newRow("orphan image without src leaves an empty paragraph")
            << "<p>a</p><img>" << rtb("<Paragraph>a</Paragraph><Paragraph />");
        // The LineBreak is written even when the picture is the first thing in its paragraph.
        QTest::newRow("orphan image")
            << "<p>a</p><img src=x.png>"
            << rtb("<Paragraph>a</Paragraph><Paragraph><LineBreak /><InlineUIContainer><Image Tag=\"x.png\" /></InlineUIContainer></Paragraph>");
        // JPEG data given in the address is skipped together with its LineBreak, leaving the
        // paragraph empty. PNG data, in the next row, passes through unchanged.
        QTest::newRow("embedded jpeg dropped") << "<p><img src='data:image/jpeg;base64,AAA'></p>" << rtb("<Paragraph />");
        QTest::newRow("embedded png kept")
            << "<p><img src='data:image/png;base64,AAA'></p>"
            << rtb("<Paragraph><LineBreak /><InlineUIContainer><Image Tag=\"data:image/png;base64,AAA\" /></InlineUIContainer></Paragraph>");
        QTest::newRow("image size attributes ignored")
            << "<p><img src=a width=10 height=20></p>"
            << rtb("<Paragraph><LineBreak /><InlineUIContainer><Image Tag=\"a\" /></InlineUIContainer></Paragraph>");
        // Only the style sets the size, unlike the attributes in the row above. 15 points times
        // 4/3 gives 20, and Height is written before Width whatever the order in the style.
        QTest::newRow("image style size")
            << "<p><img src=a style='width:10px;height:15pt'></p>"
            << rtb("<Paragraph><LineBreak /><InlineUIContainer><Image Tag=\"a\" Height=\"20\" Width=\"10\" /></InlineUIContainer></Paragraph>");

        // lists
        QTest::newRow("bulleted list")
            << "<ul><li>a</li><li>b</li></ul>"
            << rtb(QString::fromUtf8("<Paragraph><Span>\u2003\u2022 a</Span><LineBreak /><Span>\u2003\u2022 b</Span></Paragraph>"));
        // The second item closes the first, which has no end tag. A list is one Paragraph with a
        // Span per item, each opening with an em space and then a bullet or a number.
        QTest::newRow("numbered list")
            << "<ol><li>a<li>b</ol>"
            << rtb(QString::fromUtf8("<Paragraph><Span>\u20031. a</Span><LineBreak /><Span>\u20032. b</Span></Paragraph>"));
        // Text that is not in an item is dropped, which leaves the root without children.
        QTest::newRow("list without items adds nothing") << "<ul>text</ul>" << rtb("");
        // Each level adds one em space before the bullet. The inner items lie inside the Span of
        // the item that holds them, so their first LineBreak is inside it too.
        QTest::newRow("nested list on lines of its own, indented")
            << "<ul><li>a<ul><li>b</li><li>c</li></ul></li><li>d</li></ul>"
            << rtb(QString::fromUtf8("<Paragraph><Span>\u2003\u2022 a<LineBreak /><Span>\u2003\u2003\u2022 b</Span><LineBreak />"
                                     "<Span>\u2003\u2003\u2022 c</Span></Span><LineBreak /><Span>\u2003\u2022 d</Span></Paragraph>"));
        // Neighbouring items without a list are gathered into one bulleted paragraph instead of
        // one paragraph each.
        QTest::newRow("orphan items")
            << "<li>a</li><li>b</li>"
            << rtb(QString::fromUtf8("<Paragraph><Span>\u2003\u2022 a</Span><LineBreak /><Span>\u2003\u2022 b</Span></Paragraph>"));
        QTest::newRow("list style on the list paragraph")
            << "<ol style='color:red'><li>a</li></ol>"
            << rtb(QString::fromUtf8("<Paragraph Foreground=\"red\"><Span>\u20031. a</Span></Paragraph>"));

        // tables
        QTest::newRow("single cell table is its content")
            << "<table><tr><td><p>x</p></td></tr></table>" << rtb("<Paragraph>x</Paragraph>");
        // Expected table when no width is known: no TableColumn and no ColumnSpan. Later rows cut
        // pieces off by length, 7 characters for the opening Table tag and 8 for the closing one,
        // so its two ends must keep their form.
        const QString twoCells = QStringLiteral("<Table><TableRowGroup><TableRow>") + Cell
            + QStringLiteral("><Paragraph>a</Paragraph></TableCell>") + Cell
            + QStringLiteral("><Paragraph>b</Paragraph></TableCell></TableRow></TableRowGroup></Table>");
        QTest::newRow("two cells without widths") << "<table><tr><td>a</td><td>b</td></tr></table>" << rtb(twoCells);
        QTest::newRow("white space between table tags")
            << "<table>\n  <tr>\n <td>a</td>\n<td>b</td>\n</tr>\n</table>\n" << rtb(twoCells);
        QTest::newRow("tbody gives one row group")
            << "<table><tbody><tr><td>a</td><td>b</td></tr></tbody></table>" << rtb(twoCells);
        // A group without rows is left out, and the loose row still gets a group of its own, so
        // the result equals that of the plain table.
        QTest::newRow("empty tbody gives none")
            << "<table><tbody></tbody><tr><td>a</td><td>b</td></tr></table>" << rtb(twoCells);
        // 37.5 points times 4/3 gives 50. Once widths are known the columns are listed and every
        // cell states its ColumnSpan, even when it is 1.
        QTest::newRow("measured widths")
            << "<table><tr><td width=100>a</td><td style='width:37.5pt'>b</td></tr></table>"
            << rtb(QStringLiteral("<Table><TableColumn Width=\"100\" /><TableColumn Width=\"50\" /><TableRowGroup><TableRow>")
                   + Cell + QStringLiteral(" ColumnSpan=\"1\"><Paragraph>a</Paragraph></TableCell>") + Cell
                   + QStringLiteral(" ColumnSpan=\"1\"><Paragraph>b</Paragraph></TableCell></TableRow></TableRowGroup></Table>"));
        // The first cell covers 0 to 50 in both rows, so c starts at 50 and ends at 150. That is
        // exactly the second column, hence a ColumnSpan of 1. Started at 0 it would match no
        // column edge.
        QTest::newRow("row span moves the next row past the covered column")
            << "<table><tr><td width=50 rowspan=2>a</td><td width=100>b</td></tr><tr><td width=100>c</td></tr></table>"
            << rtb(QStringLiteral("<Table><TableColumn Width=\"50\" /><TableColumn Width=\"100\" /><TableRowGroup><TableRow>")
                   + Cell + QStringLiteral(" RowSpan=\"2\" ColumnSpan=\"1\"><Paragraph>a</Paragraph></TableCell>") + Cell
                   + QStringLiteral(" ColumnSpan=\"1\"><Paragraph>b</Paragraph></TableCell></TableRow><TableRow>") + Cell
                   + QStringLiteral(" ColumnSpan=\"1\"><Paragraph>c</Paragraph></TableCell></TableRow></TableRowGroup></Table>"));
        // The first row puts column edges at 50 and 100. The cell below is 100 wide and reaches
        // the second edge, so it spans two columns without any colspan in the input.
        QTest::newRow("column span over two columns")
            << "<table><tr><td width=50>a</td><td width=50>b</td></tr><tr><td width=100>c</td></tr></table>"
            << rtb(QStringLiteral("<Table><TableColumn Width=\"50\" /><TableColumn Width=\"50\" /><TableRowGroup><TableRow>")
                   + Cell + QStringLiteral(" ColumnSpan=\"1\"><Paragraph>a</Paragraph></TableCell>") + Cell
                   + QStringLiteral(" ColumnSpan=\"1\"><Paragraph>b</Paragraph></TableCell></TableRow><TableRow>") + Cell
                   + QStringLiteral(" ColumnSpan=\"2\"><Paragraph>c</Paragraph></TableCell></TableRow></TableRowGroup></Table>"));
        // mid(7) cuts the opening Table tag off twoCells so that the columns can be put between it
        // and the row group. The col elements have no width, so the cells get no ColumnSpan.
        QTest::newRow("columns from col elements")
            << "<table><colgroup><col><col></colgroup><tr><td>a</td><td>b</td></tr></table>"
            << rtb(QStringLiteral("<Table><TableColumn /><TableColumn />") + twoCells.mid(7));
        // Text that is in no cell has no place in the table, so it moves into a paragraph in
        // front.
        QTest::newRow("text inside a table shows before it")
            << "<table>x<tr><td>a</td><td>b</td></tr></table>" << rtb(QStringLiteral("<Paragraph>x</Paragraph>") + twoCells);
        // content real articles carry
        QTest::newRow("script content is raw text")
            << "<script>for(i=0;i<n;i++){}</script><p>b</p>" << rtb("<Paragraph>b</Paragraph>");
        // The bracket in the selector must not count as markup; the sheet ends at its own end tag
        // and adds no text.
        QTest::newRow("style content is raw text")
            << "<style>p>b{color:red}</style><p>b</p>" << rtb("<Paragraph>b</Paragraph>");
        // The end tag is found whatever its case, and the less-than sign before b opens no
        // element.
        QTest::newRow("script end tag in capitals")
            << "<SCRIPT>if(a<b)x()</SCRIPT>c" << rtb("<Paragraph>c</Paragraph>");
        // The inner list has no item around it, so its Span stands beside the first one, not
        // inside it. It is still indented by a second em space.
        QTest::newRow("list directly inside a list keeps its items")
            << "<ul><li>a</li><ul><li>b</li></ul></ul>"
            << rtb(QString::fromUtf8("<Paragraph><Span>\u2003\u2022 a</Span><LineBreak /><Span>\u2003\u2003\u2022 b</Span></Paragraph>"));
        // The item already lies in a Paragraph, so its paragraphs turn into Runs. The first
        // follows the bullet directly and a LineBreak separates the second.
        QTest::newRow("paragraphs inside an item stay apart")
            << "<ul><li><p>a</p><p>b</p></li></ul>"
            << rtb(QString::fromUtf8("<Paragraph><Span>\u2003\u2022 <Run>a</Run><LineBreak /><Run>b</Run></Span></Paragraph>"));
        QTest::newRow("definition list terms and definitions on their own lines")
            << QString::fromUtf8("<dl><dt>Термин</dt><dd>Определение</dd></dl>")
            << rtb(QString::fromUtf8("<Paragraph><Run>Термин</Run><LineBreak /><Run>Определение</Run></Paragraph>"));
        // The line feed becomes a LineBreak, and the two spaces after it become no-break spaces so
        // that the indent stays visible.
        QTest::newRow("pre keeps its line breaks and leading spaces")
            << "<pre>a\n  b</pre>"
            << rtb(QString::fromUtf8("<Paragraph FontFamily=\"Courier New\" FontSize=\"14\" TextAlignment=\"Left\">a<LineBreak />\u00a0\u00a0b</Paragraph>"));
        QTest::newRow("pre drops the line feed right after its start tag")
            << "<pre>\nx</pre>" << rtb("<Paragraph FontFamily=\"Courier New\" FontSize=\"14\" TextAlignment=\"Left\">x</Paragraph>");
        // Keeping spaces has to end with the pre element; otherwise the three spaces here would
        // come out as three no-break spaces.
        QTest::newRow("white space after pre collapses again") << "<pre>a</pre><p>b   c</p>"
            << rtb("<Paragraph FontFamily=\"Courier New\" FontSize=\"14\" TextAlignment=\"Left\">a</Paragraph><Paragraph>b c</Paragraph>");
        QTest::newRow("picture inside a link stays inside it")
            << "<p><a href='u'><img src='p.jpg'></a></p>"
            << rtb("<Paragraph><Hyperlink Name=\"u\" NavigateUri=\"u\"><LineBreak /><InlineUIContainer><Image Tag=\"p.jpg\" /></InlineUIContainer></Hyperlink></Paragraph>");
        QTest::newRow("tt is inline") << "<p>a<tt>b</tt>c</p>" << rtb("<Paragraph>a<Run>b</Run>c</Paragraph>");
        // The text after the element must join the same paragraph. If tt counted as a block, y
        // would get a paragraph of its own.
        QTest::newRow("tt at block level starts no paragraph") << "<tt>x</tt>y" << rtb("<Paragraph><Run>x</Run>y</Paragraph>");
        QTest::newRow("code, kbd and var are inline")
            << "<p>a<code>b</code><kbd>c</kbd><var>d</var>e</p>" << rtb("<Paragraph>a<Run>b</Run><Run>c</Run><Run>d</Run>e</Paragraph>");
        QTest::newRow("reference in an address decoded once")
            << "<p><a href='/a?x=1&amp;y=2'>t</a></p>"
            << rtb("<Paragraph><Hyperlink Name=\"/a?x=1&amp;y=2\" NavigateUri=\"/a?x=1&amp;y=2\">t</Hyperlink></Paragraph>");
        // The references have to be decoded before the style is split into declarations, since
        // each of them ends in a semicolon. The quotes around the colour are then removed by the
        // CSS reading.
        QTest::newRow("reference in a style decoded once")
            << "<p><span style='color:&quot;red&quot;;font-weight:bold'>x</span></p>"
            << rtb("<Paragraph><Run Foreground=\"red\" FontWeight=\"bold\">x</Run></Paragraph>");
        // The middle piece decodes to an ampersand followed by lt and a semicolon, and must stay
        // that text. A second decoding would turn it into a less-than sign.
        QTest::newRow("references in text decoded once")
            << "<p>&lt;b&gt; &amp;lt; &#1071;</p>" << rtb(QString::fromUtf8("<Paragraph>&lt;b&gt; &amp;lt; Я</Paragraph>"));

        // faults the rows above would let through
        QTest::newRow("center is a block") << "<center>a</center>b" << rtb("<Paragraph>a</Paragraph><Paragraph>b</Paragraph>");
        // 0.5 times the inherited 16 gives 8. Taken from the heading's own default of 72 it would
        // be 36.
        QTest::newRow("em on a heading refers to the inherited size")
            << "<h1 style='font-size:0.5em'>x</h1>" << rtb("<Paragraph FontSize=\"8\">x</Paragraph>");
        QTest::newRow("picture address starting with a brace is escaped")
            << "<p><img src='{Binding X}'></p>"
            << rtb("<Paragraph><LineBreak /><InlineUIContainer><Image Tag=\"{}{Binding X}\" /></InlineUIContainer></Paragraph>");
        QTest::newRow("font face starting with a brace is escaped")
            << "<p><font face='{Binding X}'>t</font></p>" << rtb("<Paragraph><Run FontFamily=\"{}{Binding X}\">t</Run></Paragraph>");
        // Style values are lower-cased on reading, unlike the face attribute in the row above, so
        // the name comes out in small letters. The escape is still needed.
        QTest::newRow("style font family starting with a brace is escaped")
            << "<p><span style='font-family:{Binding X}'>t</span></p>" << rtb("<Paragraph><Run FontFamily=\"{}{binding x}\">t</Run></Paragraph>");
        // A row span that is no number is passed on as text, so it needs the same escape as an
        // address.
        QTest::newRow("row span starting with a brace is escaped")
            << "<table><tr><td rowspan='{X}'>a</td><td>b</td></tr></table>"
            << rtb(QStringLiteral("<Table><TableRowGroup><TableRow>") + Cell
                   + QStringLiteral(" RowSpan=\"{}{X}\"><Paragraph>a</Paragraph></TableCell>") + Cell
                   + QStringLiteral("><Paragraph>b</Paragraph></TableCell></TableRow></TableRowGroup></Table>"));
        QTest::newRow("comment holding a closing tag start") << "<!--a</b>c-->x" << rtb("<Paragraph>x</Paragraph>");
        // The white space between the items takes no number and adds no text.
        QTest::newRow("numbered list written on several lines")
            << "<ol>\n<li>a</li>\n<li>b</li>\n</ol>"
            << rtb(QString::fromUtf8("<Paragraph><Span>\u20031. a</Span><LineBreak /><Span>\u20032. b</Span></Paragraph>"));
        QTest::newRow("fractional measured widths")
            << "<table><tr><td width=10.5>a</td><td width=20.25>b</td></tr></table>"
            << rtb(QStringLiteral("<Table><TableColumn Width=\"10.5\" /><TableColumn Width=\"20.25\" /><TableRowGroup><TableRow>")
                   + Cell + QStringLiteral(" ColumnSpan=\"1\"><Paragraph>a</Paragraph></TableCell>") + Cell
                   + QStringLiteral(" ColumnSpan=\"1\"><Paragraph>b</Paragraph></TableCell></TableRow></TableRowGroup></Table>"));
        // chopped(8) removes the closing Table tag so that a second row group can follow in the
        // same table. The footer gets its own group, after the rows.
        QTest::newRow("footer after rows is kept")
            << "<table><tr><td>a</td><td>b</td></tr><tfoot><tr><td>c</td></tr></tfoot></table>"
            << rtb(twoCells.chopped(8) + QStringLiteral("<TableRowGroup><TableRow>") + Cell
                   + QStringLiteral("><Paragraph>c</Paragraph></TableCell></TableRow></TableRowGroup></Table>"));
    }

private slots:
    void markup_data() { addRows(); }
    // Runs once per row. QCOMPARE prints both strings on a mismatch, and Qt Test adds the row
    // name.
    void markup()
    {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        QCOMPARE(convert(html), expected);
    }

    // Whatever the input, the markup is well-formed and reads back the same.
    void markupReadsBack_data() { addRows(); }
    // Fetches the input alone, since the output is compared with itself after a trip through the
    // XML reader. It does not go through convert(), because the namespace has to be there for the
    // last check.
    void markupReadsBack()
    {
        QFETCH(QString, html);
        const QString xml = HtmlToXamlConverter::ConvertHtmlToXaml(html, false);
        QString error;
        const auto doc = XmlDocument::fromString(xml, true, &error);
        // QVERIFY2 leaves the function on failure, so the lines below never use a null document,
        // and the parser's message says what was wrong.
        QVERIFY2(doc, qPrintable(error));
        // Equal text means that reading lost or changed nothing the serializer shows, such as
        // references, quotes and no-break spaces.
        QCOMPARE(doc->toString(), xml);
        QCOMPARE(doc->documentElement()->namespaceUri(), HtmlToXamlConverter::XamlNamespace());
    }

    // Passing true gives a FlowDocument root in place of RichTextBlock. The raw output is
    // compared, so the namespace declaration is checked as well.
    void rootAndNamespace()
    {
        const QString xml = HtmlToXamlConverter::ConvertHtmlToXaml(QStringLiteral("x"), true);
        QCOMPARE(xml, QStringLiteral("<FlowDocument xmlns=\"http://schemas.microsoft.com/winfx/2006/xaml/presentation\">"
                                     "<Paragraph>x</Paragraph></FlowDocument>"));
    }

    // A marker picks the inline element that holds it, and that element's content becomes the
    // result under a bare Span instead of the usual root.
    void fragmentMarkers_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        // The marker selects but does not cut: the a in front of it is still in the result.
        QTest::newRow("start marker in a paragraph")
            << "<p>a<!--StartFragment--><b>b</b>c</p>" << "<Span>a<Run FontWeight=\"bold\">b</Run>c</Span>";
        QTest::newRow("start marker in a span gives that span")
            << "<p>z<span><i>q</i><!--StartFragment-->a</span></p>" << "<Span><Run FontStyle=\"italic\">q</Run>a</Span>";
        // The b element is the parent here, so the a before it is gone, and so is the bold weight,
        // which belonged to the element and not to its content.
        QTest::newRow("end marker alone gives its parent's content")
            << "<p>a<b>b<!--EndFragment--></b></p>" << "<Span>b</Span>";
        // With no inline parent to pick, the whole document comes back under its normal root.
        QTest::newRow("marker at block level clears the slot") << "<!--StartFragment--><p>a</p>" << rtb("<Paragraph>a</Paragraph>");
    }
    void fragmentMarkers()
    {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        QCOMPARE(convert(html), expected);
    }

    // Russian writes a comma as its decimal sign, so a conversion that followed the default locale
    // would misread or miswrite these numbers. 1.55 times 16 gives 24.8 and 1.25 times 4 gives 5,
    // while 2,5 is no number and leaves its Run without a size.
    void numbersIgnoreLocale()
    {
        // A QLocale made without arguments takes the current default, so this must come before
        // setDefault().
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        const QString xml = convert(QStringLiteral("<p style='font-size:1.55em'><font size='2,5'>a</font>"
                                                   "<font size='1.25'>b</font></p>"));
        const QString table = convert(QStringLiteral("<table><tr><td width='10.5'>a</td><td width=20>b</td></tr></table>"));
        // Restored before the checks, because a failing check returns at once and would leave the
        // Russian locale set for the tests that follow.
        QLocale::setDefault(saved);
        QCOMPARE(xml, rtb("<Paragraph FontSize=\"24.8\"><Run>a</Run><Run FontSize=\"5\">b</Run></Paragraph>"));
        QVERIFY2(table.startsWith(QStringLiteral("<RichTextBlock><Table><TableColumn Width=\"10.5\" />")), qPrintable(table));
    }

    // 2 times 20 gives 40. A base size of -1 is replaced by the default, so 2 times 16 gives 32.
    void baseFontSize()
    {
        QCOMPARE(convert(QStringLiteral("<p style='font-size:2em'>x</p>"), 20),
                 rtb("<Paragraph FontSize=\"40\">x</Paragraph>"));
        QCOMPARE(convert(QStringLiteral("<p style='font-size:2em'>x</p>"), -1),
                 rtb("<Paragraph FontSize=\"32\">x</Paragraph>"));
    }

    // Each input finishes with the word end, which the test looks for in the output. The rows are
    // built by repetition, so depth or length can be raised by changing one number.
    void malformedInputEnds_data()
    {
        QTest::addColumn<QString>("html");
        // One nested call per element would need 50000 stack frames, enough to exhaust an ordinary
        // stack.
        QTest::newRow("deep divs") << QStringLiteral("<div>").repeated(50000) + QStringLiteral("end");
        QTest::newRow("deep spans") << QStringLiteral("<span>x").repeated(50000) + QStringLiteral("end");
        QTest::newRow("deep lists") << QStringLiteral("<ul><li>").repeated(20000) + QStringLiteral("end");
        QTest::newRow("deep tables") << QStringLiteral("<table><tr><td>a<td>").repeated(5000) + QStringLiteral("end");
        QTest::newRow("unbalanced") << QStringLiteral("</b><p></i><b><li></table><td>").repeated(5000) + QStringLiteral("end");
        // The style text is 10 times 50000 characters long. A copy of it for each of the 5000
        // paragraphs would come to 2.5 billion characters.
        QTest::newRow("huge attribute carried into many blocks")
            << QStringLiteral("<span style='") + QStringLiteral("color:red;").repeated(50000) + QStringLiteral("'>")
                   + QStringLiteral("<p>x").repeated(5000) + QStringLiteral("end");
        // The narrow cells end at 1, 2, 3 and so on up to 20000, all below the one wide cell, so
        // there are about as many column edges. Comparing each edge with every other would take
        // some 400 million steps.
        QTest::newRow("wide table")
            << QStringLiteral("<table><tr><td width=1000000>a</td></tr><tr>") + QStringLiteral("<td width=1>b").repeated(20000)
                   + QStringLiteral("</table>end");
    }
    // Takes the document itself, so that its root can be checked before it is turned into text.
    // Finding the last word shows that the input was followed to its end, through all the open
    // elements.
    void malformedInputEnds()
    {
        QFETCH(QString, html);
        const auto doc = HtmlToXamlConverter::ConvertHtmlToXamlInternal(html, false);
        QVERIFY(doc->documentElement());
        QVERIFY(doc->toString().contains(QStringLiteral("end")));
    }
};

// Runs the class under a QCoreApplication, so no display is needed. The moc file has to be
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestHtmlConverter)
#include "tst_htmlconverter.moc"
