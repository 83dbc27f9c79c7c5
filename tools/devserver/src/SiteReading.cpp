/*
 * Builds the lists the client reads: the feed, favourites, the comments of an article, the mixed
 * stream and the replies to a user. Each list method gathers JSON objects in their final order and
 * leaves the cutting to page, so filtering and sorting have to come first. A refusal is an empty
 * array with the success or csuccess flag at 0. The methods themselves write to no member.
 */
#include "SiteState.h"

#include "SiteHelpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>

// Reading scripts: feed, favourites, comments, comment stream, replies.

namespace Veltora::DevServerDetail {

// Feed, category and single article.
Reply SiteState::getAll(const Request &r)
{
    const QString viewer = r.param(QStringLiteral("uid"));
    // A postid settles the request: category and paging are not looked at, and an unknown article
    // gives success 0.
    if (r.hasParam(QStringLiteral("postid"))) {
        const Article *a = article(r.param(QStringLiteral("postid")));
        if (!a)
            return Reply::json({{"products", QJsonArray()}, {"success", 0}});
        return Reply::json({{"products", QJsonArray{postJson(*a, viewer)}}, {"success", 1}});
    }
    // A category is given by its identifier; its name is understood as well.
    QString category = r.param(QStringLiteral("category"));
    // If category 4 is called News, then "news" becomes "4". A value matching no name is used as
    // an identifier, and an unknown one ends in an empty list with success 1.
    for (const QJsonValue &c : m_categories)
        if (c.toObject().value(QStringLiteral("name")).toString().compare(category, Qt::CaseInsensitive) == 0)
            category = str(c.toObject().value(QStringLiteral("id")));
    QList<QJsonObject> all;
    // Articles keep the order of m_articles; nothing is sorted here.
    for (const Article &a : m_articles)
        if (category.isEmpty() || a.categories.contains(category))
            all.append(postJson(a, viewer));
    return Reply::json({{"products", page(all, r, DevServer::feedPageSize, true)}, {"success", 1}});
}

Reply SiteState::getFavorites(const Request &r)
{
    const QString uid = r.param(QStringLiteral("uid"));
    if (!userById(uid))
        return Reply::json({{"products", QJsonArray()}, {"success", 0}});
    QList<QJsonObject> all;
    const QStringList ids = m_favorites.value(uid);
    // New favourites are appended, so reading backwards puts the latest first. Ids without a known
    // article are skipped.
    for (auto it = ids.crbegin(); it != ids.crend(); ++it)
        if (const Article *a = article(*it))
            all.append(postJson(*a, uid));
    return Reply::json({{"products", page(all, r, DevServer::feedPageSize, true)}, {"success", 1}});
}

Reply SiteState::getComments(const Request &r)
{
    const QString pid = r.param(QStringLiteral("pid"));
    const QString viewer = r.param(QStringLiteral("uid"));
    if (!article(pid))
        return Reply::json({{"comments", QJsonArray()}, {"csuccess", 0}});
    QList<QJsonObject> all;
    // The order comes from threaded and must be kept, so there is no sorting by time here.
    for (const Comment *c : threaded(pid))
        all.append(commentJson(*c, viewer, false));
    return Reply::json({{"comments", page(all, r, 20, false)}, {"csuccess", 1}});
}

// The comment stream: every comment and every new article, newest first.
Reply SiteState::getCommentList(const Request &r)
{
    // Keeps the time beside the finished JSON, so comments and articles can be sorted together
    // without reading it back.
    struct Entry { qint64 time; QJsonObject json; };
    QList<Entry> entries;
    const QString viewer = r.param(QStringLiteral("uid"));
    for (const Comment &c : m_comments)
        entries.append({c.time, commentJson(c, viewer, false)});
    for (const Article &a : m_articles)
        entries.append({a.time, streamPostJson(a)});
    // The sort is stable and comments were added first, so a comment precedes an article of the
    // same second.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.time > b.time; });
    QList<QJsonObject> all;
    for (const Entry &e : entries)
        all.append(e.json);
    return Reply::json({{"comments", page(all, r, 20, true)}, {"csuccess", 1}});
}

Reply SiteState::getReplyList(const Request &r)
{
    const User *u = authorise(r.param(QStringLiteral("auth_code")));
    if (!u)
        return Reply::json({{"comments", QJsonArray()}, {"csuccess", 0}});
    const QSet<QString> deleted = m_deletedReplies.value(u->uid);
    // These pointers lead into m_comments and hold only while that list is unchanged, which is the
    // case until the reply is built.
    QList<const Comment *> replies;
    // Leaves out what the user hid through deleteReply; the comments themselves still exist and
    // appear in the other lists.
    for (const Comment &c : m_comments)
        if (!deleted.contains(c.cid) && isReplyTo(c, u->uid))
            replies.append(&c);
    std::stable_sort(replies.begin(), replies.end(), [](const Comment *a, const Comment *b) { return a->time > b->time; });
    QList<QJsonObject> all;
    for (const Comment *c : replies)
        all.append(commentJson(*c, u->uid, true));
    return Reply::json({{"comments", page(all, r, 20, true)}, {"csuccess", 1}});
}

} // namespace Veltora::DevServerDetail
