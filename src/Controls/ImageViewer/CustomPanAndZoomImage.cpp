/*
 * Holds the state of a zoomable picture and keeps its playing and play-button flags in step with
 * an inner picture control. The control is reached by property and signal names, so its C++ type
 * need not be known here. Changes made here go out through pushToPicture, and the control's own
 * changes return through pullFromPicture; the equality tests in the setters end the round trip.
 */
#include "Controls/ImageViewer/CustomPanAndZoomImage.h"

#include "data/Utility.h"

#include <QMetaMethod>
#include <QMetaProperty>

namespace Veltora::Controls {

CustomPanAndZoomImage::CustomPanAndZoomImage(QQuickItem *parent) : QQuickItem(parent) {}

void CustomPanAndZoomImage::setMySource(const QString &v)
{
    // A null source passes even when it is set again, so the signal is sent and the address is
    // worked out once more.
    if (m_mySource == v && !m_mySource.isNull())
        return;
    m_mySource = v;
    emit MySourceChanged();
    ApplySource();
}

void CustomPanAndZoomImage::ApplySource()
{
    const std::optional<QUrl> uri = Data::Utility::StrToUri(m_mySource);
    // Text that gives no address becomes an empty one, which clears the former source.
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

// BitmapChanged also serves the animated and playing flags, so a handler has to read all three to
// learn what changed.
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
    // Stored before the push: the picture's change signal calls back into this setter, which then
    // finds the same value and returns.
    m_isPlaying = v;
    pushToPicture();
    emit BitmapChanged();
}

void CustomPanAndZoomImage::setPlayButtonVisible(bool v)
{
    if (m_playButtonVisible == v)
        return;
    m_playButtonVisible = v;
    pushToPicture();
    emit PlayButtonVisibleChanged();
}

void CustomPanAndZoomImage::setPicture(QQuickItem *picture)
{
    if (m_picture == picture)
        return;
    // Without this, the former picture would go on changing the state here.
    if (m_picture)
        disconnect(m_picture, nullptr, this, nullptr);
    m_picture = picture;
    if (picture) {
        // Whatever the picture control changes by itself (another picture
        // started, its own play button) comes back here.
        const QMetaObject *mo = picture->metaObject();
        const QMetaMethod pull = metaObject()->method(metaObject()->indexOfSlot("pullFromPictureSlot()"));
        for (const char *name : {"IsPlaying", "PlayButtonVisible"}) {
            // An unknown name gives index -1 and an invalid property without a notify signal, so a
            // picture lacking it is skipped.
            const QMetaProperty prop = mo->property(mo->indexOfProperty(name));
            if (prop.hasNotifySignal())
                connect(picture, prop.notifySignal(), this, pull);
        }
        const int tapped = mo->indexOfSignal("PlayButtonTapped()");
        // Connects signal to signal, so the picture's tap is passed on without a slot in between.
        if (tapped >= 0)
            connect(picture, mo->method(tapped), this,
                    metaObject()->method(metaObject()->indexOfSignal("playButtonTapped()")));
        const int loaded = mo->indexOfSignal("BimapImageLoaded()");
        if (loaded >= 0)
            connect(picture, mo->method(loaded), this,
                    metaObject()->method(metaObject()->indexOfSlot("pictureLoadedSlot()")));
    }
    emit PictureChanged();
}

void CustomPanAndZoomImage::pushToPicture()
{
    if (!m_picture)
        return;
    // Values that already match are not written, which avoids needless change signals from the
    // picture.
    if (m_picture->property("IsPlaying").toBool() != m_isPlaying)
        m_picture->setProperty("IsPlaying", m_isPlaying);
    if (m_picture->property("PlayButtonVisible").toBool() != m_playButtonVisible)
        m_picture->setProperty("PlayButtonVisible", m_playButtonVisible);
}

void CustomPanAndZoomImage::pullFromPicture()
{
    if (!m_picture)
        return;
    setIsPlaying(m_picture->property("IsPlaying").toBool());
    setPlayButtonVisible(m_picture->property("PlayButtonVisible").toBool());
}

// setPicture finds this slot by its signature text, so renaming it would break the connection at
// run time and not in the build.
void CustomPanAndZoomImage::pullFromPictureSlot()
{
    pullFromPicture();
}

void CustomPanAndZoomImage::pictureLoadedSlot()
{
    // ImageEx sends this signal just for animated pictures, hence the fixed true.
    reportBitmapLoaded(m_picture && m_picture->property("HasContent").toBool(), true);
}

void CustomPanAndZoomImage::setGalleryIndex(int v)
{
    if (m_galleryIndex == v)
        return;
    m_galleryIndex = v;
    emit GalleryIndexChanged();
}

// Returns false, with nothing changed, when double taps are off. Otherwise singleTap is already
// false when the handlers run.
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
    // Both flags are set before BimapImageLoaded, so its handlers see the final state.
    // BitmapChanged can fire twice on the way, the first time with the old animated flag.
    setHasBitmap(fromAddress);
    setIsAnimated(animated);
    if (animated)
        emit BimapImageLoaded();
}

} // namespace Veltora::Controls
