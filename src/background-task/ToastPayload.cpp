#include "ToastPayload.h"

#include "platform/Activation.h"

#include <QXmlStreamReader>

namespace Veltora::BackgroundTaskComponent {

namespace {

// The pages' rule for an id that goes into an address or a command line.
bool isContentId(const QString &s)
{
    if (s.isEmpty() || s.size() > 18 || s.front() == QLatin1Char('0'))
        return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

std::optional<ReplyTarget> ReplyTarget::fromLaunch(const QString &launch)
{
    const auto args = Platform::ToastArguments::parse(launch);
    const auto action = args.value(QStringLiteral("action"));
    const auto postid = args.value(QStringLiteral("postid"));
    const auto commentid = args.value(QStringLiteral("commentid"));
    if (!action || *action != QLatin1String("gotocomment") || !postid || !commentid)
        return std::nullopt;
    if (!isContentId(*postid) || !isContentId(*commentid))
        return std::nullopt;
    return ReplyTarget{*postid, *commentid};
}

QString ReplyTarget::launch() const
{
    // No escaping is needed for ids that came through fromLaunch(), as they are digits only.
    return QStringLiteral("action=gotocomment&postid=%1&commentid=%2").arg(postid, commentid);
}

QString ToastPayload::cut(const QString &text, int maxChars)
{
    if (text.size() <= maxChars || maxChars < 1)
        return text;
    qsizetype end = maxChars - 1;
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    // A combining mark belongs to the letter before it.
    while (end > 0 && text.at(end).category() == QChar::Mark_NonSpacing)
        --end;
    return QStringView(text).left(end).trimmed().toString() + QChar(0x2026);
}

QString ToastPayload::shownTitle() const
{
    return cut(title.simplified(), TitleChars);
}

QString ToastPayload::shownBody() const
{
    return cut(body.trimmed(), BodyChars);
}

std::optional<ToastPayload> ToastPayload::parse(const QByteArray &content)
{
    if (content.isEmpty() || content.size() > MaxBytes)
        return std::nullopt;
    QXmlStreamReader xml(content);
    ToastPayload payload;
    int texts = 0;
    bool rootSeen = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            return std::nullopt;
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (!rootSeen) {
            rootSeen = true;
            if (xml.name() != QLatin1String("toast"))
                return std::nullopt;
            const auto attributes = xml.attributes();
            if (attributes.hasAttribute(QLatin1String("launch")))
                payload.launch = attributes.value(QLatin1String("launch")).toString();
            continue;
        }
        if (xml.name() == QLatin1String("text")) {
            // Reads up to the matching end tag and joins nested text, so <text>a<b>c</b></text>
            // gives "ac".
            const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            if (xml.hasError())
                break;
            if (texts == 0)
                payload.title = text;
            else if (texts == 1)
                payload.body = text;
            // Later texts are counted but not kept.
            ++texts;
        }
    }
    // atEnd() is also true after an error, so a document cut short is refused here even if its
    // title and body were already read.
    if (xml.hasError() || !rootSeen)
        return std::nullopt;
    return payload;
}

} // namespace Veltora::BackgroundTaskComponent
