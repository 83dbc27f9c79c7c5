/*
 * Prepares a comment for display: its text becomes rich text pieces with links, and its pictures
 * become positioned mosaic cells. Nothing is built until componentComplete; from then on a new
 * text or record runs ParseText, which replaces the pieces and lays out the mosaic. The first
 * layout uses a width estimated from the window, and later ones use the control's own width
 * through Cs_SizeChanged. A clicked link is classified first, and a site link is then resolved
 * asynchronously before the application navigates or falls back to opening the address. The
 * progress hook for this is shared by all instances.
 */
#include "ScrollableTextBlock.h"

#include "BrowserNavigationService.h"
#include "Controls/FUtils.h"
#include "Controls/RectangleHelper.h"
#include "data/CommentsSchema.h"
#include "data/NavigationServices.h"
#include "data/Utility.h"
#include "framework/Utils.h"
#include "framework/WindowBounds.h"
#include "platform/Launcher.h"
#include "platform/ServerAddress.h"
#include "platform/Theme.h"

#include <QQuickWindow>
#include <QVariantMap>
#include <cmath>

namespace Veltora::Html {

namespace {

ScrollableTextBlock::ProgressHook &progressHook()
{
    // One hook serves the whole process. It is created on first use and stays empty until
    // SetLinkProgressHook fills it.
    static ScrollableTextBlock::ProgressHook hook;
    return hook;
}

// Text as rich text: escaped, every kind of line end a line break.
QString richRun(QStringView text)
{
    // Escaping comes first, or the break tags added below would be escaped too. The pair \r\n must
    // be replaced before its single characters, otherwise one Windows line end would give two
    // breaks.
    QString escaped = text.toString().toHtmlEscaped();
    escaped.replace(QLatin1String("\r\n"), QLatin1String("<br />"));
    escaped.replace(QLatin1Char('\r'), QLatin1String("<br />"));
    escaped.replace(QLatin1Char('\n'), QLatin1String("<br />"));
    return escaped;
}

QString trimLineEnds(const QString &s)
{
    // Only carriage returns and line feeds are trimmed; spaces and tabs stay. A text made up of
    // line ends alone comes back empty.
    qsizetype b = 0, e = s.size();
    while (b < e && (s.at(b) == QLatin1Char('\r') || s.at(b) == QLatin1Char('\n')))
        ++b;
    while (e > b && (s.at(e - 1) == QLatin1Char('\r') || s.at(e - 1) == QLatin1Char('\n')))
        --e;
    return s.mid(b, e - b);
}

} // namespace

ScrollableTextBlock::ScrollableTextBlock(QQuickItem *parent) : QQuickItem(parent) {}

ScrollableTextBlock::~ScrollableTextBlock() = default;

void ScrollableTextBlock::setText(const QString &v)
{
    // QString treats null and empty as equal. The null test lets the first assignment of an empty
    // text through, so it still notifies and parses.
    if (m_text == v && !m_text.isNull())
        return;
    m_text = v;
    emit TextChanged();
    ParseText(m_text);
}

void ScrollableTextBlock::setCommentID(const QString &v)
{
    if (m_commentId == v)
        return;
    m_commentId = v;
    emit CommentIDChanged();
}

void ScrollableTextBlock::setCommentLevel(const QString &v)
{
    if (m_commentLevel == v)
        return;
    m_commentLevel = v;
    emit CommentLevelChanged();
}

void ScrollableTextBlock::setDataContext(QObject *v)
{
    if (m_dataContext == v)
        return;
    m_dataContext = v;
    emit DataContextChanged();
    // The pictures come from the record; a record set after the text shows them too.
    if (m_complete)
        ParseText(m_text);
}

void ScrollableTextBlock::setFontSize(double v)
{
    // Written as a negated comparison so that NaN is rejected along with zero and negative sizes.
    if (!(v > 0) || m_fontSize == v)
        return;
    m_fontSize = v;
    emit FontSizeChanged();
}

void ScrollableTextBlock::setFontFamily(const QString &v)
{
    if (m_fontFamily == v)
        return;
    m_fontFamily = v;
    emit FontFamilyChanged();
}

void ScrollableTextBlock::componentComplete()
{
    QQuickItem::componentComplete();
    // Properties set during creation arrive in no fixed order and were only stored. Setting the
    // flag before the call matters, because ParseText returns at once without it.
    m_complete = true;
    ParseText(m_text);
}

void ScrollableTextBlock::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The mosaic's size depends on the width alone, so a change of height needs no new layout.
    if (newGeometry.width() != oldGeometry.width())
        Cs_SizeChanged();
}

