#pragma once

#include <QString>

namespace Veltora::Views {

// The menu's list addresses are relative to the site: every page fetches from the full one.
// A full address is kept as it is; an empty one stays empty.
QString siteAddress(const QString &url);

// An article or comment id that goes into an address or a file name: digits only, no
// leading zero.
bool isContentId(const QString &id);

} // namespace Veltora::Views
