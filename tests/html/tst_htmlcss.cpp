/*
 * Checks the CSS side of the converter at two levels: reading a style text into a property map,
 * and collecting the rules of a parsed document and applying them to one element. Each result is
 * flattened to a single string by dump() and compared with the expected one. Smaller slots cover
 * comment removal, numbers under another locale, and two shorthand readers called directly. Every
 * check starts from an empty or cleared map, since the readers add to the map they are given.
 */
#include "html/HtmlCssParser.h"
#include "html/HtmlParser.h"

#include <QtTest>

using namespace Veltora::Html;

namespace {

// The map is walked in key order, so expected strings list their keys alphabetically, whatever the
// order in the style. An empty map gives an empty string, which is how a row says that nothing was
// set.
QString dump(const PropertyMap &m)
{
    QStringList out;
    for (auto it = m.constBegin(); it != m.constEnd(); ++it)
        out << it.key() + QLatin1Char('=') + it.value();
    return out.join(QLatin1Char(';'));
}

// Every element of the tree in document order, for picking one by id.
XmlNode *findById(XmlNode *n, const QString &id)
{
    // Asks for the attribute only on elements, as text nodes are in the tree too.
    if (n->isElement() && n->attribute(QStringLiteral("id")) == id)
        return n;
    // Goes down into each child before moving to its sibling, so with a repeated id the first in
    // document order is returned. Null comes back when no element has it.
    for (XmlNode *c = n->firstChild(); c; c = c->nextSibling()) {
        if (XmlNode *f = findById(c, id))
            return f;
    }
    return nullptr;
}

} // namespace

class TestHtmlCss : public QObject
{
    Q_OBJECT
private slots:
    // The middle column is the font size the element inherits, in pixels. Relative units are
    // worked out from it, so changing it changes the expected number in the em, ex and percent
    // rows.
    void declarations_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<double>("inheritedFontSize");
        QTest::addColumn<QString>("expected");

