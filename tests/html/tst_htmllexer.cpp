/*
 * Feeds short HTML strings to HtmlLexicalAnalyzer and compares the resulting token stream, written
 * out as one line of text, with the expected line in each data row. The caller chooses the lexing
 * mode through the GetNext method it calls, so tokens() has to switch between content, tag, equal
 * sign and value calls just as a parser would. NextTokenType and NextToken then read the token
 * fetched last without moving on.
 */
#include "html/HtmlError.h"
#include "html/HtmlLexicalAnalyzer.h"
#include "HtmlTestDump.h"

#include <QtTest>

using namespace Veltora::Html;

namespace {

// Drives the lexer in the order the parser does and records every token.
QString tokens(const QString &input)
{
    HtmlLexicalAnalyzer lex(input);
    QStringList out;
    // Writes the current token as Type(text) and doesn't advance, so each fetch below needs its
    // own rec().
    auto rec = [&] { out << Test::tokenName(lex.NextTokenType()) + QLatin1Char('(') + lex.NextToken() + QLatin1Char(')'); };
    lex.GetNextContentToken();
    // Stops a lexer that never reaches Eof after 1000 content tokens; the final rec() then records
    // something other than EOF() and the comparison fails.
    int guard = 0;
    while (lex.NextTokenType() != HtmlTokenType::Eof && ++guard < 1000) {
        rec();
        if (lex.NextTokenType() == HtmlTokenType::OpeningTagStart
            || lex.NextTokenType() == HtmlTokenType::ClosingTagStart) {
            lex.GetNextTagToken();
            rec();
            if (lex.NextTokenType() == HtmlTokenType::Name) {
                lex.GetNextTagToken();
                while (lex.NextTokenType() != HtmlTokenType::Eof && lex.NextTokenType() != HtmlTokenType::TagEnd
                       && lex.NextTokenType() != HtmlTokenType::EmptyTagEnd) {
                    rec();
                    // The equal sign and value are fetched after each name without a look at the
                    // input, so a flag such as checked yields Eq(=) Atom(). Other tokens, such as
                    // a stray #, are recorded alone.
                    if (lex.NextTokenType() == HtmlTokenType::Name) {
                        lex.GetNextEqualSignToken();
                        rec();
                        lex.GetNextAtomToken();
                        rec();
                    }
                    lex.GetNextTagToken();
                }
                // Eof is left to the last rec(), so a tag cut short still records it once.
                if (lex.NextTokenType() != HtmlTokenType::Eof)
                    rec();
            }
        }
        lex.GetNextContentToken();
    }
    rec();
    return out.join(QLatin1Char(' '));
}

} // namespace

// Qt Test runs each private slot as a test, but a slot ending in _data only supplies rows to its
// namesake.
class TestHtmlLexer : public QObject
{
    Q_OBJECT
private slots:
    void tokenStream_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");

