#pragma once

#include <QString>

namespace Veltora::Html {

enum class HtmlTokenType : qint32 {
    OpeningTagStart = 0,
    ClosingTagStart = 1,
    TagEnd = 2,
    EmptyTagEnd = 3,
    EqualSign = 4,
    Name = 5,
    Atom = 6,
    Text = 7,
    Comment = 8,
    Eof = 9, // "EOF": the C library already defines that name as a macro
};

// Cuts HTML text into tokens for the parser, in one pass with one character
// of look-ahead. Tolerant: it never rejects input and decodes no character
// references. The caller chooses the reading mode (content or tag).
class HtmlLexicalAnalyzer
{
public:
    explicit HtmlLexicalAnalyzer(const QString &inputString);

    HtmlTokenType NextTokenType() const { return _nextTokenType; }
    QString NextToken() const { return _nextToken; }
    // The token text without a copy; valid until the next read.
    const QString &NextTokenRef() const { return _nextToken; }

    void GetNextContentToken();
    void GetNextTagToken();
    void GetNextEqualSignToken();
    void GetNextAtomToken();
    // The text of a raw-text element (script, style) up to its end tag, which
    // is left for the next read; no tag inside it counts.
    QString ReadRawText(const QString &elementName);
    // Inside pre, text keeps its white space as written.
    void SetPreserveWhiteSpace(bool preserve) { _preserveWhiteSpace = preserve; }

private:
    void GetNextCharacter();
    bool IsAtEndOfStream() const { return _nextCharacterCode == -1; }
    bool IsAtTagStart() const;
    bool IsAtDirectiveStart() const;
    void SkipWhiteSpace();
    void SkipProcessingDirective();
    void ReadDynamicContent();
    void ReadComment();
    void ReadUnknownDirective();

    QString _input;
    qsizetype _pos = 0; // index of the look-ahead character's successor
    QChar _nextCharacter;
    int _nextCharacterCode = 0;
    QChar _lookAheadCharacter;
    int _lookAheadCharacterCode = -1;
    QChar _previousCharacter;
    bool _ignoreNextWhitespace = true;
    bool _preserveWhiteSpace = false;
    QString _nextToken;
    HtmlTokenType _nextTokenType = HtmlTokenType::Text;
};

bool IsGoodForNameStart(QChar c);
bool IsGoodForName(QChar c);

} // namespace Veltora::Html
