/*
 * Turns HTML fragments into plain text through libxml2, and shortens text or markup to a length.
 * CleanHtml and DecodeHtml both parse with readHtml, whose DocPtr owns the tree, and read the
 * result with contentOf; CleanHtml first frees the nodes that removableNodes collects, while
 * DecodeHtml parses its text into a small scaffold document. The truncating methods work without
 * the parser and build on each other: TruncateHtml finds the cut and closes tags, TruncateWords
 * retreats to white space and Truncate makes the plain cut.
 */
#include "HtmlUtil.h"

#include <QRegularExpression>
#include <QStringList>

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <vector>

namespace Veltora::Html {

namespace {

// Broken markup still yields a tree, parser messages are suppressed, and nothing may be fetched
// from the network.
constexpr int ParseOptions = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;

struct DocFree
{
    void operator()(xmlDoc *d) const { xmlFreeDoc(d); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

DocPtr readHtml(const QByteArray &utf8)
{
    // The library's global tables are set up once before any parse, so that
    // parses on several threads do not race for them.
    static const bool initialised = (xmlInitParser(), true);
    Q_UNUSED(initialised);
    if (utf8.isEmpty())
        return nullptr;
    return DocPtr(htmlReadMemory(utf8.constData(), int(utf8.size()), nullptr, "UTF-8", ParseOptions));
}

QString contentOf(xmlNode *node)
{
    // The returned buffer belongs to the caller, so it is copied into a QString before xmlFree.
    xmlChar *c = xmlNodeGetContent(node);
    if (!c)
        return QString();
    const QString s = QString::fromUtf8(reinterpret_cast<const char *>(c));
    xmlFree(c);
    return s;
}

bool isRemovable(const xmlNode *n)
{
    if (n->type == XML_COMMENT_NODE)
        return true;
    if (n->type != XML_ELEMENT_NODE || !n->name)
        return false;
    const char *name = reinterpret_cast<const char *>(n->name);
    return qstricmp(name, "script") == 0 || qstricmp(name, "style") == 0;
}

// Every script, style and comment node below `top`, without recursion.
std::vector<xmlNode *> removableNodes(xmlNode *top)
{
    // Nodes are only collected here, because freeing one during the walk would destroy the links
    // the walk follows. A removable node is not entered, so no node in the list lies inside
    // another and the caller frees none twice.
    std::vector<xmlNode *> out;
    xmlNode *n = top->children;
    while (n) {
        if (isRemovable(n)) {
            out.push_back(n); // its content goes with it
        } else if (n->children && n->type == XML_ELEMENT_NODE) {
            n = n->children;
            continue;
        }
        // With no sibling left, climb until an ancestor has one; arriving at `top` ends the walk.
        // From the last text of a b inside a div, this passes b and div and goes on with div's
        // next sibling.
        while (n != top && !n->next)
            n = n->parent;
        if (n == top)
            break;
        n = n->next;
    }
    return out;
}

// Spaces are kept: "\n Title\r\n" becomes " Title".
QString trimControl(const QString &s)
{
    auto isTrimmed = [](QChar c) { return c == u'\n' || c == u'\t' || c == u'\r'; };
    qsizetype b = 0, e = s.size();
    while (b < e && isTrimmed(s.at(b)))
        ++b;
    while (e > b && isTrimmed(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

} // namespace

QString HtmlUtil::CleanHtml(const QString &html)
{
    if (html.isNull())
        return QString(QLatin1String(""));
    DocPtr doc = readHtml(html.toUtf8());
    if (!doc)
        return html;
    xmlNode *root = xmlDocGetRootElement(doc.get());
    if (!root)
        return html;
    // xmlDoc begins with the same link fields as xmlNode, so the document can be the top of the
    // walk and comments beside the root are found too.
    for (xmlNode *n : removableNodes(reinterpret_cast<xmlNode *>(doc.get()))) {
        xmlUnlinkNode(n);
        xmlFreeNode(n);
    }
    // Looked up again because the earlier root may be one of the nodes just freed.
    root = xmlDocGetRootElement(doc.get());
    if (!root)
        return QString(QLatin1String(""));
    return trimControl(contentOf(root));
}

QString HtmlUtil::DecodeHtml(const QString &htmlText)
{
    QString text = htmlText;
    text.replace(QLatin1String("<p>"), QString());
    text.replace(QLatin1String("</p>"), QStringLiteral("\r\n\r\n"));
    if (!text.contains(QLatin1Char('<')) && !text.contains(QLatin1Char('>')) && !text.contains(QLatin1Char('&')))
        return text;
    // Tags leave no gap in the extracted text. With a br tag between "One." and "Two", the result
    // would be "One.Two"; the added space makes it "One. Two".
    text.replace(QLatin1String(".<"), QLatin1String(". <"));
    text.replace(QLatin1String("?<"), QLatin1String("? <"));
    text.replace(QLatin1String("!<"), QLatin1String("! <"));
    text.replace(QLatin1String("&#039;"), QLatin1String("'"));

    DocPtr doc = readHtml(QByteArrayLiteral("<html><body><div></div></body></html>"));
    if (!doc)
        return QString(QLatin1String(""));
    xmlNode *body = xmlDocGetRootElement(doc.get())->children;
    while (body && !(body->type == XML_ELEMENT_NODE && qstricmp(reinterpret_cast<const char *>(body->name), "body") == 0))
        body = body->next;
    xmlNode *div = body ? body->children : nullptr;
    if (!div)
        return QString(QLatin1String(""));
    const QByteArray utf8 = text.toUtf8();
    // The parse returns a detached list of siblings, and linking it under div hands it to the
    // document, which frees it. An error code alone does not end the call: nodes recovered from
    // faulty markup are still used.
    xmlNode *list = nullptr;
    const xmlParserErrors rc = xmlParseInNodeContext(div, utf8.constData(), int(utf8.size()), ParseOptions, &list);
    if (rc != XML_ERR_OK && !list)
        return QString(QLatin1String(""));
    if (list)
        xmlAddChildList(div, list);
    // The library decodes character references as it reads, which is the
    // conversion article text gets; decoding again would turn "&amp;lt;" into "<".
    QString inner = contentOf(div);
    static const QRegularExpression comments(QStringLiteral("<!--.*?-->"),
                                             QRegularExpression::DotMatchesEverythingOption);
    inner.remove(comments);
    return inner;
}

QString HtmlUtil::Truncate(const QString &text, int maxCharacters, const QString &trailingText)
{
    // A limit of zero or less means no limit, and the trailing text is added on top of the limit.
    if (!text.isEmpty() && maxCharacters > 0 && text.size() > maxCharacters)
        return text.left(maxCharacters) + trailingText;
    return text;
}

QString HtmlUtil::TruncateWords(const QString &text, int maxCharacters, const QString &trailingText)
{
    if (!text.isEmpty() && maxCharacters > 0 && text.size() > maxCharacters) {
        // "one two three" at 7 is first cut to "one two", then loses " two" although that word was
        // whole. A cut without white space stays as it is.
        static const QRegularExpression lastWord(QStringLiteral("\\s+[^\\s]+$"),
                                                 QRegularExpression::UseUnicodePropertiesOption);
        QString cut = Truncate(text, maxCharacters);
        cut.remove(lastWord);
        return cut + trailingText;
    }
    return text;
}

QString HtmlUtil::TruncateHtml(const QString &html, int maxCharacters, const QString &trailingText)
{
    if (html.isEmpty())
        return html;
    int visible = 0;
    qsizetype i = 0;
    bool insideTag = false;
    // Leaves i one past the last visible character wanted, as a position in the raw markup. For
    // "Hello big world" in a p element and a limit of 7, the b is the seventh visible character
    // and i becomes 10; TruncateWords then drops " b", leaving the p tag and "Hello", to which the
    // trailing text and the closing p are added.
    for (; i < html.size(); ++i) {
        const QChar c = html.at(i);
        if (c == QLatin1Char('<')) {
            insideTag = true;
        } else if (c == QLatin1Char('>')) {
            insideTag = false;
        } else if (!insideTag) {
            ++visible;
            if (visible == maxCharacters) {
                ++i;
                break;
            }
        }
    }
    const qsizetype cutPosition = i;
    const QString cut = TruncateWords(html, int(cutPosition));

    static const QRegularExpression tags(
        QStringLiteral("<((?<tag>[^\\s/>]+)|/(?<closeTag>[^\\s>]+)).*?(?<selfClose>/)?\\s*>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption
            | QRegularExpression::UseUnicodePropertiesOption);
    QStringList open;
    for (auto it = tags.globalMatch(cut); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString tag = m.captured(QStringLiteral("tag"));
        const QString closeTag = m.captured(QStringLiteral("closeTag"));
        if (!tag.isEmpty()) {
            if (m.captured(QStringLiteral("selfClose")).isEmpty())
                open.append(tag);
        } else if (!closeTag.isEmpty()) {
            if (open.isEmpty())
                return html;
            // Closing an outer tag also drops inner ones left open: with b and i open, a closing b
            // takes off i, then b.
            while (!open.isEmpty()) {
                if (open.takeLast() == closeTag)
                    break;
            }
        }
    }
    QString result = cut;
    if (html.size() > cutPosition)
        result += trailingText;
    for (qsizetype k = open.size() - 1; k >= 0; --k)
        result += QStringLiteral("</") + open.at(k) + QLatin1Char('>');
    return result;
}

} // namespace Veltora::Html
