#pragma once

#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QUrl>

namespace Veltora::Controls {

// The picture element of a gallery item. Its QML part shows Source through the
// picture control and reports whether the loaded picture is animated; the
// viewer drives playing and the play button through the properties below.
class CustomPanAndZoomImage : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QString MySource READ MySource WRITE setMySource NOTIFY MySourceChanged)
    Q_PROPERTY(QUrl Source READ Source NOTIFY SourceChanged)
    Q_PROPERTY(bool singleTap READ singleTap WRITE setSingleTap NOTIFY singleTapChanged)
    Q_PROPERTY(bool CanDoubleTap READ CanDoubleTap WRITE setCanDoubleTap NOTIFY CanDoubleTapChanged)
    Q_PROPERTY(bool IsInVerticalSwipe MEMBER m_isInVerticalSwipe)
    Q_PROPERTY(bool IsInHorizontalSwipe MEMBER m_isInHorizontalSwipe)
    // The loaded bitmap: shown from an address, animated, playing.
    Q_PROPERTY(bool HasBitmap READ HasBitmap WRITE setHasBitmap NOTIFY BitmapChanged)
    Q_PROPERTY(bool IsAnimated READ IsAnimated WRITE setIsAnimated NOTIFY BitmapChanged)
    Q_PROPERTY(bool IsPlaying READ IsPlaying WRITE setIsPlaying NOTIFY BitmapChanged)
    Q_PROPERTY(bool PlayButtonVisible READ PlayButtonVisible WRITE setPlayButtonVisible NOTIFY PlayButtonVisibleChanged)
    // Position of its item in the gallery.
    Q_PROPERTY(int GalleryIndex READ GalleryIndex WRITE setGalleryIndex NOTIFY GalleryIndexChanged)
    // The picture control that shows it; playing and the play button are kept
    // in step with it both ways.
    Q_PROPERTY(QQuickItem *ShownBy READ Picture WRITE setPicture NOTIFY PictureChanged)
public:
    explicit CustomPanAndZoomImage(QQuickItem *parent = nullptr);

    QString MySource() const { return m_mySource; }
    void setMySource(const QString &v);
    QUrl Source() const { return m_source; }
    bool singleTap() const { return m_singleTap; }
    void setSingleTap(bool v);
    bool CanDoubleTap() const { return m_canDoubleTap; }
    void setCanDoubleTap(bool v);
    bool HasBitmap() const { return m_hasBitmap; }
    void setHasBitmap(bool v);
    bool IsAnimated() const { return m_isAnimated; }
    void setIsAnimated(bool v);
    bool IsPlaying() const { return m_isPlaying; }
    void setIsPlaying(bool v);
    bool PlayButtonVisible() const { return m_playButtonVisible; }
    void setPlayButtonVisible(bool v);
    QQuickItem *Picture() const { return m_picture; }
    void setPicture(QQuickItem *picture);
    int GalleryIndex() const { return m_galleryIndex; }
    void setGalleryIndex(int v);

    // Converts MySource as the picture control takes addresses.
    void ApplySource();
    void Hide() {}

    // The double-tap hook: only while double taps are allowed. Returns
    // whether it was processed.
    Q_INVOKABLE bool OnDoubleTapped(QPointF position);
    // The QML part: an animated picture has opened.
    Q_INVOKABLE void reportBitmapLoaded(bool fromAddress, bool animated);

signals:
    void MySourceChanged();
    void SourceChanged();
    void singleTapChanged();
    void CanDoubleTapChanged();
    void BitmapChanged();
    void PlayButtonVisibleChanged();
    void GalleryIndexChanged();
    void PictureChanged();
    void ImageDoubleTapped(QPointF position);
    void BimapImageLoaded();
    // The play button of the picture control was tapped (for QML).
    void playButtonTapped();

private slots:
    void pullFromPictureSlot();
    void pictureLoadedSlot();

private:
    QString m_mySource;
    QUrl m_source;
    bool m_singleTap = true;
    bool m_canDoubleTap = true;
    bool m_isInVerticalSwipe = false;
    bool m_isInHorizontalSwipe = false;
    bool m_hasBitmap = false;
    bool m_isAnimated = false;
    bool m_isPlaying = false;
    bool m_playButtonVisible = false;
    int m_galleryIndex = -1;
    QPointer<QQuickItem> m_picture;
    void pushToPicture();
    void pullFromPicture();
};

} // namespace Veltora::Controls
