/*
 * Turns FlowDocument markup into HTML in a single pass: an XML reader walks the input while an XML
 * writer appends to the result, with no tree in between. WriteElement and WriteElementContent call
 * each other, one level per nested element, and unless reading fails they return with the reader
 * on the end tag of their element. The levels share one style string, which becomes the STYLE
 * attribute just before an element's first content, because the XML writer takes attributes only
 * straight after a start tag. The string helpers at the end stand apart from this and keep no
 * state between calls.
 */
#include "HtmlFromXamlConverter.h"

#include "HtmlToXamlConverter.h"

#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <utility>

namespace Veltora::Html {

namespace {

// The HTML element of a markup element that maps to one whatever its attributes
// (empty for a list, which depends on its marker, and for elements left out).
QString htmlElementName(const QString &markupName)
{
    static const std::pair<const char *, const char *> elements[] = {
        {"Run", "SPAN"}, {"Span", "SPAN"}, {"InlineUIContainer", "SPAN"},
        {"Bold", "B"}, {"Italic", "I"},
        {"Paragraph", "P"}, {"Section", "DIV"}, {"BlockUIContainer", "DIV"},
        {"Table", "TABLE"}, {"TableColumn", "COL"}, {"TableRowGroup", "TBODY"}, {"TableRow", "TR"},
        {"TableCell", "TD"}, {"ListItem", "LI"},
    };
    for (const auto &[markup, html] : elements) {
        if (markupName == QLatin1String(markup))
            return QString::fromLatin1(html);
    }
    // An empty result sends WriteElement to its List check, and anything still without a name is
    // skipped there. The comparison is case-sensitive, so "run" finds nothing.
    return {};
}

class Reverse
{
public:
    Reverse(const QString &xaml, QString *out) : r(xaml), w(out) {}

    QXmlStreamReader r;
    QXmlStreamWriter w;

    // Advances to the next node that matters; false at the end or on an error.
    bool ReadNextToken()
    {
        // atEnd() is also true after a parse error, so a false result does not tell the two apart;
        // ConvertXamlToHtml asks hasError() once the walk is over.
        while (!r.atEnd()) {
            switch (r.readNext()) {
            case QXmlStreamReader::StartElement:
            case QXmlStreamReader::EndElement:
            case QXmlStreamReader::Comment:
                return true;
            case QXmlStreamReader::Characters:
                // Blank text, such as the indentation between elements, is passed over; blank text
                // in a CDATA section counts as content.
                if (!r.isWhitespace() || r.isCDATA())
                    return true;
                break;
            default:
                break;
            }
        }
        return false;
    }

    static QString ParseXamlColor(const QString &color)
    {
        // Expects two alpha digits ahead of the colour and drops them: "#FF102030" becomes
        // "#102030". A value without "#", such as a colour name, passes unchanged.
        return color.startsWith(QLatin1Char('#')) ? QLatin1Char('#') + color.mid(3) : color;
    }

    static QString ParseXamlThickness(const QString &thickness)
    {
        // The markup orders the sides left, top, right, bottom, while CSS wants top, right,
        // bottom, left, so "1,2,3,4" becomes "2 3 4 1".
        QStringList values = thickness.split(QLatin1Char(','));
        for (QString &v : values) {
            bool ok = false;
            const double d = v.trimmed().toDouble(&ok);
            // Fractions round up, so a side of 0.5 still gives 1 and does not vanish. Text that is
            // no finite number also counts as 1.
            v = ok && std::isfinite(d) ? QString::number(std::ceil(d), 'f', 0) : QStringLiteral("1");
        }
        switch (values.size()) {
        // A single value is returned as it was written, without the rounding above.
        case 1: return thickness;
        // Two values are horizontal then vertical in the markup and the other way round in CSS:
        // "5,10" becomes "10 5".
        case 2: return values[1] + QLatin1Char(' ') + values[0];
        case 4: return values[1] + QLatin1Char(' ') + values[2] + QLatin1Char(' ') + values[3] + QLatin1Char(' ') + values[0];
        default: return values[0];
        }
    }

