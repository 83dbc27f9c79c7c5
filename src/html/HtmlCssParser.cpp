/*
 * Turns the style rules of a document and the style attribute of one element into a map of
 * normalised property texts. A CssStylesheet built on a root walks the tree, cuts the text of
 * style elements into rules and indexes them, and GetStyle then picks a single rule for an
 * element. That rule's definition and after it the element's own attribute go through
 * ParseCssDeclarations, either directly or by way of a CssDeclarationCache, so later values
 * overwrite earlier ones. The value readers share a cursor into the lower-cased value, which lets
 * one carry on where another stopped.
 */
#include "HtmlCssParser.h"

#include "data/HtmlEntities.h"

#include <cmath>

namespace Veltora::Html {

namespace {

QStringList wordsOf(std::initializer_list<const char *> words)
{
    QStringList l;
    for (const char *w : words)
        l.append(QString::fromLatin1(w));
    return l;
}

// The words are lower case and are compared with case, so the text to be read has to be
// lower-cased first. ParseWordEnumeration lets a hyphen end a word; if a list ever holds both a
// word and its hyphenated continuation, the longer one must stand first.
struct Keywords
{
    QStringList colors = wordsOf({"aliceblue", "antiquewhite", "aqua", "aquamarine", "azure", "beige", "bisque",
        "black", "blanchedalmond", "blue", "blueviolet", "brown", "burlywood", "cadetblue", "chartreuse",
        "chocolate", "coral", "cornflowerblue", "cornsilk", "crimson", "cyan", "darkblue", "darkcyan",
        "darkgoldenrod", "darkgray", "darkgreen", "darkkhaki", "darkmagenta", "darkolivegreen", "darkorange",
        "darkorchid", "darkred", "darksalmon", "darkseagreen", "darkslateblue", "darkslategray", "darkturquoise",
        "darkviolet", "deeppink", "deepskyblue", "dimgray", "dodgerblue", "firebrick", "floralwhite", "forestgreen",
        "fuchsia", "gainsboro", "ghostwhite", "gold", "goldenrod", "gray", "green", "greenyellow", "honeydew",
        "hotpink", "indianred", "indigo", "ivory", "khaki", "lavender", "lavenderblush", "lawngreen",
        "lemonchiffon", "lightblue", "lightcoral", "lightcyan", "lightgoldenrodyellow", "lightgreen", "lightgrey",
        "lightpink", "lightsalmon", "lightseagreen", "lightskyblue", "lightslategray", "lightsteelblue",
        "lightyellow", "lime", "limegreen", "linen", "magenta", "maroon", "mediumaquamarine", "mediumblue",
        "mediumorchid", "mediumpurple", "mediumseagreen", "mediumslateblue", "mediumspringgreen",
        "mediumturquoise", "mediumvioletred", "midnightblue", "mintcream", "mistyrose", "moccasin", "navajowhite",
        "navy", "oldlace", "olive", "olivedrab", "orange", "orangered", "orchid", "palegoldenrod", "palegreen",
        "paleturquoise", "palevioletred", "papayawhip", "peachpuff", "peru", "pink", "plum", "powderblue", "purple",
        "red", "rosybrown", "royalblue", "saddlebrown", "salmon", "sandybrown", "seagreen", "seashell", "sienna",
        "silver", "skyblue", "slateblue", "slategray", "snow", "springgreen", "steelblue", "tan", "teal", "thistle",
        "tomato", "turquoise", "violet", "wheat", "white", "whitesmoke", "yellow", "yellowgreen"});
    QStringList systemColors = wordsOf({"activeborder", "activecaption", "appworkspace", "background",
        "buttonface", "buttonhighlight", "buttonshadow", "buttontext", "captiontext", "graytext", "highlight",
        "highlighttext", "inactiveborder", "inactivecaption", "inactivecaptiontext", "infobackground", "infotext",
        "menu", "menutext", "scrollbar", "threeddarkshadow", "threedface", "threedhighlight", "threedlightshadow",
        "threedshadow", "window", "windowframe", "windowtext"});
    QStringList fontGenericFamilies = wordsOf({"serif", "sans-serif", "monospace", "cursive", "fantasy"});
    QStringList fontStyles = wordsOf({"normal", "italic", "oblique"});
    QStringList fontVariants = wordsOf({"normal", "small-caps"});
    QStringList fontWeights = wordsOf({"normal", "bold", "bolder", "lighter", "100", "200", "300", "400", "500",
        "600", "700", "800", "900"});
    QStringList textAligns = wordsOf({"left", "right", "center", "justify"});
    QStringList textTransforms = wordsOf({"none", "capitalize", "uppercase", "lowercase"});
    QStringList verticalAligns = wordsOf({"baseline", "sub", "super", "top", "text-top", "middle", "bottom",
        "text-bottom"});
    QStringList floats = wordsOf({"left", "right", "none"});
    QStringList clears = wordsOf({"none", "left", "right", "both"});
    // "none" has to stay first: ParseCssTextDecoration starts at index 1 to name the flags it
    // resets.
    QStringList textDecorations = wordsOf({"none", "underline", "overline", "line-through", "blink"});
    QStringList fontSizeUnits = wordsOf({"px", "mm", "cm", "in", "pt", "pc", "em", "ex", "%"});
    // The values are finished pixel texts. ResolveSize hands them on without converting or
    // rounding, so they must already have the form FormatCssNumber writes.
    QMap<QString, QString> fontAbsoluteSizes{
        {QStringLiteral("xx-small"), QStringLiteral("14")}, {QStringLiteral("x-small"), QStringLiteral("18.667")},
        {QStringLiteral("small"), QStringLiteral("20")},     {QStringLiteral("medium"), QStringLiteral("22.667")},
        {QStringLiteral("large"), QStringLiteral("32")},     {QStringLiteral("x-large"), QStringLiteral("42.667")},
        {QStringLiteral("xx-large"), QStringLiteral("72")}};
    QStringList listStyleTypes = wordsOf({"disc", "circle", "square", "decimal", "lower-roman", "upper-roman",
        "lower-alpha", "upper-alpha", "none"});
    QStringList listStylePositions = wordsOf({"inside", "outside"});
    QStringList borderStyles = wordsOf({"none", "dotted", "dashed", "solid", "double", "groove", "ridge", "inset",
        "outset"});
};

// The table is built on first use and shared from then on, so the lists are not allocated again
// for each value read. Initialising a local static is thread-safe in C++, and the const reference
// keeps callers from changing it.
const Keywords &kw()
{
    static const Keywords k;
    return k;
}

void ParseWhiteSpace(const QString &v, qsizetype &i)
{
    while (i < v.size() && v.at(i).isSpace())
        ++i;
}

// A size as read: the number text (or an absolute keyword's value) and its unit.
struct CssSize
{
    // With keyword set, this is already a pixel value and unit is empty; otherwise it is the
    // digits as written, possibly with a minus, and may still fail to convert (as "1.2.3" does).
    QString number;
    QString unit;
    bool keyword = false;
};

// Reads a number with an optional unit at i, or else an absolute size keyword. Blanks are skipped
// first, and the cursor keeps that advance even when nothing is found.
std::optional<CssSize> ParseCssSize(const QString &v, qsizetype &i, bool mustBeNonNegative)
{
    ParseWhiteSpace(v, i);
    const qsizetype start = i;
    if (i < v.size() && v.at(i) == QLatin1Char('-'))
        ++i;
    if (i < v.size() && v.at(i).isDigit()) {
        while (i < v.size() && (v.at(i).isDigit() || v.at(i) == QLatin1Char('.')))
            ++i;
        CssSize s;
        s.number = v.mid(start, i - start);
        // ParseWordEnumeration skips blanks before the unit, so "12 pt" reads like "12pt". No unit
        // leaves the text empty, which ResolveSize treats as pixels.
        if (auto unit = HtmlCssParser::ParseWordEnumeration(kw().fontSizeUnits, v, i))
            s.unit = *unit;
        // A negative size is clamped, not refused: "-5px" gives 0 and still replaces an earlier
        // value in the map.
        if (mustBeNonNegative && s.number.startsWith(QLatin1Char('-')))
            s.number = QStringLiteral("0");
        return s;
    }
    // The keyword is compared with the whole value, not with the part from i on, and i does not
    // move. A loop that calls this must therefore check for progress itself, as ParseCssBorder
    // does.
    const auto it = kw().fontAbsoluteSizes.constFind(v.trimmed().toLower());
    if (it != kw().fontAbsoluteSizes.constEnd())
        return CssSize{*it, QString(), true};
    return std::nullopt;
}

// Pixels for a size; em, ex and % refer to `reference`. A percentage of a
// box length (width, text-indent) has no meaning here and gives nothing.
std::optional<QString> ResolveSize(const CssSize &s, double reference, bool percentOfFont)
{
    if (s.keyword)
        return s.number;
    // The text may hold several full stops, since the scan takes digits and stops freely; the
    // conversion is what rejects such a number.
    bool ok = false;
    double n = s.number.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    const QString &u = s.unit;
    // Pixels are the target unit, so the number stays as it is. The other absolute units go by 96
    // pixels to the inch: 12pt gives 12 * 96 / 72 = 16, and 10mm gives 37.795 after rounding.
    if (u.isEmpty() || u == QLatin1String("px")) {
    } else if (u == QLatin1String("pt")) {
        n = n * 96.0 / 72.0;
    } else if (u == QLatin1String("pc")) {
        n = n * 16.0;
    } else if (u == QLatin1String("in")) {
        n = n * 96.0;
    } else if (u == QLatin1String("cm")) {
        n = n * 96.0 / 2.54;
    } else if (u == QLatin1String("mm")) {
        n = n * 96.0 / 25.4;
    } else if (u == QLatin1String("em")) {
        n = n * reference;
    } else if (u == QLatin1String("ex")) {
        n = n * reference / 2.0;
    } else if (u == QLatin1String("%")) {
        // Only font-size and line-height pass percentOfFont; with a font of 20, "150%" gives them
        // 30.
        if (!percentOfFont)
            return std::nullopt;
        n = n * reference / 100.0;
    }
    // Multiplying can overflow to infinity, which must not reach the map as text.
    if (!std::isfinite(n))
        return std::nullopt;
    return FormatCssNumber(n);
}

// Falls back when the entry is missing, is not a number, or is zero or less. A stored font size of
// 0 therefore does not turn em lengths into 0; they use the fallback instead.
double numberOr(const PropertyMap &m, const QString &key, double fallback)
{
    auto it = m.constFind(key);
    if (it == m.constEnd())
        return fallback;
    bool ok = false;
    const double v = it->toDouble(&ok);
    return ok && std::isfinite(v) && v > 0 ? v : fallback;
}

// Writes one flag per decoration, first setting each to "false" so that a new declaration replaces
// an earlier one completely. "underline overline" ends with those two "true" and the rest "false";
// "none" or an unknown word ends the reading and keeps what was set before it.
void ParseCssTextDecoration(const QString &v, qsizetype &i, PropertyMap &p)
{
    const QStringList &words = kw().textDecorations;
    for (qsizetype w = 1; w < words.size(); ++w)
        p.insert(QStringLiteral("text-decoration-") + words.at(w), QStringLiteral("false"));
    while (i < v.size()) {
        const auto word = HtmlCssParser::ParseWordEnumeration(words, v, i);
        if (!word || *word == QLatin1String("none"))
            break;
        p.insert(QStringLiteral("text-decoration-") + *word, QStringLiteral("true"));
    }
}

// Walks the comma-separated list to its end but stores only the first family, so "georgia, serif"
// gives "georgia". An empty entry ends the walk, and with no family at all the map is left as it
// was.
void ParseCssFontFamily(const QString &v, qsizetype &i, PropertyMap &p)
{
    std::optional<QString> first;
    while (i < v.size()) {
        std::optional<QString> family = HtmlCssParser::ParseWordEnumeration(kw().fontGenericFamilies, v, i);
        bool quoted = false;
        if (!family && i < v.size()) {
            const QChar c = v.at(i);
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                // Inside quotes commas and semicolons belong to the name. Without a closing quote
                // the name runs to the end of the value, and the min below keeps i from passing
                // that end.
                qsizetype end = v.indexOf(c, i + 1);
                if (end < 0)
                    end = v.size();
                family = v.mid(i + 1, end - i - 1);
                quoted = true;
                i = std::min(end + 1, v.size());
            } else {
                qsizetype end = i;
                while (end < v.size() && v.at(end) != QLatin1Char(',') && v.at(end) != QLatin1Char(';'))
                    ++end;
                const QString f = v.mid(i, end - i).trimmed();
                i = end;
                if (!f.isEmpty())
                    family = f;
            }
        }
        ParseWhiteSpace(v, i);
        if (i < v.size() && v.at(i) == QLatin1Char(','))
            ++i;
        if (!family)
            break;
        Q_UNUSED(quoted);
        if (!first)
            first = *family;
    }
    if (first)
        p.insert(QStringLiteral("font-family"), *first);
}

// A value that can't be read or resolved inserts nothing, so an earlier valid one survives. The
// cursor may have moved all the same.
void storeSize(const QString &v, qsizetype &i, PropertyMap &p, const QString &name, bool nonNegative,
               double reference, bool percentOfFont)
{
    if (auto s = ParseCssSize(v, i, nonNegative)) {
        if (auto r = ResolveSize(*s, reference, percentOfFont))
            p.insert(name, *r);
    }
}

void storeWord(const QStringList &words, const QString &v, qsizetype &i, PropertyMap &p, const QString &name)
{
    if (auto w = HtmlCssParser::ParseWordEnumeration(words, v, i))
        p.insert(name, *w);
}

// Reads the shorthand in a fixed order, where a part that is absent is passed over. "italic bold
// 12pt/18pt serif" stores style italic, weight bold, size 16, line height 24 and family serif.
// Parts not given keep what the map already held; they are not reset.
void ParseCssFont(const QString &v, qsizetype &i, PropertyMap &p, double inheritedFontSize)
{
    storeWord(kw().fontStyles, v, i, p, QStringLiteral("font-style"));
    storeWord(kw().fontVariants, v, i, p, QStringLiteral("font-variant"));
    storeWord(kw().fontWeights, v, i, p, QStringLiteral("font-weight"));
    storeSize(v, i, p, QStringLiteral("font-size"), true, inheritedFontSize, true);
    ParseWhiteSpace(v, i);
    if (i < v.size() && v.at(i) == QLatin1Char('/')) {
        ++i;
        // The size has to be stored before this point, because em and % in the line height refer
        // to it: "20px/2em" gives 40, whatever size is inherited.
        storeSize(v, i, p, QStringLiteral("line-height"), true,
                  numberOr(p, QStringLiteral("font-size"), inheritedFontSize), true);
    }
    ParseCssFontFamily(v, i, p);
}

} // namespace

