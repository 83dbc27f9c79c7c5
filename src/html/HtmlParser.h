#pragma once

#include "HtmlLexicalAnalyzer.h"
#include "XmlTree.h"

#include <QList>
#include <QString>

#include <memory>

namespace Veltora::Html {

// The parsed HTML: the tree's nodes and its root element ("html" in the
// XHTML namespace, lower-case local names, attributes as written).
struct HtmlDocument
{
    std::unique_ptr<XmlDocument> document = std::make_unique<XmlDocument>();
    XmlNode *root = nullptr;
};

// Builds one well-formed element tree from HTML of any quality: implicit
// closing by the schema, inline formatting carried across blocks, stray
// closing tags ignored, unknown tags dropped with their content kept.
class HtmlParser
{
public:
    static const QString &XhtmlNamespace();
    static const QString HtmlHeader;
    static const QString HtmlStartFragmentComment;
    static const QString HtmlEndFragmentComment;

    // Deeper nesting than this is flattened: further elements are not
    // opened and their content goes to the innermost open element.
    static constexpr int MaxNestingDepth = 200;
    // Unclosed inline formatting reopened inside each new block, at most.
    static constexpr int MaxCarriedInlineElements = 16;
    // Attributes kept per element; further ones are read and dropped.
    static constexpr int MaxAttributes = 1000;

    explicit HtmlParser(const QString &inputString);

    // Runs the parse to the end and returns the root element. Once per parser.
    XmlNode *ParseHtmlContent();
    // Takes the document that holds the tree (after ParseHtmlContent).
    std::unique_ptr<XmlDocument> TakeDocument() { return std::move(_document); }

    static HtmlDocument ParseHtml(const QString &htmlString);

    static QString AddHtmlClipboardHeader(const QString &htmlString);
    static QString ExtractHtmlFromClipboardData(const QString &htmlDataString);

private:
    void ParseAttributes(XmlNode *xmlElement);
    void OpenStructuringElement(XmlNode *htmlElement);
    bool IsElementOpened(const QString &htmlElementName) const;
    void CloseElement(const QString &htmlElementName);
    void AddEmptyElement(XmlNode *htmlEmptyElement);
    void OpenInlineElement(XmlNode *htmlInlineElement);
    void OpenPendingInlineElements();
    void AddTextContent(const QString &textContent);
    void AddComment(const QString &comment);
    XmlNode *CreateElementCopy(const XmlNode *htmlElement);
    void RequireOpenElement(const char *operation) const;

    HtmlLexicalAnalyzer _htmlLexicalAnalyzer;
    std::unique_ptr<XmlDocument> _document = std::make_unique<XmlDocument>();
    QList<XmlNode *> _openedElements;
    QList<XmlNode *> _pendingInlineElements;
};

} // namespace Veltora::Html
