/*
 * Answers questions about HTML element names and character entities from one set of tables, filled
 * at the first query and only read after that. The element groups are plain name sets, and the
 * implicit closing rules map an open element to the names that end it. Some lookups lower-case the
 * name first and the others compare it as given, so names must already be in lower case for the
 * latter to match.
 */
#include "HtmlSchema.h"

#include <QHash>
#include <QSet>

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

namespace Veltora::Html {

namespace {

QSet<QString> setOf(std::initializer_list<const char *> names)
{
    QSet<QString> s;
    for (const char *n : names)
        s.insert(QString::fromLatin1(n));
    return s;
}

// The member initialisers fill the element sets before the constructor body runs, and the body
// relies on that when it collects the names to share.
struct Tables
{
    QSet<QString> inlineElements = setOf({"a", "abbr", "acronym", "address", "b", "bdo", "big", "button", "code",
        "del", "dfn", "em", "mark", "font", "i", "ins", "kbd", "label", "legend", "q", "s", "samp", "small", "span",
        "strike", "strong", "sub", "sup", "tt", "u", "var"});
    QSet<QString> blockElements = setOf({"blockquote", "body", "caption", "center", "cite", "dd", "dir", "div", "dl",
        "dt", "form", "h1", "h2", "h3", "h4", "h5", "h6", "html", "li", "menu", "ol", "p", "pre", "table", "tbody",
        "td", "textarea", "tfoot", "th", "thead", "tr", "ul"});
    // "base" and "basefont" are here and in emptyElements too, so for these two the order in which
    // a caller tests the groups decides how they are treated.
    QSet<QString> otherOpenableElements = setOf({"applet", "base", "basefont", "colgroup", "fieldset", "frameset",
        "head", "iframe", "map", "noframes", "noscript", "object", "optgroup", "option", "script", "select", "style",
        "title"});
    QSet<QString> emptyElements = setOf({"area", "base", "basefont", "br", "col", "frame", "hr", "img", "input",
        "isindex", "link", "meta", "param"});
    QSet<QString> closeOnParentEnd = setOf({"body", "colgroup", "dd", "dt", "head", "html", "li", "p", "tbody", "td",
        "tfoot", "thead", "th", "tr"});
    // The key is the open element and the set holds the names whose start tag ends it: an open
    // "td" ends at "th" or "tr", while an open "li" ends only at another "li". "p" has no entry
    // because ClosesOnNextElementStart handles it by itself.
    QHash<QString, QSet<QString>> closeOnNextStart{
        {QStringLiteral("colgroup"), setOf({"colgroup", "tr", "thead", "tfoot", "tbody"})},
        {QStringLiteral("dd"), setOf({"dd", "dt"})},
        {QStringLiteral("dt"), setOf({"dd", "dt"})},
        {QStringLiteral("li"), setOf({"li"})},
        {QStringLiteral("tbody"), setOf({"tbody", "thead", "tfoot"})},
        {QStringLiteral("tr"), setOf({"thead", "tfoot", "tbody", "tr"})},
        {QStringLiteral("td"), setOf({"td", "th", "tr", "tbody", "tfoot", "thead"})},
        {QStringLiteral("th"), setOf({"td", "th", "tr", "tbody", "tfoot", "thead"})},
        {QStringLiteral("thead"), setOf({"tbody", "tfoot"})},
        {QStringLiteral("tfoot"), setOf({"tbody", "thead"})},
    };
    // Each entity maps to a single UTF-16 unit, as QChar holds no more. Keys keep their case,
    // since "Alpha" and "alpha" are different characters.
    QHash<QString, QChar> entities;
    QHash<QString, QString> interned;