// Rounds to thousandths, so 18.66666 is written as "18.667". Fifteen significant digits are enough
// to keep binary noise out of the text.
QString FormatCssNumber(double value)
{
    double r = std::round(value * 1000.0) / 1000.0;
    if (r == 0)
        r = 0; // no "-0"
    return QString::number(r, 'g', 15);
}

std::optional<QString> GetHtmlAttribute(const XmlNode *element, const QString &attributeName)
{
    if (!element)
        return std::nullopt;
    // A value without "&" is returned as it stands, sharing its storage with the attribute.
    // CssDeclarationCache relies on that, since it recognises a text by its address; building a
    // new string here would make its lookups miss.
    for (const XmlNode::Attribute &a : element->attributes()) {
        // The parser keeps references as written; an attribute's value is read once, here.
        if (a.name.compare(attributeName, Qt::CaseInsensitive) == 0)
            return a.value.contains(QLatin1Char('&')) ? Data::decodeHtmlEntities(a.value) : a.value;
    }
    return std::nullopt;
}

// ---- style sheet

CssStylesheet::CssStylesheet(const XmlNode *htmlElement)
{
    // Without a root the sheet starts empty, and GetStyle finds nothing until rules are added.
    if (htmlElement)
        DiscoverStyleDefinitions(htmlElement);
}

