#include "PageAddress.h"

#include "platform/ServerAddress.h"

#include <QUrl>

namespace Veltora::Views {

QString siteAddress(const QString &url)
{
    if (url.isEmpty() || !QUrl(url).isRelative())
        return url;
    // Joined as text: the address keeps its escapes (a "+" in a credential stays "%2B").
    return Platform::serverBase() + (url.startsWith(QLatin1Char('/')) ? url : QLatin1Char('/') + url);
}

bool isContentId(const QString &id)
{
    if (id.isEmpty() || id.size() > 18 || id.front() == QLatin1Char('0'))
        return false;
    for (const QChar c : id)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace Veltora::Views