        QTest::newRow("empty") << "" << "EOF()";
        // Leading white space is dropped, yet an empty Text token still comes out.
        QTest::newRow("white space only") << "  \t\r\n " << "Text() EOF()";
        QTest::newRow("white space collapses") << "one  \r\ntwo" << "Text(one two) EOF()";
        QTest::newRow("space after closing tag kept")
            << "a<b>b</b> c" << "Text(a) Open(<) Name(b) End(>) Text(b) Close(</) Name(b) End(>) Text( c) EOF()";
        QTest::newRow("space after opening tag dropped") << "<p>   x" << "Open(<) Name(p) End(>) Text(x) EOF()";
        QTest::newRow("space after empty tag kept") << "<br/>  x" << "Open(<) Name(br) EmptyEnd(/>) Text( x) EOF()";
        // The closing token decides here: white space survives after /> but not after the plain >
        // of an opening tag, even for img.
        QTest::newRow("space after img tag dropped") << "<img>  x" << "Open(<) Name(img) End(>) Text(x) EOF()";
        QTest::newRow("trailing space kept") << "a  " << "Text(a ) EOF()";
        QTest::newRow("references stay literal")
            << QString::fromUtf8("a&amp;b&nbsp;c\u00a0\u00a0d") << QString::fromUtf8("Text(a&amp;b&nbsp;c\u00a0\u00a0d) EOF()");
        QTest::newRow("lone less-than is text") << "a < b <1" << "Text(a < b <1) EOF()";
        QTest::newRow("cyrillic tag name") << QString::fromUtf8("<абв>") << QString::fromUtf8("Open(<) Name(абв) End(>) EOF()");
        QTest::newRow("closing tag with spaces") << "</  b>" << "Close(</) Name(b) End(>) EOF()";
        QTest::newRow("doctype") << "<!DOCTYPE html>x" << "Text() Text(x) EOF()";
        QTest::newRow("conditional section") << "<![if !IE]>y" << "Text() Text(y) EOF()";
        // The instruction vanishes without splitting the text, whereas a doctype leaves an empty
        // Text token.
        QTest::newRow("processing instruction inside text") << "a<?xml version='1.0'?>b" << "Text(ab) EOF()";
        QTest::newRow("comment keeps inner dashes") << "<!-- a -- b -->" << "Comment( a -- b ) EOF()";
        QTest::newRow("comment closed by !>") << "<!--x!>y" << "Comment(x) Text(y) EOF()";
        QTest::newRow("unterminated comment takes the rest") << "a<!--x y" << "Text(a) Comment(x y) EOF()";
        QTest::newRow("bare comment opener") << "<!-" << "Comment() EOF()";
        QTest::newRow("apostrophe value holds quotes")
            << "<a t='say \"hi\"'>" << "Open(<) Name(a) Name(t) Eq(=) Atom(say \"hi\") End(>) EOF()";
        QTest::newRow("quoted value holds apostrophe")
            << "<a t=\"it's <b>\">" << "Open(<) Name(a) Name(t) Eq(=) Atom(it's <b>) End(>) EOF()";
        QTest::newRow("unclosed quote takes the rest") << "<a t='open <b>x" << "Open(<) Name(a) Name(t) Eq(=) Atom(open <b>x) EOF()";
        QTest::newRow("unquoted value ends at space")
            << "<a x=one two>" << "Open(<) Name(a) Name(x) Eq(=) Atom(one) Name(two) Eq(=) Atom() End(>) EOF()";
        // Inside an unquoted value the slash belongs to the value, so the tag ends with End, not
        // EmptyEnd.
        QTest::newRow("unquoted value keeps slash") << "<a href=/x/>" << "Open(<) Name(a) Name(href) Eq(=) Atom(/x/) End(>) EOF()";
        QTest::newRow("href in apostrophes") << "<a href='u'>" << "Open(<) Name(a) Name(href) Eq(=) Atom(u) End(>) EOF()";
        QTest::newRow("bare flag attribute")
            << "<input checked>" << "Open(<) Name(input) Name(checked) Eq(=) Atom() End(>) EOF()";
        QTest::newRow("stray character in tag")
            << "<a #x=1>" << "Open(<) Name(a) Atom(#) Name(x) Eq(=) Atom(1) End(>) EOF()";
        QTest::newRow("name keeps case and punctuation") << "<o:P.x-1>" << "Open(<) Name(o:P.x-1) End(>) EOF()";
        QTest::newRow("tag cut by end of input") << "<a href" << "Open(<) Name(a) Name(href) Eq(=) Atom() EOF()";
    }
    void tokenStream()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(tokens(input), expected);
    }

    void endOfInputRepeatsEof()
    {
        HtmlLexicalAnalyzer lex(QStringLiteral("x"));
        // This call consumes the text x, so the loop starts at the end of input and alternates
        // both modes there.
        lex.GetNextContentToken();
        for (int i = 0; i < 3; ++i) {
            lex.GetNextContentToken();
            QCOMPARE(lex.NextTokenType(), HtmlTokenType::Eof);
            lex.GetNextTagToken();
            QCOMPARE(lex.NextTokenType(), HtmlTokenType::Eof);
        }
    }
};

// No GUI application is needed; the .moc include below is required because the Q_OBJECT class
// lives in a .cpp file.
QTEST_GUILESS_MAIN(TestHtmlLexer)
#include "tst_htmllexer.moc"