// Goes through the tree depth first, so rules are added in document order, which GetStyle needs to
// let the last one win. The node must not be null. Called again for another tree, it appends to
// the rules already there.
void CssStylesheet::DiscoverStyleDefinitions(const XmlNode *htmlElement)
{
    const QString name = htmlElement->localName().toLower();
    if (name == QLatin1String("link"))
        return;
    if (name != QLatin1String("style")) {
        for (const XmlNode *c = htmlElement->firstChild(); c; c = c->nextSibling()) {
            if (c->isElement())
                DiscoverStyleDefinitions(c);
        }
        return;
    }

    QString text;
    for (const XmlNode *c = htmlElement->firstChild(); c; c = c->nextSibling()) {
        // Comment nodes count as style text too, because style sheets are often wrapped in a
        // markup comment.
        if (c->isText() || c->isComment())
            text += RemoveComments(c->text());
    }

    const qsizetype n = text.size();
    qsizetype pos = 0;
    while (pos < n) {
        // Moved forward past each directive, so that its text does not become part of the next
        // selector: "@import x; p { color: red }" leaves " p " as the selector.
        qsizetype selectorStart = pos;
        bool stop = false;
        while (pos < n && text.at(pos) != QLatin1Char('{')) {
            if (text.at(pos) == QLatin1Char('@')) {
                // A directive runs to its ";"; without one the rest is skipped.
                const qsizetype semicolon = text.indexOf(QLatin1Char(';'), pos);
                if (semicolon < 0) {
                    stop = true;
                    break;
                }
                // Left on the semicolon; the increment at the end of the loop steps over it.
                pos = semicolon;
                selectorStart = pos + 1;
            }
            ++pos;
        }
        if (stop || pos >= n)
            break;
        const qsizetype definitionStart = pos;
        while (pos < n && text.at(pos) != QLatin1Char('}'))
            ++pos;
        // Subtracting 1 leaves out the opening brace. A body of fewer than two characters, such as
        // "{}" or "{ }", adds no rule. A body without its closing brace runs to the end of the
        // text and is still used.
        if (pos - definitionStart - 1 >= 2) {
            AddStyleDefinition(text.mid(selectorStart, definitionStart - selectorStart),
                               text.mid(definitionStart + 1, pos - definitionStart - 1));
        }
        if (pos < n)
            ++pos;
    }
}

