#pragma once

#include <QCoroTask>
#include <QMarginsF>
#include <QQuickItem>
#include <QSizeF>
#include <QUrl>
#include <QVariant>

namespace Veltora::Controls {

// The picture control behind ImageEx.qml. Takes a source as text, address or
// nothing; sends "http"/"https" pictures through the image cache in the size
// class of the area it is laid out in and reloads in the other class when the
// area crosses 960 pixels. Animated pictures open still; BimapImageLoaded tells
// the owner, who shows the play button and starts the animation. The newest
// source always wins: an answer that arrives after a later request is dropped.
class ImageEx : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QVariant Source READ Source WRITE setSource NOTIFY SourceChanged)
    // QML takes a capitalised name in an object declaration for an attached type:
    // these lower-case names let markup set the properties (reading works either way).
    Q_PROPERTY(QVariant source READ Source WRITE setSource NOTIFY SourceChanged)
    Q_PROPERTY(StretchMode stretch READ Stretch WRITE setStretch NOTIFY StretchChanged)
    Q_PROPERTY(StretchMode Stretch READ Stretch WRITE setStretch NOTIFY StretchChanged)
    Q_PROPERTY(QMarginsF NineGrid READ NineGrid WRITE setNineGrid NOTIFY NineGridChanged)
    Q_PROPERTY(bool AnimateGif READ AnimateGif WRITE setAnimateGif NOTIFY AnimateGifChanged)
    Q_PROPERTY(bool IsGif READ IsGif WRITE setIsGif NOTIFY IsGifChanged)
    Q_PROPERTY(QUrl CurrentUri READ CurrentUri NOTIFY CurrentUriChanged)
    // What the inner image shows (a local file, a resource or the address itself); empty when cleared.
    Q_PROPERTY(QUrl DisplaySource READ DisplaySource NOTIFY DisplaySourceChanged)
    // The content (image and play button) exists.
    Q_PROPERTY(bool HasContent READ HasContent NOTIFY HasContentChanged)
    Q_PROPERTY(bool PlayButtonVisible READ PlayButtonVisible WRITE setPlayButtonVisible NOTIFY PlayButtonVisibleChanged)
    Q_PROPERTY(QSizeF PlayButtonSize READ PlayButtonSize NOTIFY PlayButtonSizeChanged)
    // The opened picture has more than one frame.
    Q_PROPERTY(bool IsAnimatedBitmap READ IsAnimatedBitmap NOTIFY IsAnimatedBitmapChanged)
    Q_PROPERTY(bool IsPlaying READ IsPlaying WRITE setIsPlaying NOTIFY IsPlayingChanged)
    Q_PROPERTY(bool ProgressActive READ ProgressActive NOTIFY ProgressActiveChanged)
    Q_PROPERTY(QSizeF ProgressSize READ ProgressSize NOTIFY ProgressSizeChanged)
    // The size that selects the cache's size class.
    Q_PROPERTY(QSizeF CurrentSize READ CurrentSize NOTIFY CurrentSizeChanged)
    // The pixel size the inner image decodes at: the laid-out size times the device pixel
    // ratio, rounded up to a step. A dimension not set by the layout is 0 (in proportion);
    // 0 x 0, the picture's own size, while the control has no size of its own or does not
    // stretch.
    Q_PROPERTY(QSize DecodeSize READ DecodeSize NOTIFY DecodeSizeChanged)
    Q_PROPERTY(QQuickItem *Image READ Image CONSTANT)
    Q_PROPERTY(QQuickItem *PlayButton READ PlayButton CONSTANT)

