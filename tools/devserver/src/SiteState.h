#pragma once

#include "DevServer.h"
#include "FormCodec.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace Veltora::DevServerDetail {

struct Request
{
    QString method;
    QString path;
    QByteArray rawQuery;
    Pairs query;
    Pairs form;
    QList<DevServerFilePart> files;
    QByteArray body;
    QByteArray contentType;
    bool multipart = false;
    bool multipartOk = true;

    // PHP-like: a form field overrides a query parameter of the same name.
    QString param(const QString &name) const;
    bool hasParam(const QString &name) const;
};

struct Reply
{
    int status = 200;
    QByteArray contentType = "application/json; charset=utf-8";
    QByteArray body;
    bool isJson = false;

    static Reply json(const QJsonObject &o);
    static Reply text(const QByteArray &t);
    static Reply notFound();
};

struct User
{
    QString uid, login, email, password, token, type, dname, avatar, regdate, from, about, pmodel, birth,
        tnum, rnum;
    bool moderator() const { return type == QLatin1String("moderator"); }
};

struct Article
{
    QJsonObject fields;  // the Posts keys as stored
    QString pid;
    qint64 time = 0;
    QStringList categories;
    int favouritesBase = 0;
};

struct Comment
{
    QString cid, pid, uid, parent, content, cdate, device;
    qint64 time = 0;
    int rating = 0;
    int reported = 0;
    QSet<QString> voters;
    QJsonArray attachments;
    bool read = true;  // read state of this comment as a reply to its parent's author
};

// A toast the site sends to a registered push channel.
struct OutgoingPush
{
    QString uid;
    QString endpoint;
    QByteArray payload;
};

struct Upload
{
    QByteArray data;
    QByteArray mimeType;
    int width = 0, height = 0;
};

// Everything the site knows and the scripts that read and change it. Not thread-safe: the
// server calls it under its own lock.
class SiteState
{
public:
    bool load(const QString &dataDir, QString *error);
    Reply handle(const Request &request);

    const QList<User> &users() const { return m_users; }
    const User *userById(const QString &uid) const;
    QStringList articleIdsNewestFirst() const;
    QStringList threadedCommentIds(const QString &pid) const;
    int unreadReplies(const QString &uid) const;
    QStringList favorites(const QString &uid) const { return m_favorites.value(uid); }
    int articleCount() const { return int(m_articles.size()); }

    // Push side: toasts queued by the scripts (a reply to a user's comment, /dev/push), taken
    // by the server to send; on demand, a toast about the newest reply to the user.
    QList<OutgoingPush> takePushes();
    bool queueReplyToast(const QString &uid);

    // For tests: the time new comments get.
    void setNow(const QDateTime &now) { m_now = now; }

private:
    // Scripts.
    Reply getAll(const Request &r);
    Reply getFavorites(const Request &r);
    Reply getComments(const Request &r);
    Reply getCommentList(const Request &r);
    Reply getReplyList(const Request &r);
    Reply login(const Request &r);
    Reply allUserInfo(const Request &r);
    Reply setUserInfo(const Request &r);
    Reply getGlobals(const Request &r);
    Reply processList(const Request &r, QHash<QString, QStringList> &lists, const QString &checkType, bool articlesOnly);
    Reply addComment(const Request &r);
    Reply editComment(const Request &r);
    Reply deleteComment(const Request &r);
    Reply rateComment(const Request &r);
    Reply deleteReply(const Request &r);
    Reply upload(const Request &r);
    Reply getLink(const Request &r);
    Reply addChannelUri(const Request &r);
    Reply sitePage(const Request &r);
    Reply devPush(const Request &r);
    void queueReplyPush(const Comment &reply);
    QString channelFor(const QString &uid, bool replyNotificationsOnly) const;
    QByteArray toastPayload(const Comment &reply) const;

    // Helpers.
    const User *authorise(const QString &authCode) const;
    const User *userByLogin(const QString &login) const;
    const Article *article(const QString &pid) const;
    Article *article(const QString &pid);
    const Comment *comment(const QString &cid) const;
    Comment *comment(const QString &cid);
    int level(const Comment &c) const;
    bool isReplyTo(const Comment &c, const QString &uid) const;
    int commentCount(const QString &pid) const;
    QJsonObject postJson(const Article &a, const QString &viewerUid) const;
    QJsonObject commentJson(const Comment &c, const QString &viewerUid, bool asReply) const;
    QJsonObject streamPostJson(const Article &a) const;
    QJsonObject userInfoJson(const User &u) const;
    QList<const Comment *> threaded(const QString &pid) const;
    QString commentHtml(const QString &text, QJsonArray *attachments) const;
    QString newCid();
    QString nowText() const;
    QDateTime now() const;
    static QJsonObject commentResponse(const QString &authCode, const QString &cid, int code, const QString &msg);
    // What a script on one comment acts on: the signed-in user and the comment named by "cid",
    // or the answer the site refuses with when either is missing.
    struct CommentTarget
    {
        QString authCode;
        QString cid;
        const User *user = nullptr;
        Comment *comment = nullptr;
        std::optional<Reply> refusal;
        Reply answer(int code, const QString &msg) const
        {
            return Reply::json(commentResponse(authCode, cid, code, msg));
        }
    };
    CommentTarget commentTarget(const Request &r);
    // The part of the list a request asks for by "offset" and "limit".
    static QJsonArray page(const QList<QJsonObject> &all, const Request &r, int defaultPage, bool pageWhenNoOffset);

    QList<User> m_users;
    QList<Article> m_articles;  // newest first
    QList<Comment> m_comments;
    QStringList m_phones;
    QJsonArray m_categories;
    QHash<QString, QStringList> m_favorites;       // uid -> article ids, oldest first
    QHash<QString, QStringList> m_forumFavorites;  // uid -> topic ids
    QHash<QString, QStringList> m_forumExcludes;   // uid -> topic ids
    QHash<QString, QSet<QString>> m_deletedReplies; // uid -> reply comment ids removed from the list
    QHash<QString, Upload> m_uploads;              // file name under /uploads/ -> data
    QList<Pairs> m_channels;                       // push-channel registrations as sent
    QList<OutgoingPush> m_outbox;                  // toasts not yet sent
    int m_nextCid = 0;
    int m_nextUpload = 0;
    QDateTime m_now;

public:
    const QHash<QString, Upload> &uploads() const { return m_uploads; }
    const QList<Pairs> &channelRegistrations() const { return m_channels; }
};

} // namespace Veltora::DevServerDetail
