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
    // Where in text the colour of links without their own goes (ascending).
    QList<qsizetype> linkColorAt;
    // Display text (a heading): never justified.
    bool heading = false;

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

    // Whether the block's text is shown justified at a width: never for a
    // heading or a table, nor when justifying would stretch one of its lines far.
    Q_INVOKABLE bool justifies(int row, double width, double fontSize) const;
    // Justifying rich text in the default font of fontSize pixels at width
    // keeps every line readable: no line but a paragraph's last (or one ending
    // in a line break) would have its letters spread (a line of one word that
    // does not fill the width) or a gap between words widened by more than
    // MaxGapStretch times the line's height.
    static bool JustifiesWell(const QString &richText, double fontSize, double width);
    static constexpr double MaxGapStretch = 1.0;

signals:
    void countChanged();

private:
    struct JustifyAnswer
    {
        double width = -1;
        double fontSize = -1;
        bool justified = true;
    };

    QList<PostBlock> m_blocks;
    mutable QList<JustifyAnswer> m_justify; // the last answer per row
    double m_layoutWidth = 0;
    QColor m_linkColor = Qt::black;
};

} // namespace Veltora::Html
