#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace Veltora::BackgroundTaskComponent {

// The article and comment a reply toast is about, both ids as the pages take them: digits
// without a leading zero.
struct ReplyTarget
{
    QString postid;
    QString commentid;

    // The launch argument: "action" must be "gotocomment" and both ids of the form [1-9][0-9]*.
    static std::optional<ReplyTarget> fromLaunch(const QString &launch);
    // "action=gotocomment&postid=P&commentid=C", as the server writes it.
    QString launch() const;
};

// What a pushed toast may carry. The payload comes from outside: it is small, a document type
// is refused, and only the root element's "launch" and the first two "text" elements are read.
struct ToastPayload
{
    static constexpr int MaxBytes = 4096;
    // What a notification shows of them, in characters.
    static constexpr int TitleChars = 100;
    static constexpr int BodyChars = 400;

    QString launch;  // null when the root element has no "launch"
    QString title;
    QString body;

    // nullopt for anything but a well-formed <toast> document within the limit.
    static std::optional<ToastPayload> parse(const QByteArray &content);

    // At most maxChars characters, an ellipsis ending what was cut; never half a character.
    static QString cut(const QString &text, int maxChars);
    // The title on one line and the body, each cut to what a notification shows.
    QString shownTitle() const;
    QString shownBody() const;
};

} // namespace Veltora::BackgroundTaskComponent
