// An article title as the lists show it: plain text, character references decoded once,
// markup left as the characters it is.
#include "Views/TitleText.h"

#include <QtTest>

using Veltora::Views::TitleText;

class tst_TitleText : public QObject
{
    Q_OBJECT
private slots:
    void plain_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");
        QTest::newRow("nothing to decode") << "Новый телефон" << "Новый телефон";
        QTest::newRow("ampersand") << "Tom &amp; Jerry" << "Tom & Jerry";
        QTest::newRow("decimal dash") << "Обзор &#8212; итоги" << "Обзор \u2014 итоги";
        QTest::newRow("hexadecimal") << "&#x410;&#x411;" << "\u0410\u0411";
        QTest::newRow("quotes") << "&laquo;Смартфон&raquo;" << "\u00abСмартфон\u00bb";
        // Decoding makes a single pass: the two ampersand references become bare ampersands and
        // the result is not scanned again, so references to angle brackets remain as text. A
        // second pass would turn them into a bold tag.
        QTest::newRow("decoded once") << "&amp;lt;b&amp;gt;" << "&lt;b&gt;";
        QTest::newRow("unknown reference stays") << "A &bogus; B" << "A &bogus; B";
        QTest::newRow("lone ampersand") << "A & B" << "A & B";
        QTest::newRow("markup stays text") << "<img src=\"http://example.org/p.png\"> <b>x</b>"
                                           << "<img src=\"http://example.org/p.png\"> <b>x</b>";
        // Decoding may itself produce angle brackets. They are expected as literal characters,
        // neither stripped nor taken for an image.
        QTest::newRow("encoded markup stays text") << "&lt;img src=x&gt;" << "<img src=x>";
        QTest::newRow("empty") << "" << "";
    }
    void plain()
    {
        QFETCH(QString, title);
        QFETCH(QString, shown);
        QCOMPARE(TitleText::plain(title), shown);
        // The static function and the instance method must agree on each row, so C++ callers and
        // QML show the same title alike.
        TitleText forQml;
        QCOMPARE(forQml.shown(title), shown);
    }
};

QTEST_MAIN(tst_TitleText)
#include "tst_TitleText.moc"