    // Must run while the reader is on the start tag and right after the writer opened the matching
    // element: it reads the current attributes, and the two span attributes go straight to the
    // writer instead of into the style. Clearing first drops what an element handled earlier left
    // in the shared string. Attributes without a branch here are ignored.
    void WriteFormattingProperties(QString &style)
    {
        style.clear();
        bool borderSet = false;
        const QXmlStreamAttributes attributes = r.attributes();
        for (const QXmlStreamAttribute &a : attributes) {
            const QString name = a.name().toString();
            const QString value = a.value().toString();
            if (name == QLatin1String("Background"))
                style += QStringLiteral("background-color:") + ParseXamlColor(value) + QLatin1Char(';');
            else if (name == QLatin1String("FontFamily"))
                style += QStringLiteral("font-family:") + value + QLatin1Char(';');
            else if (name == QLatin1String("FontStyle"))
                style += QStringLiteral("font-style:") + value.toLower() + QLatin1Char(';');
            else if (name == QLatin1String("FontWeight"))
                style += QStringLiteral("font-weight:") + value.toLower() + QLatin1Char(';');
            else if (name == QLatin1String("FontSize"))
                style += QStringLiteral("font-size:") + value + QLatin1Char(';');
            else if (name == QLatin1String("Foreground"))
                style += QStringLiteral("color:") + ParseXamlColor(value) + QLatin1Char(';');
            else if (name == QLatin1String("TextDecorations"))
                style += QStringLiteral("text-decoration:underline;");
            else if (name == QLatin1String("Padding"))
                style += QStringLiteral("padding:") + ParseXamlThickness(value) + QLatin1Char(';');
            else if (name == QLatin1String("Margin"))
                style += QStringLiteral("margin:") + ParseXamlThickness(value) + QLatin1Char(';');
            else if (name == QLatin1String("BorderThickness")) {
                style += QStringLiteral("border-width:") + ParseXamlThickness(value) + QLatin1Char(';');
                borderSet = true;
            } else if (name == QLatin1String("BorderBrush")) {
                style += QStringLiteral("border-color:") + ParseXamlColor(value) + QLatin1Char(';');
                borderSet = true;
            } else if (name == QLatin1String("TextIndent"))
                style += QStringLiteral("text-indent:") + value + QLatin1Char(';');
            else if (name == QLatin1String("TextAlignment"))
                style += QStringLiteral("text-align:") + value + QLatin1Char(';');
            else if (name == QLatin1String("Width"))
                style += QStringLiteral("width:") + value + QLatin1Char(';');
            else if (name == QLatin1String("ColumnSpan"))
                w.writeAttribute(QStringLiteral("COLSPAN"), value);
            else if (name == QLatin1String("RowSpan"))
                w.writeAttribute(QStringLiteral("ROWSPAN"), value);
        }
        // CSS draws no border without a style, so a width or a colour alone is enough to add a
        // solid one. It is added once, after the loop, even when both were given.
        if (borderSet)
            style += QStringLiteral("border-style:solid;mso-element:para-border-div;");
    }

    // Reads to the end of the current element, writing its content.
    void WriteElementContent(QString &style)
    {
        // Set at the first content and kept per level of the recursion. Once it is true, whatever
        // a child leaves in the shared style string can no longer be written as this element's
        // STYLE.
        bool elementContentStarted = false;
        auto startContent = [&](bool clearStyle) {
            if (!elementContentStarted && !style.isEmpty()) {
                w.writeAttribute(QStringLiteral("STYLE"), style);
                if (clearStyle)
                    style.clear();
            }
            elementContentStarted = true;
        };
        // Children consume their own end tags, so the first end tag seen here belongs to the
        // current element.
        while (ReadNextToken() && r.tokenType() != QXmlStreamReader::EndElement) {
            switch (r.tokenType()) {
            case QXmlStreamReader::StartElement:
                // A dotted name such as "Run.TextDecorations" is a property of the element, not
                // content. It does not start the content, so an underline found here still gets
                // into the STYLE attribute if it comes before the first text or child.
                if (r.name().contains(QLatin1Char('.'))) {
                    if (r.name().endsWith(QLatin1String(".TextDecorations")))
                        style += QStringLiteral("text-decoration:underline;");
                    // Reads up to the property's own end tag; otherwise that tag would end the
                    // loop above too early.
                    r.skipCurrentElement();
                } else {
                    // The style has to be written before the child's start tag, and before the
                    // child clears and refills the same string.
                    startContent(true);
                    WriteElement(style);
                }
                break;
            case QXmlStreamReader::Characters:
                startContent(false);
                w.writeCharacters(r.text().toString());
                break;
            case QXmlStreamReader::Comment:
                startContent(false);
                w.writeComment(r.text().toString());
                break;
            default:
                break;
            }
        }
        // An element without content still gets its style, for instance an empty table cell with a
        // background.
        if (!elementContentStarted && !style.isEmpty())
            w.writeAttribute(QStringLiteral("STYLE"), style);
    }