QString CssStylesheet::RemoveComments(const QString &text)
{
    QString out;
    qsizetype from = 0;
    while (true) {
        const qsizetype open = text.indexOf(QLatin1String("/*"), from);
        if (open < 0) {
            // Only the first pass has from at 0, so a text without comments is returned unchanged
            // and without a copy of its characters.
            if (from == 0)
                return text;
            out += QStringView(text).mid(from);
            return out;
        }
        out += QStringView(text).mid(from, open - from);
        const qsizetype close = text.indexOf(QLatin1String("*/"), open + 2);
        // An unclosed comment swallows the rest of the text.
        if (close < 0)
            return out;
        out += QLatin1Char(' ');
        from = close + 2;
    }
}

// Splits a selector list into one rule per selector, all with the same definition text, so "h1,
// h2" adds two. Both texts are lower-cased here, which is why matching lower-cases the element's
// tag as well. An empty selector or definition adds nothing.
void CssStylesheet::AddStyleDefinition(const QString &selector, const QString &definition)
{
    const QString sel = selector.trimmed().toLower();
    const QString def = definition.trimmed().toLower();
    if (sel.isEmpty() || def.isEmpty())
        return;
    const QStringList parts = sel.split(QLatin1Char(','));
    for (const QString &raw : parts) {
        const QString part = raw.trimmed();
        if (part.isEmpty())
            continue;
        StyleDefinition d;
        d.Selector = part;
        d.Definition = def;
        // Only the last level takes part in matching; the ancestors before it are not checked.
        // "div p.note" gives tag "p" and class "note", and so applies to such a p anywhere.
        const QString level = part.split(QLatin1Char(' ')).last().trimmed();
        if (!level.isEmpty()) {
            d.matchable = true;
            qsizetype dot = level.indexOf(QLatin1Char('.'));
            qsizetype hash = level.indexOf(QLatin1Char('#'));
            if (dot >= 0) {
                d.tag = level.left(dot);
                d.hasTag = !d.tag.isEmpty();
                d.cls = level.mid(dot + 1);
                d.hasClass = true;
            } else if (hash >= 0) {
                d.tag = level.left(hash);
                d.hasTag = !d.tag.isEmpty();
                d.id = level.mid(hash + 1);
                d.hasId = true;
            } else {
                d.tag = level;
                d.hasTag = true;
            }
        }
        // The rule's position doubles as its rank. It goes into exactly one index, by class before
        // id before tag, and positions within a list ascend because rules are only ever appended.
        // GetStyle relies on both; inserting or removing rules would break the stored positions.
        const qsizetype index = _styleDefinitions.size();
        if (d.hasClass)
            _byClass[d.cls].append(index);
        else if (d.hasId)
            _byId[d.id].append(index);
        else if (d.hasTag)
            _byTag[d.tag].append(index);
        _styleDefinitions.append(d);
    }
}

