/*
 * Splits text into plain runs and links, and opens a link when it is clicked. BuildInlines finds
 * the addresses with the shared RE_URL. OnUrlClick completes the link's text with
 * AddressForLinkText, has LinkPolicy resolve it and awaits the launcher with the result.
 */
#include "BrowserNavigationService.h"

#include "LinkPolicy.h"
#include "data/AppLogs.h"
#include "platform/Launcher.h"

namespace Veltora::Html {

const QString &BrowserNavigationService::UrlPattern()
{
    // Three forms match: an address with a scheme, "www" or a domain and slash; a bare domain with
    // one of the listed endings; and an e-mail address. The lookahead keeps "site.community" from
    // matching as "site.com".
    static const QString pattern = QString::fromUtf8(
        R"((?i)\b(((?:https?://|www\d{0,3}[.]|[a-z0-9.\-]+[.][a-z]{2,4}/)(?:[^\s()<>]+|\(([^\s()<>]+|(\([^\s()<>]+\)))*\))+(?:\(([^\s()<>]+|(\([^\s()<>]+\)))*\)|[^\s`!()\[\]{};:'".,<>?«»“”‘’]))|([a-z0-9.\-]+(\.ru|\.com|\.net|\.org|\.us|\.it|\.co\.uk)(?![a-z0-9]))|([a-zA-Z0-9_.+-]+@[a-zA-Z0-9-]+\.[a-zA-Z0-9-.]*[a-zA-Z0-9-]+)))");
    return pattern;
}

const QRegularExpression &BrowserNavigationService::RE_URL()
{
    static const QRegularExpression re(UrlPattern(), QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

QList<BrowserNavigationService::Inline> BrowserNavigationService::BuildInlines(const QString &text)
{
    QList<Inline> out;
    if (text.isEmpty())
        return out;
    auto addRun = [&](const QString &t) {
        if (!t.isEmpty())
            out.append({Inline::Kind::Run, t});
    };
    qsizetype pos = 0;
    for (auto it = RE_URL().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Breaks are removed without a space in their place: "a\nb site.com" becomes the run "ab "
        // and a link.
        QString between = text.mid(pos, m.capturedStart() - pos);
        between.remove(QLatin1Char('\r'));
        between.remove(QLatin1Char('\n'));
        addRun(between);
        const QString address = m.captured();
        // The endings are compared with case, so an address ending in ".PNG" stays a link.
        const bool picture = address.endsWith(QLatin1String(".png")) || address.endsWith(QLatin1String(".jpg"))
            || address.endsWith(QLatin1String(".bmp")) || address.endsWith(QLatin1String(".gif"))
            || address.endsWith(QLatin1String(".jpeg"));
        if (!picture)
            out.append({Inline::Kind::Hyperlink, address});
        // Moves past picture addresses as well, so they do not reappear in the next run.
        pos = m.capturedEnd();
    }
    addRun(text.mid(pos));
    return out;
}

QString BrowserNavigationService::AddressForLinkText(const QString &linkText)
{
    if (linkText.isEmpty())
        return QString();
    if (linkText.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || linkText.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return linkText;
    return QStringLiteral("http://") + linkText;
}

QCoro::Task<bool> BrowserNavigationService::OnUrlClick(QString linkText)
{
    const QString address = AddressForLinkText(linkText);
    if (address.isEmpty())
        co_return false;
    const auto url = LinkPolicy::Resolve(address);
    bool opened = false;
    if (url)
        opened = co_await Platform::Launcher::LaunchUriAsync(*url);
    // An address the policy does not resolve and a failed launch both leave opened false, so both
    // are logged.
    if (!opened)
        Data::AppLogs::WriteLog(QStringLiteral("OnUrlClick Failed"), address, QStringLiteral("Error"));
    co_return opened;
}

} // namespace Veltora::Html
