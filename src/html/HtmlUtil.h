#pragma once

#include <QString>

namespace Veltora::Html {

// Text functions for HTML (plain text of a fragment, decoding, truncation).
class HtmlUtil
{
public:
    // The text of a fragment without tags, scripts, styles and comments;
    // line feeds, tabs and carriage returns trimmed at both ends.
    static QString CleanHtml(const QString &html);
    // The text of a fragment with its character references decoded; "" on failure.
    static QString DecodeHtml(const QString &htmlText);
    // Cuts after maxCharacters visible characters and closes the tags left open.
    static QString TruncateHtml(const QString &html, int maxCharacters, const QString &trailingText = QString());
    static QString TruncateWords(const QString &text, int maxCharacters, const QString &trailingText = QString());
    static QString Truncate(const QString &text, int maxCharacters, const QString &trailingText = QString());
};

} // namespace Veltora::Html
