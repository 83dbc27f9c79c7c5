/*
 * Talks to the server about users: counters, profile, reply counts, favourites and exclusions. The
 * calls follow one path: take the identity, stop early when it is missing or the network is down,
 * post a form through ServerCalls, check the reply, then read the body as JSON or bare text.
 * Failures come back as empty values, nullopt, false or a number. The signed-in user's data is
 * copied before the request is awaited, because someone else may be signed in by the time it
 * returns. User::GetUserDetails builds on UserInfo::GetInfo, while favourites and exclusions share
 * processList.
 */
#include "UserInfo.h"

#include "AppGlobals.h"
#include "AppLogs.h"
#include "JsonReader.h"
#include "ServerCalls.h"

#include <QPointer>

namespace Veltora::Data {

namespace {
const QString kGetBoth = QStringLiteral("GetBoth");
const QString kUserInfoPath = QStringLiteral("/client/main/get_all_userinfo.php");
const QString kSetUserInfoPath = QStringLiteral("/client/main/set_userinfo.php");

// Gives a null string when nobody is signed in, which readyToSend then refuses as an empty
// identity.
QString currentUserId()
{
    const auto &user = AppGlobals::Current().CurrentUser();
    return user ? user->ID : QString();
}

// Both checks of the transport's first step; the log line comes whenever offline.
bool readyToSend(const QString &identity, const QString &source)
{
    const bool online = ServerCalls::checkConnection(source);
    return online && !identity.isEmpty();
}

// A count as the server sends it: absent for 0, nullopt when it is not a number.
std::optional<QString> countOrAbsent(const QString &text)
{
    // The flag separates a real zero from unreadable text, as toInt returns 0 for both. So "0"
    // gives a null string, "12" stays "12", and "", a missing key or "abc" gives nullopt.
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return n == 0 ? QString() : text;
}
} // namespace

// Gives both counters or neither: one unreadable count discards the other as well. With favc "3"
// and repc "0" the result holds "3" and a null repc, whereas "3" with a missing repc gives two
// null texts, the same result as a failed request.
QCoro::Task<UserInfo::UInfo> UserInfo::GetBothAsync()
{
    const QString uid = currentUserId();
    if (!readyToSend(uid, kGetBoth))
        co_return UInfo{};
    Platform::FormFields fields;
    fields.append({QStringLiteral("uid"), uid});
    fields.append({QStringLiteral("type"), QStringLiteral("both")});
    // Named arguments: GCC 12 mis-destroys temporaries inside a co_await expression.
    const QString path = QStringLiteral("/client/main/get_all_userinfo.php?isuwp=1");
    const auto reply = co_await ServerCalls::postForm(path, fields, kGetBoth);
    if (!reply || !ServerCalls::isAnswer(*reply))
        co_return UInfo{};
    const auto parsed = Json::read<UInfo>(reply->body);
    if (!parsed) {
        AppLogs::WriteError(kGetBoth, QStringLiteral("Unreadable counters: ") + Json::lastError());
        co_return UInfo{};
    }
    const auto favc = countOrAbsent(parsed->favc);
    const auto repc = countOrAbsent(parsed->repc);
    if (!favc || !repc) {
        AppLogs::WriteError(kGetBoth, QStringLiteral("A count is not a number"));
        co_return UInfo{};
    }
    UInfo out;
    out.favc = *favc;
    out.repc = *repc;
    co_return out;
}

// Hands back the profile reply as raw text; the caller parses it. The identity is the one passed
// in, not the signed-in user's, and log lines carry the same source name as the counters.
QCoro::Task<std::optional<QString>> UserInfo::GetInfo(QString userid)
{
    if (!readyToSend(userid, kGetBoth))
        co_return std::nullopt;
    Platform::FormFields fields;
    fields.append({QStringLiteral("uid"), userid});
    fields.append({QStringLiteral("type"), QStringLiteral("info")});
    const auto reply = co_await ServerCalls::postForm(kUserInfoPath, fields, kGetBoth);
    if (!reply || !ServerCalls::isAnswer(*reply))
        co_return std::nullopt;
    co_return reply->text();
}

QCoro::Task<bool> UserInfo::ClearRepliesCount(QString type, QString ids)
{
    Q_UNUSED(ids);
    const QString source = QStringLiteral("ClearRepliesCount");
    const QString uid = currentUserId();
    if (!readyToSend(uid, source))
        co_return false;
    Platform::FormFields fields;
    fields.append({QStringLiteral("uid"), uid});
    fields.append({QStringLiteral("type"), QStringLiteral("clearrcount")});
    fields.append({QStringLiteral("counttype"), type});
    const auto reply = co_await ServerCalls::postForm(kSetUserInfoPath, fields, source);
    // True tells only that the status was 200 or 304; the body is not examined.
    co_return reply && ServerCalls::isAnswer(*reply);
}

QCoro::Task<std::optional<QString>> UserInfo::SendRepliesCount(QString cid, QString type)
{
    const QString source = QStringLiteral("SendRepliesCount");
    const QString uid = currentUserId();
    if (!readyToSend(uid, source))
        co_return std::nullopt;
    Platform::FormFields fields;
    fields.append({QStringLiteral("uid"), uid});
    fields.append({QStringLiteral("cid"), cid});
    fields.append({QStringLiteral("type"), QStringLiteral("rcount")});
    fields.append({QStringLiteral("counttype"), type});
    const auto reply = co_await ServerCalls::postForm(kSetUserInfoPath, fields, source);
    if (!reply)
        co_return std::nullopt;
    // The returned text and the stored count differ on purpose: an answer of "0" is returned as
    // "0" but stored as a null RepliesCount, while "5" is returned and stored alike. Without a
    // reply the method has already left, and the stored count stays as it was.
    std::optional<QString> text;
    QString count; // absent unless the server answered a number other than "0"
    if (ServerCalls::isAnswer(*reply)) {
        text = reply->text();
        if (*text != QLatin1String("0"))
            count = *text;
    }
    // Only the user the request was made for; someone who signed in since keeps theirs.
    auto user = AppGlobals::Current().CurrentUser();
    if (user && user->ID == uid) {
        user->RepliesCount = count;
        AppGlobals::Current().setCurrentUser(user);
    }
    co_return text;
}

// ---- User ----

User::User(const QString &uid, QObject *parent) : BindableBase(parent), m_userId(uid) {}

QCoro::Task<> User::GetUserDetails()
{
    // The object can be destroyed while the request is pending. The guarded pointer then turns
    // null, and the coroutine must end without touching a member.
    QPointer<User> self(this);
    m_contentVisibility = Visibility::Collapsed;
    m_progressBarVisibility = Visibility::Visible;
    emit ValuesChanged();

    const std::optional<QString> text = co_await UserInfo::GetInfo(m_userId);
    if (!self)
        co_return;
    // The exits below go through this step, so the progress bar is hidden and the bindings are
    // told whatever the outcome. After a failure the content stays collapsed, as set before the
    // request. It captures this, hence its place after the guard.
    auto stop = [this](bool loaded) {
        m_isLoaded = loaded;
        m_progressBarVisibility = Visibility::Collapsed;
        if (loaded)
            m_contentVisibility = Visibility::Visible;
        emit ValuesChanged();
    };
    if (!text) {
        stop(false);
        co_return;
    }
    const auto profile = Json::read<ProfileObject>(text->toUtf8());
    // Three separate cases: the body is not readable JSON, the list is absent, or the list is
    // there but empty.
    if (!profile || !profile->infos || profile->infos->isEmpty()) {
        AppLogs::WriteError(QStringLiteral("GetUserDetails"), QStringLiteral("Unreadable profile"));
        stop(false);
        co_return;
    }
    if (profile->success == 1) {
        // Check every avatar first: a bad one leaves the values untouched. An empty one
        // means the user has none: the profile loads with the default picture.
        for (const ProfileInfo &info : *profile->infos) {
            if (info.avatar.isNull() || (!info.avatar.isEmpty() && !QUrl(info.avatar).isValid())) {
                AppLogs::WriteError(QStringLiteral("GetUserDetails"), QStringLiteral("Avatar is not an address"));
                stop(false);
                co_return;
            }
        }
        // Turns a null text, such as that of a key the reply lacks, into an empty one that is not
        // null. The place, the about text and the birthday get this treatment; the other texts may
        // stay null.
        auto orEmpty = [](const QString &s) { return s.isNull() ? QStringLiteral("") : s; };
        // Should the reply hold several profiles, the last one's texts stand, and the avatar is
        // that of the last profile with a non-empty one.
        for (const ProfileInfo &info : *profile->infos) {
            if (!info.avatar.isEmpty())
                m_avatar = QUrl(info.avatar);
            m_displayName = info.dname;
            m_regDate = info.regdate;
            m_from = orEmpty(info.from);
            m_about = orEmpty(info.about);
            m_postsNum = info.pnum;
            m_commentsNum = info.cnum;
            m_topicsNum = info.tnum;
            m_repliesNum = info.rnum;
            m_phoneModel = info.pmodel;
            m_birthday = orEmpty(info.birth);
        }
    }
    stop(true);
}

// ---- favourites and exclusions ----

namespace {
// The script's answer as text: a byte-order mark or white space round it is no part of it.
QString answerText(const QByteArray &body)
{
    QString text = QString::fromUtf8(body);
    // Removed before trimming, because trimmed() does not count this mark as white space and would
    // stop at it. A body of the mark, "0" and a line break ends up as "0".
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text.trimmed();
}

// Posts one list request and reduces the outcome to a number. 0 and 1 carry the script's answer, 2
// means no reply or a status other than 200 and 304, 3 means nothing was sent (offline, or no user
// identity or password), and 4 means the answer or the type was not understood. checkType names
// the type that asks about an entry instead of changing the list.
QCoro::Task<int> processList(QString path, QString pid, QString type, QString checkType)
{
    const QString source = QStringLiteral("StartFavorite");
    const auto &user = AppGlobals::Current().CurrentUser();
    const QString uid = user ? user->ID : QString();
    const QString pass = user ? user->Password : QString();
    const bool online = ServerCalls::checkConnection(source);
    if (!online || uid.isEmpty() || pass.isEmpty())
        co_return 3;
    Platform::FormFields fields;
    fields.append({QStringLiteral("uid"), uid});
    fields.append({QStringLiteral("pid"), pid});
    fields.append({QStringLiteral("type"), type});
    fields.append({QStringLiteral("upass"), pass});
    const auto reply = co_await ServerCalls::postForm(path, fields, source);
    if (!reply)
        co_return 2;
    // Actions and checks read the body differently: for an action, anything but "0" counts as 1,
    // so "7" gives 1, while for a check "7" gives 4.
    const bool action = type == QLatin1String("add") || type == QLatin1String("remove")
        || type == QLatin1String("removeall");
    if (action) {
        if (!ServerCalls::isAnswer(*reply))
            co_return 2;
        co_return answerText(reply->body) == QLatin1String("0") ? 0 : 1;
    }
    if (type == checkType) {
        if (!ServerCalls::isAnswer(*reply))
            co_return 2;
        const QString answer = answerText(reply->body);
        if (answer == QLatin1String("0"))
            co_return 0;
        if (answer == QLatin1String("1"))
            co_return 1;
        co_return 4;
    }
    co_return 4;
}
} // namespace

QCoro::Task<int> ProcessFavorites::StartFavorite(QString pid, QString type, QString location)
{
    // Any location other than "main" goes to the forum script, an empty one included.
    const QString path = location == QLatin1String("main") ? QStringLiteral("/client/main/process_favorites.php")
                                                           : QStringLiteral("/client/forum/forum_process_favorites.php");
    const QString checkType = QStringLiteral("checkid");
    co_return co_await processList(path, pid, type, checkType);
}

QCoro::Task<int> ProcessExclude::StartProcessExclude(QString pid, QString type)
{
    const QString path = QStringLiteral("/client/forum/forum_process_exclude.php");
    // The query type differs from that of the favourites: "checkid" sent through here would be
    // posted, yet end as 4 once a reply came.
    const QString checkType = QStringLiteral("checkexclude");
    co_return co_await processList(path, pid, type, checkType);
}

} // namespace Veltora::Data