// Every part the selector names has to agree. The lookup key covers just one of them: "h1.note" is
// indexed under "note" and still needs its tag checked here. Class and id are compared with the
// attribute's whole value.
bool CssStylesheet::MatchSelectorLevel(const StyleDefinition &d, const XmlNode *xmlElement)
{
    if (!d.matchable)
        return false;
    if (d.hasTag && d.tag != xmlElement->localName().toLower())
        return false;
    if (d.hasId) {
        const auto id = GetHtmlAttribute(xmlElement, QStringLiteral("id"));
        if (!id || *id != d.id)
            return false;
    }
    if (d.hasClass) {
        const auto cls = GetHtmlAttribute(xmlElement, QStringLiteral("class"));
        if (!cls || *cls != d.cls)
            return false;
    }
    return true;
}

// Returns a single definition; matching rules are not merged, and order alone decides, not how
// specific a selector is. With "p", ".note" and "h1.note" added in that order, a p of class "note"
// first finds rule 0 by tag; by class, rule 2 fails on its tag and rule 1 matches, so rule 1 is
// returned.
std::optional<QString> CssStylesheet::GetStyle(const QString &elementName,
                                               const QList<XmlNode *> &sourceContext) const
{
    Q_UNUSED(elementName);
    if (_styleDefinitions.isEmpty() || sourceContext.isEmpty())
        return std::nullopt;
    const XmlNode *element = sourceContext.last();
    // Only rules indexed under the element's tag, class or id can match; the
    // last added of those that do is the one.
    qsizetype best = -1;
    auto scan = [&](const QHash<QString, QList<qsizetype>> &index, const QString &key) {
        auto it = index.constFind(key);
        if (it == index.constEnd())
            return;
        // Runs from the newest rule back and stops at the best position found so far, since older
        // ones could not win. This makes the order of the three scans irrelevant to the result.
        for (qsizetype k = it->size() - 1; k >= 0 && it->at(k) > best; --k) {
            if (MatchSelectorLevel(_styleDefinitions.at(it->at(k)), element)) {
                best = it->at(k);
                return;
            }
        }
    };
    scan(_byTag, element->localName().toLower());
    if (const auto cls = GetHtmlAttribute(element, QStringLiteral("class")))
        scan(_byClass, *cls);
    if (const auto id = GetHtmlAttribute(element, QStringLiteral("id")))
        scan(_byId, *id);
    if (best < 0)
        return std::nullopt;
    return _styleDefinitions.at(best).Definition;
}

