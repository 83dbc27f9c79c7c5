/*
 * Turns HTML text into a tree of XAML elements: the parser builds a well-formed source tree, and a
 * Conversion then walks it and creates the output in a second document. AddBlock picks the handler
 * for each source node, and the handlers append to the output parent they are given while passing
 * the inherited properties down by value of the current element. Loose text and inline elements
 * are gathered into paragraphs that may use up several siblings, so AddBlock reports the last node
 * it used. Fragment comments can narrow the result to one part of the output.
 */
#include "HtmlToXamlConverter.h"

#include "HtmlToXamlConversion.h"

#include "HtmlError.h"
#include "HtmlParser.h"
#include "HtmlSchema.h"

#include <cmath>
#include <utility>

namespace Veltora::Html {

// Built on first use, so a call made while other static objects are being initialised still gets a
// complete string.
const QString &HtmlToXamlConverter::XamlNamespace()
{
    static const QString ns = QStringLiteral("http://schemas.microsoft.com/winfx/2006/xaml/presentation");
    return ns;
}

// Starts with a single "{" and so counts as a reference in IsResourceReference. Passing it through
// EscapeMarkupValue would turn it into literal text.
const QString HtmlToXamlConverter::MarkForegroundReference = QStringLiteral("{StaticResource PhoneAccentBrush}");

std::optional<QString> HtmlToXamlConverter::GetAttribute(const XmlNode *element, const QString &attributeName)
{
    return GetHtmlAttribute(element, attributeName);
}

// XAML reads a leading "{" as a markup extension and "{}" as the escape for literal text, so "{a}"
// becomes "{}{a}". A value that already starts with "{}" is taken as escaped and gets no second
// prefix.
QString HtmlToXamlConverter::EscapeMarkupValue(const QString &value)
{
    if (value.startsWith(QLatin1Char('{')) && !value.startsWith(QLatin1String("{}")))
        return QStringLiteral("{}") + value;
    return value;
}

QString HtmlToXamlConverter::UnescapeMarkupValue(const QString &value)
{
    return value.startsWith(QLatin1String("{}")) ? value.mid(2) : value;
}

bool HtmlToXamlConverter::IsResourceReference(const QString &value)
{
    return value.startsWith(QLatin1Char('{')) && !value.startsWith(QLatin1String("{}"));
}

using namespace XamlConversion;

namespace XamlConversion {

// Converts one source node and returns the last sibling it used up, which is htmlNode itself
// unless a run of siblings was handled together. The caller must go on from the returned node's
// next sibling, or content would appear twice.
XmlNode *Conversion::AddBlock(XmlNode *xamlParentElement, XmlNode *htmlNode, const PropertyMap &inheritedProperties)
{
    if (htmlNode->isComment()) {
        DefineInlineFragmentParent(htmlNode, nullptr);
        return htmlNode;
    }
    if (htmlNode->isText())
        return AddImplicitParagraph(xamlParentElement, htmlNode, inheritedProperties);
    if (!htmlNode->isElement())
        return htmlNode;

    XmlNode *result = htmlNode;
    // The element is on top of sourceContext while its handler runs. The returns above come before
    // this push, so each push is matched by the removeLast at the end.
    sourceContext.append(htmlNode);
    const QString htmlElementName = htmlNode->localName().toLower();
    // Raises m_preDepth for a "pre" element until this method returns, so it covers all nested
    // conversion.
    const PreScope pre(*this, htmlElementName);
    if (isOneOf(htmlElementName, {"html", "body", "div", "form", "pre", "blockquote", "caption", "center",
                                  "cite"})) {
        AddSection(xamlParentElement, htmlNode, inheritedProperties);
    } else if (isOneOf(htmlElementName, {"p", "h1", "h2", "h3", "h4", "h5", "h6", "textarea", "dd", "dl", "dt"})) {
        AddParagraph(xamlParentElement, htmlNode, inheritedProperties);
    } else if (isOneOf(htmlElementName, {"ol", "ul", "dir", "menu"})) {
        AddList(xamlParentElement, htmlNode, inheritedProperties);
    } else if (htmlElementName == QLatin1String("li")) {
        result = AddOrphanListItems(xamlParentElement, htmlNode, inheritedProperties);
    } else if (htmlElementName == QLatin1String("img")) {
        AddOrphanImage(xamlParentElement, htmlNode, inheritedProperties);
    } else if (htmlElementName == QLatin1String("table")) {
        AddTable(xamlParentElement, htmlNode, inheritedProperties);
    } else if (isOneOf(htmlElementName, {"style", "meta", "head", "title", "script"})) {
        // dropped with their content
    } else if (isOneOf(htmlElementName, {"td", "tr", "th", "tbody", "thead", "tfoot"})) {
        // A table part outside a table: its content stands in its place,
        // and what follows it in the container is converted as well.
        AddBlocks(xamlParentElement, htmlNode->firstChild(), inheritedProperties);
    } else {
        // Each name in the schema's block set has a branch above, so this node is used up by the
        // paragraph. A block name added to the schema without a branch here would give null, and
        // AddBlocks would then drop the remaining siblings.
        result = AddImplicitParagraph(xamlParentElement, htmlNode, inheritedProperties);
    }
    sourceContext.removeLast();
    return result;
}

// The block-level child walk.
void Conversion::AddBlocks(XmlNode *xamlParentElement, XmlNode *first, const PropertyMap &inheritedProperties)
{
    // For text, "b", text and "div" in a row, the first call uses up the three inline nodes and
    // the loop resumes at the "div".
    for (XmlNode *n = first; n;) {
        XmlNode *last = AddBlock(xamlParentElement, n, inheritedProperties);
        if (!last)
            break;
        n = last->nextSibling();
    }
}

void Conversion::AddSection(XmlNode *xamlParentElement, XmlNode *htmlElement, const PropertyMap &inheritedProperties)
{
    // Looks at direct children only. With no block among them, as in a "div" holding just text and
    // a "b", the element becomes one paragraph instead of a section.
    bool htmlElementContainsBlocks = false;
    for (XmlNode *c = htmlElement->firstChild(); c; c = c->nextSibling()) {
        if (c->isElement() && HtmlSchema::IsBlockElement(c->localName().toLower())) {
            htmlElementContainsBlocks = true;
            break;
        }
    }
    if (!htmlElementContainsBlocks) {
        AddParagraph(xamlParentElement, htmlElement, inheritedProperties);
        return;
    }
    PropertyMap localProperties;
    const PropertyMap currentProperties = GetElementProperties(htmlElement, inheritedProperties, localProperties);
    XmlNode *xamlElement = make(names().Section);
    ApplyLocalProperties(xamlElement, localProperties, true);
    // A section without attributes would add nothing, so its children go straight into the parent.
    // They still receive currentProperties, so inherited values aren't lost with the wrapper.
    const bool keepSection = xamlElement->hasAttributes();
    AddBlocks(keepSection ? xamlElement : xamlParentElement, htmlElement->firstChild(), currentProperties);
    if (keepSection)
        xamlParentElement->appendChild(xamlElement);
}

// Sends each child through AddInline, blocks included, because a paragraph holds only inline
// content. The paragraph is appended even when it stays empty, unlike the one in
// AddImplicitParagraph.
void Conversion::AddParagraph(XmlNode *xamlParentElement, XmlNode *htmlElement, const PropertyMap &inheritedProperties)
{
    PropertyMap localProperties;
    const PropertyMap currentProperties = GetElementProperties(htmlElement, inheritedProperties, localProperties);
    XmlNode *xamlElement = make(names().Paragraph);
    ApplyLocalProperties(xamlElement, localProperties, true);
    for (XmlNode *c = htmlElement->firstChild(); c; c = c->nextSibling())
        AddInline(xamlElement, c, currentProperties);
    xamlParentElement->appendChild(xamlElement);
}

XmlNode *Conversion::AddImplicitParagraph(XmlNode *xamlParentElement, XmlNode *htmlNode,
                              const PropertyMap &inheritedProperties)
{
    XmlNode *xamlParagraph = make(names().Paragraph);
    XmlNode *lastNodeProcessed = nullptr;
    for (XmlNode *n = htmlNode; n; n = n->nextSibling()) {
        if (n->isComment()) {
            DefineInlineFragmentParent(n, nullptr);
        } else if (n->isText()) {
            if (!n->text().trimmed().isEmpty())
                AddTextRun(xamlParagraph, n->text());
        } else if (n->isElement()) {
            // Stops before lastNodeProcessed moves on, so the block is left for the caller to
            // convert. If htmlNode itself were a block, the result would be null.
            if (HtmlSchema::IsBlockElement(n->localName().toLower()))
                break;
            AddInline(xamlParagraph, n, inheritedProperties);
        }
        // Comments and blank text count as used up too, so the walk moves past them even when no
        // paragraph is appended.
        lastNodeProcessed = n;
    }
    if (xamlParagraph->hasChildNodes())
        xamlParentElement->appendChild(xamlParagraph);
    return lastNodeProcessed;
}

void Conversion::DefineInlineFragmentParent(const XmlNode *htmlComment, XmlNode *xamlParentElement)
{
    // The start marker overwrites any earlier parent, even with null, as happens for a comment at
    // block level. The end marker only fills in a parent when none is set. The comment text has to
    // match exactly, without surrounding spaces.
    if (htmlComment->text() == QLatin1String("StartFragment"))
        InlineFragmentParentElement = xamlParentElement;
    else if (htmlComment->text() == QLatin1String("EndFragment") && !InlineFragmentParentElement
             && xamlParentElement)
        InlineFragmentParentElement = xamlParentElement;
}

XmlNode *Conversion::ExtractInlineFragment(XmlNode *xamlFlowDocumentElement)
{
    if (!InlineFragmentParentElement)
        return xamlFlowDocumentElement;
    if (InlineFragmentParentElement->localName() == names().Span)
        return InlineFragmentParentElement;
    XmlNode *span = make(names().Span);
    // Relies on appendChild taking the node out of its old parent: each round then sees a new
    // first child, and the loop ends when none is left.
    while (XmlNode *c = InlineFragmentParentElement->firstChild())
        span->appendChild(c);
    return span;
}

} // namespace XamlConversion

std::unique_ptr<XmlDocument> HtmlToXamlConverter::ConvertHtmlToXamlInternal(const QString &htmlString,
                                                                            bool asFlowDocument, double baseFontSize)
{
    // NaN, infinity, zero and negative sizes fall back to the default, so the conversion gets a
    // finite base size above zero.
    if (!std::isfinite(baseFontSize) || baseFontSize <= 0)
        baseFontSize = DefaultFontSize;
    auto out = std::make_unique<XmlDocument>();
    XmlNode *htmlElement = nullptr;
    // The HTML tree must outlive the conversion; the output has its own document.
    std::unique_ptr<XmlDocument> htmlDocument;
    try {
        HtmlParser parser(htmlString);
        htmlElement = parser.ParseHtmlContent();
        // Taken only after the parse and while the parser still exists; htmlElement points into
        // this document and would dangle if it went away with the parser.
        htmlDocument = parser.TakeDocument();
    } catch (const HtmlException &) {
        // The parser's own consistency checks; no input is known to reach
        // them. The caller gets an empty document rather than an exception.
        XmlNode *root = out->createElement(XamlNamespace(), asFlowDocument ? names().FlowDocument : names().RichTextBlock);
        out->setDocumentElement(root);
        return out;
    }

    Conversion c(out.get(), baseFontSize);
    XmlNode *xamlFlowDocumentElement = c.make(asFlowDocument ? names().FlowDocument : names().RichTextBlock);
    c.stylesheet = CssStylesheet(htmlElement);
    c.InlineFragmentParentElement = nullptr;
    // The root has no parent to inherit from, so the walk starts with an empty property map.
    c.AddBlock(xamlFlowDocumentElement, htmlElement, PropertyMap());
    XmlNode *result = xamlFlowDocumentElement;
    if (!asFlowDocument)
        result = c.ExtractInlineFragment(xamlFlowDocumentElement);
    // The result may be a span from inside the converted tree, in which case the surrounding
    // elements don't become part of the output.
    out->setDocumentElement(result);
    return out;
}

QString HtmlToXamlConverter::ConvertHtmlToXaml(const QString &htmlString, bool asFlowDocument, double baseFontSize)
{
    const auto doc = ConvertHtmlToXamlInternal(htmlString, asFlowDocument, baseFontSize);
    return doc->toString();
}

} // namespace Veltora::Html
