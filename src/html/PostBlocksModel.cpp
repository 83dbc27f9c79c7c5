/*
 * Serves the blocks of a post to a view as a flat list. The stored blocks stay as they were built:
 * picture sizes and link colours are worked out on each read from m_layoutWidth and m_linkColor. A
 * new width or colour therefore only announces the rows it affects, while setBlocks replaces the
 * whole list in a model reset.
 */
#include "PostBlocksModel.h"

#include "RichTextWriter.h"

#include <QSizeF>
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
    // Also keeps the division below from meeting a zero width. An 800 x 600 picture in a width of
    // 400 gives 400 x 300; a negative or non-finite layout width leaves it at 800 x 600.
    if (photoWidth <= 0 || photoHeight <= 0)
        return QSizeF(0, 0);
    double w = photoWidth;
    if (std::isfinite(layoutWidth) && layoutWidth >= 0 && w > layoutWidth)
        w = layoutWidth;
    return QSizeF(w, w * photoHeight / photoWidth);
}

QSizeF PostBlocksModel::shownSize(int row) const
{
    // The row must be in range; data() checks it first, and direct callers have to do the same.
    const PostBlock &b = m_blocks.at(row);
    return ShownSize(b.photoWidth, b.photoHeight, m_layoutWidth);
}

QString PostBlocksModel::shownText(int row) const
{
    const PostBlock &b = m_blocks.at(row);
    if (!b.hasDefaultLinks)
        return b.text;
    // The token is replaced in a copy, so the stored text can take another colour later.
    QString t = b.text;
    t.replace(RichTextWriter::LinkColorToken(), m_linkColor.name());
    return t;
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
    endResetModel();
    // Sent after the reset has ended, so a handler reads the new rows; it is sent even when the
    // count is unchanged.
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
    // NaN is unequal to itself, so without the finite test it would pass as a new width every
    // time.
    if (!std::isfinite(width) || width == m_layoutWidth)
        return;
    m_layoutWidth = width;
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
        if (m_blocks.at(i).hasDefaultLinks)
            emit dataChanged(index(i), index(i), {TextRole});
    }
}

} // namespace Veltora::Html