    void WriteElement(QString &style)
    {
        const QString name = r.name().toString();
        QString htmlName = htmlElementName(name);
        if (name == QLatin1String("List")) {
            // A missing marker counts as a bullet. Names outside this set, such as "Decimal", give
            // a numbered list.
            const QString marker = r.attributes().value(QLatin1String("MarkerStyle")).toString();
            const bool bullets = marker.isEmpty() || marker == QLatin1String("None") || marker == QLatin1String("Disc")
                || marker == QLatin1String("Circle") || marker == QLatin1String("Square")
                || marker == QLatin1String("Box");
            htmlName = bullets ? QStringLiteral("UL") : QStringLiteral("OL");
        }
        // The element goes together with everything inside it. Skipping stops on its end tag,
        // which is where the caller's loop expects the reader.
        if (htmlName.isEmpty()) {
            r.skipCurrentElement();
            return;
        }
        w.writeStartElement(htmlName);
        WriteFormattingProperties(style);
        WriteElementContent(style);
        w.writeEndElement();
    }
};

} // namespace

QString HtmlFromXamlConverter::ConvertXamlToHtml(const QString &xamlString)
{
    QString html;
    html.reserve(100);
    Reverse c(xamlString, &html);
    // name() is the local name without a prefix, so the namespace of the root is not checked.
    if (!c.ReadNextToken() || c.r.tokenType() != QXmlStreamReader::StartElement
        || c.r.name() != QLatin1String("FlowDocument"))
        return QString(QLatin1String(""));
    QString style;
    c.w.writeStartElement(QStringLiteral("HTML"));
    c.w.writeStartElement(QStringLiteral("BODY"));
    // The root's own formatting lands on BODY, the element opened last.
    c.WriteFormattingProperties(style);
    c.WriteElementContent(style);
    c.w.writeEndElement();
    c.w.writeEndElement();
    // An error can show up after much has been written; the partial HTML is then dropped. Reading
    // stops at the root's end tag, so nothing behind it is looked at.
    if (c.r.hasError())
        return QString(QLatin1String(""));
    return html;
}

QString StringHTMLAdditions::XamlStringFromHtml(const QString &html, bool asFlowDocument)
{
    if (html.isEmpty())
        return QString(QLatin1String(""));
    return HtmlToXamlConverter::ConvertHtmlToXaml(html, asFlowDocument);
}

QString StringHTMLAdditions::PlainStringFromHtml(const QString &html)
{
    // The name must follow "<" directly and attribute values must be quoted, so the "<" in "a < b"
    // stays as text. A ">" inside a quoted value does not end the tag.
    static const QRegularExpression startTag(
        QStringLiteral("<\\w+(?::\\w+)*(?:\\s+[\\w:.-]+=(?:\"[^\"]*\"|'[^']*'))*\\s*/?>"),
        QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression endTag(
        QStringLiteral("</\\w+(?::\\w+)*(?:\\s+[\\w:.-]+=(?:\"[^\"]*\"|'[^']*'))*\\s*>"),
        QRegularExpression::UseUnicodePropertiesOption);
    // Line breaks with the white space around them; spaces between words stay.
    static const QRegularExpression lineBreaks(QStringLiteral("\\s*[\\r\\n]+\\s*"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    QString text = html;
    text.remove(startTag);
    text.remove(endTag);
    // Runs after the tags are gone, so that breaks which stood on both sides of a tag are removed
    // as one. No space takes their place: "a b\r\n  c" becomes "a bc".
    text.remove(lineBreaks);
    return text.trimmed();
}

} // namespace Veltora::Html