// ---- declarations

std::optional<QString> HtmlCssParser::ParseWordEnumeration(const QStringList &words, const QString &v,
                                                           qsizetype &i)
{
    // Returns the first listed word that stands at i and moves i behind it. On a miss i has still
    // passed any blanks, so the next reader starts on a visible character.
    for (const QString &word : words) {
        ParseWhiteSpace(v, i);
        if (QStringView(v).mid(i).startsWith(word)) {
            const qsizetype after = i + word.size();
            // A letter or digit after the word means it is only the start of a longer one:
            // "blueviolet" is not read as "blue". Other characters end it, as the slash does in
            // "12pt/18pt".
            if (after >= v.size() || !v.at(after).isLetterOrNumber()) {
                i = after;
                return word;
            }
        }
    }
    return std::nullopt;
}

std::optional<QString> HtmlCssParser::ParseCssColor(const QString &v, qsizetype &i)
{
    ParseWhiteSpace(v, i);
    if (i >= v.size())
        return std::nullopt;
    const QChar c = v.at(i);
    if (c == QLatin1Char('#')) {
        qsizetype j = i + 1;
        auto isHex = [](QChar h) {
            const char16_t u = h.unicode();
            return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
        };
        while (j < v.size() && isHex(v.at(j)))
            ++j;
        // A "#" without hex digits is no colour, and i stays on it.
        if (j == i + 1)
            return std::nullopt;
        const QString color = v.mid(i, j - i).toLower();
        i = j;
        return color;
    }
    // The components are not read: any value starting with "rgb" gives gray. The cursor moves past
    // the closing bracket, or to the end without one, so that a caller reading several colours can
    // go on.
    if (v.size() - i >= 3 && QStringView(v).mid(i, 3).compare(QLatin1String("rgb"), Qt::CaseInsensitive) == 0) {
        const qsizetype close = v.indexOf(QLatin1Char(')'), i);
        i = close < 0 ? v.size() : close + 1;
        return QStringLiteral("gray");
    }
    if (c.isLetter()) {
        if (auto named = ParseWordEnumeration(kw().colors, v, i))
            return named;
        // System colours are recognised but have no values of their own here; each of them becomes
        // black.
        if (ParseWordEnumeration(kw().systemColors, v, i))
            return QStringLiteral("black");
    }
    return std::nullopt;
}

