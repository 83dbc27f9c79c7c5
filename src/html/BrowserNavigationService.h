#pragma once

#include <QCoroTask>
#include <QList>
#include <QRegularExpression>
#include <QString>

namespace Veltora::Html {

// Text whose web addresses become links. The pattern RE_URL is shared with
// the comment text block; the inline building is kept free of any view so
// that a text control (and its tests) can use it directly.
class BrowserNavigationService
{
public:
    // The address pattern, as written for the comment text block as well.
    static const QString &UrlPattern();
    // RE_URL, built once; \b and \s follow Unicode so that a Cyrillic word
    // after an address is not taken into it.
    static const QRegularExpression &RE_URL();

    struct Inline
    {
        enum class Kind { Run, Hyperlink };
        Kind kind = Kind::Run;
        QString text;
        bool operator==(const Inline &o) const { return kind == o.kind && text == o.text; }
    };
    // The runs and links that the Text property puts into its one paragraph:
    // text between addresses without line breaks, picture addresses left out,
    // the rest after the last address as it is.
    static QList<Inline> BuildInlines(const QString &text);

    // The address a link's text opens: "http://" in front unless it starts
    // with http:// or https://. Empty for an empty text.
    static QString AddressForLinkText(const QString &linkText);

    // Opens a link's text with the launcher (when the link policy allows the
    // address); a failure is logged under "OnUrlClick Failed".
    static QCoro::Task<bool> OnUrlClick(QString linkText);
};

} // namespace Veltora::Html
