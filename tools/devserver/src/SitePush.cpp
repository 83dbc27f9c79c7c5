// The push side of the site: a toast about a reply goes to the channel its addressee registered.
#include "SiteState.h"

#include <QRegularExpression>
#include <QXmlStreamWriter>

namespace Veltora::DevServerDetail {

namespace {

// The text of a comment's HTML, short enough for a toast.
QString plainText(const QString &html)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    QString text = html;
    // Line breaks become spaces before the tags are removed, or the words on both sides would run
    // together.
    text.replace(QStringLiteral("<br>"), QStringLiteral(" ")).replace(QStringLiteral("<br/>"), QStringLiteral(" "));
    text.remove(tags);
    // Entities are decoded after the tags are gone, so angle brackets the user typed survive as
    // text.
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\"")).replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    // The ampersand comes last: decoded earlier, it could form a new entity with the text behind
    // it and be decoded twice.
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    text = text.simplified();
    // A text of 300 characters stays whole; one of 301 is cut to 299 plus the ellipsis, 300 again.
    if (text.size() > 300)
        text = text.left(299) + QChar(0x2026);
    return text;
}

} // namespace

// The swap hands over the waiting pushes and leaves the outbox empty, so each one is taken once.
QList<OutgoingPush> SiteState::takePushes()
{
    QList<OutgoingPush> out;
    out.swap(m_outbox);
    return out;
}

// The address of the user's newest registration that is not an unregistration; with
// replyNotificationsOnly, only when that registration also asked for reply toasts.
QString SiteState::channelFor(const QString &uid, bool replyNotificationsOnly) const
{
    // addChannelUri appends, so walking backwards meets the newest entry first. The user's first
    // match ends the search: after an unregistration the result is empty, though an older entry
    // still holds an address.
    for (auto it = m_channels.crbegin(); it != m_channels.crend(); ++it) {
        if (value(*it, QStringLiteral("uid")) != uid)
            continue;
        if (value(*it, QStringLiteral("unreg")) == QLatin1String("true"))
            return {};
        if (replyNotificationsOnly && value(*it, QStringLiteral("setrep")) != QLatin1String("true"))
            return {};
        return value(*it, QStringLiteral("channelUri"));
    }
    return {};
}

// The same launch string goes on the toast and on its reply button, so both lead to the same
// comment. The XML writer escapes the ampersands in it and any special characters in the text.
QByteArray SiteState::toastPayload(const Comment &reply) const
{
    // May be null when the uid is unknown; the title then uses a fixed name.
    const User *author = userById(reply.uid);
    const QString launch = QStringLiteral("action=gotocomment&postid=%1&commentid=%2").arg(reply.pid, reply.cid);
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartElement(QStringLiteral("toast"));
    xml.writeAttribute(QStringLiteral("launch"), launch);
    xml.writeStartElement(QStringLiteral("visual"));
    xml.writeStartElement(QStringLiteral("binding"));
    xml.writeAttribute(QStringLiteral("template"), QStringLiteral("ToastGeneric"));
    xml.writeTextElement(QStringLiteral("text"),
                         QStringLiteral("Новый ответ от ") + (author ? author->dname : QStringLiteral("Инкогнито")));
    xml.writeTextElement(QStringLiteral("text"), plainText(reply.content));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("actions"));
    // An empty element needs no writeEndElement, but its attributes must follow at once. The two
    // calls at the end therefore close actions and toast.
    xml.writeEmptyElement(QStringLiteral("input"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("message"));
    xml.writeAttribute(QStringLiteral("type"), QStringLiteral("text"));
    xml.writeEmptyElement(QStringLiteral("action"));
    xml.writeAttribute(QStringLiteral("content"), QStringLiteral("Ответить"));
    xml.writeAttribute(QStringLiteral("arguments"), launch);
    xml.writeAttribute(QStringLiteral("activationType"), QStringLiteral("background"));
    // Must equal the id of the input above, as this ties the button to the text box.
    xml.writeAttribute(QStringLiteral("hint-inputId"), QStringLiteral("message"));
    xml.writeEndElement();
    xml.writeEndElement();
    return out;
}

// Nothing is queued when the parent is not found, when users answer themselves, or when the
// addressee's newest registration gives no address for reply toasts.
void SiteState::queueReplyPush(const Comment &reply)
{
    const Comment *parent = comment(reply.parent);
    if (!parent || parent->uid == reply.uid)
        return;
    const QString endpoint = channelFor(parent->uid, true);
    if (!endpoint.isEmpty())
        m_outbox.append({parent->uid, endpoint, toastPayload(reply)});
}

// Unlike queueReplyPush it passes false to channelFor, so a channel registered without setrep
// serves too. The result tells whether a toast was queued.
bool SiteState::queueReplyToast(const QString &uid)
{
    const QString endpoint = channelFor(uid, false);
    if (endpoint.isEmpty())
        return false;
    const Comment *newest = nullptr;
    for (const Comment &c : m_comments) {
        const Comment *parent = comment(c.parent);
        // With >= the later entry wins a tie, which can happen as times are whole seconds: of the
        // times 10, 20 and 20 the third is chosen.
        if (parent && parent->uid == uid && c.uid != uid && (!newest || c.time >= newest->time))
            newest = &c;
    }
    if (!newest)
        return false;
    m_outbox.append({uid, endpoint, toastPayload(*newest)});
    return true;
}

// POST /dev/push?uid=N: a toast about the user's newest reply, for trying notifications by hand.
Reply SiteState::devPush(const Request &r)
{
    if (r.method != QLatin1String("POST")) {
        Reply rep = Reply::text("POST only\n");
        rep.status = 405;
        return rep;
    }
    const QString uid = r.param(QStringLiteral("uid"));
    if (!userById(uid))
        return Reply::notFound();
    // Success means only that the toast waits in the outbox until takePushes collects it. Status
    // 409 covers both a missing channel and a user without replies.
    if (!queueReplyToast(uid)) {
        Reply rep = Reply::text("no registered channel or no reply for this user\n");
        rep.status = 409;
        return rep;
    }
    return Reply::text("1\n");
}

} // namespace Veltora::DevServerDetail
