/*
 * Keeps XML as a tree of linked nodes that can be edited in place, read from a string and written
 * back. The document's node container owns the nodes, while parent, sibling and child pointers
 * only link them, so unlinking a node never frees it. Every move goes through detach, which keeps
 * the links of both neighbours and the parent consistent. Searching, text collection and writing
 * walk the links in loops, not by recursion, so deep nesting doesn't use up the call stack.
 */
#include "XmlTree.h"

#include <QXmlStreamReader>

#include <vector>

namespace Veltora::Html {

// Null means the attribute is absent, which a caller can tell apart from an empty value. The
// pointer leads into the attribute list, so use it before that list changes.
const QString *XmlNode::findAttribute(const QString &name) const
{
    for (const Attribute &a : m_attrs) {
        if (a.name == name)
            return &a.value;
    }
    return nullptr;
}

QString XmlNode::attribute(const QString &name, const QString &fallback) const
{
    const QString *v = findAttribute(name);
    // The fallback stands in for a missing attribute only; one that is present but empty returns
    // its empty value.
    return v ? *v : fallback;
}

// An existing attribute keeps its place in the order, which is also the order of writing; a new
// one goes last.
void XmlNode::setAttribute(const QString &name, const QString &value)
{
    for (Attribute &a : m_attrs) {
        if (a.name == name) {
            a.value = value;
            return;
        }
    }
    m_attrs.append({name, value});
}

bool XmlNode::removeAttribute(const QString &name)
{
    for (qsizetype i = 0; i < m_attrs.size(); ++i) {
        if (m_attrs.at(i).name == name) {
            m_attrs.removeAt(i);
            return true;
        }
    }
    return false;
}

// Counts by walking the children, so avoid calling it as a loop condition.
int XmlNode::childCount() const
{
    int n = 0;
    for (XmlNode *c = m_first; c; c = c->m_next)
        ++n;
    return n;
}

// Skips text and comments, so whitespace kept between elements doesn't get in the way.
XmlNode *XmlNode::firstChildElement() const
{
    for (XmlNode *c = m_first; c; c = c->m_next) {
        if (c->isElement())
            return c;
    }
    return nullptr;
}

XmlNode *XmlNode::nextSiblingElement() const
{
    for (XmlNode *c = m_next; c; c = c->m_next) {
        if (c->isElement())
            return c;
    }
    return nullptr;
}

// The list is a snapshot: callers can detach or move children while going through it.
QList<XmlNode *> XmlNode::childNodes() const
{
    QList<XmlNode *> out;
    for (XmlNode *c = m_first; c; c = c->m_next)
        out.append(c);
    return out;
}

namespace {
// Next node in document order below `top`, without recursion.
const XmlNode *nextInTree(const XmlNode *n, const XmlNode *top)
{
    if (n->firstChild())
        return n->firstChild();
    // With no child to enter, climbs until some ancestor has a next sibling. Stopping at top keeps
    // the walk from leaving the subtree into top's own siblings.
    while (n && n != top) {
        if (n->nextSibling())
            return n->nextSibling();
        n = n->parent();
    }
    return nullptr;
}
} // namespace

// Gives matches in document order, without this node itself. A null ns accepts any namespace.
QList<XmlNode *> XmlNode::descendantElements(const QString &ns, const QString &localName) const
{
    QList<XmlNode *> out;
    for (const XmlNode *n = m_first ? m_first : nullptr; n; n = nextInTree(n, this)) {
        if (n->isElement() && n->m_name == localName && (ns.isNull() || n->m_ns == ns))
            out.append(const_cast<XmlNode *>(n));
    }
    return out;
}

// Unlinks the node together with its subtree. Taking B out of A, B, C joins A and C; at either
// end, the parent's first or last pointer moves instead. A node without a parent is left as it is.
void XmlNode::detach()
{
    if (!m_parent)
        return;
    if (m_prev)
        m_prev->m_next = m_next;
    else
        m_parent->m_first = m_next;
    if (m_next)
        m_next->m_prev = m_prev;
    else
        m_parent->m_last = m_prev;
    // Cleared links are what let the insert methods set only the pointers they need.
    m_parent = m_prev = m_next = nullptr;
}

// Moves the child if it already hangs somewhere. It must not be an ancestor of this node, as that
// would tie the links into a loop.
void XmlNode::appendChild(XmlNode *child)
{
    if (!child || child == this)
        return;
    // Has to come before m_last is read: when B is appended again to A, B, the last child must
    // already be A, or B would become its own neighbour.
    child->detach();
    child->m_parent = this;
    child->m_prev = m_last;
    if (m_last)
        m_last->m_next = child;
    else
        m_first = child;
    m_last = child;
}

void XmlNode::insertBefore(XmlNode *child, XmlNode *reference)
{
    // A reference that is null or belongs to another parent turns the insertion into an append.
    if (!reference || reference->m_parent != this) {
        appendChild(child);
        return;
    }
    if (!child || child == reference || child == this)
        return;
    // Detaching first keeps reference->m_prev right. Moving B before C in A, B, C makes A the node
    // before C, and B then links to A and not to itself.
    child->detach();
    child->m_parent = this;
    child->m_next = reference;
    child->m_prev = reference->m_prev;
    if (reference->m_prev)
        reference->m_prev->m_next = child;
    else
        m_first = child;
    reference->m_prev = child;
}

void XmlNode::insertAfter(XmlNode *child, XmlNode *reference)
{
    if (!reference || reference->m_parent != this) {
        appendChild(child);
        return;
    }
    // If the child already follows the reference, insertBefore gets the same node twice and leaves
    // the order alone.
    if (reference->m_next)
        insertBefore(child, reference->m_next);
    else
        appendChild(child);
}

void XmlNode::removeAllChildren()
{
    // Each detach moves m_first on to the next child, which ends the loop. The removed nodes still
    // belong to the document.
    while (m_first)
        m_first->detach();
}

// Joins the text of all levels below in document order; comments add nothing.
QString XmlNode::textContent() const
{
    if (m_kind == Kind::Text)
        return m_text;
    QString out;
    for (const XmlNode *n = m_first; n; n = nextInTree(n, this)) {
        if (n->isText())
            out += n->m_text;
    }
    return out;
}

// The document keeps the node, and callers get a plain pointer that they must not delete. The
// container must therefore not move its elements as it grows.
XmlNode *XmlDocument::make(XmlNode::Kind kind)
{
    m_nodes.emplace_back(XmlNode::Tag{}, this, kind);
    return &m_nodes.back();
}

XmlNode *XmlDocument::createElement(const QString &ns, const QString &localName)
{
    XmlNode *n = make(XmlNode::Kind::Element);
    n->m_ns = ns;
    n->m_name = localName;
    return n;
}

XmlNode *XmlDocument::createText(const QString &text)
{
    XmlNode *n = make(XmlNode::Kind::Text);
    n->m_text = text;
    return n;
}

XmlNode *XmlDocument::createComment(const QString &text)
{
    XmlNode *n = make(XmlNode::Kind::Comment);
    n->m_text = text;
    return n;
}

// Copies name, namespace and attributes but no children; the copy starts without a parent.
XmlNode *XmlDocument::createElementCopy(const XmlNode *element)
{
    XmlNode *n = createElement(element->m_ns, element->m_name);
    n->m_attrs = element->m_attrs;
    return n;
}

namespace {

// Judges a single UTF-16 unit. Surrogates pass this range test, so the caller has to deal with
// them before.
bool isXmlChar(char16_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c < 0xFFFE);
}

// Tabs and line feeds become character references inside attributes, because an XML reader would
// otherwise turn them into spaces. In text they are written raw, as are double quotes.
void appendEscaped(QString &out, const QString &s, bool inAttribute)
{
    const qsizetype n = s.size();
    const QChar *d = s.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = d[i].unicode();
        switch (c) {
        case '&': out += QLatin1String("&amp;"); continue;
        case '<': out += QLatin1String("&lt;"); continue;
        case '>': out += QLatin1String("&gt;"); continue;
        case '"':
            if (inAttribute) { out += QLatin1String("&quot;"); continue; }
            break;
        case '\t':
            if (inAttribute) { out += QLatin1String("&#x9;"); continue; }
            break;
        case '\n':
            if (inAttribute) { out += QLatin1String("&#xA;"); continue; }
            break;
        case '\r':
            // XML readers turn a raw carriage return into a line feed.
            out += QLatin1String("&#xD;");
            continue;
        default:
            break;
        }
        if (QChar::isHighSurrogate(c)) {
            // Both halves of a pair are written together and the index skips the second, which
            // would otherwise be dropped below as a lone surrogate.
            if (i + 1 < n && QChar::isLowSurrogate(d[i + 1].unicode())) {
                out += d[i];
                out += d[i + 1];
                ++i;
            }
            continue; // a lone surrogate cannot be written
        }
        if (QChar::isLowSurrogate(c) || !isXmlChar(c))
            continue;
        out += d[i];
    }
}

} // namespace

