#include "CommentEditText.h"

#include "data/HtmlEntities.h"

#include <QRegularExpression>

namespace Veltora::Views {

namespace {
constexpr auto kCi = QRegularExpression::CaseInsensitiveOption;
constexpr auto kDot = QRegularExpression::DotMatchesEverythingOption;

// The value of one attribute of a tag, quoted or bare, decoded once.
QString attribute(const QString &tag, const QString &name)
{
    const QRegularExpression re(QStringLiteral("\\b%1\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>\"']+))").arg(name),
                                kCi);
    const auto m = re.match(tag);
    if (!m.hasMatch())
        return {};
    for (int i = 1; i <= 3; ++i)
        if (m.capturedStart(i) >= 0)
            return Data::decodeHtmlEntities(m.captured(i)).trimmed();
    return {};
}

// Markers that cannot come from the HTML itself (they are removed from it first).
const QChar kLineOpen(0xE000);
const QChar kLineClose(0xE001);
const QChar kAmp(0xE002);

QString ownLine(const QString &address)
{
    if (address.isEmpty())
        return {};
    // Ampersands of an address must survive the one decoding of the text.
    return kLineOpen + QString(address).replace(QLatin1Char('&'), kAmp) + kLineClose;
}

QString plainAddress(const QString &address)
{
    return QString(address).replace(QLatin1Char('&'), kAmp);
}
} // namespace

QString CommentEditText::fromHtml(const QString &html, const QStringList &attachedPictures)
{
    QString s = html;
    s.remove(kLineOpen).remove(kLineClose).remove(kAmp);
    s.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));

    static const QRegularExpression comment(QStringLiteral("<!--.*?-->"), kDot);
    s.remove(comment);

    // A linked picture is the picture the author gave: its link, or its own address.
    static const QRegularExpression linkedImage(QStringLiteral("<a\\b([^>]*)>\\s*(<img\\b[^>]*>)\\s*</a\\s*>"), kCi | kDot);
    for (auto m = linkedImage.match(s); m.hasMatch(); m = linkedImage.match(s, m.capturedStart())) {
        QString address = attribute(m.captured(1), QStringLiteral("href"));
        if (address.isEmpty())
            address = attribute(m.captured(2), QStringLiteral("src"));
        s.replace(m.capturedStart(), m.capturedLength(), ownLine(address));
    }
    static const QRegularExpression image(QStringLiteral("<img\\b[^>]*>"), kCi);
    for (auto m = image.match(s); m.hasMatch(); m = image.match(s, m.capturedStart()))
        s.replace(m.capturedStart(), m.capturedLength(), ownLine(attribute(m.captured(), QStringLiteral("src"))));

    static const QRegularExpression link(QStringLiteral("<a\\b([^>]*)>(.*?)</a\\s*>"), kCi | kDot);
    for (auto m = link.match(s); m.hasMatch(); m = link.match(s, m.capturedStart())) {
        const QString href = attribute(m.captured(1), QStringLiteral("href"));
        // A link without an address is just its text.
        s.replace(m.capturedStart(), m.capturedLength(), href.isEmpty() ? m.captured(2) : plainAddress(href));
    }

    // The break a <br> stands for; the source line break after it is only layout.
    static const QRegularExpression br(QStringLiteral("<br\\b[^>]*>[ \\t]*\\n?"), kCi);
    s.replace(br, QStringLiteral("\n"));
    static const QRegularExpression paragraphs(QStringLiteral("</p\\s*>\\s*<p\\b[^>]*>"), kCi);
    s.replace(paragraphs, QStringLiteral("\n\n"));
    static const QRegularExpression tag(QStringLiteral("</?[A-Za-z][^>]*>"));
    s.remove(tag);

    s = Data::decodeHtmlEntities(s);

    // Pictures on lines of their own, without the spaces that stood round them.
    static const QRegularExpression before(QStringLiteral("[ \\t]*\\x{E000}"));
    static const QRegularExpression after(QStringLiteral("\\x{E001}[ \\t]*"));
    s.replace(before, QString(kLineOpen)).replace(after, QString(kLineClose));
    QString out;
    bool closed = false;
    for (const QChar c : s) {
        if (c == kLineOpen) {
            if (!out.isEmpty() && !out.endsWith(QLatin1Char('\n')))
                out += QLatin1Char('\n');
        } else if (c == kLineClose) {
            out += QLatin1Char('\n');
            closed = true;
            continue;
        } else if (!(closed && c == QLatin1Char('\n'))) {
            out += c;
        }
        closed = false;
    }
    out.replace(kAmp, QLatin1Char('&'));

    // Attached pictures the text does not already name.
    QStringList lines = out.split(QLatin1Char('\n'));
    for (const QString &picture : attachedPictures) {
        const QString address = picture.trimmed();
        if (address.isEmpty() || lines.contains(address))
            continue;
        lines.append(address);
    }
    // Trailing spaces of a line and empty lines at the ends are layout, not text.
    static const QRegularExpression trailing(QStringLiteral("[ \\t]+$"));
    for (QString &line : lines)
        line.remove(trailing);
    while (!lines.isEmpty() && lines.first().isEmpty())
        lines.removeFirst();
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(QLatin1Char('\n'));
}

} // namespace Veltora::Views
