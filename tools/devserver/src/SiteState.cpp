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

namespace Veltora::DevServerDetail {

namespace {

const QString kBase = QStringLiteral("{BASE}");

QString str(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toInteger());
    return {};
}

bool readJson(const QString &path, QJsonDocument *doc, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    QJsonParseError pe;
    *doc = QJsonDocument::fromJson(f.readAll(), &pe);
    if (doc->isNull()) {
        *error = QStringLiteral("%1: %2").arg(path, pe.errorString());
        return false;
    }
    return true;
}

QHash<QString, QStringList> readLists(const QJsonObject &o)
{
    QHash<QString, QStringList> out;
    for (auto it = o.begin(); it != o.end(); ++it) {
        QStringList ids;
        for (const QJsonValue &v : it.value().toArray())
            ids << str(v);
        out.insert(it.key(), ids);
    }
    return out;
}

QString htmlEscape(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

QJsonObject plainAttachment(const QString &url, int w, int h)
{
    return QJsonObject{{"url", url}, {"width", w}, {"height", h},
                       {"turl", ""}, {"twidth", 0}, {"theight", 0},
                       {"murl", ""}, {"mwidth", 0}, {"mheight", 0},
                       {"lurl", ""}, {"lwidth", 0}, {"lheight", 0},
                       {"xlurl", ""}, {"xlwidth", 0}, {"xlheight", 0}};
}

// A birth date the client sends in its culture's date-and-time form, kept as "dd.MM.yyyy".
QString normaliseBirth(const QString &text)
{
    const QString t = text.trimmed();
    static const QRegularExpression dotted(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})"));
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})"));
    static const QRegularExpression us(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})"));
    QDate d;
    if (auto m = dotted.match(t); m.hasMatch())
        d = QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    else if (auto m2 = iso.match(t); m2.hasMatch())
        d = QDate(m2.captured(1).toInt(), m2.captured(2).toInt(), m2.captured(3).toInt());
    else if (auto m3 = us.match(t); m3.hasMatch())
        d = QDate(m3.captured(3).toInt(), m3.captured(1).toInt(), m3.captured(2).toInt());
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : t;
}

} // namespace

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

Reply Reply::json(const QJsonObject &o)
{
    Reply r;
    r.body = QJsonDocument(o).toJson(QJsonDocument::Compact);
    r.isJson = true;
    return r;
}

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
        a.favouritesBase = str(o["fnum"]).toInt();
        a.fields = o;
        a.fields.remove(QStringLiteral("time"));
        a.fields.remove(QStringLiteral("category_ids"));
        m_articles.append(a);
    }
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
        c.read = o["read"].toBool(true);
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

const User *SiteState::userByLogin(const QString &login) const
{
    const QString l = login.trimmed();
    for (const User &u : m_users)
        if (u.login.compare(l, Qt::CaseInsensitive) == 0 || u.email.compare(l, Qt::CaseInsensitive) == 0)
            return &u;
    return nullptr;
}

const User *SiteState::authorise(const QString &authCode) const
{
    const int sep = authCode.indexOf(QLatin1String("::"));
    if (sep <= 0)
        return nullptr;
    const User *u = userById(authCode.left(sep));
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
    return const_cast<Article *>(std::as_const(*this).article(pid));
}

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

