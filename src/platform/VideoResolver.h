#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

namespace Veltora::Platform {

// A playable form of an embedded video.
struct VideoStream
{
    QUrl Uri;
};

// Finds the preview picture and a playable stream of an embedded video, and
// plays it. No video service is reached from here: the default resolver builds
// the addresses and plays by opening the video's page in the browser.
class VideoResolver
{
public:
    virtual ~VideoResolver();

    // A video identifier: exactly 11 characters of A-Z, a-z, 0-9, "_" and "-".
    // Nothing else ever goes into an address.
    static bool IsValidVideoId(const QString &videoId);

    // The high-quality preview picture's address (only built, never fetched);
    // empty for an identifier that is not valid.
    virtual QUrl GetHighQualityThumbnailUri(const QString &videoId) const = 0;
    // A stream of the video of at most maxQuality lines; nullopt when there is none.
    virtual QCoro::Task<std::optional<VideoStream>> GetVideoUriAsync(QString videoId, int maxQuality) = 0;
    // Plays a stream this resolver gave; false when it could not.
    virtual QCoro::Task<bool> PlayAsync(VideoStream stream) = 0;

    static std::shared_ptr<VideoResolver> instance();
    // nullptr restores the default resolver.
    static void setInstance(std::shared_ptr<VideoResolver> resolver);
};

// The default: previews from the video service's picture host, playback in the
// browser through the launcher.
class BrowserVideoResolver : public VideoResolver
{
public:
    explicit BrowserVideoResolver(QString thumbnailBase = QStringLiteral("https://img.youtube.com"),
                                  QString watchBase = QStringLiteral("https://www.youtube.com"));

    QUrl GetHighQualityThumbnailUri(const QString &videoId) const override;
    QCoro::Task<std::optional<VideoStream>> GetVideoUriAsync(QString videoId, int maxQuality) override;
    QCoro::Task<bool> PlayAsync(VideoStream stream) override;

private:
    QString m_thumbnailBase;
    QString m_watchBase;
};

} // namespace Veltora::Platform
