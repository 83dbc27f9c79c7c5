#pragma once

#include <QString>
#include <QUrl>

namespace Veltora::Platform {

// The site's base address without a trailing slash: VELTORA_SERVER_URL from the
// environment when set (tests and development), else the build setting.
QString serverBase();
// An empty base removes the override.
void setServerBaseForTests(const QString &base);
// serverBase() + pathAndQuery ("/client/main/login.php", "/?comment=12").
QUrl serverUrl(const QString &pathAndQuery);

} // namespace Veltora::Platform
