/*
 * Holds the blocks of one rendered article as list rows and works out, on request, how each row
 * appears. Block data stays as it was set: picture sizes are derived from the body width and link
 * colours are filled into the text when a role is read. A change of width or colour therefore only
 * announces the affected rows, while a new set of blocks resets the whole model. Justification is
 * asked for separately, measured by a trial text layout and remembered per row until the blocks
 * are replaced.
 */
#include "PostBlocksModel.h"

#include "RichTextWriter.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QSizeF>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <cmath>

namespace Veltora::Html {

QString PostBlock::kindName(Kind k)
{
    switch (k) {
    case Kind::Paragraph: return QStringLiteral("paragraph");
    case Kind::Quote: return QStringLiteral("quote");
    case Kind::Table: return QStringLiteral("table");
    case Kind::Picture: return QStringLiteral("picture");
    case Kind::Video: return QStringLiteral("video");
    }
    return QString();
}

PostBlocksModel::PostBlocksModel(QObject *parent) : QAbstractListModel(parent) {}

int PostBlocksModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_blocks.size());
}

QSizeF PostBlocksModel::ShownSize(int photoWidth, int photoHeight, double layoutWidth)
{
    if (photoWidth <= 0 || photoHeight <= 0)
        return QSizeF(0, 0);
    // A 1200 x 800 photo in a body 600 wide becomes 600 x 400; a 300 x 200 one keeps its size. A
    // negative or non-finite width sets no limit, whereas width 0 shrinks the picture to nothing.
    double w = photoWidth;
    if (std::isfinite(layoutWidth) && layoutWidth >= 0 && w > layoutWidth)
        w = layoutWidth;
    return QSizeF(w, w * photoHeight / photoWidth);
}

QSizeF PostBlocksModel::shownSize(int row) const
{
    const PostBlock &b = m_blocks.at(row);
    return ShownSize(b.photoWidth, b.photoHeight, m_layoutWidth);
}

QString PostBlocksModel::shownText(int row) const
{
    const PostBlock &b = m_blocks.at(row);
    return RichTextWriter::WithLinkColor(b.text, b.linkColorAt, m_linkColor);
}

bool PostBlocksModel::JustifiesWell(const QString &richText, double fontSize, double width)
{
    // Written as negated comparisons so that NaN also ends here, before any layout is made.
    if (!(width > 0) || !(fontSize > 0))
        return true;
    // Laid out as the view's rich text lays it out: the application font, no margin.
    QFont font = QGuiApplication::font();
    font.setPixelSize(std::max(1, int(std::lround(fontSize))));
    QTextDocument doc;
    doc.setDefaultFont(font);
    doc.setDocumentMargin(0);
    doc.setHtml(richText);
    doc.setTextWidth(width);
    (void)doc.size(); // lays the blocks out
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        if (!layout)
            continue;
        const QString text = block.text();
        // A paragraph's last line is never justified.
        for (int i = 0; i + 1 < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            QStringView shown = QStringView(text).mid(line.textStart(), line.textLength());
            if (shown.endsWith(QChar::LineSeparator))
                continue; // a line ending in a line break is not justified either
            // Trailing white space would otherwise count as a gap below.
            while (!shown.isEmpty() && shown.back().isSpace())
                shown.chop(1);
            int gaps = 0;
            // A run of spaces counts as one gap, and white space at the start of the line as none.
            for (int c = 1; c < shown.size(); ++c)
                gaps += shown[c].isSpace() && !shown[c - 1].isSpace();
            // With 60 pixels left over and a line height of 24, three gaps grow by 20 each and
            // pass; a single gap would grow by 60 and fail the block.
            const double slack = line.width() - line.naturalTextWidth();
            if (slack <= 1)
                continue;
            // The line's height stands for its type size (a heading's is larger).
            if (gaps == 0 || slack / gaps > MaxGapStretch * line.height())
                return false;
        }
    }
    return true;
}

bool PostBlocksModel::justifies(int row, double width, double fontSize) const
{
    if (row < 0 || row >= m_blocks.size())
        return false;
    const PostBlock &b = m_blocks.at(row);
    if (b.heading || b.kind == PostBlock::Kind::Table)
        return false;
    if (b.kind != PostBlock::Kind::Paragraph && b.kind != PostBlock::Kind::Quote)
        return false;
    // Sized on first use after setBlocks emptied it; the fresh entries hold width and size -1, so
    // a real request is measured.
    if (m_justify.size() != m_blocks.size())
        m_justify = QList<JustifyAnswer>(m_blocks.size());
    JustifyAnswer &a = m_justify[row];
    // Measures the stored text without the link colour, so a colour change leaves the answers
    // valid.
    if (a.width != width || a.fontSize != fontSize)
        a = JustifyAnswer{width, fontSize, JustifiesWell(b.text, fontSize, width)};
    return a.justified;
}

QVariant PostBlocksModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_blocks.size())
        return QVariant();
    const PostBlock &b = m_blocks.at(index.row());
    switch (role) {
    case KindRole: return PostBlock::kindName(b.kind);
    case TextRole: return shownText(index.row());
    case UrlRole: return b.url;
    case ShownWidthRole: return shownSize(index.row()).width();
    case ShownHeightRole: return shownSize(index.row()).height();
    case VideoIdRole: return b.videoId;
    case LinkRole: return b.link;
    default: return QVariant();
    }
}

QHash<int, QByteArray> PostBlocksModel::roleNames() const
{
    return {{KindRole, "kind"},         {TextRole, "text"},         {UrlRole, "url"},
            {ShownWidthRole, "shownWidth"}, {ShownHeightRole, "shownHeight"}, {VideoIdRole, "videoId"},
            {LinkRole, "link"}};
}

void PostBlocksModel::setBlocks(QList<PostBlock> blocks)
{
    beginResetModel();
    m_blocks = std::move(blocks);
    // Answers are kept by row number, so a new list of equal length would otherwise inherit the
    // old ones.
    m_justify.clear();
    endResetModel();
    emit countChanged();
}

void PostBlocksModel::clear()
{
    if (m_blocks.isEmpty())
        return;
    setBlocks({});
}

void PostBlocksModel::setLayoutWidth(double width)
{
    if (!std::isfinite(width) || width == m_layoutWidth)
        return;
    m_layoutWidth = width;
    // Only pictures have a size that depends on the width, so other rows are not announced.
    for (int i = 0; i < m_blocks.size(); ++i) {
        if (m_blocks.at(i).kind == PostBlock::Kind::Picture)
            emit dataChanged(index(i), index(i), {ShownWidthRole, ShownHeightRole});
    }
}

void PostBlocksModel::setLinkColor(const QColor &color)
{
    if (color == m_linkColor)
        return;
    m_linkColor = color;
    for (int i = 0; i < m_blocks.size(); ++i) {
        if (!m_blocks.at(i).linkColorAt.isEmpty())
            emit dataChanged(index(i), index(i), {TextRole});
    }
}

} // namespace Veltora::Html
