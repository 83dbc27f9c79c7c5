#pragma once

// A small element tree for the HTML toolkit: the parser builds the HTML tree
// with it and the converter builds its rich-text markup with it. Nodes belong
// to their document and live as long as it does; a node taken out of the tree
// stays valid (detached) until the document goes away.

#include <QList>
#include <QString>

#include <deque>
#include <memory>

namespace Veltora::Html {

class XmlDocument;

class XmlNode
{
public:
    enum class Kind : quint8 { Element, Text, Comment };

    struct Attribute
    {
        QString name;
        QString value;
    };

    struct Tag {};
    XmlNode(Tag, XmlDocument *doc, Kind kind) : m_doc(doc), m_kind(kind) {}
    XmlNode(const XmlNode &) = delete;
    XmlNode &operator=(const XmlNode &) = delete;

    Kind kind() const { return m_kind; }
    bool isElement() const { return m_kind == Kind::Element; }
    bool isText() const { return m_kind == Kind::Text; }
    bool isComment() const { return m_kind == Kind::Comment; }
    XmlDocument *document() const { return m_doc; }

    // Elements.
    const QString &namespaceUri() const { return m_ns; }
    const QString &localName() const { return m_name; }
    bool is(const QString &ns, QLatin1StringView name) const
    {
        return m_kind == Kind::Element && m_name == name && m_ns == ns;
    }
    const QList<Attribute> &attributes() const { return m_attrs; }
    bool hasAttributes() const { return !m_attrs.isEmpty(); }
    // Exact (case-sensitive) name lookups.
    const QString *findAttribute(const QString &name) const;
    bool hasAttribute(const QString &name) const { return findAttribute(name) != nullptr; }
    QString attribute(const QString &name, const QString &fallback = QString()) const;
    // Replaces the value of an attribute that is present, else appends one.
    void setAttribute(const QString &name, const QString &value);
    // Appends without looking for an existing one (the caller knows it is new).
    void appendAttribute(const QString &name, const QString &value) { m_attrs.append({name, value}); }
    bool removeAttribute(const QString &name);

    // Text and comment nodes.
    const QString &text() const { return m_text; }
    void setText(const QString &t) { m_text = t; }

    // Tree navigation.
    XmlNode *parent() const { return m_parent; }
    XmlNode *firstChild() const { return m_first; }
    XmlNode *lastChild() const { return m_last; }
    XmlNode *nextSibling() const { return m_next; }
    XmlNode *previousSibling() const { return m_prev; }
    bool hasChildNodes() const { return m_first != nullptr; }
    int childCount() const;
    XmlNode *firstChildElement() const;
    XmlNode *nextSiblingElement() const;
    QList<XmlNode *> childNodes() const;
    // Every element below this node (not the node itself) in document order
    // whose local name matches (and namespace, when ns is not null).
    QList<XmlNode *> descendantElements(const QString &ns, const QString &localName) const;

    // Tree changes. A node that is in the tree elsewhere is moved.
    void appendChild(XmlNode *child);
    void insertBefore(XmlNode *child, XmlNode *reference);
    void insertAfter(XmlNode *child, XmlNode *reference);
    void detach();
    void removeAllChildren();

    // All descendant text, concatenated in document order (comments excluded).
    QString textContent() const;

private:
    friend class XmlDocument;
    XmlDocument *m_doc = nullptr;
    Kind m_kind;
    XmlNode *m_parent = nullptr;
    XmlNode *m_first = nullptr;
    XmlNode *m_last = nullptr;
    XmlNode *m_next = nullptr;
    XmlNode *m_prev = nullptr;
    QString m_ns;
    QString m_name;
    QString m_text;
    QList<Attribute> m_attrs;
};

class XmlDocument
{
public:
    XmlDocument() = default;
    XmlDocument(const XmlDocument &) = delete;
    XmlDocument &operator=(const XmlDocument &) = delete;

    XmlNode *createElement(const QString &ns, const QString &localName);
    XmlNode *createText(const QString &text);
    XmlNode *createComment(const QString &text);
    // A new element with the same name and attributes, without children.
    XmlNode *createElementCopy(const XmlNode *element);

    // The element the document stands for (what toString writes). It may
    // still have a parent in the document's tree.
    XmlNode *documentElement() const { return m_root; }
    void setDocumentElement(XmlNode *root) { m_root = root; }

    // Writes the node (the document element by default) as XML text: the
    // outermost element declares its namespace as default namespace, so no
    // element needs a prefix; characters XML cannot hold are left out.
    QString toString(const XmlNode *node = nullptr) const;
    static QString serialize(const XmlNode *node);

    // Reads XML text (such as toString wrote) into a new document; null on
    // error. White space only text is kept unless keepWhitespaceText is
    // cleared: between runs of rich text it is a visible space, and toString
    // writes no indentation of its own.
    static std::unique_ptr<XmlDocument> fromString(const QString &xml, bool keepWhitespaceText = true,
                                                   QString *error = nullptr);

    qsizetype nodeCount() const { return qsizetype(m_nodes.size()); }

private:
    XmlNode *make(XmlNode::Kind kind);
    std::deque<XmlNode> m_nodes;
    XmlNode *m_root = nullptr;
};

} // namespace Veltora::Html