public:
    enum class StretchMode { None, Fill, Uniform, UniformToFill };
    Q_ENUM(StretchMode)

    explicit ImageEx(QQuickItem *parent = nullptr);
    ~ImageEx() override;

    QVariant Source() const { return m_source; }
    void setSource(const QVariant &source);
    StretchMode Stretch() const { return m_stretch; }
    void setStretch(StretchMode v);
    QMarginsF NineGrid() const { return m_nineGrid; }
    void setNineGrid(const QMarginsF &v);
    bool AnimateGif() const { return m_animateGif; }
    void setAnimateGif(bool v);
    bool IsGif() const { return m_isGif; }
    void setIsGif(bool v);
    QUrl CurrentUri() const { return m_currentUri; }
    QUrl DisplaySource() const { return m_displaySource; }
    bool HasContent() const { return m_hasContent; }
    bool PlayButtonVisible() const { return m_playButtonVisible; }
    void setPlayButtonVisible(bool v);
    QSizeF PlayButtonSize() const { return m_playButtonSize; }
    bool IsAnimatedBitmap() const { return m_isAnimated; }
    bool IsPlaying() const { return m_isPlaying; }
    void setIsPlaying(bool v);
    bool ProgressActive() const { return m_progressActive; }
    QSizeF ProgressSize() const { return m_progressSize; }
    QSizeF CurrentSize() const { return m_currentSize; }
    QSize DecodeSize() const { return m_decodeSize; }
    // Decode sizes are rounded up to a multiple of this many pixels, so that small changes
    // of the layout neither decode again nor fill the cache with near copies.
    static constexpr int DecodeStep = 32;
    QQuickItem *Image() const;
    // The play overlay while it shows (it is made when needed), else null.
    QQuickItem *PlayButton() const;

    // The layout pass: the area the control may draw in (infinite dimensions allowed).
    Q_INVOKABLE void Measure(const QSizeF &availableSize);
    // The inner image has decoded its picture.
    Q_INVOKABLE void ImageEx_Opened(bool animated);
    // The inner image could not read the file it was given.
    Q_INVOKABLE void ImageEx_Failed();
    // Starts and stops the animation of an animated picture (the owners' play button).
    Q_INVOKABLE void StartPlaying();
    Q_INVOKABLE void StopPlaying();
    Q_INVOKABLE void SetProgress();
    Q_INVOKABLE void ClearProgress();

    // Maps the application's own addresses ("ms-appx:///", "ms-appdata:///local|roaming|temp/")
    // to what Qt reads (resources, files); other addresses pass unchanged.
    static QUrl resolveAppUri(const QUrl &uri);
    // Progress rings shown by all picture controls at once (at most 100).
    static int progressCount();

signals:
    void SourceChanged();
    void StretchChanged();
    void NineGridChanged();
    void AnimateGifChanged();
    void IsGifChanged();
    void CurrentUriChanged();
    void DisplaySourceChanged();
    void HasContentChanged();
    void PlayButtonVisibleChanged();
    void PlayButtonSizeChanged();
    void IsAnimatedBitmapChanged();
    void IsPlayingChanged();
    void ProgressActiveChanged();
    void ProgressSizeChanged();
    void CurrentSizeChanged();
    void DecodeSizeChanged();
    // An animated picture has opened.
    void BimapImageLoaded();
    void Tapped();
    void PointerEntered();
    void PointerExited();
    void PlayButtonTapped();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    // The pointer is followed only once someone listens for it: a list holds many pictures
    // that nobody asks about.
    void connectNotify(const QMetaMethod &signal) override;
    void hoverEnterEvent(QHoverEvent *event) override;
    void hoverLeaveEvent(QHoverEvent *event) override;

private:
    void SetSource(const QVariant &source);
    void SetSourceString(const QString &text);
    void SetSourceUri(const QUrl &uri);
    QCoro::Task<> LoadFromCacheAsync(QUrl uri, quint64 request, bool refresh);
    void RefreshSourceUri(const QUrl &uri);
    void SetImage(const QUrl &source);
    void ClearImage();
    QSizeF NormalizeSize(const QSizeF &size) const;
    void setDisplaySource(const QUrl &v);
    void setHasContent(bool v);
    void setIsAnimated(bool v);
    void setCurrentSize(const QSizeF &v);
    void updateDecodeSize();
    void ShowKnownImage();

    QVariant m_source;
    StretchMode m_stretch = StretchMode::Uniform;
    QMarginsF m_nineGrid;
    bool m_animateGif = false;
    bool m_isGif = false;
    bool m_isHttpSource = false;
    QUrl m_currentUri;
    QUrl m_displaySource;
    bool m_hasContent = false;
    // What shows is the file the cache knew, not yet confirmed by a look at the disk.
    bool m_shownKnown = false;
    bool m_playButtonVisible = false;
    QSizeF m_playButtonSize{48, 48};
    bool m_isAnimated = false;
    bool m_isPlaying = false;
    bool m_progressActive = false;
    QSizeF m_progressSize{40, 40};
    QSizeF m_currentSize{960, 960};
    QSize m_decodeSize{0, 0};
    // Every cache request gets a number; only the newest one's answer is applied.
    quint64 m_request = 0;
};

} // namespace Veltora::Controls
