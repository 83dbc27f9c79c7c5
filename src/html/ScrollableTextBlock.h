#pragma once

#include "AnimatedPictureTaps.h"
#include "CommentImageTapEventArgs.h"
#include "data/ServerRecords.h"

#include <QCoroTask>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace Veltora::Html {

// Shows one comment's text: web addresses become links, a very long text is cut
// into several pieces (Pieces, one rich text each), and the comment's attached
// pictures follow as a mosaic (Cells inside a MosaicWidth x MosaicHeight box).
// Links into the site open inside the application after the server resolved
// them; other links open in the browser. The comment record is the DataContext.
class ScrollableTextBlock : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE setText NOTIFY TextChanged)
    Q_PROPERTY(QString CommentID READ CommentID WRITE setCommentID NOTIFY CommentIDChanged)
    Q_PROPERTY(QString CommentLevel READ CommentLevel WRITE setCommentLevel NOTIFY CommentLevelChanged)
    // The comment record (CommentsSchema): its Photos and ComLevel.
    Q_PROPERTY(QObject *DataContext READ DataContext WRITE setDataContext NOTIFY DataContextChanged)
    Q_PROPERTY(double FontSize READ FontSize WRITE setFontSize NOTIFY FontSizeChanged)
    Q_PROPERTY(QString FontFamily READ FontFamily WRITE setFontFamily NOTIFY FontFamilyChanged)
    // Lower-case names for markup, which reads a capitalised name as an attached type.
    Q_PROPERTY(QString text READ Text WRITE setText NOTIFY TextChanged)
    Q_PROPERTY(QString commentID READ CommentID WRITE setCommentID NOTIFY CommentIDChanged)
    Q_PROPERTY(QString commentLevel READ CommentLevel WRITE setCommentLevel NOTIFY CommentLevelChanged)
    Q_PROPERTY(QObject *dataContext READ DataContext WRITE setDataContext NOTIFY DataContextChanged)
    Q_PROPERTY(double fontSize READ FontSize WRITE setFontSize NOTIFY FontSizeChanged)
    Q_PROPERTY(QString fontFamily READ FontFamily WRITE setFontFamily NOTIFY FontFamilyChanged)

    // What the markup shows.
    Q_PROPERTY(QStringList Pieces READ Pieces NOTIFY PiecesChanged)
    // One map per picture: url, x, y, width, height.
    Q_PROPERTY(QVariantList Cells READ Cells NOTIFY CellsChanged)
    Q_PROPERTY(double MosaicWidth READ MosaicWidth NOTIFY CellsChanged)
    Q_PROPERTY(double MosaicHeight READ MosaicHeight NOTIFY CellsChanged)

public:
    explicit ScrollableTextBlock(QQuickItem *parent = nullptr);
    ~ScrollableTextBlock() override;

    static constexpr int MAX_STR_LENGTH = 11'000'000;
    static constexpr double DESIRED_HEIGHT = 320.0;
    static constexpr double MARGIN_BETWEEN_IMAGES = 5;
    static constexpr double MosaicFullWidth = 500;

    QString Text() const { return m_text; }
    void setText(const QString &v);
    QString CommentID() const { return m_commentId; }
    void setCommentID(const QString &v);
    QString CommentLevel() const { return m_commentLevel; }
    void setCommentLevel(const QString &v);
    QObject *DataContext() const { return m_dataContext; }
    void setDataContext(QObject *v);
    double FontSize() const { return m_fontSize; }
    void setFontSize(double v);
    QString FontFamily() const { return m_fontFamily; }
    void setFontFamily(const QString &v);

    QStringList Pieces() const { return m_pieces; }
    QVariantList Cells() const { return m_cells; }
    double MosaicWidth() const { return m_mosaicWidth; }
    double MosaicHeight() const { return m_mosaicHeight; }

    // Rebuilds the text and the mosaic.
    void ParseText(const QString &text);
    // Cuts a text longer than MAX_STR_LENGTH into pieces at a full stop within
    // 200 characters, else a space within 100, after the limit (limit for tests).
    static QStringList ParseStrings(const QString &s, qsizetype limit = MAX_STR_LENGTH);

    // One piece of text as rich text: links for addresses, picture addresses left
    // out, line breaks kept, everything else escaped.
    static QString GenRichTextBlock(const QString &text, const QColor &linkColor = QColor());

    // What an address found in a comment is.
    enum class LinkKind { Picture, Mail, Site, External };
    static LinkKind Classify(const QString &match);
    static bool IsPictureAddress(const QString &match);
    static bool IsSiteAddress(const QUrl &url);

    // The mosaic box for a window width and nesting level: w = min(500, width - 30 - 7 x level), h = 320 w / 500.
    static QSizeF MosaicBox(double availableWidth);
    static double FirstLayoutWidth(double windowWidth, int level);

    // The article page shows its progress while a site link resolves; it sets
    // this hook (and clears it when it goes away).
    using ProgressHook = std::function<void(bool visible)>;
    static void SetLinkProgressHook(ProgressHook hook);

    // The markup's handlers.
    Q_INVOKABLE void OnUrlClick(const QString &url);
    Q_INVOKABLE void OnCommentImageTapped(QQuickItem *image);
    Q_INVOKABLE void Image_BimapImageLoaded(QQuickItem *image);
    Q_INVOKABLE void SetPictureCursor(QQuickItem *image) { AnimatedPictureTaps::SetPictureCursor(image); }
    Q_INVOKABLE void PlayButton_Tapped(QQuickItem *image);
    // The control's width changed: the mosaic follows it.
    Q_INVOKABLE void Cs_SizeChanged();

    QCoro::Task<> OnUrlClickAsync(QString url);

signals:
    void TextChanged();
    void CommentIDChanged();
    void CommentLevelChanged();
    void DataContextChanged();
    void FontSizeChanged();
    void FontFamilyChanged();
    void PiecesChanged();
    void CellsChanged();

    // Sender: the tapped picture control.
    void CommentImageTapped(QObject *sender, const Veltora::Html::CommentImageTapEventArgs &e);

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    QList<Data::Photo> photos() const;
    int level() const;
    void GenAttachmentsRichTextBlock(const QList<Data::Photo> &photos, double width);
    static void ShowPB(bool visible);

    QString m_text;
    QString m_commentId;
    QString m_commentLevel = QStringLiteral("0");
    QPointer<QObject> m_dataContext;
    double m_fontSize = 15;
    QString m_fontFamily;
    bool m_complete = false;
    AnimatedPictureTaps m_taps;
    QStringList m_pieces;
    QVariantList m_cells;
    double m_mosaicWidth = 0;
    double m_mosaicHeight = 0;
};

} // namespace Veltora::Html
