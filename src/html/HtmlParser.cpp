/*
 * Builds an element tree from the tokens of the lexical analyzer and copes with missing, stray and
 * wrongly nested tags. Two stacks carry the state: the opened elements, with an artificial html
 * root at the bottom, and the pending inline elements, whose start tags wait for content. Text,
 * comments and empty elements first move the pending elements into the tree, while a block start
 * takes open inline elements off the stack and queues copies for reopening inside the block. The
 * clipboard functions at the end work on plain strings and do not use the parser.
 */
#include "HtmlParser.h"

#include "HtmlError.h"
#include "HtmlSchema.h"

#include <QSet>

namespace Veltora::Html {

const QString &HtmlParser::XhtmlNamespace()
{
    static const QString ns = QStringLiteral("http://www.w3.org/1999/xhtml");
    return ns;
}

// The header of the Windows clipboard format for HTML. The placeholders are equally long and are
// replaced by ten digits, so the header's length is known before the offsets are.
const QString HtmlParser::HtmlHeader = QStringLiteral(
    "Version:1.0\r\nStartHTML:{0:D10}\r\nEndHTML:{1:D10}\r\nStartFragment:{2:D10}\r\nEndFragment:{3:D10}\r\n"
    "StartSelection:{4:D10}\r\nEndSelection:{5:D10}\r\n");
const QString HtmlParser::HtmlStartFragmentComment = QStringLiteral("<!--StartFragment-->");
const QString HtmlParser::HtmlEndFragmentComment = QStringLiteral("<!--EndFragment-->");

HtmlParser::HtmlParser(const QString &inputString)
    : _htmlLexicalAnalyzer(inputString)
{
    // Reads the first token ahead, since the loop in ParseHtmlContent looks at the token type
    // before it reads.
    _htmlLexicalAnalyzer.GetNextContentToken();
}

HtmlDocument HtmlParser::ParseHtml(const QString &htmlString)
{
    HtmlParser parser(htmlString);
    HtmlDocument out;
    out.root = parser.ParseHtmlContent();
    // Taken after parsing, which creates its nodes through the document. The result carries both
    // because the root is one of those nodes.
    out.document = parser.TakeDocument();
    return out;
}

XmlNode *HtmlParser::ParseHtmlContent()
{
    const QString &ns = XhtmlNamespace();
    XmlNode *htmlRootElement = _document->createElement(ns, QStringLiteral("html"));
    // The stack is still empty, so the root is pushed without a parent. CloseElement keeps it
    // there, which gives later content a place to go.
    OpenStructuringElement(htmlRootElement);

    HtmlLexicalAnalyzer &lex = _htmlLexicalAnalyzer;
    bool dropLeadingLineFeed = false;
    while (lex.NextTokenType() != HtmlTokenType::Eof) {
        // Only the token right after pre's start tag loses its line feed.
        const bool afterPreStart = dropLeadingLineFeed;
        dropLeadingLineFeed = false;
        switch (lex.NextTokenType()) {
        case HtmlTokenType::OpeningTagStart:
            lex.GetNextTagToken();
            if (lex.NextTokenType() == HtmlTokenType::Name) {
                const QString htmlElementName = HtmlSchema::InternName(lex.NextTokenRef().toLower());
                // Moves past the name so that ParseAttributes starts on the first attribute or on
                // the end of the tag.
                lex.GetNextTagToken();
                XmlNode *htmlElement = _document->createElement(ns, htmlElementName);
                ParseAttributes(htmlElement);
                // A prefixed name (as office software writes "o:p") is not
                // an element name here: its tag is dropped, its content kept.
                if (htmlElementName.contains(QLatin1Char(':')))
                    break;
                // ParseAttributes has stopped on the tag's end, so the token type still tells "/>"
                // from ">". A name that fits none of the branches is not put into the tree, but
                // its content goes to the element open at that point.
                if (lex.NextTokenType() == HtmlTokenType::EmptyTagEnd || HtmlSchema::IsEmptyElement(htmlElementName))
                    AddEmptyElement(htmlElement);
                else if (HtmlSchema::IsInlineElement(htmlElementName))
                    OpenInlineElement(htmlElement);
                else if (HtmlSchema::IsBlockElement(htmlElementName)
                         || HtmlSchema::IsKnownOpenableElement(htmlElementName))
                    OpenStructuringElement(htmlElement);
                if (lex.NextTokenType() != HtmlTokenType::EmptyTagEnd) {
                    // Script and style hold raw text: "<" inside them starts no tag.
                    if (htmlElementName == QLatin1String("script") || htmlElementName == QLatin1String("style")) {
                        // Has to come before the next content read, which would treat "<" in the
                        // raw text as markup. The text is read even if the element did not get
                        // onto the stack, and is then thrown away instead of showing up as
                        // content.
                        const QString raw = lex.ReadRawText(htmlElementName);
                        if (!raw.isEmpty() && IsElementOpened(htmlElementName))
                            _openedElements.last()->appendChild(_document->createText(raw));
                    } else if (htmlElementName == QLatin1String("pre")) {
                        lex.SetPreserveWhiteSpace(IsElementOpened(htmlElementName));
                        dropLeadingLineFeed = true;
                    }
                }
            }
            break;
        case HtmlTokenType::ClosingTagStart:
            lex.GetNextTagToken();
            if (lex.NextTokenType() == HtmlTokenType::Name) {
                const QString htmlElementName = lex.NextTokenRef().toLower();
                // Steps over the ">" behind the name, so that the content read below starts after
                // the tag.
                lex.GetNextTagToken();
                CloseElement(htmlElementName);
                // Any end tag may close a pre left open.
                lex.SetPreserveWhiteSpace(IsElementOpened(QStringLiteral("pre")));
            }
            break;
        case HtmlTokenType::Text: {
            QString text = lex.NextToken();
            // As browsers do, a line feed right after pre's start tag is not content.
            if (afterPreStart && (text.startsWith(QLatin1Char('\n')) || text.startsWith(QLatin1Char('\r')))) {
                // "\r\n" counts as one line break; a second break after it stays in the text.
                text.remove(0, text.startsWith(QLatin1String("\r\n")) ? 2 : 1);
                if (text.isEmpty())
                    break;
            }
            AddTextContent(text);
            break;
        }
        case HtmlTokenType::Comment:
            AddComment(lex.NextToken());
            break;
        default:
            break;
        }
        // Cases that leave early by break also come through here, so the loop moves on with every
        // pass.
        lex.GetNextContentToken();
    }

    // If the input brought its own html element and nothing stands beside it, that element
    // replaces the artificial root. A text or comment node next to it, or input such as
    // "<p>a</p><p>b</p>", keeps the artificial one.
    XmlNode *first = htmlRootElement->firstChild();
    if (first && first == htmlRootElement->lastChild() && first->isElement()
        && first->localName().toLower() == QLatin1String("html")) {
        htmlRootElement = first;
    }
    _document->setDocumentElement(htmlRootElement);
    return htmlRootElement;
}

// Expects the first token after the element name and returns on TagEnd, EmptyTagEnd or Eof, which
// the caller still evaluates. Tokens that are no names are stepped over.
void HtmlParser::ParseAttributes(XmlNode *xmlElement)
{
    HtmlLexicalAnalyzer &lex = _htmlLexicalAnalyzer;
    QSet<QString> seen; // used once a tag has many attributes
    while (lex.NextTokenType() != HtmlTokenType::Eof && lex.NextTokenType() != HtmlTokenType::TagEnd
           && lex.NextTokenType() != HtmlTokenType::EmptyTagEnd) {
        if (lex.NextTokenType() == HtmlTokenType::Name) {
            const QString attributeName = lex.NextToken();
            // The equal sign and the value are read even for attributes that are then dropped,
            // such as those with a colon; otherwise the value would be taken for further
            // attributes.
            lex.GetNextEqualSignToken();
            lex.GetNextAtomToken();
            if (!attributeName.contains(QLatin1Char(':'))) {
                // A repeated attribute keeps its first value, as browsers do.
                bool repeated;
                // Few attributes are compared one by one. From the sixteenth on, a set filled once
                // from those already stored avoids searching the whole list for each new name.
                if (xmlElement->attributes().size() < 16) {
                    repeated = xmlElement->hasAttribute(attributeName);
                } else {
                    if (seen.isEmpty()) {
                        for (const XmlNode::Attribute &a : xmlElement->attributes())
                            seen.insert(a.name);
                    }
                    repeated = seen.contains(attributeName);
                    seen.insert(attributeName);
                }
                // Attributes beyond the limit are still read to the end of the tag, just not
                // stored.
                if (!repeated && xmlElement->attributes().size() < MaxAttributes)
                    xmlElement->appendAttribute(attributeName, lex.NextToken());
            }
        }
        lex.GetNextTagToken();
    }
}

void HtmlParser::RequireOpenElement(const char *operation) const
{
    // Turns an empty stack into an HtmlException that names the operation, before the caller uses
    // last() on it.
    if (_openedElements.isEmpty()) {
        throw HtmlException(QStringLiteral("Assertion error: ") + QLatin1String(operation)
                            + QStringLiteral(": Stack of opened elements cannot be empty, as we have at least one "
                                             "artificial root element"));
    }
}

// A block does not go inside an open inline element; the inline elements are closed first and
// continue inside the block. With b inline and p a block, "<b>one<p>two" gives
// "<b>one</b><p><b>two</b></p>".
void HtmlParser::OpenStructuringElement(XmlNode *htmlElement)
{
    if (HtmlSchema::IsBlockElement(htmlElement->localName())) {
        int carried = 0;
        while (!_openedElements.isEmpty() && HtmlSchema::IsInlineElement(_openedElements.last()->localName())) {
            XmlNode *htmlInlineElement = _openedElements.takeLast();
            if (_openedElements.isEmpty()) {
                throw HtmlException(QStringLiteral(
                    "Assertion error: OpenStructuringElement: stack of opened elements cannot become empty here"));
            }
            // Beyond either limit the inline element is closed without a successor: its formatting
            // ends, but the content stays. This bounds the copies that one block start can add.
            if (carried < MaxCarriedInlineElements && _pendingInlineElements.size() < MaxNestingDepth) {
                // The original is already in the tree with its content, so a copy has to wait for
                // the new place.
                _pendingInlineElements.append(CreateElementCopy(htmlInlineElement));
                ++carried;
            }
        }
    }

    if (!_openedElements.isEmpty()) {
        XmlNode *htmlParent = _openedElements.last();
        // Covers elements whose end tag may be left out: the start of the next one closes them.
        // One level is closed at most, and the size test keeps the root on the stack.
        if (HtmlSchema::ClosesOnNextElementStart(htmlParent->localName().toLower(), htmlElement->localName())
            && _openedElements.size() > 1) {
            _openedElements.removeLast();
            htmlParent = _openedElements.last();
        }
        if (_openedElements.size() >= MaxNestingDepth)
            return; // too deep: the tag is dropped, its content stays
        htmlParent->appendChild(htmlElement);
    }
    _openedElements.append(htmlElement);
}

// Compares exactly, because the parser creates its elements with lower-case names; callers pass
// lower case too.
bool HtmlParser::IsElementOpened(const QString &htmlElementName) const
{
    for (const XmlNode *e : _openedElements) {
        if (e->localName() == htmlElementName)
            return true;
    }
    return false;
}

void HtmlParser::CloseElement(const QString &htmlElementName)
{
    RequireOpenElement("CloseElement");
    // The element got no content before its end tag. It is added empty, so an anchor such as "<a
    // name='x'></a>" is not lost.
    if (!_pendingInlineElements.isEmpty()
        && _pendingInlineElements.last()->localName().toLower() == htmlElementName) {
        XmlNode *htmlInlineElement = _pendingInlineElements.takeLast();
        _openedElements.last()->appendChild(htmlInlineElement);
        return;
    }
    // An end tag without an opened element is ignored. An "</html>" without its own start tag
    // matches the artificial root: everything above it is closed, but the loop leaves the root.
    if (IsElementOpened(htmlElementName)) {
        while (_openedElements.size() > 1) {
            XmlNode *htmlOpenedElement = _openedElements.takeLast();
            if (htmlOpenedElement->localName() == htmlElementName)
                return;
            if (HtmlSchema::IsInlineElement(htmlOpenedElement->localName())
                && _pendingInlineElements.size() < MaxNestingDepth) {
                // Inline elements closed on the way to the match continue after it. With both
                // inline, "<b><i>x</b>y" gives "<b><i>x</i></b><i>y</i>".
                _pendingInlineElements.append(CreateElementCopy(htmlOpenedElement));
            }
        }
    }
}

void HtmlParser::AddEmptyElement(XmlNode *htmlEmptyElement)
{
    // A picture or line break inside a link or bold text belongs to it.
    OpenPendingInlineElements();
    RequireOpenElement("AddEmptyElement");
    // Not pushed onto the stack, so what follows becomes its sibling, not its child.
    _openedElements.last()->appendChild(htmlEmptyElement);
}

// Nothing enters the tree yet. This is why "<b><p>x</p>" puts the b inside the paragraph: it is
// opened only when "x" arrives.
void HtmlParser::OpenInlineElement(XmlNode *htmlInlineElement)
{
    // Unclosed start tags without content pile up here; past the nesting
    // bound they are dropped.
    if (_pendingInlineElements.size() < MaxNestingDepth)
        _pendingInlineElements.append(htmlInlineElement);
}

void HtmlParser::OpenPendingInlineElements()
{
    if (_pendingInlineElements.isEmpty())
        return;
    RequireOpenElement("OpenPendingInlineElements");
    // Bottom of the pending stack first, each nested in the one before.
    for (XmlNode *htmlInlineElement : std::as_const(_pendingInlineElements)) {
        // At the limit the remaining elements are discarded by the clear() below, and the content
        // goes into the deepest element that was opened.
        if (_openedElements.size() >= MaxNestingDepth)
            break;
        _openedElements.last()->appendChild(htmlInlineElement);
        _openedElements.append(htmlInlineElement);
    }
    // The elements are now on the opened stack; left here, they would be added a second time with
    // the next content.
    _pendingInlineElements.clear();
}

// Whatever text arrives here opens the pending elements, even if it is blank or empty.
void HtmlParser::AddTextContent(const QString &textContent)
{
    OpenPendingInlineElements();
    RequireOpenElement("AddTextContent");
    _openedElements.last()->appendChild(_document->createText(textContent));
}

// A comment counts as content too and opens the pending elements.
void HtmlParser::AddComment(const QString &comment)
{
    OpenPendingInlineElements();
    RequireOpenElement("AddComment");
    _openedElements.last()->appendChild(_document->createComment(comment));
}

XmlNode *HtmlParser::CreateElementCopy(const XmlNode *htmlElement)
{
    return _document->createElementCopy(htmlElement);
}

QString HtmlParser::AddHtmlClipboardHeader(const QString &htmlString)
{
    auto d10 = [](qsizetype v) { return QStringLiteral("%1").arg(v, 10, 10, QLatin1Char('0')); };
    // A placeholder has seven characters and its number ten, so six of them add 18. The finished
    // header is 157 characters long.
    const qsizetype headerLength = HtmlHeader.size() + 6 * (10 - 7); // each "{n:D10}" becomes ten digits
    const qsizetype startHtml = headerLength;
    const qsizetype endHtml = headerLength + htmlString.size();
    const qsizetype startPos = htmlString.indexOf(HtmlStartFragmentComment);
    // The fragment begins behind its start comment and ends before its end comment. For
    // "<!--StartFragment-->Hi<!--EndFragment-->" the offsets are 157 + 20 = 177 and 157 + 22 =
    // 179. If a comment is missing, that side falls back to the start or end of the whole HTML.
    const qsizetype startFragment = startPos >= 0 ? headerLength + startPos + HtmlStartFragmentComment.size()
                                                  : startHtml;
    const qsizetype endPos = htmlString.indexOf(HtmlEndFragmentComment);
    const qsizetype endFragment = endPos >= 0 ? headerLength + endPos : endHtml;
    QString header = HtmlHeader;
    // The order matches the placeholder numbers 0 to 5; the selection repeats the fragment.
    const qsizetype values[] = {startHtml, endHtml, startFragment, endFragment, startFragment, endFragment};
    for (int i = 0; i < 6; ++i)
        header.replace(QStringLiteral("{%1:D10}").arg(i), d10(values[i]));
    return header + htmlString;
}

// Failure is reported as the error text in place of the HTML, not by an exception, so a caller has
// to compare the result to notice it.
QString HtmlParser::ExtractHtmlFromClipboardData(const QString &htmlDataString)
{
    const QString error = QStringLiteral("ERROR: Urecognized html header");
    const qsizetype startLabel = htmlDataString.indexOf(QLatin1String("StartHTML:"));
    if (startLabel < 0)
        return error;
    bool ok = false;
    // The label is ten characters long, and the ten behind it are the zero-padded number that
    // AddHtmlClipboardHeader writes.
    const qsizetype start = htmlDataString.mid(startLabel + 10, 10).toLongLong(&ok);
    if (!ok || start < 0 || start > htmlDataString.size())
        return error;
    const qsizetype endLabel = htmlDataString.indexOf(QLatin1String("EndHTML:"));
    if (endLabel < 0)
        return error;
    qsizetype end = htmlDataString.mid(endLabel + 8, 10).toLongLong(&ok);
    if (!ok)
        return error;
    // An end beyond the data is cut back to its length. The test after it also catches a negative
    // end, since start is at least 0.
    end = std::min(end, htmlDataString.size());
    if (end < start)
        return error;
    return htmlDataString.mid(start, end - start);
}

} // namespace Veltora::Html