QString XmlDocument::toString(const XmlNode *node) const
{
    // No node means the whole document from its root; an empty document gives an empty string.
    return serialize(node ? node : m_root);
}

QString XmlDocument::serialize(const XmlNode *top)
{
    QString out;
    if (!top)
        return out;
    out.reserve(4096);
    // Iterative walk: the default namespace in force is tracked per open element.
    struct Frame { const XmlNode *node; QString ns; };
    // Holds the open elements that have children, each with the namespace in force outside it, to
    // be restored when it closes.
    std::vector<Frame> stack;
    QString currentNs; // none declared outside the written element

    // Writes the start tag and tells whether children follow. A namespace is declared only where
    // it differs from the one in force: a child sharing its parent's gets no declaration, while
    // one without a namespace under a parent that has one gets an empty declaration. A childless
    // element closes itself and never reaches the stack.
    auto openElement = [&](const XmlNode *e) {
        out += QLatin1Char('<');
        out += e->localName();
        if (e->namespaceUri() != currentNs) {
            out += QLatin1String(" xmlns=\"");
            appendEscaped(out, e->namespaceUri(), true);
            out += QLatin1Char('"');
        }
        for (const XmlNode::Attribute &a : e->attributes()) {
            out += QLatin1Char(' ');
            out += a.name;
            out += QLatin1String("=\"");
            appendEscaped(out, a.value, true);
            out += QLatin1Char('"');
        }
        if (!e->firstChild()) {
            out += QLatin1String(" />");
            return false;
        }
        out += QLatin1Char('>');
        return true;
    };
    auto writeLeaf = [&](const XmlNode *n) {
        if (n->isText()) {
            appendEscaped(out, n->text(), false);
        } else if (n->isComment()) {
            QString t = n->text();
            // "--" cannot stand inside an XML comment; neither can a final "-".
            t.replace(QLatin1String("--"), QLatin1String("- -"));
            if (t.endsWith(QLatin1Char('-')))
                t += QLatin1Char(' ');
            out += QLatin1String("<!--");
            appendEscaped(out, t, false);
            out += QLatin1String("-->");
        }
    };

    const XmlNode *n = top;
    while (n) {
        if (n->isElement()) {
            if (openElement(n)) {
                stack.push_back({n, currentNs});
                currentNs = n->namespaceUri();
                n = n->firstChild();
                continue;
            }
        } else {
            writeLeaf(n);
        }
        // Move on: next sibling, or close elements until one has a next sibling.
        while (n) {
            // Tested before the siblings, so writing a subtree doesn't run on into the nodes after
            // it.
            if (n == top) {
                n = nullptr;
                break;
            }
            if (n->nextSibling()) {
                n = n->nextSibling();
                break;
            }
            n = n->parent();
            // The top frame is the parent just reached, so each step up closes exactly one
            // element.
            const Frame f = stack.back();
            stack.pop_back();
            currentNs = f.ns;
            out += QLatin1String("</");
            out += f.node->localName();
            out += QLatin1Char('>');
            if (f.node == top) {
                n = nullptr;
                break;
            }
        }
    }
    return out;
}

