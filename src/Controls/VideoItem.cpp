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
}

void VideoItem::PlayTap_Tapped()
{
    // One tap at a time: a second one while the first runs changes nothing.
    if (m_progressActive)
        return;
    PlayTapAsync();
}

QCoro::Task<> VideoItem::PlayTapAsync()
{
    QPointer<VideoItem> self(this);
    setMessage(QString());
    setPlayButtonVisible(false);
    setProgressActive(true);
    const QString id = m_videoId;
    const bool valid = VideoResolver::IsValidVideoId(id);
    bool played = false;
    if (valid) {
        try {
            const std::shared_ptr<VideoResolver> resolver = VideoResolver::instance();
            const std::optional<Platform::VideoStream> stream = co_await resolver->GetVideoUriAsync(id, MaxQuality);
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
    // The glyph always comes back: the video can be tried again.
    setPlayButtonVisible(true);
    if (!played)
        setMessage(valid ? openFailedText() : unavailableText());
}

void VideoItem::OpenWith_Tapped()
{
    if (m_progressActive)
        return;
    OpenWithAsync();
}

QCoro::Task<> VideoItem::OpenWithAsync()
{
    QPointer<VideoItem> self(this);
    setMessage(QString());
    setPlayButtonVisible(false);
    setProgressActive(true);
    const QString id = m_videoId;
    const bool valid = VideoResolver::IsValidVideoId(id);
    bool opened = false;
    if (valid) {
        try {
            const std::shared_ptr<VideoResolver> resolver = VideoResolver::instance();
            // The stream is not used; without one the video is not handed over.
            const std::optional<Platform::VideoStream> stream = co_await resolver->GetVideoUriAsync(id, MaxQuality);
            if (stream) {
                const QUrl uri = openWithUri(id);
                opened = co_await Platform::Launcher::LaunchUriAsync(uri);
            }
        } catch (...) {
            opened = false;
        }
    }
    if (!self)
        co_return;
    setProgressActive(false);
    setPlayButtonVisible(true);
    if (!opened)
        setMessage(valid ? openFailedText() : unavailableText());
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

void VideoItem::setMessage(const QString &v)
{
    if (m_message == v)
        return;
    m_message = v;
    emit MessageChanged();
}

} // namespace Veltora::Controls
