#pragma once

#include <QString>

namespace Veltora::Html {

// The way back: rich-text markup with a FlowDocument root to HTML.
class HtmlFromXamlConverter
{
public:
    // The HTML for the markup; "" when the root is not "FlowDocument" or the
    // markup cannot be read.
    static QString ConvertXamlToHtml(const QString &xamlString);
};

// String helpers over the converter.
class StringHTMLAdditions
{
public:
    static QString XamlStringFromHtml(const QString &html, bool asFlowDocument = false);
    // The text with its tags and line breaks removed, trimmed.
    static QString PlainStringFromHtml(const QString &html);
};

} // namespace Veltora::Html
