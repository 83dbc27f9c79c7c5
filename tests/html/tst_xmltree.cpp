/*
 * Exercises the XML tree in three ways: editing linked nodes, writing a tree as text, and reading
 * text back. An XmlDocument creates the nodes unattached, and they join a tree only when appended
 * or inserted. Shapes are compared through dumpNode, whose notation puts children in parentheses,
 * text in single quotes and attributes in braces. That notation leaves namespaces out, so these
 * are checked on the serialized text or on the node itself.
 */
#include "HtmlTestDump.h"
#include "html/XmlTree.h"

#include <QtTest>

using namespace Veltora::Html;

class TestXmlTree : public QObject
{
    Q_OBJECT
private slots:
    void editing()
    {
        XmlDocument doc;
        XmlNode *root = doc.createElement(QStringLiteral("ns"), QStringLiteral("r"));
        XmlNode *a = doc.createElement(QStringLiteral("ns"), QStringLiteral("a"));
        XmlNode *b = doc.createElement(QStringLiteral("ns"), QStringLiteral("b"));
        XmlNode *t = doc.createText(QStringLiteral("t"));
        root->appendChild(a);
        root->appendChild(t);
        // The new node comes first and the reference node second, so b lands between a and t.
        root->insertBefore(b, t);
        QCOMPARE(Test::dumpNode(root), QStringLiteral("r(a b 't')"));
        // Node a already sits at the front, so it has to be unlinked there first. If it were not,
        // the dump would show it twice.
        root->insertAfter(a, t); // moves
        QCOMPARE(Test::dumpNode(root), QStringLiteral("r(b 't' a)"));
        b->appendChild(t); // moves across parents
        QCOMPARE(Test::dumpNode(root), QStringLiteral("r(b('t') a)"));
        QCOMPARE(root->textContent(), QStringLiteral("t"));
        // Detaching cuts the link to the parent but leaves the node usable, which is why a can
        // still be asked for its parent below.
        a->detach();
        QCOMPARE(Test::dumpNode(root), QStringLiteral("r(b('t'))"));
        QVERIFY(!a->parent());
        b->setAttribute(QStringLiteral("x"), QStringLiteral("1"));
        // Setting an existing name replaces its value, so one attribute remains and it reads 2.
        b->setAttribute(QStringLiteral("x"), QStringLiteral("2"));
        QCOMPARE(b->attributes().size(), 1);
        QCOMPARE(b->attribute(QStringLiteral("x")), QStringLiteral("2"));
        QVERIFY(b->removeAttribute(QStringLiteral("x")));
        QVERIFY(!b->hasAttributes());
        // A null namespace matches any namespace here: b was created in "ns" and is still found.
        QCOMPARE(root->descendantElements(QString(), QStringLiteral("b")).size(), 1);
        root->removeAllChildren();
        QVERIFY(!root->hasChildNodes());
    }

    void serialization_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "a" << "<r xmlns=\"ns\"><c k=\"v\">a</c></r>";
        QTest::newRow("escapes") << "<&>\"" << "<r xmlns=\"ns\"><c k=\"v\">&lt;&amp;&gt;\"</c></r>";
        // XML parsers turn a literal CR LF into LF. The CR is therefore written as a character
        // reference, or reading the text back would lose it.
        QTest::newRow("carriage return kept") << "a\r\nb" << "<r xmlns=\"ns\"><c k=\"v\">a&#xD;\nb</c></r>";
        // U+0001 and U+FFFE lie outside the XML character range, and U+D800 is half a surrogate
        // pair followed by an ordinary letter. Dropping these three leaves abc.
        QTest::newRow("characters XML cannot hold dropped")
            << QStringLiteral("a") + QChar(0x1) + QChar(0xFFFE) + QStringLiteral("b") + QChar(0xD800) + QStringLiteral("c")
            << "<r xmlns=\"ns\"><c k=\"v\">abc</c></r>";
        QTest::newRow("surrogate pair kept") << QString::fromUtf8("😀") << QString::fromUtf8("<r xmlns=\"ns\"><c k=\"v\">😀</c></r>");
    }
    void serialization()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        XmlDocument doc;
        XmlNode *root = doc.createElement(QStringLiteral("ns"), QStringLiteral("r"));
        XmlNode *c = doc.createElement(QStringLiteral("ns"), QStringLiteral("c"));
        c->appendAttribute(QStringLiteral("k"), QStringLiteral("v"));
        c->appendChild(doc.createText(text));
        root->appendChild(c);
        doc.setDocumentElement(root);
        QCOMPARE(doc.toString(), expected);
        // The second round trip catches output that looks right but parses to a different tree.
        const auto back = XmlDocument::fromString(doc.toString(), true);
        QVERIFY(back);
        QCOMPARE(back->toString(), expected);
    }

    void namespacesAndComments()
    {
        XmlDocument doc;
        XmlNode *root = doc.createElement(QStringLiteral("ns"), QStringLiteral("r"));
        XmlNode *other = doc.createElement(QString(), QStringLiteral("o"));
        other->appendChild(doc.createElement(QString(), QStringLiteral("p")));
        root->appendChild(other);
        root->appendChild(doc.createElement(QStringLiteral("ns"), QStringLiteral("q")));
        root->appendChild(doc.createComment(QStringLiteral("a--b-")));
        root->appendChild(doc.createText(QStringLiteral("attr \"x\"\t")));
        const QString xml = doc.toString(root);
        // A namespace is declared only where it changes: o resets it, p inherits the reset, and q
        // is back under r and needs nothing. XML forbids a double hyphen inside a comment and a
        // hyphen just before its end, so spaces break both up.
        QCOMPARE(xml, QStringLiteral("<r xmlns=\"ns\"><o xmlns=\"\"><p /></o><q /><!--a- -b- -->attr \"x\"\t</r>"));
        QVERIFY(XmlDocument::fromString(xml));
    }

    void readsMarkup()
    {
        QString error;
        QVERIFY(!XmlDocument::fromString(QStringLiteral("<a><b></a>"), false, &error));
        QVERIFY(!error.isEmpty());
        const auto doc = XmlDocument::fromString(QStringLiteral("<a xmlns=\"n\"> <b x=\"1\"/> t </a>"), false);
        QVERIFY(doc);
        // Passing false drops text made only of whitespace, such as the blank before b, but " t "
        // keeps its outer spaces.
        QCOMPARE(Test::dumpNode(doc->documentElement()), QStringLiteral("a(b{x=1} ' t ')"));
        QCOMPARE(doc->documentElement()->firstChild()->namespaceUri(), QStringLiteral("n"));
        const auto keep = XmlDocument::fromString(QStringLiteral("<a> <b/></a>"));
        QCOMPARE(Test::dumpNode(keep->documentElement()), QStringLiteral("a(' ' b)"));
    }
};

QTEST_GUILESS_MAIN(TestXmlTree)
#include "tst_xmltree.moc"
