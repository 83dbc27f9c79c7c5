// The converter: the formatting properties of elements.
#include "HtmlToXamlConversion.h"

#include <cmath>

namespace Veltora::Html::XamlConversion {

// Reads the size that relative sizes are measured against. The value must be a bare positive
// number: "14" gives 14, while "14pt", "0" or a missing entry gives m_baseFontSize.
double Conversion::inheritedFontSize(const PropertyMap &inheritedProperties) const
{
    auto it = inheritedProperties.constFind(QStringLiteral("font-size"));
    if (it != inheritedProperties.constEnd()) {
        bool ok = false;
        const double v = it->toDouble(&ok);
        if (ok && std::isfinite(v) && v > 0)
            return v;
    }
    return m_baseFontSize;
}

// Fills localProperties with what this element sets itself and returns the inherited set with
// those values laid over it. Callers write the local map to the XAML element and pass the returned
// map on to the children. Anything already in localProperties is lost.
PropertyMap Conversion::GetElementProperties(XmlNode *htmlElement, const PropertyMap &inheritedProperties,
                                 PropertyMap &localProperties)
{
    PropertyMap currentProperties = inheritedProperties;
    const QString elementName = htmlElement->localName().toLower();
    localProperties.clear();
    auto set = [&](const char *k, const QString &v) { localProperties.insert(QString::fromLatin1(k), v); };

    if (isOneOf(elementName, {"i", "em"})) {
        set("font-style", QStringLiteral("italic"));
    } else if (isOneOf(elementName, {"b", "strong", "dfn"})) {
        set("font-weight", QStringLiteral("bold"));
    } else if (elementName == QLatin1String("u")) {
        set("text-decoration-underline", QStringLiteral("true"));
    } else if (elementName == QLatin1String("font")) {
        if (const auto face = GetHtmlAttribute(htmlElement, QStringLiteral("face")))
            set("font-family", HtmlToXamlConverter::EscapeMarkupValue(*face));
        if (const auto size = GetHtmlAttribute(htmlElement, QStringLiteral("size"))) {
            bool ok = false;
            // A size of 3 gives 12. The clamp below keeps extremes usable: 0 becomes 1, and 500
            // would be 2000 but becomes 1000. A size that is not a number sets nothing.
            double fontSize = size->trimmed().toDouble(&ok) * 4;
            if (ok && std::isfinite(fontSize)) {
                fontSize = std::clamp(fontSize, 1.0, 1000.0);
                set("font-size", FormatCssNumber(fontSize));
            }
        }
        if (const auto color = GetHtmlAttribute(htmlElement, QStringLiteral("color")))
            set("color", HtmlToXamlConverter::EscapeMarkupValue(*color));
    } else if (isOneOf(elementName, {"pre", "samp"})) {
        set("font-family", QStringLiteral("Courier New"));
        set("font-size", QStringLiteral("14"));
        set("text-align", QStringLiteral("Left"));
    } else if (const QString headingSize = headingFontSize(elementName); !headingSize.isEmpty()) {
        set("font-size", headingSize);
    } else if (elementName == QLatin1String("ul")) {
        set("list-style-type", QStringLiteral("disc"));
    } else if (elementName == QLatin1String("ol")) {
        set("list-style-type", QStringLiteral("decimal"));
    } else if (elementName == QLatin1String("mark")) {
        set("color", HtmlToXamlConverter::MarkForegroundReference);
    }

    // Runs after the tag defaults, so the style code receives a map that already holds them. The
    // font size passed along is the inherited one, not a size this tag has just set, because
    // relative sizes refer to the parent.
    HtmlCssParser::GetElementPropertiesFromCssAttributes(htmlElement, elementName, stylesheet, localProperties,
                                                         sourceContext, inheritedFontSize(inheritedProperties),
                                                         &m_cssCache);
    // A family name from a style sheet is data like any other.
    auto family = localProperties.find(QStringLiteral("font-family"));
    if (family != localProperties.end())
        *family = HtmlToXamlConverter::EscapeMarkupValue(*family);

    // A local value replaces an inherited one of the same name and the rest stays. With an
    // inherited font-weight of bold and a local font-style of italic, the children get both, while
    // localProperties holds just the italic.
    for (auto it = localProperties.constBegin(); it != localProperties.constEnd(); ++it)
        currentProperties.insert(it.key(), it.value());
    return currentProperties;
}

// Writes local properties as XAML attributes. A name with a direct counterpart is copied as it is;
// the others depend on the kind of element, and names not handled here are ignored. It must be
// given the local map: the merged one would repeat inherited values, such as a width, on
// descendants.
void Conversion::ApplyLocalProperties(XmlNode *xamlElement, const PropertyMap &localProperties, bool isBlock)
{
    const bool isImage = xamlElement->localName() == names().Image;
    for (auto it = localProperties.constBegin(); it != localProperties.constEnd(); ++it) {
        const QString &key = it.key();
        if (const char *attribute = directAttribute(key)) {
            xamlElement->setAttribute(QString::fromLatin1(attribute), it.value());
        } else if (key == QLatin1String("text-align")) {
            // Alignment belongs to blocks such as Paragraph; an inline element has no such
            // attribute, so the value is passed over there.
            if (isBlock)
                xamlElement->setAttribute(QStringLiteral("TextAlignment"), it.value());
        } else if (key == QLatin1String("text-decoration-underline")) {
            // Any value other than the exact text "true" leaves the element without an underline.
            if (!isBlock && it.value() == QLatin1String("true"))
                xamlElement->setAttribute(QStringLiteral("TextDecorations"), QStringLiteral("Underline"));
        } else if (key == QLatin1String("width")) {
            // Width and height are kept for pictures alone, because text elements such as Span and
            // Paragraph have no such attributes.
            if (isImage)
                xamlElement->setAttribute(QStringLiteral("Width"), it.value());
        } else if (key == QLatin1String("height")) {
            if (isImage)
                xamlElement->setAttribute(QStringLiteral("Height"), it.value());
        }
    }
}

} // namespace Veltora::Html::XamlConversion
