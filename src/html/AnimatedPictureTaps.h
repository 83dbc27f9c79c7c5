#pragma once

class QQuickItem;

namespace Veltora::Html {

// The play button and tap handling both text controls share for the pictures
// they show: a tap on the play button starts the animation and the picture tap
// that follows it is ignored once; a tap on a playing picture stops it.
class AnimatedPictureTaps
{
public:
    // Pictures show the hand cursor while the pointer is over them.
    static void SetPictureCursor(QQuickItem *image);
    // The picture turned out animated: its play button shows.
    static void BimapImageLoaded(QQuickItem *image);
    void PlayButtonTapped(QQuickItem *image);
    // Whether the tap on the picture is the control's to report (it started or
    // stopped nothing). Stops every playing animation when it is.
    bool PictureTapped(QQuickItem *image);

private:
    bool _isPlayButtonTapped = false;
};

} // namespace Veltora::Html
