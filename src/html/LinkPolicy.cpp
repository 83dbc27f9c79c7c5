/*
 * Turns an address from the markup into an absolute URL that may be opened, or into nothing.
 * Resolve cleans and parses the text, completes a relative address from the base and only then
 * asks IsAllowed, so the check applies to the final address.
 */
#include "LinkPolicy.h"

#include "HtmlToXamlConverter.h"
#include "platform/ServerAddress.h"

namespace Veltora::Html {

std::optional<QUrl> LinkPolicy::Resolve(const QString &address)
{
    // The added slash makes "page.html" resolve beneath the base instead of replacing its last
    // path segment.
    return Resolve(address, QUrl(Platform::serverBase() + QLatin1Char('/')));
}

std::optional<QUrl> LinkPolicy::Resolve(const QString &address, const QUrl &base)
{
    // As browsers do: surrounding white space and control characters are
    // dropped, and so are tabs and line breaks inside.
    QString s = HtmlToXamlConverter::UnescapeMarkupValue(address);
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20)
        --e;
    s = s.mid(b, e - b);
    s.remove(QLatin1Char('\t'));
    s.remove(QLatin1Char('\n'));
    s.remove(QLatin1Char('\r'));
    if (s.isEmpty())
        return std::nullopt;
    QUrl url(s, QUrl::TolerantMode);
    if (!url.isValid())
        return std::nullopt;
    if (url.isRelative()) {
        if (!base.isValid() || base.isRelative())
            return std::nullopt;
        url = base.resolved(url);
    }
    if (!IsAllowed(url))
        return std::nullopt;
    return url;
}

bool LinkPolicy::IsAllowed(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    // The recipient of a mailto address is its path, so "mailto:?subject=x" is refused.
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return false;
}

} // namespace Veltora::Html
