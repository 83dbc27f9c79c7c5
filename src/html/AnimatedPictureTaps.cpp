/*
 * Decides what a tap on a picture or on its play button does, with one flag carried between the
 * two handlers. PlayButtonTapped sets it and the next PictureTapped clears it and returns false,
 * so the button's handler has to run first.
 */
#include "AnimatedPictureTaps.h"

#include "Controls/ImageEx.h"
#include "framework/Utils.h"

#include <QCursor>

namespace Veltora::Html {

void AnimatedPictureTaps::SetPictureCursor(QQuickItem *image)
{
    if (image)
        image->setCursor(Qt::PointingHandCursor);
}

void AnimatedPictureTaps::BimapImageLoaded(QQuickItem *image)
{
    if (auto *picture = qobject_cast<Controls::ImageEx *>(image))
        picture->setPlayButtonVisible(true);
}

void AnimatedPictureTaps::PlayButtonTapped(QQuickItem *image)
{
    // Set before the checks, so the next picture tap is swallowed even when no animation starts.
    _isPlayButtonTapped = true;
    auto *picture = qobject_cast<Controls::ImageEx *>(image);
    if (!picture || !picture->IsAnimatedBitmap() || picture->IsPlaying())
        return;
    // Has to come before StartPlaying, or it could stop this very picture.
    Controls::Utils::StopPlayingAllGifs();
    picture->setPlayButtonVisible(false);
    picture->StartPlaying();
}

bool AnimatedPictureTaps::PictureTapped(QQuickItem *image)
{
    if (_isPlayButtonTapped) {
        _isPlayButtonTapped = false;
        return false;
    }
    auto *picture = qobject_cast<Controls::ImageEx *>(image);
    if (picture && picture->IsAnimatedBitmap() && picture->IsPlaying()) {
        picture->StopPlaying();
        picture->setPlayButtonVisible(true);
        return false;
    }
    Controls::Utils::StopPlayingAllGifs();
    return true;
}

} // namespace Veltora::Html
