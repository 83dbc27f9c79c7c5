#pragma once

#include "AnimatedPictureTaps.h"
#include "PostBlocksModel.h"
#include "PostEventArgs.h"
#include "data/ServerRecords.h"

#include <QCoroTask>
#include <QColor>
#include <QPointer>
#include <QQuickItem>

#include <memory>

namespace Veltora::Controls {
class ImageEx;
}
namespace Veltora::Data {
class NewsSchema;
}

namespace Veltora::Html {

class XmlDocument;
class XmlNode;

enum class HTMLTextBoxHyperlynkNavigaionPolitic { Automatic = 0, Manual = 1 };

// Shows one article: title, category, author line and date, and the body. The
// body's HTML is converted, reshaped into one block per paragraph, picture,
// video, quotation or table (Blocks), and stacked by PostItem.qml. Every link
// of the body is handed to the page through HyperlinkClick; pictures raise
// ImageTapped. The converting and reshaping run on the thread pool and need no
// window; the last Item set always wins.
class PostItem : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QObject *Item READ Item WRITE setItem NOTIFY ItemChanged)
    Q_PROPERTY(QString Html READ Html WRITE setHtml NOTIFY HtmlChanged)
    Q_PROPERTY(QColor HyperlinksForeground READ HyperlinksForeground WRITE setHyperlinksForeground NOTIFY HyperlinksForegroundChanged)
    // The body's text colour and size (the page sets them); links without a colour of their own take the colour.
    Q_PROPERTY(QColor Foreground READ Foreground WRITE setForeground NOTIFY ForegroundChanged)
    Q_PROPERTY(double FontSize READ FontSize WRITE setFontSize NOTIFY FontSizeChanged)
    Q_PROPERTY(int NavigaionPolitic READ NavigaionPolitic WRITE setNavigaionPolitic NOTIFY NavigaionPoliticChanged)
    // The scroll view around everything (set by the markup), for saving the reading position.
    Q_PROPERTY(QQuickItem *Scroll READ Scroll WRITE setScroll NOTIFY ScrollChanged)
    // Lower-case names for markup, which reads a capitalised name as an attached type.
    Q_PROPERTY(QObject *item READ Item WRITE setItem NOTIFY ItemChanged)
    Q_PROPERTY(QString html READ Html WRITE setHtml NOTIFY HtmlChanged)
    Q_PROPERTY(QColor hyperlinksForeground READ HyperlinksForeground WRITE setHyperlinksForeground NOTIFY HyperlinksForegroundChanged)
    Q_PROPERTY(QColor foreground READ Foreground WRITE setForeground NOTIFY ForegroundChanged)
    Q_PROPERTY(double fontSize READ FontSize WRITE setFontSize NOTIFY FontSizeChanged)
    Q_PROPERTY(QQuickItem *scroll READ Scroll WRITE setScroll NOTIFY ScrollChanged)

    // What the markup shows.
    Q_PROPERTY(Veltora::Html::PostBlocksModel *Blocks READ Blocks CONSTANT)
    Q_PROPERTY(QString PostTitle READ PostTitle NOTIFY HeaderChanged)
    Q_PROPERTY(QString PostCategory READ PostCategory NOTIFY HeaderChanged)
    Q_PROPERTY(QString UserID READ UserID NOTIFY HeaderChanged)
    Q_PROPERTY(QString UserAvatar READ UserAvatar NOTIFY HeaderChanged)
    Q_PROPERTY(QString UserName READ UserName NOTIFY HeaderChanged)
    Q_PROPERTY(QString UserDevice READ UserDevice NOTIFY HeaderChanged)
    Q_PROPERTY(bool HasItem READ HasItem NOTIFY HeaderChanged)
    // A render is under way (the body is not shown yet).
    Q_PROPERTY(bool Rendering READ Rendering NOTIFY RenderingChanged)

