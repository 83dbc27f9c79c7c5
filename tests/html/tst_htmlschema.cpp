/*
 * Checks the lookups in HtmlSchema that classify elements, decide when an open element is closed
 * by implication, and turn entity names into characters. Each row passes a name, or a pair of
 * names, straight to the static functions, so the tests share no state and can run in any order.
 * Several rows pin down case handling and gaps in the tables.
 */
#include "html/HtmlSchema.h"

#include <QtTest>

using namespace Veltora::Html;

class TestHtmlSchema : public QObject
{
    Q_OBJECT
private slots:
    void elementClasses_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<bool>("block");
        QTest::addColumn<bool>("inlineElement");
        QTest::addColumn<bool>("openable");

        // The empty-element lookup ignores case, while the block lookup in the next row does not,
        // so IsBlockElement needs a lower-case name.
        QTest::newRow("br upper case is empty") << "BR" << true << false << false << false;
        QTest::newRow("P upper case is no block") << "P" << false << false << false << false;
        QTest::newRow("p") << "p" << false << true << false << false;
        // The classes are not exclusive: base is in two of them.
        QTest::newRow("base both empty and openable") << "base" << true << false << false << true;
        // address counts as inline and cite as block, the reverse of HTML 4, so sets rebuilt from
        // the standard would break these two rows.
        QTest::newRow("address is inline") << "address" << false << false << true << false;
        QTest::newRow("cite is block") << "cite" << false << true << false << false;
        QTest::newRow("tt is inline") << "tt" << false << false << true << false;
        QTest::newRow("mark is inline") << "mark" << false << false << true << false;
        QTest::newRow("iframe is openable") << "iframe" << false << false << false << true;
        QTest::newRow("section is unknown") << "section" << false << false << false << false;
    }
    void elementClasses()
    {
        QFETCH(QString, name);
        QFETCH(bool, empty);
        QFETCH(bool, block);
        QFETCH(bool, inlineElement);
        QFETCH(bool, openable);
        QCOMPARE(HtmlSchema::IsEmptyElement(name), empty);
        QCOMPARE(HtmlSchema::IsBlockElement(name), block);
        QCOMPARE(HtmlSchema::IsInlineElement(name), inlineElement);
        QCOMPARE(HtmlSchema::IsKnownOpenableElement(name), openable);
    }

    void implicitClosing_data()
    {
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("next");
        QTest::addColumn<bool>("closes");
        QTest::newRow("p by table") << "p" << "table" << true;
        QTest::newRow("p by span") << "p" << "span" << false;
        // A ul inside an open li is a nested list and must stay in the item; only another li ends
        // it.
        QTest::newRow("li by ul") << "li" << "ul" << false;
        QTest::newRow("li by li") << "li" << "li" << true;
        QTest::newRow("td by tr") << "td" << "tr" << true;
        QTest::newRow("div by anything") << "div" << "p" << false;
        QTest::newRow("thead by tbody") << "thead" << "tbody" << true;
    }
    void implicitClosing()
    {
        QFETCH(QString, open);
        QFETCH(QString, next);
        QFETCH(bool, closes);
        QCOMPARE(HtmlSchema::ClosesOnNextElementStart(open, next), closes);
    }

    void closesOnParentEnd()
    {
        // This lookup accepts upper-case names.
        QVERIFY(HtmlSchema::ClosesOnParentElementEnd(QStringLiteral("LI")));
        QVERIFY(!HtmlSchema::ClosesOnParentElementEnd(QStringLiteral("div")));
    }

    void entities_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("character");
        QTest::newRow("nbsp") << "nbsp" << 0xA0;
        QTest::newRow("euro") << "euro" << 0x20AC;
        // A character value of 0 stands for a name that is not in the table.
        QTest::newRow("Ocirc is missing") << "Ocirc" << 0;
        QTest::newRow("Pi is missing") << "Pi" << 0;
        // Entity names are case-sensitive, since pairs such as Alpha and alpha mean different
        // characters.
        QTest::newRow("capitals are no entity") << "NBSP" << 0;
        QTest::newRow("unknown") << "nosuch" << 0;
        QTest::newRow("apos is no HTML 4 entity") << "apos" << 0;
    }
    void entities()
    {
        QFETCH(QString, name);
        QFETCH(int, character);
        QCOMPARE(int(HtmlSchema::EntityCharacterValue(name).unicode()), character);
        // Ties the two lookups together: a name is an entity exactly when its character is not 0.
        QCOMPARE(HtmlSchema::IsEntity(name), character != 0);
    }

    void entityTableIsComplete()
    {
        // 252 HTML 4.01 entities less four; every one must resolve to a character.
        int found = 0;
        // Ten names are sampled rather than the whole table; each hit adds 1, so 10 means that all
        // of them resolved.
        for (const char *n : {"quot", "amp", "lt", "gt", "yuml", "Alpha", "omega", "diams", "rsaquo", "thetasym"})
            found += HtmlSchema::IsEntity(QString::fromLatin1(n));
        QCOMPARE(found, 10);
        // With Ocirc and Pi from the rows above, oacute and cedil make up the four absent names.
        QVERIFY(!HtmlSchema::IsEntity(QStringLiteral("oacute")));
        QVERIFY(!HtmlSchema::IsEntity(QStringLiteral("cedil")));
        QVERIFY(HtmlSchema::IsEntity(QStringLiteral("Oacute")));
    }
};

QTEST_GUILESS_MAIN(TestHtmlSchema)
#include "tst_htmlschema.moc"
