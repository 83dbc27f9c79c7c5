/*
 * Decodes a title's character references, returning titles without an ampersand unchanged.
 */
#include "TitleText.h"

#include "data/HtmlEntities.h"

namespace Veltora::Views {

QString TitleText::plain(const QString &title)
{
    return title.contains(QLatin1Char('&')) ? Data::decodeHtmlEntities(title) : title;
}

} // namespace Veltora::Views