QList<Data::Photo> ScrollableTextBlock::photos() const
{
    // The record is held by a QPointer, which turns null when the object is destroyed. A missing
    // record or one of another type therefore simply yields no pictures.
    if (const auto *comment = qobject_cast<const Data::CommentsSchema *>(m_dataContext.data()))
        return comment->Photos();
    return {};
}

int ScrollableTextBlock::level() const
{
    if (const auto *comment = qobject_cast<const Data::CommentsSchema *>(m_dataContext.data()))
        return comment->ComLevel();
    return 0;
}

// Cuts fall after the limit, so a piece can be longer than it. Nothing is dropped: the pieces
// joined together give the text again. With limit 5, "One two. Three" starts at index 5, finds the
// full stop at 7, takes the space at 8 along, and gives "One two. " and "Three".
QStringList ScrollableTextBlock::ParseStrings(const QString &s, qsizetype limit)
{
    QStringList pieces;
    QStringView rest(s);
    while (!rest.isEmpty()) {
        if (rest.size() <= limit) {
            pieces.append(rest.toString());
            break;
        }
        // i is the index of the last character that stays in this piece. If neither a full stop
        // nor a space is near enough, it remains at the limit and the cut may fall inside a word.
        qsizetype i = std::min(limit, rest.size() - 1);
        const qsizetype dot = rest.indexOf(QLatin1Char('.'), i);
        if (dot >= 0 && dot - i < 200) {
            i = dot;
        } else {
            const qsizetype space = rest.indexOf(QLatin1Char(' '), i);
            if (space >= 0 && space - i < 100)
                i = space;
        }
        // Spaces after the cut stay with the earlier piece, so the next one does not begin with
        // them.
        while (i + 1 < rest.size() && rest.at(i + 1) == QLatin1Char(' '))
            ++i;
        pieces.append(rest.left(i + 1).toString());
        rest = rest.mid(i + 1);
    }
    return pieces;
}