// Builds the tree from the reader's events, with current as the innermost open element. Outside
// the root current is null, so comments there are dropped. Returns null when the XML doesn't
// parse; error may be null if the reason isn't wanted.
std::unique_ptr<XmlDocument> XmlDocument::fromString(const QString &xml, bool keepWhitespaceText, QString *error)
{
    auto doc = std::make_unique<XmlDocument>();
    QXmlStreamReader reader(xml);
    XmlNode *current = nullptr;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            XmlNode *e = doc->createElement(reader.namespaceUri().toString(), reader.name().toString());
            const QXmlStreamAttributes attrs = reader.attributes();
            // Attributes keep their prefix as part of the name, while elements are stored by
            // namespace and local name. Looking up a prefixed attribute needs the prefix.
            for (const QXmlStreamAttribute &a : attrs)
                e->appendAttribute(a.qualifiedName().toString(), a.value().toString());
            if (current)
                current->appendChild(e);
            else if (!doc->m_root)
                doc->m_root = e;
            current = e;
            break;
        }
        case QXmlStreamReader::EndElement:
            current = current ? current->parent() : nullptr;
            break;
        case QXmlStreamReader::Characters:
            // Whitespace between elements is dropped unless asked for; text with any other
            // character keeps its surrounding spaces.
            if (current && (keepWhitespaceText || !reader.isWhitespace()))
                current->appendChild(doc->createText(reader.text().toString()));
            break;
        case QXmlStreamReader::Comment:
            if (current)
                current->appendChild(doc->createComment(reader.text().toString()));
            break;
        default:
            break;
        }
    }
    // A reader error also ends the loop above, so a half-built tree can exist here; it is freed
    // with the document and not handed out.
    if (reader.hasError() || !doc->m_root) {
        if (error)
            *error = reader.hasError() ? reader.errorString() : QStringLiteral("no root element");
        return nullptr;
    }
    return doc;
}

} // namespace Veltora::Html
