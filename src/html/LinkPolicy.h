#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace Veltora::Html {

// Decides, where a link is opened, what its address may open. The markup
// keeps addresses exactly as the HTML wrote them; only http, https and mailto
// addresses are opened, and site-relative addresses ("/2024/..", "page.html",
// "//host/x") are resolved against the server's base address.
class LinkPolicy
{
public:
    // The absolute address to open for an address as written in the markup
    // (markup escaping undone), or nothing when it must not be opened.
    static std::optional<QUrl> Resolve(const QString &address);
    // The same against a given base address (the server's by default).
    static std::optional<QUrl> Resolve(const QString &address, const QUrl &base);
    // Whether an absolute address has a scheme that may be opened.
    static bool IsAllowed(const QUrl &url);
};

} // namespace Veltora::Html