    Tables()
    {
        // HTML 4.01 character entities (Latin-1, symbols, special), less four
        // that this table has always lacked. The characters come from libxml2.
        static const char *const names[] = {
            "nbsp", "iexcl", "cent", "pound", "curren", "yen", "brvbar", "sect", "uml", "copy", "ordf", "laquo",
            "not", "shy", "reg", "macr", "deg", "plusmn", "sup2", "sup3", "acute", "micro", "para", "middot",
            "sup1", "ordm", "raquo", "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",
            "Atilde", "Auml", "Aring", "AElig", "Ccedil", "Egrave", "Eacute", "Ecirc", "Euml", "Igrave", "Iacute",
            "Icirc", "Iuml", "ETH", "Ntilde", "Ograve", "Oacute", "Otilde", "Ouml", "times", "Oslash", "Ugrave",
            "Uacute", "Ucirc", "Uuml", "Yacute", "THORN", "szlig", "agrave", "aacute", "acirc", "atilde", "auml",
            "aring", "aelig", "ccedil", "egrave", "eacute", "ecirc", "euml", "igrave", "iacute", "icirc", "iuml",
            "eth", "ntilde", "ograve", "ocirc", "otilde", "ouml", "divide", "oslash", "ugrave", "uacute", "ucirc",
            "uuml", "yacute", "thorn", "yuml",
            "fnof", "Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta", "Eta", "Theta", "Iota", "Kappa",
            "Lambda", "Mu", "Nu", "Xi", "Omicron", "Rho", "Sigma", "Tau", "Upsilon", "Phi", "Chi", "Psi",
            "Omega", "alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota", "kappa",
            "lambda", "mu", "nu", "xi", "omicron", "pi", "rho", "sigmaf", "sigma", "tau", "upsilon", "phi", "chi",
            "psi", "omega", "thetasym", "upsih", "piv", "bull", "hellip", "prime", "Prime", "oline", "frasl",
            "weierp", "image", "real", "trade", "alefsym", "larr", "uarr", "rarr", "darr", "harr", "crarr", "lArr",
            "uArr", "rArr", "dArr", "hArr", "forall", "part", "exist", "empty", "nabla", "isin", "notin", "ni",
            "prod", "sum", "minus", "lowast", "radic", "prop", "infin", "ang", "and", "or", "cap", "cup", "int",
            "there4", "sim", "cong", "asymp", "ne", "equiv", "le", "ge", "sub", "sup", "nsub", "sube", "supe",
            "oplus", "otimes", "perp", "sdot", "lceil", "rceil", "lfloor", "rfloor", "lang", "rang", "loz",
            "spades", "clubs", "hearts", "diams",
            "quot", "amp", "lt", "gt", "OElig", "oelig", "Scaron", "scaron", "Yuml", "circ", "tilde", "ensp",
            "emsp", "thinsp", "zwnj", "zwj", "lrm", "rlm", "ndash", "mdash", "lsquo", "rsquo", "sbquo", "ldquo",
            "rdquo", "bdquo", "dagger", "Dagger", "permil", "lsaquo", "rsaquo", "euro",
        };
        // Sets up libxml2's global state before its lookup is used; repeated calls to it are
        // harmless.
        xmlInitParser();
        for (const char *n : names) {
            const htmlEntityDesc *d = htmlEntityLookup(reinterpret_cast<const xmlChar *>(n));
            // A name libxml2 doesn't know, or a value too large for one QChar, is left out, so
            // IsEntity answers false for it. "nbsp" has the value 160 and is stored as U+00A0.
            if (d && d->value <= 0xFFFF)
                entities.insert(QString::fromLatin1(n), QChar(char16_t(d->value)));
        }
        // Key and value are the same implicitly shared string, so a lookup hands out the table's
        // own data. A name found in two groups just replaces its equal entry.
        for (const QSet<QString> *s : {&inlineElements, &blockElements, &otherOpenableElements, &emptyElements}) {
            for (const QString &n : *s)
                interned.insert(n, n);
        }
    }
};

// The local static is built on the first call, and the language makes other threads wait until
// that is done. Being const afterwards, it can be read from several threads without a lock.
const Tables &tables()
{
    static const Tables t;
    return t;
}

} // namespace

bool HtmlSchema::IsEmptyElement(const QString &xmlElementName)
{
    return tables().emptyElements.contains(xmlElementName.toLower());
}

bool HtmlSchema::IsBlockElement(const QString &xmlElementName)
{
    return tables().blockElements.contains(xmlElementName);
}

bool HtmlSchema::IsInlineElement(const QString &xmlElementName)
{
    return tables().inlineElements.contains(xmlElementName);
}

bool HtmlSchema::IsKnownOpenableElement(const QString &xmlElementName)
{
    return tables().otherOpenableElements.contains(xmlElementName);
}

// An open "p" is ended by any block element, another "p" included, so "p" followed by "div" gives
// true and "p" followed by "b" gives false. Other elements go by closeOnNextStart, and one without
// an entry there is never ended this way. Neither name is lower-cased.
bool HtmlSchema::ClosesOnNextElementStart(const QString &currentElementName, const QString &nextElementName)
{
    const Tables &t = tables();
    if (currentElementName == QLatin1String("p"))
        return t.blockElements.contains(nextElementName);
    auto it = t.closeOnNextStart.constFind(currentElementName);
    return it != t.closeOnNextStart.constEnd() && it->contains(nextElementName);
}

bool HtmlSchema::ClosesOnParentElementEnd(const QString &xmlElementName)
{
    return tables().closeOnParentEnd.contains(xmlElementName.toLower());
}

bool HtmlSchema::IsEntity(const QString &entityName)
{
    return tables().entities.contains(entityName);
}

// An unknown name gives the null character, which a caller can tell apart by asking IsEntity
// first.
QChar HtmlSchema::EntityCharacterValue(const QString &entityName)
{
    return tables().entities.value(entityName, QChar(0));
}

// The name serves as its own default, so an unknown one comes back unchanged and isn't added to
// the table.
QString HtmlSchema::InternName(const QString &lowerCaseName)
{
    return tables().interned.value(lowerCaseName, lowerCaseName);
}

} // namespace Veltora::Html
