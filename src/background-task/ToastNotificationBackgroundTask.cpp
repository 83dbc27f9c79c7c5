#include "ToastNotificationBackgroundTask.h"

#include "ChannelRecord.h"
#include "data/DeviceTypeHelper.h"
#include "data/ServerRecords.h"
#include "platform/Activation.h"
#include "platform/AppData.h"
#include "platform/ConnectionStatus.h"
#include "platform/CredentialStore.h"
#include "platform/Http.h"
#include "platform/ServerAddress.h"

namespace Veltora::BackgroundTaskComponent {

QCoro::Task<ReplyOutcome> ToastNotificationBackgroundTask::Run(QString argument, QString message, QString forUser)
{
    const auto args = Platform::ToastArguments::parse(argument);
    const QString commentid = args.value(QStringLiteral("commentid")).value_or(QString());
    if (commentid.isEmpty())
        co_return ReplyOutcome::NothingToSend;
    const QString postid = args.value(QStringLiteral("postid")).value_or(QString());
    if (postid.isEmpty())
        co_return ReplyOutcome::NothingToSend;
    co_return co_await HandleReply(message, postid, commentid, forUser);
}

QCoro::Task<ReplyOutcome> ToastNotificationBackgroundTask::HandleReply(QString message, QString postid,
                                                                      QString commentid, QString forUser)
{
    if (message.isEmpty())
        co_return ReplyOutcome::NothingToSend;
    // The application may have signed in or out since this process read the file.
    auto &settings = Platform::AppData::localSettings();
    settings.sync();
    const QVariant stored = settings.value(QStringLiteral("UserID"));
    const QString userid = stored.isValid() ? stored.toString() : QString();
    if (userid.isEmpty())
        co_return ReplyOutcome::NoUser;
    if (!forUser.isNull()) {
        const auto registered = ChannelRecord(settings).registered();
        if (userid != forUser || !registered || registered->uid != forUser)
            co_return ReplyOutcome::WrongUser;
    }
    const QString resource = Platform::CredentialStore::applicationResource();
    const std::optional<QString> password = co_await Platform::CredentialStore::instance().Retrieve(resource, userid);
    if (!password || password->isEmpty())
        co_return ReplyOutcome::NoPassword;
    co_return co_await SendComment(postid, message, commentid, userid, *password);
}

QCoro::Task<ReplyOutcome> ToastNotificationBackgroundTask::SendComment(QString pid, QString text, QString replyto,
                                                                      QString userid, QString userpass)
{
    if (text.isEmpty())
        co_return ReplyOutcome::NothingToSend;
    // An unknown level counts as offline, as does anything short of full internet access. The
    // check comes before the form with the password is built.
    const auto level = Platform::ConnectionStatus::internetProfileLevel();
    if (!level || *level != Platform::ConnectivityLevel::InternetAccess)
        co_return ReplyOutcome::Offline;
    Platform::FormFields fields;
    // User 42 with password p is sent as "42::p".
    fields.append({QStringLiteral("auth_code"), userid + QStringLiteral("::") + userpass});
    fields.append({QStringLiteral("pid"), pid});
    fields.append({QStringLiteral("comment"), text});
    // An empty replyto leaves the field out of the form altogether.
    if (!replyto.isEmpty())
        fields.append({QStringLiteral("parent_cid"), replyto});
    fields.append({QStringLiteral("device"), Data::DeviceTypeHelper::GetDeviceTypeString()});
    const QUrl url = Platform::serverUrl(QStringLiteral("/client/main/add_comment.php"));
    const Platform::HttpResponse reply = co_await Platform::Http::postForm(url, fields, FormTimeout);
    if (!reply.isOk())
        co_return ReplyOutcome::Failed;
    const auto response = Data::Json::read<Data::CommentResponse>(reply.body);
    // A good HTTP status is not enough: a body that cannot be read or a code other than 0 also
    // means Failed.
    co_return response && response->code == 0 ? ReplyOutcome::Sent : ReplyOutcome::Failed;
}

} // namespace Veltora::BackgroundTaskComponent
