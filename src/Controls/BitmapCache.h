#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QSizeF>
#include <QString>
#include <QUrl>

class QObject;
#include <chrono>
#include <memory>
#include <optional>

namespace Veltora::Controls {

// The disk cache every "http"/"https" picture passes through before it is
// shown. Per picture it keeps the download ("L.<hash>") and a copy scaled to fit
// 960 x 960 ("M.<hash>") in the folder "ImageCache" of the per-user cache
// folder. A file is fresh for CacheDuration after it was last written;
// requests for one picture made while its files are produced share that work.
// Interface thread only.
class BitmapCache
{
public:
    static constexpr int MAXRESOLUTION = 1920;
    static constexpr int MIDRESOLUTION = 960;
    static QString FOLDER_NAME(); // "ImageCache"

    // A file:// address of the cached file of the size class that maxWidth and
    // maxHeight select, or an empty address when that file does not exist after
    // the attempt to produce it. Throws only when the cache folder cannot be made.
    // When every request for a picture named its requester and all of them have gone, the
    // download of that picture ends: nothing waits on behalf of controls that went.
    static QCoro::Task<QUrl> GetImageUriAsync(QUrl uri, int maxWidth, int maxHeight,
                                              const QObject *requester = nullptr);
    // The file GetImageUriAsync last answered for the picture while it is still fresh, without
    // a look at the disk; empty when there is none. It may have gone since: ask as ever too.
    static QUrl KnownImageUri(const QUrl &uri, int maxWidth, int maxHeight);
    // The known files turned out gone or unreadable: the next request looks again.
    static void ForgetKnownImage(const QUrl &uri);

    // Deletes the cached files created before now minus duration (all without one).
    static QCoro::Task<> ClearCacheAsync(std::optional<std::chrono::milliseconds> duration = std::nullopt);

    static std::chrono::milliseconds CacheDuration();
    static void setCacheDuration(std::chrono::milliseconds duration);

    // Makes the "L" and "M" files of the picture fresh. The download ends early when
    // downloadOwner (if given) is destroyed.
    static QCoro::Task<> EnsureFilesAsync(QUrl uri, const QObject *downloadOwner = nullptr);
    // A missing file is out of date; otherwise its last write before the expiration date.
    static bool IsFileOutOfDate(const QString &filePath, const QDateTime &expirationDate);
    // The cache folder, created on demand; throws std::runtime_error when it cannot be.
    static QString EnsureCacheFolder();

    // Both size classes of one picture share the key.
    static QString BuildKey(const QUrl &uri);
    // "M.<n>" or "L.<n>", n the picture's address hash in decimal.
    static QString BuildFileName(const QUrl &uri, int maxWidth, int maxHeight);
    // The picture's address as hashed: host followed by path and query.
    static QString AddressText(const QUrl &uri);
    // The first eight bytes of the SHA-256 of the address text, as an unsigned number.
    static quint64 CreateAddressHash(const QUrl &uri);
    // The short additive hash of a text (kept for reference; far too collision-prone for names).
    static qint64 CreateHash64(const QString &text);
    static qint64 CreateHash64(const QUrl &uri);

    // True for the "M" class: width and height at most 960.
    static bool GetSizeLevel(const QSizeF &size);
    static QString GetPrefixName(double width, double height);

    // Productions started since the process began (for tests).
    static int productionsStarted();
};

} // namespace Veltora::Controls
