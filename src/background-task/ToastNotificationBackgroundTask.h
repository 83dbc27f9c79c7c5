#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>

namespace Veltora::BackgroundTaskComponent {

// How one run ended; everything but NothingToSend and Sent means a typed reply was not posted.
// WrongUser: the stored user is not the one the notification was shown for, or the channel is no
// longer registered for that user.
enum class ReplyOutcome { NothingToSend = 0, Sent, NoUser, NoPassword, Offline, Failed, WrongUser };

// Posts a reply typed into a notification as a comment, without the interface: the identity
// comes from the stored "UserID" and the credential store, never from a running application.
class ToastNotificationBackgroundTask
{
public:
    static constexpr std::chrono::milliseconds FormTimeout{60000};

    // argument: the toast's launch query ("postid", "commentid"); message: the typed text;
    // forUser, when not null: the user the notification was shown for, who must still be the
    // stored user and the one the push channel is registered for.
    static QCoro::Task<ReplyOutcome> Run(QString argument, QString message, QString forUser = QString());
    static QCoro::Task<ReplyOutcome> HandleReply(QString message, QString postid, QString commentid,
                                                 QString forUser = QString());
    // Sent only when the server took the comment: status 200 or 304 and code 0.
    static QCoro::Task<ReplyOutcome> SendComment(QString pid, QString text, QString replyto, QString userid,
                                                 QString userpass);
};

} // namespace Veltora::BackgroundTaskComponent