int SiteState::level(const Comment &c) const
{
    int depth = 0;
    QString parent = c.parent;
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

bool SiteState::isReplyTo(const Comment &c, const QString &uid) const
{
    if (c.parent.isEmpty() || c.parent == QLatin1String("0") || c.uid == uid)
        return false;
    const Comment *p = comment(c.parent);
    return p && p->uid == uid;
}

int SiteState::commentCount(const QString &pid) const
{
    return int(std::count_if(m_comments.begin(), m_comments.end(), [&](const Comment &c) { return c.pid == pid; }));
}

int SiteState::unreadReplies(const QString &uid) const
{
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

QList<const Comment *> SiteState::threaded(const QString &pid) const
{
    QHash<QString, QList<const Comment *>> children;
    QSet<QString> ids;
    for (const Comment &c : m_comments)
        if (c.pid == pid)
            ids.insert(c.cid);
    for (const Comment &c : m_comments) {
        if (c.pid != pid)
            continue;
        const QString parent = ids.contains(c.parent) ? c.parent : QStringLiteral("0");
        children[parent].append(&c);
    }
    for (auto &list : children)
        std::stable_sort(list.begin(), list.end(), [](const Comment *a, const Comment *b) { return a->time < b->time; });
    QList<const Comment *> out;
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

QJsonObject SiteState::postJson(const Article &a, const QString &viewerUid) const
{
    QJsonObject o = a.fields;
    o[QStringLiteral("cnum")] = QString::number(commentCount(a.pid));
    int fans = a.favouritesBase;
    bool viewerHas = false;
    for (auto it = m_favorites.begin(); it != m_favorites.end(); ++it)
        if (it.value().contains(a.pid)) {
            if (it.key() == viewerUid)
                viewerHas = true;
        }
    fans += int(std::count_if(m_favorites.begin(), m_favorites.end(), [&](const QStringList &l) { return l.contains(a.pid); }));
    o[QStringLiteral("fnum")] = QString::number(fans);
    o[QStringLiteral("infavs")] = viewerHas ? QStringLiteral("1") : QStringLiteral("0");
    return o;
}

QJsonObject SiteState::commentJson(const Comment &c, const QString &viewerUid, bool asReply) const
{
    const User *author = userById(c.uid);
    const User *viewer = viewerUid.isEmpty() ? nullptr : userById(viewerUid);
    const Article *post = article(c.pid);
    const QString ptitle = post ? post->fields.value(QStringLiteral("name")).toString() : QString();
    int voted = 0;
    if (viewer && viewer->uid == c.uid)
        voted = 2;
    else if (viewer && c.voters.contains(viewer->uid))
        voted = 1;
    const bool canEdit = viewer && (viewer->uid == c.uid || viewer->moderator());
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

QJsonObject SiteState::streamPostJson(const Article &a) const
{
    const QJsonObject f = a.fields;
    QJsonArray atts;
    const QJsonArray all = f.value(QStringLiteral("attachments")).toArray();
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

QJsonObject SiteState::userInfoJson(const User &u) const
{
    const int posts = int(std::count_if(m_articles.begin(), m_articles.end(), [&](const Article &a) {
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

QJsonArray SiteState::page(const QList<QJsonObject> &all, const Request &r, int defaultPage, bool pageWhenNoOffset)
{
    QList<QJsonObject> shown = all;
    if (r.hasParam(QStringLiteral("offset")) || pageWhenNoOffset) {
        bool ok = false;
        int offset = r.param(QStringLiteral("offset")).toInt(&ok);
        if (!ok || offset < 0)
            offset = 0;
        int limit = r.param(QStringLiteral("limit")).toInt(&ok);
        if (!ok || limit <= 0)
            limit = defaultPage;
        shown = all.mid(offset, limit);
    }
    QJsonArray out;
    for (const QJsonObject &o : shown)
        out.append(o);
    return out;
}

QDateTime SiteState::now() const
{
    return m_now.isValid() ? m_now : QDateTime::currentDateTime();
}

QString SiteState::nowText() const
{
    return now().toString(QStringLiteral("dd.MM.yyyy в HH:mm"));
}

QString SiteState::newCid()
{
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
    static const QRegularExpression uploadLine(QStringLiteral("^https?://[^\\s]+/uploads/([^/\\s?#]+)$"));
    QStringList lines;
    const QStringList raw = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n'));
    for (const QString &line : raw) {
        const QString t = line.trimmed();
        if (const auto m = uploadLine.match(t); m.hasMatch() && m_uploads.contains(m.captured(1))) {
            const Upload &u = m_uploads[m.captured(1)];
            attachments->append(plainAttachment(kBase + QStringLiteral("/uploads/") + m.captured(1), u.width, u.height));
            continue;
        }
        lines << htmlEscape(line);
    }
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return QStringLiteral("<p>") + lines.join(QStringLiteral("<br />\n")) + QStringLiteral("</p>");
}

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
    if (p.startsWith(QLatin1String("/images/"))) {
        const Picture pic = samplePicture(p.mid(8));
        if (pic.isNull())
            return Reply::notFound();
        Reply rep;
        rep.contentType = pic.mimeType;
        rep.body = pic.data;
        return rep;
    }
    if (p.startsWith(QLatin1String("/uploads/"))) {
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

// Feed, category and single article.
Reply SiteState::getAll(const Request &r)
{
    const QString viewer = r.param(QStringLiteral("uid"));
    if (r.hasParam(QStringLiteral("postid"))) {
        const Article *a = article(r.param(QStringLiteral("postid")));
        if (!a)
            return Reply::json({{"products", QJsonArray()}, {"success", 0}});
        return Reply::json({{"products", QJsonArray{postJson(*a, viewer)}}, {"success", 1}});
    }
    // A category is given by its identifier; its name is understood as well.
    QString category = r.param(QStringLiteral("category"));
    for (const QJsonValue &c : m_categories)
        if (c.toObject().value(QStringLiteral("name")).toString().compare(category, Qt::CaseInsensitive) == 0)
            category = str(c.toObject().value(QStringLiteral("id")));
    QList<QJsonObject> all;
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
    for (const Comment *c : threaded(pid))
        all.append(commentJson(*c, viewer, false));
    return Reply::json({{"comments", page(all, r, 20, false)}, {"csuccess", 1}});
}

// The comment stream: every comment and every new article, newest first.
Reply SiteState::getCommentList(const Request &r)
{
    struct Entry { qint64 time; QJsonObject json; };
    QList<Entry> entries;
    const QString viewer = r.param(QStringLiteral("uid"));
    for (const Comment &c : m_comments)
        entries.append({c.time, commentJson(c, viewer, false)});
    for (const Article &a : m_articles)
        entries.append({a.time, streamPostJson(a)});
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
    QList<const Comment *> replies;
    for (const Comment &c : m_comments)
        if (!deleted.contains(c.cid) && isReplyTo(c, u->uid))
            replies.append(&c);
    std::stable_sort(replies.begin(), replies.end(), [](const Comment *a, const Comment *b) { return a->time > b->time; });
    QList<QJsonObject> all;
    for (const Comment *c : replies)
        all.append(commentJson(*c, u->uid, true));
    return Reply::json({{"comments", page(all, r, 20, true)}, {"csuccess", 1}});
}

Reply SiteState::login(const Request &r)
{
    // The client encodes both values once more before the form encoding.
    const QString name = decodeComponent(r.param(QStringLiteral("username")).toUtf8());
    const QString password = decodeComponent(r.param(QStringLiteral("password")).toUtf8());
    auto failure = [](int code, const QString &msg) {
        return Reply::json({{"auth_code", ""}, {"avatar", ""}, {"name", ""}, {"cid", ""},
                            {"code", code}, {"type", ""}, {"msg", msg}});
    };
    if (name.trimmed().isEmpty() || password.isEmpty())
        return failure(2, QStringLiteral("Введите имя пользователя и пароль"));
    const User *u = userByLogin(name);
    if (!u || u->password != password)
        return failure(1, QStringLiteral("Неверное имя пользователя или пароль"));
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
        const QStringList ids = r.param(QStringLiteral("cid")).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (Comment &c : m_comments)
            if (ids.contains(c.cid) && isReplyTo(c, uid))
                c.read = true;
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
    const QString uid = r.param(QStringLiteral("uid"));
    const User *u = userById(uid);
    if (!u || r.param(QStringLiteral("upass")) != u->token)
        return Reply::text("0");
    const QString pid = r.param(QStringLiteral("pid"));
    const QString type = r.param(QStringLiteral("type"));
    QStringList &list = lists[uid];
    if (type == QLatin1String("add")) {
        if (pid.isEmpty() || list.contains(pid) || (articlesOnly && !article(pid)))
            return Reply::text("0");
        list.append(pid);
        return Reply::text("1");
    }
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
    QString parent = QStringLiteral("0");
    if (r.hasParam(QStringLiteral("parent_cid"))) {
        parent = r.param(QStringLiteral("parent_cid"));
        const Comment *pc = comment(parent);
        if (!pc || pc->pid != pid)
            return Reply::json(commentResponse(authCode, QString(), 5, QStringLiteral("Комментарий, на который вы отвечаете, не найден")));
    }
    Comment c;
    c.cid = newCid();
    c.pid = pid;
    c.uid = u->uid;
    c.parent = parent;
    c.content = commentHtml(text, &c.attachments);
    c.cdate = nowText();
    c.time = now().toSecsSinceEpoch();
    c.device = r.param(QStringLiteral("device"));
    c.read = false;  // a new reply is unread for the author of the parent
    m_comments.append(c);
    return Reply::json(commentResponse(authCode, c.cid, 0, QString()));
}

Reply SiteState::editComment(const Request &r)
{
    const QString authCode = r.param(QStringLiteral("auth_code"));
    const User *u = authorise(authCode);
    const QString cid = r.param(QStringLiteral("cid"));
    if (!u)
        return Reply::json(commentResponse(authCode, cid, 1, QStringLiteral("Ошибка авторизации")));
    Comment *c = comment(cid);
    if (!c)
        return Reply::json(commentResponse(authCode, cid, 4, QStringLiteral("Комментарий не найден")));
    if (c->uid != u->uid && !u->moderator())
        return Reply::json(commentResponse(authCode, cid, 6, QStringLiteral("Вы не можете редактировать этот комментарий")));
    const QString text = r.param(QStringLiteral("comment"));
    if (text.trimmed().isEmpty())
        return Reply::json(commentResponse(authCode, cid, 3, QStringLiteral("Комментарий не может быть пустым")));
    c->content = commentHtml(text, &c->attachments);
    return Reply::json(commentResponse(authCode, cid, 0, QString()));
}

Reply SiteState::deleteComment(const Request &r)
{
    const QString authCode = r.param(QStringLiteral("auth_code"));
    const User *u = authorise(authCode);
    const QString cid = r.param(QStringLiteral("cid"));
    if (!u)
        return Reply::json(commentResponse(authCode, cid, 1, QStringLiteral("Ошибка авторизации")));
    if (!u->moderator())
        return Reply::json(commentResponse(authCode, cid, 6, QStringLiteral("Недостаточно прав для удаления")));
    Comment *c = comment(cid);
    if (!c)
        return Reply::json(commentResponse(authCode, cid, 4, QStringLiteral("Комментарий не найден")));
    // Answers to a deleted comment move up to its parent, as the site does.
    const QString parent = c->parent;
    for (Comment &x : m_comments)
        if (x.parent == cid)
            x.parent = parent;
    m_comments.removeIf([&](const Comment &x) { return x.cid == cid; });
    return Reply::json(commentResponse(authCode, cid, 0, QString()));
}

Reply SiteState::rateComment(const Request &r)
{
    const QString authCode = r.param(QStringLiteral("auth_code"));
    const User *u = authorise(authCode);
    const QString cid = r.param(QStringLiteral("cid"));
    if (!u)
        return Reply::json(commentResponse(authCode, cid, 1, QStringLiteral("Ошибка авторизации")));
    Comment *c = comment(cid);
    if (!c)
        return Reply::json(commentResponse(authCode, cid, 4, QStringLiteral("Комментарий не найден")));
    const QString action = r.param(QStringLiteral("action"));
    if (action != QLatin1String("add") && action != QLatin1String("subtract"))
        return Reply::json(commentResponse(authCode, cid, 7, QStringLiteral("Неизвестное действие")));
    if (c->uid == u->uid)
        return Reply::json(commentResponse(authCode, cid, 2, QStringLiteral("Вы не можете голосовать за свой комментарий")));
    if (c->voters.contains(u->uid))
        return Reply::json(commentResponse(authCode, cid, 3, QStringLiteral("Вы уже голосовали за этот комментарий")));
    c->voters.insert(u->uid);
    c->rating += action == QLatin1String("add") ? 1 : -1;
    return Reply::json(commentResponse(authCode, cid, 0, QString()));
}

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
    for (const Comment &c : m_comments)
        if ((all || ids.contains(c.cid)) && isReplyTo(c, u->uid))
            deleted.insert(c.cid);
    return Reply::json(commentResponse(authCode, cid, 0, QString()));
}

Reply SiteState::upload(const Request &r)
{
    if (!r.multipart || !r.multipartOk || r.files.isEmpty() || !userById(r.param(QStringLiteral("userid"))))
        return Reply::text("error");
    QJsonArray images;
    QList<QPair<QString, Upload>> stored;
    for (const DevServerFilePart &f : r.files) {
        QByteArray data = f.data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QByteArray format = reader.format();
        const QSize size = reader.size();
        if (format.isEmpty() || !size.isValid())
            return Reply::text("error");
        const QByteArray ext = format == "jpeg" ? QByteArray("jpg") : format;
        const QString name = QStringLiteral("%1.%2").arg(++m_nextUpload).arg(QString::fromLatin1(ext));
        stored.append({name, Upload{f.data, "image/" + format, size.width(), size.height()}});
        images.append(QJsonObject{{"url", kBase + QStringLiteral("/uploads/") + name}});
    }
    for (const auto &s : stored)
        m_uploads.insert(s.first, s.second);
    return Reply::json({{"images", images}});
}

Reply SiteState::getLink(const Request &r)
{
    QJsonObject info{{"success", 0}, {"type", ""}, {"forum_id", ""}, {"forum_title", ""}, {"topic_id", ""},
                     {"topic_title", ""}, {"reply_id", ""}, {"post_id", ""}, {"comment_id", ""}};
    const QUrl url(r.param(QStringLiteral("url")).trimmed());
    const QString host = url.host().toLower();
    if (!url.isValid() || (host != QLatin1String("127.0.0.1") && host != QLatin1String("localhost")))
        return Reply::json(info);
    const QUrlQuery q(url);
    static const QRegularExpression commentFragment(QStringLiteral("^comment-(\\d+)$"));
    QString commentId = q.queryItemValue(QStringLiteral("comment"));
    if (commentId.isEmpty())
        if (const auto m = commentFragment.match(url.fragment()); m.hasMatch())
            commentId = m.captured(1);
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
        if (a.pid == p || (!url.path().isEmpty() && url.path() != QLatin1String("/") && path == url.path())) {
            info["success"] = 1;
            info["type"] = "post";
            info["post_id"] = a.pid;
            return Reply::json(info);
        }
    }
    static const QRegularExpression topic(QStringLiteral("^/forum/topic/(\\d+)/?$"));
    static const QRegularExpression forum(QStringLiteral("^/forum/(\\d+)/?$"));
    static const QRegularExpression replyFragment(QStringLiteral("^reply-(\\d+)$"));
    if (const auto m = topic.match(url.path()); m.hasMatch()) {
        info["success"] = 1;
        info["forum_id"] = "3";
        info["forum_title"] = "Общий форум";
        info["topic_id"] = m.captured(1);
        info["topic_title"] = QStringLiteral("Тема №%1").arg(m.captured(1));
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

Reply SiteState::addChannelUri(const Request &r)
{
    if (!userById(r.param(QStringLiteral("uid"))))
        return Reply::text("0");
    m_channels.append(r.form.isEmpty() ? r.query : r.form);
    return Reply::text("1");
}

// The few web pages the client opens in the browser.
Reply SiteState::sitePage(const Request &r)
{
    auto html = [](const QString &title) {
        return Reply::text(QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                                          "<body><h1>%1</h1></body></html>").arg(htmlEscape(title)).toUtf8());
    };
    if (r.path == QLatin1String("/") || r.path.isEmpty())
        return html(QStringLiteral("Veltora"));
    if (r.path == QLatin1String("/registration"))
        return html(QStringLiteral("Регистрация"));
    if (r.path == QLatin1String("/wp-login.php"))
        return html(QStringLiteral("Восстановление пароля"));
    for (const Article &a : m_articles)
        if (a.fields.value(QStringLiteral("permalink")).toString().mid(kBase.size()) == r.path)
            return html(a.fields.value(QStringLiteral("name")).toString());
    return Reply::notFound();
}

} // namespace Veltora::DevServerDetail
