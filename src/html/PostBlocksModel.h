#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QString>

namespace Veltora::Html {

// One block of an article's body as the post item stacks them.
struct PostBlock
{
    enum class Kind { Paragraph, Quote, Table, Picture, Video };
    Kind kind = Kind::Paragraph;
    QString text;     // rich text (paragraph, quote, table)
    QString url;      // picture: the address it is shown from (its tag)
    int photoWidth = 0;
    int photoHeight = 0;
    QString videoId;  // video: the 11-character id, empty when the address holds none
    QString link;     // picture inside a link: the link's name (a tap follows it)
    bool hasDefaultLinks = false; // text holds links that take the text colour

    bool operator==(const PostBlock &) const = default;
    static QString kindName(Kind k);
};

// The blocks of the current render, shown by the post item's markup. The shown
// size of a picture follows the width of the body (setLayoutWidth).
class PostBlocksModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { KindRole = Qt::UserRole + 1, TextRole, UrlRole, ShownWidthRole, ShownHeightRole, VideoIdRole, LinkRole };

    explicit PostBlocksModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_blocks.size()); }
    const QList<PostBlock> &blocks() const { return m_blocks; }
    const PostBlock &at(int i) const { return m_blocks.at(i); }
    void setBlocks(QList<PostBlock> blocks);
    void clear();

    double layoutWidth() const { return m_layoutWidth; }
    // Re-sizes the pictures to a new body width.
    void setLayoutWidth(double width);
    void setLinkColor(const QColor &color);

    // A picture of photoWidth x photoHeight shown in a body of layoutWidth: its own
    // size, scaled down to the width when wider; 0 x 0 when either side is 0.
    static QSizeF ShownSize(int photoWidth, int photoHeight, double layoutWidth);
    QSizeF shownSize(int row) const;
    // The text as shown (link colour filled in).
    QString shownText(int row) const;

signals:
    void countChanged();

private:
    QList<PostBlock> m_blocks;
    double m_layoutWidth = 0;
    QColor m_linkColor = Qt::black;
};

} // namespace Veltora::Html
