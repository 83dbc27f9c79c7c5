/*
 * Reads the input through a window of three characters: the previous one, the next one to be used
 * and the look-ahead. After construction only GetNextCharacter moves this window, and it throws
 * when called past the end, so the reading methods test for the end first. The Get methods leave
 * their result in the token text and type, which the following read overwrites. Content reads and
 * tag reads share the same position, so the caller has to switch mode exactly at the tag
 * boundaries. The flag for ignoring white space outlives a token, which lets runs of blanks
 * collapse across tags.
 */
#include "HtmlLexicalAnalyzer.h"

#include "HtmlError.h"

namespace Veltora::Html {

namespace {

// Only fills the character fields at the end of the input. The end itself is recognised by the
// code -1, because U+FFFF could also occur in the text.
constexpr char16_t NoCharacter = 0xFFFF;

// Takes in the control characters up to the space but not the no-break space U+00A0, which
// therefore survives as text. Inside tags the wider isSpace() test applies.
bool isTextWhiteSpace(QChar c, int code)
{
    return code != -1 && c.unicode() <= 0x20;
}

bool isTagWhiteSpace(QChar c, int code)
{
    return code != -1 && c.isSpace();
}

} // namespace

// Also decides whether "<" opens a tag: a digit is no name start, so "<3" stays text.
bool IsGoodForNameStart(QChar c)
{
    return c == QLatin1Char('_') || c.isLetter();
}

// The colon is allowed so that a prefixed name such as "o:p" arrives as one token, and the parser
// can recognise it by the colon.
bool IsGoodForName(QChar c)
{
    return IsGoodForNameStart(c) || c.category() == QChar::Number_DecimalDigit || c == QLatin1Char('.')
        || c == QLatin1Char('-') || c == QLatin1Char(':');
}

HtmlLexicalAnalyzer::HtmlLexicalAnalyzer(const QString &inputString)
    : _input(inputString)
{
    _nextToken.reserve(100);
    // Any value but -1 would do; with -1 the GetNextCharacter call below would throw.
    _nextCharacterCode = 0;
    _nextCharacter = QLatin1Char(' ');
    if (!_input.isEmpty()) {
        _lookAheadCharacter = _input.at(0);
        _lookAheadCharacterCode = _lookAheadCharacter.unicode();
        _pos = 1;
    } else {
        _lookAheadCharacter = QChar(NoCharacter);
        _lookAheadCharacterCode = -1;
        _pos = 0;
    }
    _previousCharacter = QLatin1Char(' ');
    _ignoreNextWhitespace = true;
    _nextTokenType = HtmlTokenType::Text;
    // Shifts the first character out of the look-ahead. For "ab" the window then holds a space,
    // "a" and "b", and _pos is 2. For an empty input the next code becomes -1, which is the end.
    GetNextCharacter();
}

void HtmlLexicalAnalyzer::GetNextCharacter()
{
    // Guards the loops of this class: one that forgets its end test fails here instead of running
    // on forever.
    if (_nextCharacterCode == -1)
        throw HtmlException(QStringLiteral("GetNextCharacter method called at the end of a stream"));
    _previousCharacter = _nextCharacter;
    _nextCharacter = _lookAheadCharacter;
    _nextCharacterCode = _lookAheadCharacterCode;
    if (_nextCharacterCode != -1) {
        // The look-ahead runs out one step before the next character does, so the last character
        // is still delivered with a look-ahead code of -1.
        if (_pos < _input.size()) {
            _lookAheadCharacter = _input.at(_pos++);
            _lookAheadCharacterCode = _lookAheadCharacter.unicode();
        } else {
            _lookAheadCharacter = QChar(NoCharacter);
            _lookAheadCharacterCode = -1;
        }
    }
}

bool HtmlLexicalAnalyzer::IsAtTagStart() const
{
    return _nextCharacterCode != -1 && _nextCharacter == QLatin1Char('<') && _lookAheadCharacterCode != -1
        && (_lookAheadCharacter == QLatin1Char('/') || IsGoodForNameStart(_lookAheadCharacter));
}

static bool IsAtDirectiveStartImpl(QChar c, int code, QChar la, int laCode)
{
    return code != -1 && c == QLatin1Char('<') && laCode != -1 && la == QLatin1Char('!');
}

bool HtmlLexicalAnalyzer::IsAtDirectiveStart() const
{
    return IsAtDirectiveStartImpl(_nextCharacter, _nextCharacterCode, _lookAheadCharacter, _lookAheadCharacterCode);
}

void HtmlLexicalAnalyzer::GetNextContentToken()
{
    _nextToken.clear();
    if (IsAtEndOfStream()) {
        _nextTokenType = HtmlTokenType::Eof;
        return;
    }
    if (IsAtTagStart()) {
        GetNextCharacter();
        // IsAtTagStart let through only "/" or the start of a name, so anything but "/" is an
        // opening tag. The name itself is left for GetNextTagToken.
        if (_nextCharacter == QLatin1Char('/')) {
            _nextToken = QStringLiteral("</");
            _nextTokenType = HtmlTokenType::ClosingTagStart;
            GetNextCharacter();
            // A blank after an end tag is kept: "<b>a</b> c" gives the texts "a" and " c". After a
            // start tag leading blanks are dropped.
            _ignoreNextWhitespace = false;
        } else {
            _nextTokenType = HtmlTokenType::OpeningTagStart;
            _nextToken = QStringLiteral("<");
            _ignoreNextWhitespace = true;
        }
        return;
    }
    if (IsAtDirectiveStart()) {
        // Moves onto "!", so the look-ahead now shows the character that tells "<![", "<!-" and
        // other directives apart.
        GetNextCharacter();
        if (_lookAheadCharacter == QLatin1Char('['))
            ReadDynamicContent();
        else if (_lookAheadCharacter == QLatin1Char('-'))
            ReadComment();
        else
            ReadUnknownDirective();
        return;
    }

    _nextTokenType = HtmlTokenType::Text;
    while (!IsAtTagStart() && !IsAtEndOfStream() && !IsAtDirectiveStart()) {
        // "<?" is neither a tag start nor a directive start, so it turns up in the middle of text.
        // The skip already stands behind the directive, hence the continue: another step would
        // lose a character or throw at the end.
        if (_nextCharacter == QLatin1Char('<') && _lookAheadCharacter == QLatin1Char('?')) {
            SkipProcessingDirective();
            continue;
        }
        if (_preserveWhiteSpace) {
            _nextToken += _nextCharacter;
            _ignoreNextWhitespace = false;
        } else if (isTextWhiteSpace(_nextCharacter, _nextCharacterCode)) {
            // The first blank of a run becomes one space and the rest vanish: "a \n b" gives "a
            // b". The token can end up empty when there was nothing but ignored blanks.
            if (!_ignoreNextWhitespace)
                _nextToken += QLatin1Char(' ');
            _ignoreNextWhitespace = true;
        } else {
            _nextToken += _nextCharacter;
            _ignoreNextWhitespace = false;
        }
        GetNextCharacter();
    }
}

void HtmlLexicalAnalyzer::GetNextTagToken()
{
    _nextToken.clear();
    if (IsAtEndOfStream()) {
        _nextTokenType = HtmlTokenType::Eof;
        return;
    }
    SkipWhiteSpace();
    // Skipping may have used up the rest of the input, so the end is tested again.
    if (IsAtEndOfStream()) {
        _nextTokenType = HtmlTokenType::Eof;
        return;
    }
    if (_nextCharacter == QLatin1Char('>')) {
        _nextTokenType = HtmlTokenType::TagEnd;
        _nextToken = QStringLiteral(">");
        // Steps past ">" so that the next content or raw-text read begins right behind the tag.
        GetNextCharacter();
    } else if (_nextCharacter == QLatin1Char('/') && _lookAheadCharacter == QLatin1Char('>')
               && _lookAheadCharacterCode != -1) {
        _nextTokenType = HtmlTokenType::EmptyTagEnd;
        _nextToken = QStringLiteral("/>");
        GetNextCharacter();
        GetNextCharacter();
        // A blank after "/>" is kept, unlike one after a plain start tag.
        _ignoreNextWhitespace = false;
    } else if (IsGoodForNameStart(_nextCharacter)) {
        _nextTokenType = HtmlTokenType::Name;
        while (IsGoodForName(_nextCharacter) && !IsAtEndOfStream()) {
            _nextToken += _nextCharacter;
            GetNextCharacter();
        }
    } else {
        // Takes exactly one character, whatever it is. This guarantees progress, so the attribute
        // loop of the parser gets through stray characters.
        _nextTokenType = HtmlTokenType::Atom;
        _nextToken += _nextCharacter;
        GetNextCharacter();
    }
}

// Reports EqualSign even if there is none and steps over "=" only where it exists. For "<input
// disabled>" the atom read that follows then stops at ">" with an empty value.
void HtmlLexicalAnalyzer::GetNextEqualSignToken()
{
    _nextToken.clear();
    _nextToken = QStringLiteral("=");
    _nextTokenType = HtmlTokenType::EqualSign;
    SkipWhiteSpace();
    if (_nextCharacter == QLatin1Char('=') && !IsAtEndOfStream())
        GetNextCharacter();
}

void HtmlLexicalAnalyzer::GetNextAtomToken()
{
    _nextToken.clear();
    SkipWhiteSpace();
    _nextTokenType = HtmlTokenType::Atom;
    // The type stays Atom with empty text; the next tag read reports Eof.
    if (IsAtEndOfStream())
        return;
    if (_nextCharacter == QLatin1Char('\'') || _nextCharacter == QLatin1Char('"')) {
        const QChar quote = _nextCharacter;
        GetNextCharacter();
        // The quotes are not part of the token and ">" may occur between them. Without a closing
        // quote the value takes the rest of the input.
        while (!IsAtEndOfStream() && _nextCharacter != quote) {
            _nextToken += _nextCharacter;
            GetNextCharacter();
        }
        if (!IsAtEndOfStream())
            GetNextCharacter();
    } else {
        // ">" is left in place for the next tag read, which must report the end of the tag. A
        // slash belongs to the value, as in "href=x/y".
        while (!IsAtEndOfStream() && !isTagWhiteSpace(_nextCharacter, _nextCharacterCode)
               && _nextCharacter != QLatin1Char('>')) {
            _nextToken += _nextCharacter;
            GetNextCharacter();
        }
    }
}

QString HtmlLexicalAnalyzer::ReadRawText(const QString &elementName)
{
    QString text;
    while (!IsAtEndOfStream()) {
        // _pos indexes the character after the look-ahead: the end tag's name starts there.
        if (_nextCharacter == QLatin1Char('<') && _lookAheadCharacter == QLatin1Char('/')
            && _lookAheadCharacterCode != -1
            && QStringView(_input).mid(_pos, elementName.size()).compare(elementName, Qt::CaseInsensitive) == 0) {
            break;
        }
        // Characters are taken as they are, without collapsing blanks.
        text += _nextCharacter;
        GetNextCharacter();
    }
    return text;
}

void HtmlLexicalAnalyzer::SkipWhiteSpace()
{
    while (true) {
        if (_nextCharacterCode != -1 && _nextCharacter == QLatin1Char('<') && _lookAheadCharacterCode != -1
            && (_lookAheadCharacter == QLatin1Char('?') || _lookAheadCharacter == QLatin1Char('!'))) {
            // Moves onto "?" or "!" so that the look-ahead shows whether "[" follows. Such a
            // section inside a tag is skipped like white space.
            GetNextCharacter();
            if (_lookAheadCharacter == QLatin1Char('[') && _lookAheadCharacterCode != -1) {
                // The three-character end "]]>" fits the window exactly, which is why the previous
                // character is needed here.
                while (!IsAtEndOfStream()
                       && !(_previousCharacter == QLatin1Char(']') && _nextCharacter == QLatin1Char(']')
                            && _lookAheadCharacter == QLatin1Char('>'))) {
                    GetNextCharacter();
                }
                // Step over the "]>" of the closing "]]>".
                for (int i = 0; i < 2 && !IsAtEndOfStream(); ++i)
                    GetNextCharacter();
            } else {
                while (!IsAtEndOfStream() && _nextCharacter != QLatin1Char('>'))
                    GetNextCharacter();
                if (!IsAtEndOfStream())
                    GetNextCharacter();
            }
        }
        if (!isTagWhiteSpace(_nextCharacter, _nextCharacterCode))
            break;
        GetNextCharacter();
    }
}

// Ends at "?>" or "/>", whichever comes first; without either it takes the rest of the input.
void HtmlLexicalAnalyzer::SkipProcessingDirective()
{
    GetNextCharacter(); // "<"
    GetNextCharacter(); // "?"
    while (!IsAtEndOfStream()
           && !((_nextCharacter == QLatin1Char('?') || _nextCharacter == QLatin1Char('/'))
                && _lookAheadCharacter == QLatin1Char('>') && _lookAheadCharacterCode != -1)) {
        GetNextCharacter();
    }
    if (!IsAtEndOfStream()) {
        GetNextCharacter();
        GetNextCharacter();
    }
}

// Drops only the marker itself and yields an empty Text token. For "<![if x]>text<![endif]>" the
// method runs twice, and "text" in between is read as ordinary content.
void HtmlLexicalAnalyzer::ReadDynamicContent()
{
    _nextTokenType = HtmlTokenType::Text;
    _nextToken.clear();
    GetNextCharacter(); // "!"
    GetNextCharacter(); // "["
    while (!IsAtEndOfStream()
           && !(_nextCharacter == QLatin1Char(']') && _lookAheadCharacter == QLatin1Char('>')
                && _lookAheadCharacterCode != -1)) {
        GetNextCharacter();
    }
    if (!IsAtEndOfStream()) {
        GetNextCharacter();
        GetNextCharacter();
    }
}

void HtmlLexicalAnalyzer::ReadComment()
{
    _nextTokenType = HtmlTokenType::Comment;
    _nextToken.clear();
    // "!" and the two characters after it (normally "--"). An input that ends
    // here gives an empty comment rather than an error.
    for (int i = 0; i < 3 && !IsAtEndOfStream(); ++i)
        GetNextCharacter();
    while (true) {
        while (!IsAtEndOfStream()
               && !(_nextCharacter == QLatin1Char('-') && _lookAheadCharacter == QLatin1Char('-')
                    && _lookAheadCharacterCode != -1)
               && !(_nextCharacter == QLatin1Char('!') && _lookAheadCharacter == QLatin1Char('>')
                    && _lookAheadCharacterCode != -1)) {
            _nextToken += _nextCharacter;
            GetNextCharacter();
        }
        // An unterminated comment takes the rest of the input and ends it.
        if (IsAtEndOfStream())
            return;
        // Moves onto the second character of the pair so that the window can show all of "-->". An
        // end written as "!>" is accepted as well.
        GetNextCharacter();
        if (_previousCharacter == QLatin1Char('-') && _nextCharacter == QLatin1Char('-')
            && _lookAheadCharacter == QLatin1Char('>') && _lookAheadCharacterCode != -1) {
            GetNextCharacter();
            GetNextCharacter();
            return;
        }
        if (_previousCharacter == QLatin1Char('!') && _nextCharacter == QLatin1Char('>')
            && _nextCharacterCode != -1) {
            GetNextCharacter();
            return;
        }
        // The pair was no end: its first character is comment text, and the second is examined
        // again. That way "a--b" is kept whole, and in "a--->" one dash stays in the text.
        _nextToken += _previousCharacter;
    }
}

// Swallows directives such as "<!DOCTYPE html>" up to the first ">" and leaves an empty Text
// token.
void HtmlLexicalAnalyzer::ReadUnknownDirective()
{
    _nextTokenType = HtmlTokenType::Text;
    _nextToken.clear();
    GetNextCharacter(); // "!"
    while (!IsAtEndOfStream() && _nextCharacter != QLatin1Char('>'))
        GetNextCharacter();
    if (!IsAtEndOfStream())
        GetNextCharacter();
}

} // namespace Veltora::Html
