/*
 * Answers the account requests from the state held in memory: login, user details and counters,
 * lists of articles kept per user, toast channels and a few web pages. Login hands out an
 * auth_code made of the uid and the token; the profile update passes that code to authorise, while
 * the list requests compare the token alone, sent as upass. Profile edits, read marks, list
 * changes and channels are written straight into the members, so the next request sees them. A
 * refusal travels in the reply body, as a code, a success flag or a short text.
 */
#include "SiteState.h"

#include "SiteHelpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>

// Account scripts: login, user information, profile, globals, favourites and exclusions, channel registration, web pages.

namespace Veltora::DevServerDetail {

// The code in the reply is 0 for success, 1 for an unknown user or a wrong password, and 2 for a
// missing value.
Reply SiteState::login(const Request &r)
{
    // The client encodes both values once more before the form encoding.
    const QString name = decodeComponent(r.param(QStringLiteral("username")).toUtf8());
    const QString password = decodeComponent(r.param(QStringLiteral("password")).toUtf8());
    // A failure carries the same keys as a success, so the client can read one shape whatever the
    // result.
    auto failure = [](int code, const QString &msg) {
        return Reply::json({{"auth_code", ""}, {"avatar", ""}, {"name", ""}, {"cid", ""},
                            {"code", code}, {"type", ""}, {"msg", msg}});
    };
    if (name.trimmed().isEmpty() || password.isEmpty())
        return failure(2, QStringLiteral("Введите имя пользователя и пароль"));
    const User *u = userByLogin(name);
    if (!u || u->password != password)
        return failure(1, QStringLiteral("Неверное имя пользователя или пароль"));
    // The uid comes first in the code: uid 7 with token abc gives 7::abc.
    return Reply::json({{"auth_code", u->uid + QStringLiteral("::") + u->token},
                        {"avatar", u->avatar},
                        {"name", u->dname},
                        {"cid", ""},
                        {"code", 0},
                        {"type", u->type},
                        {"msg", ""}});
}

Reply SiteState::allUserInfo(const Request &r)
{
    const QString type = r.param(QStringLiteral("type"));
    const User *u = userById(r.param(QStringLiteral("uid")));
    if (type == QLatin1String("both")) {
        if (!u)
            return Reply::json({{"favc", "0"}, {"repc", "0"}});
        // value() yields an empty list for a user without favourites, so the count is 0 and no
        // entry is added to the hash.
        return Reply::json({{"favc", QString::number(m_favorites.value(u->uid).size())},
                            {"repc", QString::number(unreadReplies(u->uid))}});
    }
    if (type == QLatin1String("info")) {
        if (!u)
            return Reply::json({{"infos", QJsonArray()}, {"success", 0}});
        return Reply::json({{"infos", QJsonArray{userInfoJson(*u)}}, {"success", 1}});
    }
    return Reply::json({{"success", 0}});
}

// The profile branch finds its user through auth_code, the two counter branches through uid.
// Replies are plain text: badauth, 0, 1 or the number of unread replies.
Reply SiteState::setUserInfo(const Request &r)
{
    const QString type = r.param(QStringLiteral("type"));
    if (type == QLatin1String("profile")) {
        const User *authed = authorise(r.param(QStringLiteral("auth_code")));
        if (!authed)
            return Reply::text("badauth");
        const QString name = r.param(QStringLiteral("name"));
        if (name.trimmed().isEmpty())
            return Reply::text("0");
        // authorise returns a const pointer, so the user is looked up again by uid to be changed.
        // Nothing is merged with the old profile: all five fields take what this request holds.
        for (User &u : m_users)
            if (u.uid == authed->uid) {
                u.dname = name.trimmed();
                u.from = r.param(QStringLiteral("from"));
                u.birth = normaliseBirth(r.param(QStringLiteral("birth")));
                u.about = r.param(QStringLiteral("about"));
                u.pmodel = r.param(QStringLiteral("phone"));
            }
        return Reply::text("1");
    }
    const QString uid = r.param(QStringLiteral("uid"));
    if (!userById(uid))
        return Reply::text("0");
    if (type == QLatin1String("rcount")) {
        // cid may hold several ids: "12,15," gives 12 and 15, as empty parts are skipped. An id
        // that is not a reply to this user is passed over.
        const QStringList ids = r.param(QStringLiteral("cid")).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (Comment &c : m_comments)
            if (ids.contains(c.cid) && isReplyTo(c, uid))
                c.read = true;
        // Counted after the marks are set, so the client gets what is still unread.
        return Reply::text(QByteArray::number(unreadReplies(uid)));
    }
    if (type == QLatin1String("clearrcount")) {
        for (Comment &c : m_comments)
            if (isReplyTo(c, uid))
                c.read = true;
        return Reply::text("0");
    }
    return Reply::text("0");
}

Reply SiteState::getGlobals(const Request &r)
{
    if (r.param(QStringLiteral("type")) != QLatin1String("phones"))
        return Reply::json({{"success", 0}});
    QJsonArray phones;
    for (const QString &p : m_phones)
        phones.append(QJsonObject{{"name", p}});
    return Reply::json({{"phones", phones}, {"success", 1}});
}

// Favourites and exclusions: "1" when the action was done (or the item is listed), "0" otherwise.
Reply SiteState::processList(const Request &r, QHash<QString, QStringList> &lists, const QString &checkType, bool articlesOnly)
{
    // The caller picks the hash, so the same steps serve different lists. checkType is the request
    // type that asks whether pid is listed.
    const QString uid = r.param(QStringLiteral("uid"));
    const User *u = userById(uid);
    if (!u || r.param(QStringLiteral("upass")) != u->token)
        return Reply::text("0");
    const QString pid = r.param(QStringLiteral("pid"));
    const QString type = r.param(QStringLiteral("type"));
    // operator[] creates the list on first use. It stands after the token check so that a refused
    // request leaves no empty entry behind.
    QStringList &list = lists[uid];
    if (type == QLatin1String("add")) {
        // A second add of the same pid answers "0" and keeps the list free of duplicates. With
        // articlesOnly the pid must also belong to a known article.
        if (pid.isEmpty() || list.contains(pid) || (articlesOnly && !article(pid)))
            return Reply::text("0");
        list.append(pid);
        return Reply::text("1");
    }
    // removeAll returns how many entries went, so removing an unlisted pid answers "0". Clearing
    // the list answers "1" even when it was empty.
    if (type == QLatin1String("remove"))
        return Reply::text(list.removeAll(pid) > 0 ? "1" : "0");
    if (type == QLatin1String("removeall")) {
        list.clear();
        return Reply::text("1");
    }
    if (type == checkType)
        return Reply::text(list.contains(pid) ? "1" : "0");
    return Reply::text("0");
}

Reply SiteState::addChannelUri(const Request &r)
{
    if (!userById(r.param(QStringLiteral("uid"))))
        return Reply::text("0");
    // The whole parameter set is kept, and appended rather than replacing an earlier one.
    // channelFor searches from the end, so the order of this list decides which registration
    // counts.
    m_channels.append(r.form.isEmpty() ? r.query : r.form);
    return Reply::text("1");
}

// The few web pages the client opens in the browser.
Reply SiteState::sitePage(const Request &r)
{
    auto html = [](const QString &title) {
        // arg puts the title in both places marked %1, so escaping it once covers the title and
        // the heading.
        return Reply::text(QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                                          "<body><h1>%1</h1></body></html>").arg(htmlEscape(title)).toUtf8());
    };
    if (r.path == QLatin1String("/") || r.path.isEmpty())
        return html(QStringLiteral("Veltora"));
    if (r.path == QLatin1String("/registration"))
        return html(QStringLiteral("Регистрация"));
    if (r.path == QLatin1String("/wp-login.php"))
        return html(QStringLiteral("Восстановление пароля"));
    // Permalinks are compared without their leading kBase: {BASE}/news/5 is found under the path
    // /news/5.
    for (const Article &a : m_articles)
        if (a.fields.value(QStringLiteral("permalink")).toString().mid(kBase.size()) == r.path)
            return html(a.fields.value(QStringLiteral("name")).toString());
    return Reply::notFound();
}

} // namespace Veltora::DevServerDetail