// Declarations are applied in the order written, over whatever the map already holds. Unknown
// names are ignored, as is text left after a value has been read, so "red !important" stores
// "red". The only entry read back from the map is font-size; CssDeclarationCache depends on this.
void HtmlCssParser::ParseCssDeclarations(const QString &styleText, PropertyMap &p, double inheritedFontSize)
{
    const QStringList declarations = styleText.split(QLatin1Char(';'));
    for (const QString &declaration : declarations) {
        const QStringList pieces = declaration.split(QLatin1Char(':'));
        // Exactly one colon is required. Empty pieces, such as the one after a final semicolon,
        // fall out here, and so does a value with a colon of its own, such as a full URL.
        if (pieces.size() != 2)
            continue;
        const QString name = pieces.at(0).trimmed().toLower();
        QString value = pieces.at(1).trimmed();
        if (!value.isEmpty()) {
            const QChar f = value.front();
            // A lone quote is both front and back of the value; the size test below turns it into
            // an empty value.
            if ((f == QLatin1Char('"') || f == QLatin1Char('\'')) && value.back() == f)
                value = value.size() >= 2 ? value.mid(1, value.size() - 2).trimmed() : QString();
        }
        value = value.toLower();
        qsizetype i = 0;
        // em in box lengths refers to the element's own font size once known.
        const double ownFontSize = numberOr(p, QStringLiteral("font-size"), inheritedFontSize);

        if (name == QLatin1String("font")) {
            ParseCssFont(value, i, p, inheritedFontSize);
        } else if (name == QLatin1String("font-family")) {
            ParseCssFontFamily(value, i, p);
        } else if (name == QLatin1String("font-size")) {
            // Uses the inherited size, not the element's own, so that "2em" after an earlier
            // font-size does not multiply that one.
            storeSize(value, i, p, name, true, inheritedFontSize, true);
        } else if (name == QLatin1String("line-height")) {
            storeSize(value, i, p, name, true, ownFontSize, true);
        } else if (name == QLatin1String("width") || name == QLatin1String("height")) {
            storeSize(value, i, p, name, true, ownFontSize, false);
        } else if (name == QLatin1String("text-indent")) {
            // The one length here that may be negative, as a hanging indent needs.
            storeSize(value, i, p, name, false, ownFontSize, false);
        } else if (name == QLatin1String("font-style")) {
            storeWord(kw().fontStyles, value, i, p, name);
        } else if (name == QLatin1String("font-variant")) {
            storeWord(kw().fontVariants, value, i, p, name);
        } else if (name == QLatin1String("font-weight")) {
            storeWord(kw().fontWeights, value, i, p, name);
        } else if (name == QLatin1String("text-align")) {
            storeWord(kw().textAligns, value, i, p, name);
        } else if (name == QLatin1String("text-transform")) {
            storeWord(kw().textTransforms, value, i, p, name);
        } else if (name == QLatin1String("vertical-align")) {
            storeWord(kw().verticalAligns, value, i, p, name);
        } else if (name == QLatin1String("float")) {
            storeWord(kw().floats, value, i, p, name);
        } else if (name == QLatin1String("clear")) {
            storeWord(kw().clears, value, i, p, name);
        } else if (name == QLatin1String("text-decoration")) {
            ParseCssTextDecoration(value, i, p);
        } else if (name == QLatin1String("color") || name == QLatin1String("background-color")) {
            if (auto color = ParseCssColor(value, i))
                p.insert(name, *color);
        }
    }
}

void CssDeclarationCache::apply(const QString &styleText, PropertyMap &p, double inheritedFontSize)
{
    // Short texts are cheaper to read again than to look up.
    if (styleText.size() < 64) {
        HtmlCssParser::ParseCssDeclarations(styleText, p, inheritedFontSize);
        return;
    }
    // Copies of one element (formatting carried into each block) share their
    // attribute texts, so the text's storage identifies it.
    const QString fontSize = p.value(QStringLiteral("font-size"));
    // The font size already in the map belongs to the key because em lengths depend on it. Should
    // the parser come to read another property from the map, that one must join both the key and
    // the starting delta.
    Key key{styleText.constData(), styleText.size(), inheritedFontSize, fontSize};
    auto it = m_entries.constFind(key);
    if (it == m_entries.constEnd()) {
        // Parsed into a map of its own, so the entry holds just what this text yields and not
        // properties of the element that happened to come first. The font size is put in
        // beforehand so that lengths resolve as they would in the real map.
        PropertyMap delta;
        if (!fontSize.isNull())
            delta.insert(QStringLiteral("font-size"), fontSize);
        HtmlCssParser::ParseCssDeclarations(styleText, delta, inheritedFontSize);
        // Storing the text keeps its storage alive; otherwise the address could be reused for a
        // different text and match this entry.
        it = m_entries.insert(key, {delta, styleText});
    }
    for (auto d = it->delta.constBegin(); d != it->delta.constEnd(); ++d)
        p.insert(d.key(), d.value());
}

