/*
 * Turns a video identifier into a preview address, and taps into playback or a launch of another
 * application. The controls wait for Image_ImageOpened, which the markup calls once the picture
 * has loaded. Both tap handlers start a coroutine that hides the play button, shows progress,
 * works from a local copy of the identifier and restores the state afterwards if the item still
 * exists.
 */
#include "VideoItem.h"

#include "platform/Launcher.h"
#include "platform/VideoResolver.h"

#include <QPointer>

namespace Veltora::Controls {

using Platform::VideoResolver;

VideoItem::VideoItem(QQuickItem *parent)
    : QQuickItem(parent)
{
}

QUrl VideoItem::openWithUri(const QString &videoId)
{
    if (!VideoResolver::IsValidVideoId(videoId))
        return {};
    // For "abcdefghijk" this gives "vnd.youtube:abcdefghijk"; an identifier that fails the check
    // gives an empty QUrl.
    return QUrl(QStringLiteral("vnd.youtube:") + videoId);
}

void VideoItem::setVideoID(const QString &v)
{
    if (m_videoId == v)
        return;
    m_videoId = v;
    emit VideoIDChanged();
    OnVideoIDChanged();
}

void VideoItem::OnVideoIDChanged()
{
    // An identifier that is not one gives no preview (and so no controls).
    setPreviewSource(VideoResolver::instance()->GetHighQualityThumbnailUri(m_videoId));
}

void VideoItem::Image_ImageOpened()
{
    setControlsVisible(true);
    setPlayButtonVisible(true);
}

void VideoItem::PlayTap_Tapped()
{
    PlayTapAsync();
}

QCoro::Task<> VideoItem::PlayTapAsync()
{
    // The item can be destroyed while the coroutine is suspended, so the members are used again
    // only after this pointer has been checked.
    QPointer<VideoItem> self(this);
    setPlayButtonVisible(false);
    setProgressActive(true);
    const QString id = m_videoId;
    bool played = false;
    if (VideoResolver::IsValidVideoId(id)) {
        try {
            const std::shared_ptr<VideoResolver> resolver = VideoResolver::instance();
            const std::optional<Platform::VideoStream> stream = co_await resolver->GetVideoUriAsync(id, MaxQuality);
            // Playback is not started for an item that went away while the stream was being looked
            // up. Without a stream, played stays false.
            if (stream && self) {
                const Platform::VideoStream s = *stream;
                played = co_await resolver->PlayAsync(s);
            }
        } catch (...) {
            played = false;
        }
    }
    if (!self)
        co_return;
    setProgressActive(false);
    // Playback left the item (nothing plays in place): the preview can be played again.
    // After a failure the button stays hidden; the "open with" link still works.
    if (played)
        setPlayButtonVisible(true);
}

void VideoItem::OpenWith_Tapped()
{
    OpenWithAsync();
}

QCoro::Task<> VideoItem::OpenWithAsync()
{
    QPointer<VideoItem> self(this);
    setPlayButtonVisible(false);
    setProgressActive(true);
    const QString id = m_videoId;
    if (VideoResolver::IsValidVideoId(id)) {
        try {
            const std::shared_ptr<VideoResolver> resolver = VideoResolver::instance();
            // The stream is not used; without one the video is not handed over.
            const std::optional<Platform::VideoStream> stream = co_await resolver->GetVideoUriAsync(id, MaxQuality);
            if (stream) {
                // Only locals are used here, so the launch goes ahead even if the item is already
                // gone.
                const QUrl uri = openWithUri(id);
                co_await Platform::Launcher::LaunchUriAsync(uri);
            }
        } catch (...) {
        }
    }
    if (!self)
        co_return;
    setProgressActive(false);
    // Unlike after PlayTapAsync, the button returns whatever the outcome: a bad identifier, no
    // stream and an exception all end here.
    setPlayButtonVisible(true);
}

void VideoItem::setPreviewSource(const QUrl &v)
{
    if (m_previewSource == v)
        return;
    m_previewSource = v;
    emit PreviewSourceChanged();
}

void VideoItem::setControlsVisible(bool v)
{
    if (m_controlsVisible == v)
        return;
    m_controlsVisible = v;
    emit ControlsVisibleChanged();
}

void VideoItem::setPlayButtonVisible(bool v)
{
    if (m_playButtonVisible == v)
        return;
    m_playButtonVisible = v;
    emit PlayButtonVisibleChanged();
}

void VideoItem::setProgressActive(bool v)
{
    if (m_progressActive == v)
        return;
    m_progressActive = v;
    emit ProgressActiveChanged();
}

} // namespace Veltora::Controls
