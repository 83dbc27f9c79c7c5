// The converter: inline content, links, pictures and line breaks.
#include "HtmlToXamlConversion.h"

#include "HtmlSchema.h"
#include "data/HtmlEntities.h"

namespace Veltora::Html::XamlConversion {

// Turns one HTML node into inline XAML under xamlParentElement, and calls itself for children
// through the helpers below. A break owed by an earlier block is settled first, then the element
// name picks the helper. The order of the tests matters: list names are caught before the general
// block test. An element that matches no test produces nothing, and its children are not visited.
void Conversion::AddInline(XmlNode *xamlParentElement, XmlNode *htmlNode, const PropertyMap &inheritedProperties)
{
    if (htmlNode->isComment()) {
        // Comments leave before the pending break is looked at, so a comment between a block and
        // the text after it does not use up that break.
        DefineInlineFragmentParent(htmlNode, xamlParentElement);
        return;
    }
    if (m_breakPending.contains(xamlParentElement)) {
        // After a block, white space adds nothing and the next content starts a line.
        if (htmlNode->isText() && m_preDepth == 0 && isWhiteSpaceOnly(htmlNode->text()))
            return;
        if (htmlNode->isText() || htmlNode->isElement()) {
            // The mark is cleared before anything is written, so one block causes at most one such
            // break.
            m_breakPending.remove(xamlParentElement);
            const QString name = htmlNode->isElement() ? htmlNode->localName().toLower() : QString();
            // br and hr write a break of their own, and a block gets one from AddInlineBlock if
            // the line is still open. A second break here would show as an empty line.
            if (name != QLatin1String("br") && name != QLatin1String("hr") && !HtmlSchema::IsBlockElement(name))
                AddBreak(xamlParentElement, QString());
        }
    }
    if (htmlNode->isText()) {
        AddTextRun(xamlParentElement, htmlNode->text());
    } else if (htmlNode->isElement()) {
        const QString htmlElementName = htmlNode->localName().toLower();
        // The node stays on sourceContext while its helper runs, since the property lookup reads
        // that stack. The removal at the end of this branch must stay paired with it.
        sourceContext.append(htmlNode);
        // A scope object: it lives to the end of this branch and so covers the helper call and all
        // nested content.
        const PreScope pre(*this, htmlElementName);
        if (htmlElementName == QLatin1String("a"))
            AddHyperlink(xamlParentElement, htmlNode, inheritedProperties);
        else if (htmlElementName == QLatin1String("img"))
            AddImage(xamlParentElement, htmlNode, inheritedProperties);
        else if (htmlElementName == QLatin1String("br") || htmlElementName == QLatin1String("hr"))
            AddBreak(xamlParentElement, htmlElementName);
        else if (isOneOf(htmlElementName, {"ol", "ul", "dir", "menu"}))
            AddInlineList(xamlParentElement, htmlNode, inheritedProperties, m_listDepth + 1);
        else if (HtmlSchema::IsBlockElement(htmlElementName))
            AddInlineBlock(xamlParentElement, htmlNode, inheritedProperties);
        else if (HtmlSchema::IsInlineElement(htmlElementName))
            AddSpanOrRun(xamlParentElement, htmlNode, inheritedProperties);
        sourceContext.removeLast();
    }
}

// Writes an element as a Span or a Run, then fills it by sending the children back through
// AddInline. The children get the merged properties, while the new element itself gets just its
// local ones.
void Conversion::AddSpanOrRun(XmlNode *xamlParentElement, XmlNode *htmlElement, const PropertyMap &inheritedProperties)
{
    bool elementHasChildren = false;
    for (XmlNode *c = htmlElement->firstChild(); c; c = c->nextSibling()) {
        if (!c->isElement())
            continue;
        const QString name = c->localName().toLower();
        if (HtmlSchema::IsInlineElement(name) || HtmlSchema::IsBlockElement(name)
            || isOneOf(name, {"img", "br", "hr"})) {
            // One child element that makes XAML of its own is enough to need a Span. A b element
            // holding "x", a br and "y" becomes a Span; one holding just "x" becomes a Run. Text
            // and comments do not count.
            elementHasChildren = true;
            break;
        }
    }
    PropertyMap localProperties;
    const PropertyMap currentProperties = GetElementProperties(htmlElement, inheritedProperties, localProperties);
    XmlNode *xamlElement = make(elementHasChildren ? names().Span : names().Run);
    ApplyLocalProperties(xamlElement, localProperties, false);
    for (XmlNode *c = htmlElement->firstChild(); c; c = c->nextSibling())
        AddInline(xamlElement, c, currentProperties);
    xamlParentElement->appendChild(xamlElement);
}

// Tells whether new content would already start on a fresh line, by walking back from the last
// child. An empty parent counts as a fresh line, and so does one that holds nothing but white
// space.
bool Conversion::EndsLine(const XmlNode *xamlElement) const
{
    for (const XmlNode *n = xamlElement->lastChild(); n; n = n->previousSibling()) {
        if (n->isText()) {
            // A bullet or number counts as a line start, so a paragraph that opens a list item
            // stays beside its marker and does not drop to the next line.
            if (m_listMarkers.contains(n))
                return true;
            if (!isWhiteSpaceOnly(n->text()))
                return false;
        } else if (n->isElement()) {
            // The nearest element decides, and its inside is not searched: a Span that ends with a
            // LineBreak still counts as an open line.
            return n->localName() == names().LineBreak;
        }
    }
    return true;
}

// Shows a block inside inline content as a Span on lines of its own. The break before it is
// written now if the line is open; the one after it is only noted.
void Conversion::AddInlineBlock(XmlNode *xamlParentElement, XmlNode *htmlElement, const PropertyMap &inheritedProperties)
{
    if (!EndsLine(xamlParentElement))
        AddBreak(xamlParentElement, QString());
    AddSpanOrRun(xamlParentElement, htmlElement, inheritedProperties);
    // Deferred because nothing may follow. AddInline writes the break when more content arrives in
    // this parent, so a block at the very end leaves no empty line.
    m_breakPending.insert(xamlParentElement);
}

// Appends text to xamlElement, cleaned one UTF-16 unit at a time. Ordinary text gives at most one
// text node; inside preformatted content, line ends split it into several with LineBreak elements
// between them. Text that cleans down to nothing adds no node.
void Conversion::AddTextRun(XmlNode *xamlElement, const QString &textData)
{
    // The parser leaves character references as written; they are read here, once.
    const QString decoded = textData.contains(QLatin1Char('&')) ? Data::decodeHtmlEntities(textData) : textData;
    QString text;
    text.reserve(decoded.size());
    for (qsizetype i = 0; i < decoded.size(); ++i) {
        const char16_t u = decoded.at(i).unicode();
        if (m_preDepth > 0) {
            // Preformatted text: line ends break the line, spaces and tabs stay.
            if (u == u'\n' || u == u'\r') {
                // CR LF is one line end, so its LF is skipped. "a", CR, LF, "b" gives the text
                // "a", one LineBreak and the text "b".
                if (u == u'\r' && i + 1 < decoded.size() && decoded.at(i + 1) == QLatin1Char('\n'))
                    ++i;
                // The text gathered so far must go in before the LineBreak to keep the order. Two
                // line ends in a row give two LineBreaks with no empty text node between them.
                if (!text.isEmpty())
                    xamlElement->appendChild(m_out->createText(text));
                text.clear();
                xamlElement->appendChild(make(names().LineBreak));
                continue;
            }
            if (u == u' ' || u == 0xA0) {
                // No-break spaces are not collapsed, so runs of spaces keep their width.
                text += QChar(0xA0);
                continue;
            }
            if (u == u'\t') {
                text += QString(4, QChar(0xA0));
                continue;
            }
        }
        // This test has to come after the preformatted branch, because it would drop the line ends
        // and tabs handled there.
        if (u <= 0x1F || (u >= 0x7F && u <= 0x9F))
            continue;
        text += u == 0xA0 ? QChar(u' ') : decoded.at(i);
    }
    if (!text.isEmpty())
        xamlElement->appendChild(m_out->createText(text));
}

// An anchor without href is a plain span, since there is nowhere to go. With one, its content is
// nested inside the Hyperlink through AddInline, so formatting and pictures in the link are kept.
void Conversion::AddHyperlink(XmlNode *xamlParentElement, XmlNode *htmlElement, const PropertyMap &inheritedProperties)
{
    const auto href = GetHtmlAttribute(htmlElement, QStringLiteral("href"));
    if (!href) {
        AddSpanOrRun(xamlParentElement, htmlElement, inheritedProperties);
        return;
    }
    PropertyMap localProperties;
    const PropertyMap currentProperties = GetElementProperties(htmlElement, inheritedProperties, localProperties);
    XmlNode *xamlElement = make(names().Hyperlink);
    ApplyLocalProperties(xamlElement, localProperties, false);
    // XAML reads an attribute value that begins with an opening brace as a markup extension, so
    // the raw href must not be written unescaped.
    const QString address = HtmlToXamlConverter::EscapeMarkupValue(*href);
    xamlElement->setAttribute(QStringLiteral("Name"), address);
    xamlElement->setAttribute(QStringLiteral("NavigateUri"), address);
    for (XmlNode *c = htmlElement->firstChild(); c; c = c->nextSibling())
        AddInline(xamlElement, c, currentProperties);
    xamlParentElement->appendChild(xamlElement);
}

// Writes a picture as an Image inside an InlineUIContainer, with the source address kept in Tag.
// Without src nothing is added, not even the line break.
void Conversion::AddImage(XmlNode *xamlParentElement, XmlNode *htmlElement, const PropertyMap &inheritedProperties)
{
    const auto src = GetHtmlAttribute(htmlElement, QStringLiteral("src"));
    if (!src)
        return;
    PropertyMap localProperties;
    // The merged result is not needed because an image has no content to pass it to; the local
    // properties carry its width and height.
    GetElementProperties(htmlElement, inheritedProperties, localProperties);
    // Of the data addresses, those that start with one of these two prefixes go on; other data
    // addresses give no output. Sources that do not start with "data:" skip this test.
    if (src->startsWith(QLatin1String("data:")) && !src->startsWith(QLatin1String("data:image/png;base64"))
        && !src->startsWith(QLatin1String("data:image/jpg;base64"))) {
        return;
    }
    XmlNode *container = make(names().InlineUIContainer);
    XmlNode *image = make(names().Image);
    image->appendAttribute(QStringLiteral("Tag"), HtmlToXamlConverter::EscapeMarkupValue(*src));
    ApplyLocalProperties(image, localProperties, false);
    container->appendChild(image);
    // The break comes first, so the picture starts below the text before it.
    xamlParentElement->appendChild(make(names().LineBreak));
    xamlParentElement->appendChild(container);
}

// A picture found where blocks are expected needs a Paragraph around it, because an
// InlineUIContainer is inline content. The Paragraph is appended whatever AddImage put into it.
void Conversion::AddOrphanImage(XmlNode *xamlParentElement, XmlNode *htmlElement, const PropertyMap &inheritedProperties)
{
    XmlNode *paragraph = make(names().Paragraph);
    AddImage(paragraph, htmlElement, inheritedProperties);
    xamlParentElement->appendChild(paragraph);
}

// An empty name gives a single LineBreak. For "hr" a rule of 22 hyphens follows on its own line,
// closed by a second LineBreak so that later content starts below it.
void Conversion::AddBreak(XmlNode *xamlParentElement, const QString &htmlElementName)
{
    xamlParentElement->appendChild(make(names().LineBreak));
    if (htmlElementName == QLatin1String("hr")) {
        xamlParentElement->appendChild(m_out->createText(QString(22, QLatin1Char('-'))));
        xamlParentElement->appendChild(make(names().LineBreak));
    }
}

} // namespace Veltora::Html::XamlConversion
