#pragma once

#include "HtmlCssParser.h"
#include "XmlTree.h"

#include <QString>

#include <memory>
#include <optional>

namespace Veltora::Html {

// Turns an article's or a comment's HTML into rich-text markup: elements in
// the presentation namespace under a RichTextBlock (or FlowDocument) root,
// holding Paragraph and Section blocks with Span, Run, Hyperlink (address in
// Name and NavigateUri), LineBreak, InlineUIContainer with an Image (picture
// address in Tag) and Table elements.
//
// Attribute values taken from the HTML are data: a value that would start
// with "{" (which markup reads as a resource reference) is written with the
// "{}" escape in front; UnescapeMarkupValue gives the data back. The only
// reference the converter writes itself is MarkForegroundReference.
//
// Any input converts, without an exception: malformed HTML gives what could
// be read of it. Conversions share no state and may run on any thread.
class HtmlToXamlConverter
{
public:
    static const QString &XamlNamespace();
    static const QString MarkForegroundReference; // "{StaticResource PhoneAccentBrush}"

    // The converted tree. Its documentElement() is the RichTextBlock (or
    // FlowDocument) root, or, for a copied fragment, the fragment's Span.
    // baseFontSize is the font size em and % refer to at the top level (the
    // font size the markup will be shown in).
    static std::unique_ptr<XmlDocument> ConvertHtmlToXamlInternal(const QString &htmlString, bool asFlowDocument,
                                                                  double baseFontSize = DefaultFontSize);
    // The same, written out as markup text.
    static QString ConvertHtmlToXaml(const QString &htmlString, bool asFlowDocument,
                                     double baseFontSize = DefaultFontSize);

    // The element's first attribute whose name equals attributeName, ignoring case.
    static std::optional<QString> GetAttribute(const XmlNode *element, const QString &attributeName);

    // Escaping of data values written into markup attributes.
    static QString EscapeMarkupValue(const QString &value);
    static QString UnescapeMarkupValue(const QString &value);
    // Whether a markup attribute value is a resource reference ("{...}" unescaped).
    static bool IsResourceReference(const QString &value);

    // A measured table with more column boundaries than this is laid out
    // without measured widths.
    static constexpr int MaxTableColumns = 512;
};

} // namespace Veltora::Html
