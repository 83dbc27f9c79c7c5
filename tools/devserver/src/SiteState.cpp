/*
 * Holds a whole site in memory, filled from six JSON files, and answers each request from it. A
 * request enters through handle(), which picks a script by its path; the scripts share the
 * lookups, counters and JSON builders defined here and give back a Reply. Comments, favourites and
 * uploads live in lists and hashes that the scripts work on directly, so counts and nesting are
 * computed on demand rather than stored. Lookups are linear and return pointers into those lists,
 * which stay valid only while the list isn't changed. load() has to run first, and it relies on
 * nothing kept from before.
 */
#include "SiteState.h"

#include "SamplePictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <utility>

#include "SiteHelpers.h"

namespace Veltora::DevServerDetail {

QString Request::param(const QString &name) const
{
    if (has(form, name))
        return value(form, name);
    return value(query, name);
}

bool Request::hasParam(const QString &name) const
{
    return has(form, name) || has(query, name);
}

// Status and content type keep the defaults of Reply, 200 and JSON. Of the three factories this is
// the only one that sets isJson.
Reply Reply::json(const QJsonObject &o)
{
    Reply r;
    r.body = QJsonDocument(o).toJson(QJsonDocument::Compact);
    r.isJson = true;
    return r;
}

// Despite the name the content type is HTML, and isJson stays false.
Reply Reply::text(const QByteArray &t)
{
    Reply r;
    r.contentType = "text/html; charset=utf-8";
    r.body = t;
    return r;
}

Reply Reply::notFound()
{
    Reply r;
    r.status = 404;
    r.contentType = "text/html; charset=utf-8";
    r.body = "<html><body><h1>404 Not Found</h1></body></html>";
    return r;
}

// Starts from an empty state, so uploads, channel registrations, queued toasts and a time given to
// setNow() are dropped as well, and pointers handed out earlier become invalid. All six files are
// read before any is converted: when one fails, the state is left empty rather than half filled.
bool SiteState::load(const QString &dataDir, QString *error)
{
    *this = SiteState();
    const QDir dir(dataDir);
    QJsonDocument users, articles, comments, phones, categories, favourites;
    if (!readJson(dir.filePath(QStringLiteral("users.json")), &users, error)
        || !readJson(dir.filePath(QStringLiteral("articles.json")), &articles, error)
        || !readJson(dir.filePath(QStringLiteral("comments.json")), &comments, error)
        || !readJson(dir.filePath(QStringLiteral("phones.json")), &phones, error)
        || !readJson(dir.filePath(QStringLiteral("categories.json")), &categories, error)
        || !readJson(dir.filePath(QStringLiteral("favorites.json")), &favourites, error))
        return false;

    for (const QJsonValue &v : users.array()) {
        const QJsonObject o = v.toObject();
        User u;
        // Ids and counters go through str() because QJsonValue::toString() yields an empty string
        // for a JSON number.
        u.uid = str(o["uid"]);
        u.login = o["login"].toString();
        u.email = o["email"].toString();
        u.password = o["password"].toString();
        u.token = o["token"].toString();
        u.type = o["type"].toString();
        u.dname = o["dname"].toString();
        u.avatar = o["avatar"].toString();
        u.regdate = o["regdate"].toString();
        u.from = o["from"].toString();
        u.about = o["about"].toString();
        u.pmodel = o["pmodel"].toString();
        u.birth = o["birth"].toString();
        u.tnum = str(o["tnum"]);
        u.rnum = str(o["rnum"]);
        m_users.append(u);
    }
    for (const QJsonValue &v : articles.array()) {
        const QJsonObject o = v.toObject();
        Article a;
        a.pid = str(o["pid"]);
        a.time = o["time"].toInteger();
        for (const QJsonValue &c : o["category_ids"].toArray())
            a.categories << str(c);
        // The starting number of favourites. postJson() adds the users whose loaded lists hold the
        // article, so this is not the total that is sent out.
        a.favouritesBase = str(o["fnum"]).toInt();
        // The stored object is kept whole because postJson() sends it on key by key. The two keys
        // removed below are held in typed members instead and so don't reach the client.
        a.fields = o;
        a.fields.remove(QStringLiteral("time"));
        a.fields.remove(QStringLiteral("category_ids"));
        m_articles.append(a);
    }
    // articleIdsNewestFirst() relies on this order and doesn't sort again. The stable sort keeps
    // articles with equal times in file order.
    std::stable_sort(m_articles.begin(), m_articles.end(),
                     [](const Article &x, const Article &y) { return x.time > y.time; });
    for (const QJsonValue &v : comments.array()) {
        const QJsonObject o = v.toObject();
        Comment c;
        c.cid = str(o["cid"]);
        c.pid = str(o["pid"]);
        c.uid = str(o["uid"]);
        c.parent = str(o["cparent"]);
        c.content = o["ccontent"].toString();
        c.cdate = o["cdate"].toString();
        c.device = o["device"].toString();
        c.time = o["time"].toInteger();
        c.rating = o["crating"].toInt();
        c.reported = o["creported"].toInt();
        for (const QJsonValue &voter : o["voters"].toArray())
            c.voters.insert(str(voter));
        c.attachments = o["attachments"].toArray();
        // A comment without a "read" key counts as read, so it doesn't add to unreadReplies().
        c.read = o["read"].toBool(true);
        // Keeps the highest id seen, which newCid() counts on from. Ids 7, 12 and 9 leave 12, and
        // the next new comment gets 13. An id that isn't a number converts to 0 and changes
        // nothing.
        m_nextCid = qMax(m_nextCid, c.cid.toInt());
        m_comments.append(c);
    }
    for (const QJsonValue &v : phones.array())
        m_phones << v.toString();
    m_categories = categories.array();
    const QJsonObject fav = favourites.object();
    m_favorites = readLists(fav["main"].toObject());
    m_forumFavorites = readLists(fav["forum"].toObject());
    m_forumExcludes = readLists(fav["exclude"].toObject());
    return true;
}

const User *SiteState::userById(const QString &uid) const
{
    for (const User &u : m_users)
        if (u.uid == uid)
            return &u;
    return nullptr;
}

// Accepts either the login or the e-mail address, ignoring case and surrounding spaces. The first
// match in file order wins.
const User *SiteState::userByLogin(const QString &login) const
{
    const QString l = login.trimmed();
    for (const User &u : m_users)
        if (u.login.compare(l, Qt::CaseInsensitive) == 0 || u.email.compare(l, Qt::CaseInsensitive) == 0)
            return &u;
    return nullptr;
}

// The code has the form uid, "::", token. For "12::abc" the separator is at 2, so the uid is "12"
// and the token is what follows from position 4, "abc". Only the first "::" splits, so a token may
// itself contain one. Returns null on any mismatch.
const User *SiteState::authorise(const QString &authCode) const
{
    const int sep = authCode.indexOf(QLatin1String("::"));
    // Covers both a missing separator (-1) and an empty uid (0).
    if (sep <= 0)
        return nullptr;
    const User *u = userById(authCode.left(sep));
    // A user with an empty token can't be authorised, otherwise "12::" would match.
    if (!u || u->token.isEmpty() || authCode.mid(sep + 2) != u->token)
        return nullptr;
    return u;
}

const Article *SiteState::article(const QString &pid) const
{
    for (const Article &a : m_articles)
        if (a.pid == pid)
            return &a;
    return nullptr;
}

Article *SiteState::article(const QString &pid)
{
    // std::as_const selects the const overload; without it this method would call itself forever.
    // Casting the const away is valid because this object isn't const here.
    return const_cast<Article *>(std::as_const(*this).article(pid));
}

// The pointer leads into m_comments, so don't keep it across an append or removal there.
const Comment *SiteState::comment(const QString &cid) const
{
    for (const Comment &c : m_comments)
        if (c.cid == cid)
            return &c;
    return nullptr;
}

Comment *SiteState::comment(const QString &cid)
{
    return const_cast<Comment *>(std::as_const(*this).comment(cid));
}

// Counts the ancestors that can be found: 9 answering 5, which answers top-level 2, gives 2. An
// empty parent or "0" means top level and gives 0. A parent that no longer exists ends the walk
// without being counted.
int SiteState::level(const Comment &c) const
{
    int depth = 0;
    QString parent = c.parent;
    // Ids already visited; without them, comments naming each other as parent would keep the loop
    // running forever.
    QSet<QString> seen;
    while (!parent.isEmpty() && parent != QLatin1String("0") && !seen.contains(parent)) {
        seen.insert(parent);
        const Comment *p = comment(parent);
        if (!p)
            break;
        ++depth;
        parent = p->parent;
    }
    return depth;
}

// A user's answer to their own comment is not a reply to them, and neither is one whose parent
// can't be found.
bool SiteState::isReplyTo(const Comment &c, const QString &uid) const
{
    if (c.parent.isEmpty() || c.parent == QLatin1String("0") || c.uid == uid)
        return false;
    const Comment *p = comment(c.parent);
    return p && p->uid == uid;
}

// Counts answers at every depth as well as top-level comments.
int SiteState::commentCount(const QString &pid) const
{
    return int(std::count_if(m_comments.begin(), m_comments.end(), [&](const Comment &c) { return c.pid == pid; }));
}

int SiteState::unreadReplies(const QString &uid) const
{
    // value() gives an empty set for a user who has removed nothing, and adds no entry to the
    // hash.
    const QSet<QString> deleted = m_deletedReplies.value(uid);
    int n = 0;
    for (const Comment &c : m_comments)
        if (!c.read && !deleted.contains(c.cid) && isReplyTo(c, uid))
            ++n;
    return n;
}

QStringList SiteState::articleIdsNewestFirst() const
{
    QStringList ids;
    for (const Article &a : m_articles)
        ids << a.pid;
    return ids;
}

// Puts an article's comments in display order: each comment is followed by its answers, depth
// first, with siblings oldest first. Comments 1 (time 10), 2 (time 20) and 3 (time 30, answering
// 1) come out as 1, 3, 2. The result points into m_comments and must be used before that list
// changes.
QList<const Comment *> SiteState::threaded(const QString &pid) const
{
    QHash<QString, QList<const Comment *>> children;
    QSet<QString> ids;
    // The ids are gathered in a pass of their own because an answer may be stored ahead of its
    // parent.
    for (const Comment &c : m_comments)
        if (c.pid == pid)
            ids.insert(c.cid);
    for (const Comment &c : m_comments) {
        if (c.pid != pid)
            continue;
        // An answer whose parent is gone or belongs to another article moves to the top level.
        // Under its old parent id the walk from "0" would never reach it.
        const QString parent = ids.contains(c.parent) ? c.parent : QStringLiteral("0");
        children[parent].append(&c);
    }
    for (auto &list : children)
        std::stable_sort(list.begin(), list.end(), [](const Comment *a, const Comment *b) { return a->time < b->time; });
    QList<const Comment *> out;
    // A std::function rather than auto, since the lambda has to call itself. children.value()
    // returns an empty list for a comment without answers, which ends the recursion.
    std::function<void(const QString &)> walk = [&](const QString &parent) {
        for (const Comment *c : children.value(parent)) {
            out.append(c);
            walk(c->cid);
        }
    };
    walk(QStringLiteral("0"));
    return out;
}

QStringList SiteState::threadedCommentIds(const QString &pid) const
{
    QStringList ids;
    for (const Comment *c : threaded(pid))
        ids << c->cid;
    return ids;
}

// Sends the stored fields with cnum, fnum and infavs replaced by current values, as strings. With
// a base of 40 and two users holding the article, fnum becomes "42".
QJsonObject SiteState::postJson(const Article &a, const QString &viewerUid) const
{
    QJsonObject o = a.fields;
    o[QStringLiteral("cnum")] = QString::number(commentCount(a.pid));
    int fans = a.favouritesBase;
    bool viewerHas = false;
    // This loop only finds out whether the viewer holds the article; the number of holders is
    // added separately below.
    for (auto it = m_favorites.begin(); it != m_favorites.end(); ++it)
        if (it.value().contains(a.pid)) {
            if (it.key() == viewerUid)
                viewerHas = true;
        }
    // Iterating a QHash yields its values, so the lambda receives each user's list and a user
    // counts once.
    fans += int(std::count_if(m_favorites.begin(), m_favorites.end(), [&](const QStringList &l) { return l.contains(a.pid); }));
    o[QStringLiteral("fnum")] = QString::number(fans);
    o[QStringLiteral("infavs")] = viewerHas ? QStringLiteral("1") : QStringLiteral("0");
    return o;
}

// Builds the comment as one viewer sees it; an empty or unknown viewerUid gives the view without
// voting or editing marks. The author is looked up now, so a changed name or avatar shows on old
// comments too.
QJsonObject SiteState::commentJson(const Comment &c, const QString &viewerUid, bool asReply) const
{
    const User *author = userById(c.uid);
    const User *viewer = viewerUid.isEmpty() ? nullptr : userById(viewerUid);
    const Article *post = article(c.pid);
    const QString ptitle = post ? post->fields.value(QStringLiteral("name")).toString() : QString();
    // 2 marks the viewer's own comment, 1 one they have already voted on, 0 anything else,
    // including no viewer. Ownership is tested first and so wins over a recorded vote.
    int voted = 0;
    if (viewer && viewer->uid == c.uid)
        voted = 2;
    else if (viewer && c.voters.contains(viewer->uid))
        voted = 1;
    // Authors may edit their own comments, moderators everyone's.
    const bool canEdit = viewer && (viewer->uid == c.uid || viewer->moderator());
    // When the author isn't found, a guest name, a default avatar and an empty phone stand in.
    // "stat" carries the read state only when the comment is listed as a reply.
    return QJsonObject{
        {"uid", c.uid},
        {"cid", c.cid},
        {"pid", c.pid},
        {"ptitle", ptitle},
        {"cauthor", author ? author->dname : QStringLiteral("Гость")},
        {"ccontent", c.content},
        {"cdate", c.cdate},
        {"cparent", c.parent.isEmpty() ? QStringLiteral("0") : c.parent},
        {"cavatar", author ? author->avatar : kBase + QStringLiteral("/images/avatars/0.png")},
        {"itemtype", "comment"},
        {"clevel", level(c)},
        {"crating", c.rating},
        {"cvoted", voted},
        {"creported", c.reported},
        {"ce", canEdit ? 1 : 0},
        {"cphone", author ? author->pmodel : QString()},
        {"stat", asReply ? (c.read ? QStringLiteral("read") : QStringLiteral("unread")) : QString()},
        {"attachments", c.attachments},
    };
}

// Gives an article the same keys as commentJson(), so both kinds can stand in one list; "itemtype"
// tells them apart. Keys that make sense only for comments are fixed at zero or empty.
QJsonObject SiteState::streamPostJson(const Article &a) const
{
    const QJsonObject f = a.fields;
    QJsonArray atts;
    const QJsonArray all = f.value(QStringLiteral("attachments")).toArray();
    // Only the first attachment is passed on, and an article without one gets an empty array.
    if (!all.isEmpty())
        atts.append(all.first());
    return QJsonObject{
        {"uid", f.value("userid")},
        {"cid", "0"},
        {"pid", a.pid},
        {"ptitle", f.value("name")},
        {"cauthor", f.value("username")},
        {"ccontent", f.value("teaser")},
        {"cdate", QDateTime::fromSecsSinceEpoch(a.time).toString(QStringLiteral("dd.MM.yyyy в HH:mm"))},
        {"cparent", "0"},
        {"cavatar", f.value("useravatar")},
        {"itemtype", "post"},
        {"clevel", 0},
        {"crating", 0},
        {"cvoted", 0},
        {"creported", 0},
        {"ce", 0},
        {"cphone", f.value("userphone")},
        {"stat", ""},
        {"attachments", atts},
    };
}

// Both counts are taken from the current lists at each call. Login, e-mail, password and token are
// not among the keys sent.
QJsonObject SiteState::userInfoJson(const User &u) const
{
    const int posts = int(std::count_if(m_articles.begin(), m_articles.end(), [&](const Article &a) {
        // The author's id sits in the raw JSON fields, so it goes through str() as the uid did in
        // load(); otherwise a numeric id wouldn't compare equal.
        return str(a.fields.value(QStringLiteral("userid"))) == u.uid;
    }));
    const int comments = int(std::count_if(m_comments.begin(), m_comments.end(), [&](const Comment &c) { return c.uid == u.uid; }));
    return QJsonObject{{"uid", u.uid},         {"avatar", u.avatar}, {"dname", u.dname},
                       {"regdate", u.regdate}, {"from", u.from},     {"about", u.about},
                       {"pnum", QString::number(posts)}, {"cnum", QString::number(comments)},
                       {"tnum", u.tnum.isEmpty() ? QStringLiteral("0") : u.tnum},
                       {"rnum", u.rnum.isEmpty() ? QStringLiteral("0") : u.rnum},
                       {"pmodel", u.pmodel},   {"birth", u.birth}};
}

// With 30 entries, offset 20 and limit 15, the last 10 are returned. Without an offset the whole
// list is returned and limit is ignored, unless pageWhenNoOffset is set.
QJsonArray SiteState::page(const QList<QJsonObject> &all, const Request &r, int defaultPage, bool pageWhenNoOffset)
{
    QList<QJsonObject> shown = all;
    if (r.hasParam(QStringLiteral("offset")) || pageWhenNoOffset) {
        bool ok = false;
        int offset = r.param(QStringLiteral("offset")).toInt(&ok);
        // A missing, malformed or negative offset starts at the beginning. The limit below falls
        // back to defaultPage in the same way, and zero counts as unusable there.
        if (!ok || offset < 0)
            offset = 0;
        int limit = r.param(QStringLiteral("limit")).toInt(&ok);
        if (!ok || limit <= 0)
            limit = defaultPage;
        // mid() cuts the range to what exists, so an offset beyond the end gives an empty page.
        shown = all.mid(offset, limit);
    }
    QJsonArray out;
    for (const QJsonObject &o : shown)
        out.append(o);
    return out;
}

// A time given to setNow() stands still until it is changed; with none set, the system clock is
// used.
QDateTime SiteState::now() const
{
    return m_now.isValid() ? m_now : QDateTime::currentDateTime();
}

// The same format streamPostJson() uses for articles, so dates look alike in a mixed list.
QString SiteState::nowText() const
{
    return now().toString(QStringLiteral("dd.MM.yyyy в HH:mm"));
}

QString SiteState::newCid()
{
    // Incremented before use, because m_nextCid holds the last id taken, not the next free one.
    return QString::number(++m_nextCid);
}

QJsonObject SiteState::commentResponse(const QString &authCode, const QString &cid, int code, const QString &msg)
{
    return QJsonObject{{"auth_code", authCode}, {"cid", cid}, {"code", code}, {"msg", msg}};
}

// A typed comment as the site stores it: escaped text with line breaks; the addresses of
// pictures uploaded here (the client appends them one per line) become attachments.
QString SiteState::commentHtml(const QString &text, QJsonArray *attachments) const
{
    // Matches only when the address fills the whole line, and captures the file name: a line
    // ending in /uploads/pic1.png gives "pic1.png". A query, a fragment or a further slash after
    // the name prevents the match.
    static const QRegularExpression uploadLine(QStringLiteral("^https?://[^\\s]+/uploads/([^/\\s?#]+)$"));
    QStringList lines;
    // The copy is needed because replace() changes the string in place. Turning CRLF into LF first
    // keeps a stray carriage return off the end of each line.
    const QStringList raw = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n'));
    for (const QString &line : raw) {
        const QString t = line.trimmed();
        // The host in the address isn't compared; what counts is that the name is among the
        // uploads. An address with an unknown name stays in the text as an ordinary line.
        if (const auto m = uploadLine.match(t); m.hasMatch() && m_uploads.contains(m.captured(1))) {
            const Upload &u = m_uploads[m.captured(1)];
            // The address is rebuilt from kBase and the name, whatever host was typed. Results are
            // appended, so entries already in the array remain.
            attachments->append(plainAttachment(kBase + QStringLiteral("/uploads/") + m.captured(1), u.width, u.height));
            continue;
        }
        // The untrimmed line is used, so indentation survives; trimming above serves only the
        // match.
        lines << htmlEscape(line);
    }
    // Taking picture lines out can leave blank lines at the end. Blank lines between text stay,
    // and a comment made only of pictures ends up as an empty paragraph.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return QStringLiteral("<p>") + lines.join(QStringLiteral("<br />\n")) + QStringLiteral("</p>");
}

// Paths are compared exactly and case-sensitively, and r.method isn't looked at here. Whatever
// matches no script, picture or upload goes to sitePage(), so a new script needs its own test
// before that last line.
Reply SiteState::handle(const Request &r)
{
    const QString &p = r.path;
    if (p == QLatin1String("/client/main/get_all.php")) return getAll(r);
    if (p == QLatin1String("/client/main/get_favorites.php")) return getFavorites(r);
    if (p == QLatin1String("/client/main/get_comments.php")) return getComments(r);
    if (p == QLatin1String("/client/main/get_commentlist.php")) return getCommentList(r);
    if (p == QLatin1String("/client/main/get_replist.php")) return getReplyList(r);
    if (p == QLatin1String("/client/main/login.php")) return login(r);
    if (p == QLatin1String("/client/main/get_all_userinfo.php")) return allUserInfo(r);
    if (p == QLatin1String("/client/main/set_userinfo.php")) return setUserInfo(r);
    if (p == QLatin1String("/client/main/get_globals.php")) return getGlobals(r);
    // One script serves three lists. It receives the list by reference and so can change it; the
    // check type and the last flag, set only for main favourites, carry the differences.
    if (p == QLatin1String("/client/main/process_favorites.php"))
        return processList(r, m_favorites, QStringLiteral("checkid"), true);
    if (p == QLatin1String("/client/forum/forum_process_favorites.php"))
        return processList(r, m_forumFavorites, QStringLiteral("checkid"), false);
    if (p == QLatin1String("/client/forum/forum_process_exclude.php"))
        return processList(r, m_forumExcludes, QStringLiteral("checkexclude"), false);
    if (p == QLatin1String("/client/main/add_comment.php")) return addComment(r);
    if (p == QLatin1String("/client/main/edit_comment.php")) return editComment(r);
    if (p == QLatin1String("/client/main/del_comment.php")) return deleteComment(r);
    if (p == QLatin1String("/client/main/rate_comment.php")) return rateComment(r);
    if (p == QLatin1String("/client/main/del_reply.php")) return deleteReply(r);
    if (p == QLatin1String("/client/main/upload.php")) return upload(r);
    if (p == QLatin1String("/client/utils/get_link.php")) return getLink(r);
    if (p == QLatin1String("/client/main/add_channeluri.php")) return addChannelUri(r);
    if (p == QLatin1String("/dev/push")) return devPush(r);
    if (p.startsWith(QLatin1String("/images/"))) {
        // 8 is the length of "/images/", so the rest is the picture's name, as 9 is for
        // "/uploads/" below.
        const Picture pic = samplePicture(p.mid(8));
        if (pic.isNull())
            return Reply::notFound();
        Reply rep;
        rep.contentType = pic.mimeType;
        rep.body = pic.data;
        return rep;
    }
    if (p.startsWith(QLatin1String("/uploads/"))) {
        // constFind() looks the name up without adding an entry or detaching the hash, so asking
        // for an unknown file leaves the uploads as they were.
        const auto it = m_uploads.constFind(p.mid(9));
        if (it == m_uploads.constEnd())
            return Reply::notFound();
        Reply rep;
        rep.contentType = it->mimeType;
        rep.body = it->data;
        return rep;
    }
    return sitePage(r);
}

} // namespace Veltora::DevServerDetail