public:
    explicit PostItem(QQuickItem *parent = nullptr);
    ~PostItem() override;

    QObject *Item() const { return m_item; }
    void setItem(QObject *item);
    // Clears the item (and so the view).
    Q_INVOKABLE void ClearItem() { setItem(nullptr); }
    QString Html() const { return m_html; }
    void setHtml(const QString &v);
    QColor HyperlinksForeground() const { return m_hyperlinksForeground; }
    void setHyperlinksForeground(const QColor &v);
    QColor Foreground() const { return m_foreground; }
    void setForeground(const QColor &v);
    double FontSize() const { return m_fontSize; }
    void setFontSize(double v);
    int NavigaionPolitic() const { return int(m_politic); }
    void setNavigaionPolitic(int v);
    QQuickItem *Scroll() const { return m_scroll; }
    void setScroll(QQuickItem *v);

    PostBlocksModel *Blocks() const { return m_blocks; }
    QString PostTitle() const { return m_postTitle; }
    QString PostCategory() const { return m_postCategory; }
    QString UserID() const { return m_userId; }
    QString UserAvatar() const { return m_userAvatar; }
    QString UserName() const { return m_userName; }
    QString UserDevice() const { return m_userDevice; }
    bool HasItem() const { return m_hasItem; }
    bool Rendering() const { return m_rendering; }

    // The markup's handlers.
    Q_INVOKABLE void LayoutRoot_SizeChanged(double width);
    Q_INVOKABLE void hyperlink_Click(const QString &name);
    Q_INVOKABLE void Image_Tapped(QQuickItem *image, int row);
    Q_INVOKABLE void Image_BimapImageLoaded(QQuickItem *image);
    Q_INVOKABLE void SetPictureCursor(QQuickItem *image) { AnimatedPictureTaps::SetPictureCursor(image); }
    Q_INVOKABLE void PlayButton_Tapped(QQuickItem *image);

    // The body of one article as blocks: convert, split at line breaks, move
    // pictures out of their paragraphs, build the block records. Needs no window
    // and touches nothing shared (runs on the thread pool).
    struct RenderInput
    {
        QString content;
        QList<Data::Photo> attachments;
        bool hasAttachments = false;
        double fontSize = 16;
        QColor accent;
    };
    static QList<PostBlock> BuildBlocks(const RenderInput &input);

    // The reshaping steps, on converted markup.
    static void devideParagraphs(XmlDocument &doc);
    static void devideSpans(XmlDocument &doc);
    static void RemoveSpans(XmlNode *element);
    // The blocks of pictures and videos inside one paragraph (in order); the
    // pictures are taken out of it.
    static void postParseInlinesSettings(XmlNode *parent, const RenderInput &input, QList<PostBlock> &out,
                                         const QString &link = QString());
    // The picture or video block for a picture address, by the article's attachments.
    static PostBlock PictureBlock(const QString &address, const RenderInput &input);
    // A paragraph set larger than the body (a heading): it is never justified.
    static bool IsDisplayText(const XmlNode *paragraph, double bodyFontSize);
    // The 11 characters after the first "/vi/"; empty when there are fewer.
    static QString YoutubeId(const QString &address);

    // Bodies up to this many characters are converted on the interface thread.
    static constexpr qsizetype InlineRenderLimit = 16 * 1024;

    static QString emptyPicture() { return QStringLiteral("ms-appx:///Assets/1x1.png"); }

signals:
    void ItemChanged();
    void HtmlChanged();
    void HyperlinksForegroundChanged();
    void ForegroundChanged();
    void FontSizeChanged();
    void NavigaionPoliticChanged();
    void ScrollChanged();
    void HeaderChanged();
    void RenderingChanged();

    // The events the page handles; sender first, as the page's handlers take it.
    void PostLoaded(QObject *sender);
    void HyperlinkClick(QObject *sender, const Veltora::Html::HyperlinkClickEventArgs &e);
    void ImageTapped(QObject *sender, const Veltora::Html::ImageTappedEventArgs &e);
    void ImageClick(QObject *sender, const Veltora::Html::ImageClickEventArgs &e);

private:
    QCoro::Task<> RenderAsync(quint64 generation, QPointer<Data::NewsSchema> record);
    void OnItemChanged();
    void ClearAllControls();
    void ScrollToTop();
    void setHeader(const QString &title, const QString &category, const QString &userId, const QString &avatar,
                   const QString &name, const QString &device, bool hasItem);
    void setRendering(bool v);

    QPointer<QObject> m_item;
    QString m_html;
    QColor m_hyperlinksForeground;
    QColor m_foreground = Qt::black;
    double m_fontSize = 16;
    HTMLTextBoxHyperlynkNavigaionPolitic m_politic = HTMLTextBoxHyperlynkNavigaionPolitic::Automatic;
    QPointer<QQuickItem> m_scroll;
    PostBlocksModel *m_blocks;
    QList<Data::Photo> _attachments;
    AnimatedPictureTaps m_taps;
    quint64 m_generation = 0;
    bool m_rendering = false;

    QString m_postTitle, m_postCategory, m_userId, m_userAvatar, m_userName, m_userDevice;
    bool m_hasItem = false;
};

} // namespace Veltora::Html
