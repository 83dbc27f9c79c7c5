/*
 * Handles the requests that change comments, and beside them stores uploaded pictures and tells
 * what a link points to. The comment requests first turn the auth_code into a user, then run their
 * checks and only then change state, so a refusal leaves the comments as they were. Their replies
 * share the shape of commentResponse, where code 0 means done. A new comment is also handed to
 * queueReplyPush, which may put a toast in the outbox.
 */
#include "SiteState.h"

#include "SiteHelpers.h"

#include <QBuffer>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>

// Comment scripts: add, edit, delete, rate, reply deletion, upload, link resolution.

namespace Veltora::DevServerDetail {

// The checks run in the order user, article, text, parent, and the first that fails sets the code.
// Refusals carry an empty cid because none has been given out yet.
Reply SiteState::addComment(const Request &r)
{
    const QString authCode = r.param(QStringLiteral("auth_code"));
    const User *u = authorise(authCode);
    if (!u)
        return Reply::json(commentResponse(authCode, QString(), 1, QStringLiteral("Ошибка авторизации")));
    const QString pid = r.param(QStringLiteral("pid"));
    if (!article(pid))
        return Reply::json(commentResponse(authCode, QString(), 4, QStringLiteral("Статья не найдена")));
    const QString text = r.param(QStringLiteral("comment"));
    if (text.trimmed().isEmpty())
        return Reply::json(commentResponse(authCode, QString(), 3, QStringLiteral("Комментарий не может быть пустым")));
    // "0" marks a comment that answers no other. A client starting a thread leaves parent_cid out,
    // since any value it sends is looked up as a comment.
    QString parent = QStringLiteral("0");
    if (r.hasParam(QStringLiteral("parent_cid"))) {
        parent = r.param(QStringLiteral("parent_cid"));
        const Comment *pc = comment(parent);
        // The parent must belong to the same article, or a thread would run across two of them.
        if (!pc || pc->pid != pid)
            return Reply::json(commentResponse(authCode, QString(), 5, QStringLiteral("Комментарий, на который вы отвечаете, не найден")));
    }
    Comment c;
    c.cid = newCid();
    c.pid = pid;
    c.uid = u->uid;
    c.parent = parent;
    // One call turns the text into HTML and fills the attachments, so both come from the same
    // text.
    c.content = commentHtml(text, &c.attachments);
    c.cdate = nowText();
    // Whole seconds, used for ordering: the comment stream and the reply list sort by this number,
    // not by cdate.
    c.time = now().toSecsSinceEpoch();
    c.device = r.param(QStringLiteral("device"));
    c.read = false;  // a new reply is unread for the author of the parent
    // Appending can move the elements of the list, so a pointer from comment(), such as pc above,
    // must not be used after this. The push is built from the local c.
    m_comments.append(c);
    queueReplyPush(c);
    return Reply::json(commentResponse(authCode, c.cid, 0, QString()));
}

// Shared first half of editComment and rateComment. When refusal is set, user or comment is null,
// so callers must return the refusal before touching either. Code 1 means no valid user, 4 no such
// comment.
SiteState::CommentTarget SiteState::commentTarget(const Request &r)
{
    CommentTarget t;
    t.authCode = r.param(QStringLiteral("auth_code"));
    t.cid = r.param(QStringLiteral("cid"));
    t.user = authorise(t.authCode);
    if (!t.user) {
        t.refusal = t.answer(1, QStringLiteral("Ошибка авторизации"));
        return t;
    }
    t.comment = comment(t.cid);
    if (!t.comment)
        t.refusal = t.answer(4, QStringLiteral("Комментарий не найден"));
    return t;
}

Reply SiteState::editComment(const Request &r)
{
    const CommentTarget t = commentTarget(r);
    if (t.refusal)
        return *t.refusal;
    const User *u = t.user;
    Comment *c = t.comment;
    // The author and moderators may edit; deleteComment lets moderators only.
    if (c->uid != u->uid && !u->moderator())
        return t.answer(6, QStringLiteral("Вы не можете редактировать этот комментарий"));
    const QString text = r.param(QStringLiteral("comment"));
    if (text.trimmed().isEmpty())
        return t.answer(3, QStringLiteral("Комментарий не может быть пустым"));
    // The edited text names every picture the comment keeps.
    QJsonArray attachments;
    // A fresh array is filled and then replaces the old one, so no earlier attachment can carry
    // over. Time and rating stay as they are, and an edited comment keeps its place in the stream.
    c->content = commentHtml(text, &attachments);
    c->attachments = attachments;
    return t.answer(0, QString());
}

Reply SiteState::deleteComment(const Request &r)
{
    const QString authCode = r.param(QStringLiteral("auth_code"));
    const User *u = authorise(authCode);
    const QString cid = r.param(QStringLiteral("cid"));
    if (!u)
        return Reply::json(commentResponse(authCode, cid, 1, QStringLiteral("Ошибка авторизации")));
    // Checked before the lookup, so a user without the right gets code 6 even for an unknown cid.
    if (!u->moderator())
        return Reply::json(commentResponse(authCode, cid, 6, QStringLiteral("Недостаточно прав для удаления")));
    Comment *c = comment(cid);
    if (!c)
        return Reply::json(commentResponse(authCode, cid, 4, QStringLiteral("Комментарий не найден")));
    // Answers to a deleted comment move up to its parent, as the site does.
    const QString parent = c->parent;
    // If 5 answers 3 and 3 answers 1, deleting 3 makes 5 an answer to 1. Answers to a comment with
    // parent "0" get "0" too and so start threads of their own.
    for (Comment &x : m_comments)
        if (x.parent == cid)
            x.parent = parent;
    // This comes last because c points into m_comments and is no longer valid afterwards; its
    // parent was copied out for the same reason.
    m_comments.removeIf([&](const Comment &x) { return x.cid == cid; });
    return Reply::json(commentResponse(authCode, cid, 0, QString()));
}

Reply SiteState::rateComment(const Request &r)
{
    const CommentTarget t = commentTarget(r);
    if (t.refusal)
        return *t.refusal;
    const User *u = t.user;
    Comment *c = t.comment;
    const QString action = r.param(QStringLiteral("action"));
    if (action != QLatin1String("add") && action != QLatin1String("subtract"))
        return t.answer(7, QStringLiteral("Неизвестное действие"));
    if (c->uid == u->uid)
        return t.answer(2, QStringLiteral("Вы не можете голосовать за свой комментарий"));
    // Code 3 means a repeated vote here, whereas editComment uses it for an empty text.
    if (c->voters.contains(u->uid))
        return t.answer(3, QStringLiteral("Вы уже голосовали за этот комментарий"));
    // Votes are remembered by uid without their direction, so a user has one vote per comment. An
    // add followed by a subtract leaves the rating at +1, and the second request gets code 3.
    c->voters.insert(u->uid);
    c->rating += action == QLatin1String("add") ? 1 : -1;
    return t.answer(0, QString());
}

// Hides replies from one user's reply list. The comments stay in m_comments; only their ids go
// into the user's set, which getReplyList leaves out.
Reply SiteState::deleteReply(const Request &r)
{
    const QString authCode = r.param(QStringLiteral("auth_code"));
    const User *u = authorise(authCode);
    const QString cid = r.param(QStringLiteral("cid"));
    if (!u)
        return Reply::json(commentResponse(authCode, cid, 1, QStringLiteral("Ошибка авторизации")));
    QSet<QString> &deleted = m_deletedReplies[u->uid];
    const bool all = r.param(QStringLiteral("action")) == QLatin1String("all");
    const QStringList ids = cid.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // With action "all" the cid is not consulted. Ids that are not replies to this user are
    // skipped without an error, and the answer is still code 0.
    for (const Comment &c : m_comments)
        if ((all || ids.contains(c.cid)) && isReplyTo(c, u->uid))
            deleted.insert(c.cid);
    return Reply::json(commentResponse(authCode, cid, 0, QString()));
}

// Either all files of a request are stored or none: they gather in stored and reach m_uploads once
// the last one has passed.
Reply SiteState::upload(const Request &r)
{
    if (!r.multipart || !r.multipartOk || r.files.isEmpty() || !userById(r.param(QStringLiteral("userid"))))
        return Reply::text("error");
    QJsonArray images;
    QList<QPair<QString, Upload>> stored;
    for (const DevServerFilePart &f : r.files) {
        // QBuffer takes a pointer to a non-const array, so it gets a copy; Qt shares the bytes
        // until one side is changed.
        QByteArray data = f.data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // The format is taken from the reader, not from the name or type sent with the file.
        // size() is invalid when the reader cannot tell the dimensions, and such a file is refused
        // too.
        const QByteArray format = reader.format();
        const QSize size = reader.size();
        if (format.isEmpty() || !size.isValid())
            return Reply::text("error");
        // Only the file name is shortened: a JPEG becomes 13.jpg but keeps the type image/jpeg.
        const QByteArray ext = format == "jpeg" ? QByteArray("jpg") : format;
        // The number goes up before it is used, so 12 gives 13. A request refused at a later file
        // leaves a gap in the numbers.
        const QString name = QStringLiteral("%1.%2").arg(++m_nextUpload).arg(QString::fromLatin1(ext));
        stored.append({name, Upload{f.data, "image/" + format, size.width(), size.height()}});
        images.append(QJsonObject{{"url", kBase + QStringLiteral("/uploads/") + name}});
    }
    for (const auto &s : stored)
        m_uploads.insert(s.first, s.second);
    return Reply::json({{"images", images}});
}

// Tries a comment, an article, a forum topic and a forum, in that order, and the first match wins.
// All keys are present from the start, with success 0 as the answer for a link nobody claims.
Reply SiteState::getLink(const Request &r)
{
    QJsonObject info{{"success", 0}, {"type", ""}, {"forum_id", ""}, {"forum_title", ""}, {"topic_id", ""},
                     {"topic_title", ""}, {"reply_id", ""}, {"post_id", ""}, {"comment_id", ""}};
    const QUrl url(r.param(QStringLiteral("url")).trimmed());
    const QString host = url.host().toLower();
    // Only the host name is compared, so the link may carry any port.
    if (!url.isValid() || (host != QLatin1String("127.0.0.1") && host != QLatin1String("localhost")))
        return Reply::json(info);
    const QUrlQuery q(url);
    static const QRegularExpression commentFragment(QStringLiteral("^comment-(\\d+)$"));
    QString commentId = q.queryItemValue(QStringLiteral("comment"));
    // The query wins over the fragment; #comment-15 counts only when there is no comment value in
    // the query.
    if (commentId.isEmpty())
        if (const auto m = commentFragment.match(url.fragment()); m.hasMatch())
            commentId = m.captured(1);
    // A link that names a comment is settled here. If the comment is unknown the answer is success
    // 0, even when the path belongs to an article.
    if (!commentId.isEmpty()) {
        if (const Comment *c = comment(commentId)) {
            info["success"] = 1;
            info["type"] = "comment";
            info["post_id"] = c->pid;
            info["comment_id"] = c->cid;
        }
        return Reply::json(info);
    }
    const QString p = q.queryItemValue(QStringLiteral("p"));
    for (const Article &a : m_articles) {
        const QString permalink = a.fields.value(QStringLiteral("permalink")).toString();
        const QString path = permalink.mid(kBase.size());
        // The article is found by ?p= or by its path. An empty path and "/" are left out, or the
        // home page would match an article whose permalink has no path.
        if (a.pid == p || (!url.path().isEmpty() && url.path() != QLatin1String("/") && path == url.path())) {
            info["success"] = 1;
            info["type"] = "post";
            info["post_id"] = a.pid;
            return Reply::json(info);
        }
    }
    // Both patterns cover the whole path with an optional final slash, so /forum/topic/12/ matches
    // and /forum/topic/12/page does not. Topics and forums are not looked up: any number is
    // accepted.
    static const QRegularExpression topic(QStringLiteral("^/forum/topic/(\\d+)/?$"));
    static const QRegularExpression forum(QStringLiteral("^/forum/(\\d+)/?$"));
    static const QRegularExpression replyFragment(QStringLiteral("^reply-(\\d+)$"));
    if (const auto m = topic.match(url.path()); m.hasMatch()) {
        info["success"] = 1;
        // A topic's address does not name its forum, so a fixed one is reported.
        info["forum_id"] = "3";
        info["forum_title"] = "Общий форум";
        info["topic_id"] = m.captured(1);
        info["topic_title"] = QStringLiteral("Тема №%1").arg(m.captured(1));
        // /forum/topic/12#reply-40 gives type reply with topic_id 12 and reply_id 40; without such
        // a fragment the type is topic.
        if (const auto rm = replyFragment.match(url.fragment()); rm.hasMatch()) {
            info["type"] = "reply";
            info["reply_id"] = rm.captured(1);
        } else {
            info["type"] = "topic";
        }
    } else if (const auto fm = forum.match(url.path()); fm.hasMatch()) {
        info["success"] = 1;
        info["type"] = "forum";
        info["forum_id"] = fm.captured(1);
        info["forum_title"] = "Общий форум";
    }
    return Reply::json(info);
}

} // namespace Veltora::DevServerDetail
