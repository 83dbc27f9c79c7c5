// The converter: lists and list items.
#include "HtmlToXamlConversion.h"

#include "HtmlSchema.h"

namespace Veltora::Html::XamlConversion {

// Writes a block-level list as one Paragraph, with an item as a Span and breaks between the items.
// Deeper lists go through AddInlineList into the same Paragraph, because a Paragraph cannot hold
// another one.
void Conversion::AddList(XmlNode *xamlParentElement, XmlNode *htmlListElement, const PropertyMap &inheritedProperties)
{
    const QString htmlListElementName = htmlListElement->localName().toLower();
    PropertyMap localProperties;
    const PropertyMap currentProperties =
        GetElementProperties(htmlListElement, inheritedProperties, localProperties);
    XmlNode *xamlListElement = make(names().Paragraph);
    ApplyLocalProperties(xamlListElement, localProperties, true);
    const bool ordered = htmlListElementName == QLatin1String("ol");
    // Zero-based and advanced for li elements alone, so a list nested directly between two items
    // does not disturb the numbering.
    int counter = 0;
    for (XmlNode *c = htmlListElement->firstChild(); c; c = c->nextSibling()) {
        if (!c->isElement())
            continue;
        const QString name = c->localName().toLower();
        if (name == QLatin1String("li")) {
            sourceContext.append(c);
            // The break separates items, so the first one gets none and the Paragraph does not
            // open with an empty line.
            if (xamlListElement->hasChildNodes())
                AddBreak(xamlListElement, QString());
            AddListItem(xamlListElement, c, currentProperties, ordered ? counter : -1);
            sourceContext.removeLast();
            ++counter;
        } else if (isOneOf(name, {"ol", "ul", "dir", "menu"})) {
            // A list written straight inside a list: its items, one level deeper.
            sourceContext.append(c);
            AddInlineList(xamlListElement, c, currentProperties, 1);
            // AddInlineList leaves a pending break on the Paragraph. The next li gets its break
            // from the child test above, so the mark has no use here and must not outlive the
            // list.
            m_breakPending.remove(xamlListElement);
            sourceContext.removeLast();
        }
    }
    // A list that produced nothing adds no empty Paragraph.
    if (xamlListElement->hasChildNodes())
        xamlParentElement->appendChild(xamlListElement);
}

// Writes one item as a Span: indent, marker, then the content. The index is zero-based and a
// negative one asks for a bullet, so index 2 shows "3. " and -1 shows a bullet. A depth of 0 still
// gets one em space. The break before the item is the caller's task.
void Conversion::AddListItem(XmlNode *xamlListElement, XmlNode *htmlLIElement, const PropertyMap &inheritedProperties,
                             int index, int depth)
{
    PropertyMap localProperties;
    const PropertyMap currentProperties = GetElementProperties(htmlLIElement, inheritedProperties, localProperties);
    XmlNode *span = make(names().Span);
    // One em space per level, up to a few: deeper lists still show as lists.
    const QString indent(std::min(depth, MaxListIndent) + 1, QChar(u'\u2003'));
    if (index < 0)
        AddTextRun(span, indent + QStringLiteral("\u2022 "));
    else
        AddTextRun(span, indent + QString::number(index + 1) + QStringLiteral(". "));
    // AddTextRun has just appended the marker, so it is the last child. EndsLine looks it up to
    // keep a block that opens the item on the marker's line.
    if (span->lastChild())
        m_listMarkers.insert(span->lastChild());
    // AddInline opens a nested list at m_listDepth + 1, so the depth must be this item's while its
    // content is read. It is put back afterwards so that later siblings do not drift inwards.
    const int savedDepth = m_listDepth;
    m_listDepth = depth;
    for (XmlNode *c = htmlLIElement->firstChild(); c; c = c->nextSibling())
        AddInline(span, c, currentProperties);
    m_listDepth = savedDepth;
    // A block at the end of the item leaves a break pending on this Span. Callers separate items
    // themselves, and nothing more is added to the Span.
    m_breakPending.remove(span);
    xamlListElement->appendChild(span);
}

// Writes a nested list straight into xamlParentElement without a container of its own. The list's
// own properties therefore reach the items by inheritance alone.
void Conversion::AddInlineList(XmlNode *xamlParentElement, XmlNode *htmlListElement,
                               const PropertyMap &inheritedProperties, int depth)
{
    PropertyMap localProperties;
    const PropertyMap currentProperties = GetElementProperties(htmlListElement, inheritedProperties, localProperties);
    const bool ordered = htmlListElement->localName().toLower() == QLatin1String("ol");
    int counter = 0;
    for (XmlNode *c = htmlListElement->firstChild(); c; c = c->nextSibling()) {
        if (!c->isElement()) {
            // Text straight inside a nested list is still content.
            if (c->isText() && !isWhiteSpaceOnly(c->text()))
                AddInline(xamlParentElement, c, currentProperties);
            continue;
        }
        const QString name = c->localName().toLower();
        sourceContext.append(c);
        if (name == QLatin1String("li")) {
            // In the usual nested case the item text is still on the line and a break is needed.
            // When the nested list is the first thing in an item, it starts right after the outer
            // marker.
            if (!EndsLine(xamlParentElement))
                AddBreak(xamlParentElement, QString());
            AddListItem(xamlParentElement, c, currentProperties, ordered ? counter : -1, depth);
            ++counter;
        } else if (isOneOf(name, {"ol", "ul", "dir", "menu"})) {
            // A list directly inside this one is one level deeper and starts counting afresh; this
            // list's counter stays as it was.
            AddInlineList(xamlParentElement, c, currentProperties, depth + 1);
        } else {
            // AddInline pushes the node itself, so it is taken off first; otherwise the node would
            // stand on sourceContext twice and look like its own parent.
            sourceContext.removeLast();
            AddInline(xamlParentElement, c, currentProperties);
            continue;
        }
        sourceContext.removeLast();
    }
    // Whatever follows the list in this parent must start a new line; if nothing follows, no break
    // is written.
    m_breakPending.insert(xamlParentElement);
}

// Gathers a run of li elements that have no list around them into one Paragraph with bullets. The
// run ends at the first sibling that is not an li, text nodes included. Returns the last item
// handled, so the caller can go on from there, or null if the first node was not an li.
XmlNode *Conversion::AddOrphanListItems(XmlNode *xamlParentElement, XmlNode *htmlLIElement,
                            const PropertyMap &inheritedProperties)
{
    XmlNode *xamlListElement = make(names().Paragraph);
    xamlParentElement->appendChild(xamlListElement);
    XmlNode *lastProcessedListItemElement = nullptr;
    for (XmlNode *n = htmlLIElement; n && n->isElement() && n->localName().toLower() == QLatin1String("li");
         n = n->nextSibling()) {
        if (xamlListElement->hasChildNodes())
            AddBreak(xamlListElement, QString());
        AddListItem(xamlListElement, n, inheritedProperties, -1);
        lastProcessedListItemElement = n;
    }
    return lastProcessedListItemElement;
}

} // namespace Veltora::Html::XamlConversion
