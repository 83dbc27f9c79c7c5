#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace Veltora::BackgroundTaskComponent {

// The article and comment a reply toast is about, both plain digits.
struct ReplyTarget
{
    QString postid;
    QString commentid;

    // The launch argument: "action" must be "gotocomment" and both ids digits only.
    static std::optional<ReplyTarget> fromLaunch(const QString &launch);
    // "action=gotocomment&postid=P&commentid=C", as the server writes it.
    QString launch() const;
};

// What a pushed toast may carry. The payload comes from outside: it is small, a document type
// is refused, and only the root element's "launch" and the first two "text" elements are read.
struct ToastPayload
{
    static constexpr int MaxBytes = 4096;

    QString launch;  // null when the root element has no "launch"
    QString title;
    QString body;

    // nullopt for anything but a well-formed <toast> document within the limit.
    static std::optional<ToastPayload> parse(const QByteArray &content);
};

} // namespace Veltora::BackgroundTaskComponent