bool ScrollableTextBlock::IsPictureAddress(const QString &match)
{
    QString path = match;
    // The query and fragment are removed first, so that "a.png?w=5" still counts as a picture and
    // "page?f=a.png" does not.
    const qsizetype cut = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0)
        path.truncate(cut);
    static const char *const extensions[] = {".png", ".jpg", ".bmp", ".gif", ".jpeg"};
    for (const char *ext : extensions) {
        if (path.endsWith(QLatin1String(ext), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool ScrollableTextBlock::IsSiteAddress(const QUrl &url)
{
    const QString site = QUrl(Platform::serverBase()).host();
    const QString host = url.host();
    // Two empty hosts would compare as equal below and make an address without a host look like
    // part of the site.
    if (site.isEmpty() || host.isEmpty())
        return false;
    // The dot in front of the site's name admits subdomains while keeping out a different host
    // whose name merely ends in the same letters.
    return host.compare(site, Qt::CaseInsensitive) == 0
        || host.endsWith(QLatin1Char('.') + site, Qt::CaseInsensitive);
}

ScrollableTextBlock::LinkKind ScrollableTextBlock::Classify(const QString &match)
{
    // The order decides: a picture hosted on the site is a Picture, not a Site link. An address
    // with @ is Mail only without a scheme or slash, so a web address carrying an @ in its path is
    // not mistaken for mail.
    if (IsPictureAddress(match))
        return LinkKind::Picture;
    if (match.contains(QLatin1Char('@')) && !match.contains(QLatin1String("://")) && !match.contains(QLatin1Char('/')))
        return LinkKind::Mail;
    const QUrl url(BrowserNavigationService::AddressForLinkText(match), QUrl::TolerantMode);
    return IsSiteAddress(url) ? LinkKind::Site : LinkKind::External;
}

QString ScrollableTextBlock::GenRichTextBlock(const QString &text, const QColor &linkColor)
{
    const QString t = trimLineEnds(text);
    QString out;
    out.reserve(t.size() + 64);
    const QString linkStyle = linkColor.isValid() ? QStringLiteral(" style=\"color:%1;\"").arg(linkColor.name()) : QString();
    // pos marks the end of the last match. Each round writes the plain text since then, followed
    // by the link, and the rest is written after the loop.
    qsizetype pos = 0;
    for (auto it = BrowserNavigationService::RE_URL().globalMatch(t); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString address = m.captured();
        const bool picture = IsPictureAddress(address);
        if (m.capturedStart() > pos) {
            const QString between = t.mid(pos, m.capturedStart() - pos);
            // Picture addresses are left out, so the line ends around the text before them go too,
            // or blank lines would remain. With P as a picture address, "Look\nP\nend" gives
            // "Look", then nothing for P, then a break and "end".
            if (picture) {
                QString bare = between;
                bare.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
                if (!bare.isEmpty())
                    out += richRun(trimLineEnds(between));
            } else {
                out += richRun(between);
            }
        }
        if (!picture) {
            QString href = address.toHtmlEscaped();
            href.replace(QLatin1Char('\''), QLatin1String("&#39;"));
            out += QStringLiteral("<a href=\"") + href + QLatin1Char('"') + linkStyle + QLatin1Char('>')
                + address.toHtmlEscaped() + QStringLiteral("</a>");
        }
        pos = m.capturedEnd();
    }
    if (pos < t.size())
        out += richRun(QStringView(t).mid(pos));
    // Runs of spaces show as written.
    return QStringLiteral("<div style=\"white-space:pre-wrap;\">") + out + QStringLiteral("</div>");
}

void ScrollableTextBlock::ParseText(const QString &text)
{
    // Setters may call this before creation is finished; componentComplete repeats the call with
    // the stored text.
    if (!m_complete)
        return;
    // The theme's link colour: the accent itself is too dark to read on black.
    const QColor links = Platform::Theme::instance().LinkColor();
    QStringList pieces;
    if (text.size() > MAX_STR_LENGTH) {
        const QStringList cut = ParseStrings(text);
        for (const QString &piece : cut)
            pieces.append(GenRichTextBlock(piece, links));
    } else {
        pieces.append(GenRichTextBlock(text, links));
    }
    m_pieces = pieces;
    emit PiecesChanged();
    const QList<Data::Photo> list = photos();
    const QRectF window = Controls::WindowBounds::current();
    // The control may have no width yet, so the first layout is estimated from the window. It also
    // has to come before Cs_SizeChanged, which does nothing while there are no cells.
    GenAttachmentsRichTextBlock(list, FirstLayoutWidth(window.width(), level()));
    // The mosaic's cells get their size and follow the control's own width at once.
    Cs_SizeChanged();
}

double ScrollableTextBlock::FirstLayoutWidth(double windowWidth, int level)
{
    // 30 units are taken off for the surroundings and 7 for each nesting level. A window 400 wide
    // at level 3 gives 400 - 30 - 21 = 349; one 600 wide at level 0 would give 570 and is capped
    // at 500.
    return std::min(MosaicFullWidth, windowWidth - 20 - 10 - 7.0 * level);
}

QSizeF ScrollableTextBlock::MosaicBox(double availableWidth)
{
    const double w = std::min(MosaicFullWidth, availableWidth);
    // The height shrinks in proportion to the width, so the box keeps its 500 to 320 shape: a
    // width of 250 gives a height of 160.
    return QSizeF(w, DESIRED_HEIGHT * w / MosaicFullWidth);
}

void ScrollableTextBlock::GenAttachmentsRichTextBlock(const QList<Data::Photo> &list, double width)
{
    QVariantList cells;
    double height = 0;
    const QSizeF box = MosaicBox(width);
    if (!list.isEmpty() && std::isfinite(width)) {
        QList<QSizeF> sizes;
        for (const Data::Photo &p : list)
            sizes.append(QSizeF(p.width, p.height));
        const QList<QRectF> rects = Controls::RectangleHelper::CreateLayout(sizes, box, MARGIN_BETWEEN_IMAGES);
        // Rectangles and pictures are paired by index, and the double bound keeps both accesses in
        // range if the layout returns a different number.
        for (qsizetype i = 0; i < rects.size() && i < list.size(); ++i) {
            const QRectF &r = rects.at(i);
            cells.append(QVariantMap{{QStringLiteral("url"), list.at(i).turl},
                                     {QStringLiteral("x"), r.x()},
                                     {QStringLiteral("y"), r.y()},
                                     {QStringLiteral("width"), r.width()},
                                     {QStringLiteral("height"), r.height()}});
        }
        // The height comes from the bottom edge of the last rectangle, not from the box, so it
        // follows the layout actually made.
        if (!rects.isEmpty())
            height = rects.last().y() + rects.last().height();
    }
    // With no pictures or a width that is not finite, the cells are empty and both sizes become 0,
    // which clears an earlier mosaic. One signal covers all three values, so they are set before
    // it is emitted.
    m_cells = cells;
    m_mosaicWidth = cells.isEmpty() ? 0 : box.width();
    m_mosaicHeight = cells.isEmpty() ? 0 : height;
    emit CellsChanged();
}

void ScrollableTextBlock::Cs_SizeChanged()
{
    if (!m_complete || m_cells.isEmpty())
        return;
    const double w = width();
    // A control without a usable width keeps its last layout rather than collapsing the mosaic.
    if (!std::isfinite(w) || w <= 0)
        return;
    const QList<Data::Photo> list = photos();
    if (list.isEmpty())
        return;
    GenAttachmentsRichTextBlock(list, w);
}

void ScrollableTextBlock::SetLinkProgressHook(ProgressHook hook)
{
    progressHook() = std::move(hook);
}

void ScrollableTextBlock::ShowPB(bool visible)
{
    // Calling an empty std::function throws, so the hook is tested first; no hook simply means no
    // progress display.
    if (progressHook())
        progressHook()(visible);
}

void ScrollableTextBlock::OnUrlClick(const QString &url)
{
    // The returned task is not awaited. A QCoro task starts at once and carries on after its
    // handle is dropped.
    OnUrlClickAsync(url);
}

// The address is taken by value because the coroutine outlives the call; a reference could dangle
// after the first suspension.
QCoro::Task<> ScrollableTextBlock::OnUrlClickAsync(QString url)
{
    ShowPB(true);
    const LinkKind kind = Classify(url);
    if (kind == LinkKind::Picture || kind == LinkKind::External) {
        // Progress is switched off before the opening is awaited, so it does not stay visible
        // during that wait. Every path that leaves this method must pair its ShowPB(true) in this
        // way.
        ShowPB(false);
        co_await Data::Utility::OpenUrl(url);
        co_return;
    }
    if (kind == LinkKind::Mail) {
        ShowPB(false);
        const QUrl mail(QStringLiteral("mailto:") + url);
        if (mail.isValid())
            co_await Platform::Launcher::LaunchUriAsync(mail);
        co_return;
    }
    // Resolving touches nothing of this control: a comment scrolled away still opens its link.
    const QString address = BrowserNavigationService::AddressForLinkText(url);
    // The control may be destroyed during this wait. The code after it uses only locals and static
    // calls, and later additions must not touch members either.
    std::optional<Controls::UrlInfo> info = co_await Controls::FUtils::GetLink(address);
    ShowPB(false);
    // A post needs its id, and a comment needs a comment id as well. A failed lookup, another type
    // or a missing id falls through to the last line, which opens the address as it was written.
    if (info && info->success == 1 && !info->post_id.isEmpty()) {
        Data::PostNavigation nav;
        nav.PostID = info->post_id;
        if (info->type == QLatin1String("post")) {
            co_await Controls::Utils::NavigateAsync(QStringLiteral("ArticleDetail"), QVariant::fromValue(nav));
            co_return;
        }
        if (info->type == QLatin1String("comment") && !info->comment_id.isEmpty()) {
            nav.CommentID = info->comment_id;
            co_await Controls::Utils::NavigateAsync(QStringLiteral("ArticleDetail"), QVariant::fromValue(nav));
            co_return;
        }
    }
    co_await Data::Utility::OpenUrl(url);
}

void ScrollableTextBlock::Image_BimapImageLoaded(QQuickItem *image)
{
    AnimatedPictureTaps::BimapImageLoaded(image);
}

void ScrollableTextBlock::PlayButton_Tapped(QQuickItem *image)
{
    m_taps.PlayButtonTapped(image);
}

void ScrollableTextBlock::OnCommentImageTapped(QQuickItem *image)
{
    // When m_taps returns false, the tap goes no further and no signal is emitted.
    if (!m_taps.PictureTapped(image))
        return;
    // The tag is read from the picture's "tag" property and stays empty when there is no image.
    QString tag;
    if (image)
        tag = image->property("tag").toString();
    emit CommentImageTapped(image, CommentImageTapEventArgs{tag, m_commentId});
}

} // namespace Veltora::Html
