/*
 * Builds preview and watch addresses from a checked video identifier and plays by passing the
 * watch address to Launcher. The shared resolver is made on first use under a mutex; callers
 * receive a shared_ptr, so one in use outlives its replacement.
 */
#include "VideoResolver.h"

#include "Launcher.h"

#include <QMutex>

namespace Veltora::Platform {

namespace {

QMutex g_lock;
std::shared_ptr<VideoResolver> g_resolver;

QString withoutTrailingSlash(QString base)
{
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

} // namespace

VideoResolver::~VideoResolver() = default;

bool VideoResolver::IsValidVideoId(const QString &videoId)
{
    if (videoId.size() != 11)
        return false;
    // Plain ASCII ranges are compared because QChar's letter tests also accept other alphabets;
    // "&" or "/" would alter the address the identifier is joined into.
    for (const QChar c : videoId) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
        if (!ok)
            return false;
    }
    return true;
}

std::shared_ptr<VideoResolver> VideoResolver::instance()
{
    QMutexLocker lock(&g_lock);
    if (!g_resolver)
        g_resolver = std::make_shared<BrowserVideoResolver>();
    return g_resolver;
}

void VideoResolver::setInstance(std::shared_ptr<VideoResolver> resolver)
{
    QMutexLocker lock(&g_lock);
    g_resolver = std::move(resolver);
}

BrowserVideoResolver::BrowserVideoResolver(QString thumbnailBase, QString watchBase)
    : m_thumbnailBase(withoutTrailingSlash(std::move(thumbnailBase)))
    , m_watchBase(withoutTrailingSlash(std::move(watchBase)))
{
}

QUrl BrowserVideoResolver::GetHighQualityThumbnailUri(const QString &videoId) const
{
    if (!IsValidVideoId(videoId))
        return {};
    return QUrl(m_thumbnailBase + QStringLiteral("/vi/") + videoId + QStringLiteral("/hqdefault.jpg"));
}

// The quality limit has no effect here, since the result is the watch page's address and not a
// media stream.
QCoro::Task<std::optional<VideoStream>> BrowserVideoResolver::GetVideoUriAsync(QString videoId, int)
{
    if (!IsValidVideoId(videoId))
        co_return std::nullopt;
    co_return VideoStream{QUrl(m_watchBase + QStringLiteral("/watch?v=") + videoId)};
}

QCoro::Task<bool> BrowserVideoResolver::PlayAsync(VideoStream stream)
{
    if (!stream.Uri.isValid() || stream.Uri.isEmpty())
        co_return false;
    const QUrl uri = stream.Uri;
    // True means that the handler or desktop accepted the address, not that playback has begun.
    co_return co_await Launcher::LaunchUriAsync(uri);
}

} // namespace Veltora::Platform
