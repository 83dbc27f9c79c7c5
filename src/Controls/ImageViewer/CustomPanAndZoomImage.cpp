#include "Controls/ImageViewer/CustomPanAndZoomImage.h"

#include "data/Utility.h"

namespace Veltora::Controls {

CustomPanAndZoomImage::CustomPanAndZoomImage(QQuickItem *parent) : QQuickItem(parent) {}

void CustomPanAndZoomImage::setMySource(const QString &v)
{
    if (m_mySource == v && !m_mySource.isNull())
        return;
    m_mySource = v;
    emit MySourceChanged();
    ApplySource();
}

void CustomPanAndZoomImage::ApplySource()
{
    const std::optional<QUrl> uri = Data::Utility::StrToUri(m_mySource);
    const QUrl next = uri.value_or(QUrl());
    if (next == m_source)
        return;
    m_source = next;
    emit SourceChanged();
}

void CustomPanAndZoomImage::setSingleTap(bool v)
{
    if (m_singleTap == v)
        return;
    m_singleTap = v;
    emit singleTapChanged();
}

void CustomPanAndZoomImage::setCanDoubleTap(bool v)
{
    if (m_canDoubleTap == v)
        return;
    m_canDoubleTap = v;
    emit CanDoubleTapChanged();
}

void CustomPanAndZoomImage::setHasBitmap(bool v)
{
    if (m_hasBitmap == v)
        return;
    m_hasBitmap = v;
    emit BitmapChanged();
}

void CustomPanAndZoomImage::setIsAnimated(bool v)
{
    if (m_isAnimated == v)
        return;
    m_isAnimated = v;
    emit BitmapChanged();
}

void CustomPanAndZoomImage::setIsPlaying(bool v)
{
    if (m_isPlaying == v)
        return;
    m_isPlaying = v;
    emit BitmapChanged();
}

void CustomPanAndZoomImage::setPlayButtonVisible(bool v)
{
    if (m_playButtonVisible == v)
        return;
    m_playButtonVisible = v;
    emit PlayButtonVisibleChanged();
}

void CustomPanAndZoomImage::setGalleryIndex(int v)
{
    if (m_galleryIndex == v)
        return;
    m_galleryIndex = v;
    emit GalleryIndexChanged();
}

bool CustomPanAndZoomImage::OnDoubleTapped(QPointF position)
{
    if (!m_canDoubleTap)
        return false;
    setSingleTap(false);
    emit ImageDoubleTapped(position);
    return true;
}

void CustomPanAndZoomImage::reportBitmapLoaded(bool fromAddress, bool animated)
{
    setHasBitmap(fromAddress);
    setIsAnimated(animated);
    if (animated)
        emit BimapImageLoaded();
}

} // namespace Veltora::Controls
