// The converter: lists and list items.
#include "HtmlToXamlConversion.h"

#include "HtmlSchema.h"

namespace Veltora::Html::XamlConversion {

void Conversion::AddList(XmlNode *xamlParentElement, XmlNode *htmlListElement, const PropertyMap &inheritedProperties)
{
    const QString htmlListElementName = htmlListElement->localName().toLower();
    PropertyMap localProperties;
    const PropertyMap currentProperties =
        GetElementProperties(htmlListElement, inheritedProperties, localProperties);
    XmlNode *xamlListElement = make(names().Paragraph);
    ApplyLocalProperties(xamlListElement, localProperties, true);
    const bool ordered = htmlListElementName == QLatin1String("ol");
    int counter = 0;
    for (XmlNode *c = htmlListElement->firstChild(); c; c = c->nextSibling()) {
        if (c->isElement() && c->localName().toLower() == QLatin1String("li")) {
            sourceContext.append(c);
            if (xamlListElement->hasChildNodes())
                AddBreak(xamlListElement, QString());
            AddListItem(xamlListElement, c, currentProperties, ordered ? counter : -1);
            sourceContext.removeLast();
            ++counter;
        }
    }
    if (xamlListElement->hasChildNodes())
        xamlParentElement->appendChild(xamlListElement);
}

void Conversion::AddListItem(XmlNode *xamlListElement, XmlNode *htmlLIElement, const PropertyMap &inheritedProperties,
                 int index)
{
    PropertyMap localProperties;
    const PropertyMap currentProperties = GetElementProperties(htmlLIElement, inheritedProperties, localProperties);
    XmlNode *span = make(names().Span);
    if (index < 0)
        AddTextRun(span, QStringLiteral("\u2003\u2022 "));
    else
        AddTextRun(span, QStringLiteral("\u2003") + QString::number(index + 1) + QStringLiteral(". "));
    for (XmlNode *c = htmlLIElement->firstChild(); c; c = c->nextSibling())
        AddInline(span, c, currentProperties);
    xamlListElement->appendChild(span);
}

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
