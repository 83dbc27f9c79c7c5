// The converter: inline content, links, pictures and line breaks.
#include "HtmlToXamlConversion.h"

#include "HtmlSchema.h"

namespace Veltora::Html::XamlConversion {

void Conversion::AddInline(XmlNode *xamlParentElement, XmlNode *htmlNode, const PropertyMap &inheritedProperties)
{
    if (htmlNode->isComment()) {
        DefineInlineFragmentParent(htmlNode, xamlParentElement);
    } else if (htmlNode->isText()) {
        AddTextRun(xamlParentElement, htmlNode->text());
    } else if (htmlNode->isElement()) {
        const QString htmlElementName = htmlNode->localName().toLower();
        sourceContext.append(htmlNode);
        if (htmlElementName == QLatin1String("a"))
            AddHyperlink(xamlParentElement, htmlNode, inheritedProperties);
        else if (htmlElementName == QLatin1String("img"))
            AddImage(xamlParentElement, htmlNode, inheritedProperties);
        else if (htmlElementName == QLatin1String("br") || htmlElementName == QLatin1String("hr"))
            AddBreak(xamlParentElement, htmlElementName);
        else if (HtmlSchema::IsInlineElement(htmlElementName) || HtmlSchema::IsBlockElement(htmlElementName))
            AddSpanOrRun(xamlParentElement, htmlNode, inheritedProperties);
        sourceContext.removeLast();
    }
}

void Conversion::AddSpanOrRun(XmlNode *xamlParentElement, XmlNode *htmlElement, const PropertyMap &inheritedProperties)
{
    bool elementHasChildren = false;
    for (XmlNode *c = htmlElement->firstChild(); c; c = c->nextSibling()) {
        if (!c->isElement())
            continue;
        const QString name = c->localName().toLower();
        if (HtmlSchema::IsInlineElement(name) || HtmlSchema::IsBlockElement(name)
            || isOneOf(name, {"img", "br", "hr"})) {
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

void Conversion::AddTextRun(XmlNode *xamlElement, const QString &textData)
{
    QString text;
    text.reserve(textData.size());
    for (QChar c : textData) {
        const char16_t u = c.unicode();
        if (u <= 0x1F || (u >= 0x7F && u <= 0x9F))
            continue;
        text += u == 0xA0 ? QChar(u' ') : c;
    }
    if (!text.isEmpty())
        xamlElement->appendChild(m_out->createText(text));
}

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
    const QString address = HtmlToXamlConverter::EscapeMarkupValue(*href);
    xamlElement->setAttribute(QStringLiteral("Name"), address);
    xamlElement->setAttribute(QStringLiteral("NavigateUri"), address);
    for (XmlNode *c = htmlElement->firstChild(); c; c = c->nextSibling())
        AddInline(xamlElement, c, currentProperties);
    xamlParentElement->appendChild(xamlElement);
}

void Conversion::AddImage(XmlNode *xamlParentElement, XmlNode *htmlElement, const PropertyMap &inheritedProperties)
{
    const auto src = GetHtmlAttribute(htmlElement, QStringLiteral("src"));
    if (!src)
        return;
    PropertyMap localProperties;
    GetElementProperties(htmlElement, inheritedProperties, localProperties);
    if (src->startsWith(QLatin1String("data:")) && !src->startsWith(QLatin1String("data:image/png;base64"))
        && !src->startsWith(QLatin1String("data:image/jpg;base64"))) {
        return;
    }
    XmlNode *container = make(names().InlineUIContainer);
    XmlNode *image = make(names().Image);
    image->appendAttribute(QStringLiteral("Tag"), HtmlToXamlConverter::EscapeMarkupValue(*src));
    ApplyLocalProperties(image, localProperties, false);
    container->appendChild(image);
    xamlParentElement->appendChild(make(names().LineBreak));
    xamlParentElement->appendChild(container);
}

void Conversion::AddOrphanImage(XmlNode *xamlParentElement, XmlNode *htmlElement, const PropertyMap &inheritedProperties)
{
    XmlNode *paragraph = make(names().Paragraph);
    AddImage(paragraph, htmlElement, inheritedProperties);
    xamlParentElement->appendChild(paragraph);
}

void Conversion::AddBreak(XmlNode *xamlParentElement, const QString &htmlElementName)
{
    xamlParentElement->appendChild(make(names().LineBreak));
    if (htmlElementName == QLatin1String("hr")) {
        xamlParentElement->appendChild(m_out->createText(QString(22, QLatin1Char('-'))));
        xamlParentElement->appendChild(make(names().LineBreak));
    }
}

} // namespace Veltora::Html::XamlConversion