        // One point is 4/3 of a pixel, so 12 points give 16.
        QTest::newRow("points become pixels") << "font-size: 12pt" << 16.0 << "font-size=16";
        QTest::newRow("pixels as written") << "font-size:13.5px" << 16.0 << "font-size=13.5";
        QTest::newRow("em of the inherited size") << "font-size:1.5em" << 20.0 << "font-size=30";
        QTest::newRow("percent of the inherited size") << "font-size:120%" << 20.0 << "font-size=24";
        // 2 times a half times 20 gives 20.
        QTest::newRow("ex is half an em") << "font-size:2ex" << 20.0 << "font-size=20";
        QTest::newRow("fraction kept to three places") << "font-size:10pt" << 16.0 << "font-size=13.333";
        QTest::newRow("keyword") << "font-size:small" << 16.0 << "font-size=20";
        // Font sizes and line heights stop at 0, while a text indent may be negative: -2 times 10
        // stays -20.
        QTest::newRow("negative size becomes 0") << "font-size:-3px" << 16.0 << "font-size=0";
        // A number has to begin with a digit. Without one the declaration is dropped and does not
        // fall back to the inherited size.
        QTest::newRow("leading dot gives nothing") << "font-size:.5em" << 16.0 << "";
        QTest::newRow("malformed number gives nothing") << "font-size:1.2.3px" << 16.0 << "";
        QTest::newRow("negative text indent kept") << "text-indent:-2em" << 10.0 << "text-indent=-20";
        QTest::newRow("negative line height becomes 0") << "line-height:-1" << 16.0 << "line-height=0";
        QTest::newRow("width in percent gives nothing") << "width:100%" << 16.0 << "";
        // The width uses the font size set just before it in the same style: 2 times 10 gives 20,
        // where the inherited size would give 32.
        QTest::newRow("width in em of own font size") << "font-size:10px;width:2em" << 16.0 << "font-size=10;width=20";
        QTest::newRow("hex colour lower-cased") << "color:#AbC" << 16.0 << "color=#abc";
        QTest::newRow("hash alone is no colour") << "color:#" << 16.0 << "";
        QTest::newRow("named colour in capitals") << "color:RED" << 16.0 << "color=red";
        QTest::newRow("system colour is black") << "color:windowtext" << 16.0 << "color=black";
        // The three numbers are not evaluated; the function form yields one fixed colour.
        QTest::newRow("rgb function is gray") << "background-color:rgb(1,2,3)" << 16.0 << "background-color=gray";
        // The word must end where bold ends, or this would be cut to bold. In the next row a space
        // follows, so bold matches and the rest is ignored.
        QTest::newRow("bolder is not bold") << "font-weight:bolder" << 16.0 << "font-weight=bolder";
        QTest::newRow("bold then more text") << "font-weight:bold more" << 16.0 << "font-weight=bold";
        QTest::newRow("decorations")
            << "text-decoration:underline line-through" << 16.0
            << "text-decoration-blink=false;text-decoration-line-through=true;text-decoration-overline=false;"
               "text-decoration-underline=true";
        // All four flags are written as false, which is not the same as setting nothing: the map
        // then holds an explicit no for each.
        QTest::newRow("decoration none")
            << "text-decoration:none" << 16.0
            << "text-decoration-blink=false;text-decoration-line-through=false;text-decoration-overline=false;"
               "text-decoration-underline=false";
        // The name is unquoted and lower-cased, and what follows the comma is dropped.
        QTest::newRow("family list gives the first name")
            << "font-family:\"Times New Roman\", serif" << 16.0 << "font-family=times new roman";
        QTest::newRow("value in apostrophes unquoted") << "font-family:'Arial'" << 16.0 << "font-family=arial";
        QTest::newRow("generic family") << "font-family: monospace, x" << 16.0 << "font-family=monospace";
        QTest::newRow("lone quote reads nothing") << "font-family:\"" << 16.0 << "";
        // The address holds a colon of its own, and a declaration with a second colon is not read.
        QTest::newRow("address with colon dropped") << "background:url(http://x/y.png)" << 16.0 << "";
        QTest::newRow("margin ignored") << "margin:4px" << 16.0 << "";
        // The number after the slash is the line height, and only the first family is kept.
        QTest::newRow("font shorthand")
            << "font: bold 12px/30px Georgia, serif" << 16.0
            << "font-family=georgia;font-size=12;font-weight=bold;line-height=30";
        // The shorthand takes a size only as a number, so the word falls through to the family
        // name.
        QTest::newRow("size keyword not read in shorthand")
            << "font: large serif" << 16.0 << "font-family=large serif";
        QTest::newRow("last declaration wins") << "color:red;color:blue" << 16.0 << "color=blue";
        QTest::newRow("words of the other tables")
            << "text-align:center;float:left;clear:both;vertical-align:sub;text-transform:uppercase;font-variant:small-caps;font-style:oblique"
            << 16.0
            << "clear=both;float=left;font-style=oblique;font-variant=small-caps;text-align=center;text-transform=uppercase;vertical-align=sub";
    }
    void declarations()
    {
        QFETCH(QString, style);
        QFETCH(double, inheritedFontSize);
        QFETCH(QString, expected);
        PropertyMap map;
        HtmlCssParser::ParseCssDeclarations(style, map, inheritedFontSize);
        QCOMPARE(dump(map), expected);
    }

    // 1.5 times 15 gives 22.5, with a point even while the default locale writes a comma. The
    // locale is put back before the comparison, which returns early when it fails.
    void numbersIgnoreLocale()
    {
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        PropertyMap map;
        HtmlCssParser::ParseCssDeclarations(QStringLiteral("font-size:1.5em"), map, 15);
        QLocale::setDefault(saved);
        QCOMPARE(map.value(QStringLiteral("font-size")), QStringLiteral("22.5"));
    }

    // The id column names the element whose properties are looked up, so each document has to
    // contain that id.
    void stylesheetRules_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected");

        const QString sheet = QStringLiteral("<style>.note{color:red} p{color:blue}</style>");
        // Both rules match, and the later one decides. Under the CSS rules of specificity the
        // class would win, so order is what counts here.
        QTest::newRow("last added rule wins") << sheet + "<p id=t class=note>x</p>" << "t" << "color=blue";
        QTest::newRow("style attribute overrides the rule")
            << sheet + "<p id=t class=note style='color:green'>x</p>" << "t" << "color=green";
        QTest::newRow("class rule") << sheet + "<span id=t class=note>x</span>" << "t" << "color=red";
        // The sheet is lower-cased and the element's class is not, so a class in capitals can
        // never match. In the next row the capitals are in the sheet, and it does match.
        QTest::newRow("class in capitals in the element does not match")
            << "<style>.NOTE{color:red}</style><span id=t class=NOTE>x</span>" << "t" << "";
        QTest::newRow("class in capitals in the sheet matches")
            << "<style>.NOTE{color:red}</style><span id=t class=note>x</span>" << "t" << "color=red";
        // The last part of the selector is enough: the paragraph gets the colour though no div
        // surrounds it.
        QTest::newRow("ancestor level not checked")
            << "<style>div p{color:red}</style><p id=t>x</p>" << "t" << "color=red";
        // The class attribute is compared as one string, so a does not match the value holding
        // both a and b.
        QTest::newRow("several classes need the whole attribute")
            << "<style>.a{color:red}</style><span id=t class='a b'>x</span>" << "t" << "";
        QTest::newRow("id selector") << "<style>#t{color:red}</style><b id=t>x</b>" << "t" << "color=red";
        QTest::newRow("tag with id selector") << "<style>i#t{color:red}</style><b id=t>x</b>" << "t" << "";
        QTest::newRow("comment becomes a space")
            << "<style>p/*x*/{color:red}</style><p id=t>x</p>" << "t" << "color=red";
        // Everything from the open comment on is lost, including the rule for b.
        QTest::newRow("unclosed comment cuts the rest")
            << "<style>p{color:red} /* b{color:blue}</style><b id=t>x</b>" << "t" << "";
        QTest::newRow("directive skipped")
            << "<style>@import url(x.css); p{color:red}</style><p id=t>x</p>" << "t" << "color=red";
        // A directive is skipped up to its semicolon. There is none here, so the rest of the sheet
        // goes with it and the red rule before it stays.
        QTest::newRow("directive without semicolon ends the sheet")
            << "<style>p{color:red} @media screen { p{color:blue} }</style><p id=t>x</p>" << "t" << "color=red";
        QTest::newRow("sheet inside a comment")
            << "<style><!-- p{color:red} --></style><p id=t>x</p>" << "t" << "color=red";
        QTest::newRow("short rule dropped") << "<style>p{c}</style><p id=t>x</p>" << "t" << "";
        QTest::newRow("selector list") << "<style>h1, b {color:red}</style><b id=t>x</b>" << "t" << "color=red";
        QTest::newRow("link contributes nothing")
            << "<link rel=stylesheet href=x.css><p id=t>x</p>" << "t" << "";
    }
    // The sheet is built from the whole tree before the element is looked up, so its rules apply
    // wherever the style element stands.
    void stylesheetRules()
    {
        QFETCH(QString, html);
        QFETCH(QString, id);
        QFETCH(QString, expected);
        HtmlDocument doc = HtmlParser::ParseHtml(html);
        CssStylesheet sheet(doc.root);
        XmlNode *element = findById(doc.root, id);
        // Stops here when the id is not found, before the pointer is used.
        QVERIFY(element);
        PropertyMap map;
        // The list is the path from the root to the element, outermost first. It is cut to its two
        // ends, leaving out the levels between.
        HtmlCssParser::GetElementPropertiesFromCssAttributes(element, element->localName(), sheet, map,
                                                             {doc.root, element});
        QCOMPARE(dump(map), expected);
    }

    // A closed comment leaves one space, so the words around it do not run together. An unclosed
    // one takes the rest and leaves none.
    void removeComments_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << "a b" << "a b";
        QTest::newRow("two") << "a/*x*/b/*y*/c" << "a b c";
        QTest::newRow("unclosed") << "a/*x" << "a";
    }
    void removeComments()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(CssStylesheet::RemoveComments(text), expected);
    }

    // Each of the 200000 comments turns into one space, so the count is also the expected length.
    // Handling them by one nested call each could exhaust the stack.
    void manyCommentsDoNotRecurse()
    {
        const QString text = QStringLiteral("/**/").repeated(200000);
        QCOMPARE(CssStylesheet::RemoveComments(text).size(), 200000);
    }

    // Three values follow the CSS order: 1 for the top, 2 for both left and right, 3 for the
    // bottom.
    void rectangleAndListStyle()
    {
        PropertyMap map;
        qsizetype i = 0;
        QVERIFY(HtmlCssParser::ParseCssRectangleProperty(QStringLiteral("1px 2px 3px"), i, map,
                                                         QStringLiteral("padding")));
        QCOMPARE(dump(map), QStringLiteral("padding-bottom=3;padding-left=2;padding-right=2;padding-top=1"));
        // Without clearing, the four padding entries would show up in the second comparison too.
        map.clear();
        // The second text is read from its own start, not from where the first one ended.
        i = 0;
        HtmlCssParser::ParseCssListStyle(QStringLiteral("inside square"), i, map);
        QCOMPARE(dump(map), QStringLiteral("list-style-position=inside;list-style-type=square"));
    }
};

QTEST_GUILESS_MAIN(TestHtmlCss)
#include "tst_htmlcss.moc"