void HtmlCssParser::GetElementPropertiesFromCssAttributes(const XmlNode *htmlElement, const QString &elementName,
                                                          const CssStylesheet &stylesheet,
                                                          PropertyMap &localProperties,
                                                          const QList<XmlNode *> &sourceContext,
                                                          double inheritedFontSize, CssDeclarationCache *cache)
{
    auto read = [&](const QString &text) {
        if (cache)
            cache->apply(text, localProperties, inheritedFontSize);
        else
            ParseCssDeclarations(text, localProperties, inheritedFontSize);
    };
    // The rule first, then the element's own attribute, which thereby wins.
    if (const auto rule = stylesheet.GetStyle(elementName, sourceContext))
        read(*rule);
    if (const auto style = GetHtmlAttribute(htmlElement, QStringLiteral("style")))
        read(*style);
}

// Reads one to four values in the CSS order top, right, bottom, left. Each further value
// overwrites sides filled before: "1px 2px 3px 4px" ends as top 1, right 2, bottom 3, left 4,
// while "1px 2px" leaves top and bottom at 1. Without a first value it returns false and the map
// is untouched.
bool HtmlCssParser::ParseCssRectangleProperty(const QString &v, qsizetype &i, PropertyMap &p,
                                              const QString &propertyName)
{
    auto readOne = [&]() -> std::optional<QString> {
        if (propertyName == QLatin1String("border-color"))
            return ParseCssColor(v, i);
        if (propertyName == QLatin1String("border-style"))
            return ParseWordEnumeration(kw().borderStyles, v, i);
        if (auto s = ParseCssSize(v, i, true))
            return ResolveSize(*s, DefaultFontSize, false);
        return std::nullopt;
    };
    const auto first = readOne();
    if (!first)
        return false;
    for (const char *side : {"-top", "-bottom", "-right", "-left"})
        p.insert(propertyName + QLatin1String(side), *first);
    if (const auto second = readOne()) {
        p.insert(propertyName + QLatin1String("-right"), *second);
        p.insert(propertyName + QLatin1String("-left"), *second);
        if (const auto third = readOne()) {
            p.insert(propertyName + QLatin1String("-bottom"), *third);
            if (const auto fourth = readOne())
                p.insert(propertyName + QLatin1String("-left"), *fourth);
        }
    }
    return true;
}

// Accepts width, style and colour in any order by going round until a pass reads nothing new.
void HtmlCssParser::ParseCssBorder(const QString &v, qsizetype &i, PropertyMap &p)
{
    while (true) {
        const qsizetype before = i;
        // The single | does not short-circuit, so all three readers run in each pass, even after
        // one has succeeded.
        const bool any = ParseCssRectangleProperty(v, i, p, QStringLiteral("border-width"))
            | ParseCssRectangleProperty(v, i, p, QStringLiteral("border-style"))
            | ParseCssRectangleProperty(v, i, p, QStringLiteral("border-color"));
        // The progress test is needed for a value such as "medium": it is read as a size without
        // moving i, and the loop would otherwise never end.
        if (!any || i == before)
            break;
    }
}

// Takes type and position in either order, so "inside square" sets both. A repeated kind
// overwrites the earlier one, and the first unknown word ends the reading. "none" is in the type
// list and sets only the type.
void HtmlCssParser::ParseCssListStyle(const QString &v, qsizetype &i, PropertyMap &p)
{
    while (i < v.size()) {
        if (auto type = ParseWordEnumeration(kw().listStyleTypes, v, i)) {
            p.insert(QStringLiteral("list-style-type"), *type);
        } else if (auto position = ParseWordEnumeration(kw().listStylePositions, v, i)) {
            p.insert(QStringLiteral("list-style-position"), *position);
        } else {
            break;
        }
    }
}

} // namespace Veltora::Html
