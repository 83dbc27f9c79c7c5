#include "BitmapCache.h"

#include "BitmapTools.h"
#include "platform/AppData.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QPointer>
#include <QtConcurrent>
#include <QtEndian>
#include <stdexcept>

namespace Veltora::Controls {

namespace Detail {

// What the folder holds of one picture, read on a worker thread.
struct PictureFiles
{
    QString folder;      // empty when the cache folder cannot be made
    QString mainFile;    // the download ("L")
    QString resizedFile; // the copy that fits 960 x 960 ("M")
    QDateTime mainWritten, resizedWritten; // invalid for a missing file

    bool outOfDate(const QDateTime &written, const QDateTime &expirationDate) const
    {
        return !written.isValid() || written < expirationDate;
    }
};

// One production of a picture's files that several requests wait for.
class CacheProduction : public QObject
{
    Q_OBJECT
public:
    bool done = false;
    // The picture's files once the production ended.
    PictureFiles files;
    // Destroyed to end the download.
    std::unique_ptr<QObject> downloadOwner = std::make_unique<QObject>();
    QList<QPointer<const QObject>> requesters;
    // A request without a requester has no lifetime to watch, so once one has joined, the download
    // is never cancelled.
    bool anonymousRequest = false;

    // Qt clears QPointers before it emits destroyed, so the object now dying already counts as
    // gone. The download ends only when no requester is left.
    void requesterGone()
    {
        if (anonymousRequest || !downloadOwner)
            return;
        for (const auto &r : std::as_const(requesters))
            if (r)
                return;
        downloadOwner.reset();
    }
signals:
    void finished();
};

} // namespace Detail

namespace {

using Detail::CacheProduction;

std::chrono::milliseconds g_cacheDuration = std::chrono::hours(24);
// Pictures whose files are being produced, by key. Interface thread only, so no lock.
QHash<QString, std::shared_ptr<CacheProduction>> g_running;
int g_productions = 0;
// What the folder was last seen to hold of each picture, by key: a card that scrolls back into
// sight shows its file in the frame that makes it, while the look at the disk runs as ever.
// Interface thread only.
QHash<QString, Detail::PictureFiles> g_known;
constexpr qsizetype MaxKnown = 4096;

QString filePath(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}

// Files written before this are out of date.
QDateTime expirationDate()
{
    return QDateTime::currentDateTime().addMSecs(-g_cacheDuration.count());
}

QDateTime lastWritten(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() ? info.lastModified() : QDateTime();
}

// Reads what the folder holds of the picture. Off the interface thread: a file check can wait
// on the disk for as long as the disk likes.
QCoro::Task<Detail::PictureFiles> inspectAsync(QUrl uri)
{
    const QString mainName = BitmapCache::BuildFileName(uri, BitmapCache::MAXRESOLUTION, BitmapCache::MAXRESOLUTION);
    const QString resizedName = BitmapCache::BuildFileName(uri, BitmapCache::MIDRESOLUTION, BitmapCache::MIDRESOLUTION);
    QFuture<Detail::PictureFiles> read = QtConcurrent::run([mainName, resizedName] {
        BitmapTools::noteDiskAccess();
        Detail::PictureFiles files;
        try {
            files.folder = BitmapCache::EnsureCacheFolder();
        } catch (...) {
            return files;
        }
        files.mainFile = filePath(files.folder, mainName);
        files.resizedFile = filePath(files.folder, resizedName);
        files.mainWritten = lastWritten(files.mainFile);
        files.resizedWritten = lastWritten(files.resizedFile);
        return files;
    });
    co_return co_await read;
}

// Makes the picture's files fresh and says what the folder then holds. Throws when the cache
// folder cannot be made.
QCoro::Task<Detail::PictureFiles> ensureFiles(QUrl uri, const QObject *downloadOwner)
{
    const QDateTime expired = expirationDate();
    // The owner may go while the folder is read: then there is nothing to download for.
    const bool owned = downloadOwner != nullptr;
    const QPointer<const QObject> owner(downloadOwner);
    Detail::PictureFiles files = co_await inspectAsync(uri);
    if (files.folder.isEmpty())
        throw std::runtime_error("the image cache folder cannot be created");
    bool changed = false;
    if (files.outOfDate(files.mainWritten, expired)) {
        // A failed renewal keeps whatever was there before, stale or not.
        if (owned && !owner)
            co_return files;
        if (!co_await BitmapTools::DownloadImageAsync(files.mainFile, uri, owner.data()))
            co_return files;
        changed = true;
    }
    if (files.outOfDate(files.resizedWritten, expired)) {
        const QString source = files.mainFile;
        const QString target = files.resizedFile;
        if (!co_await BitmapTools::ResizeImageUniformAsync(source, target, BitmapCache::MIDRESOLUTION,
                                                            BitmapCache::MIDRESOLUTION)) {
            QFuture<void> removed = QtConcurrent::run([target] {
                BitmapTools::noteDiskAccess();
                QFile::remove(target);
            });
            co_await removed;
        }
        changed = true;
    }
    if (changed)
        files = co_await inspectAsync(uri);
    co_return files;
}

// The files of a picture, known fresh without a look at the disk; null when not known so.
const Detail::PictureFiles *knownFresh(const QString &key)
{
    const auto found = g_known.constFind(key);
    // Also gone with the folder it was in (the data folder moved).
    if (found == g_known.cend() || found->folder != filePath(Platform::AppData::localCacheFolderPath(), BitmapCache::FOLDER_NAME()))
        return nullptr;
    const QDateTime expired = expirationDate();
    if (found->outOfDate(found->mainWritten, expired) || found->outOfDate(found->resizedWritten, expired))
        return nullptr;
    return &*found;
}

void remember(const QString &key, const Detail::PictureFiles &files)
{
    if (files.folder.isEmpty() || !files.mainWritten.isValid() || !files.resizedWritten.isValid()) {
        g_known.remove(key);
        return;
    }
    if (g_known.size() >= MaxKnown && !g_known.contains(key))
        g_known.clear();
    g_known.insert(key, files);
}

} // namespace

QString BitmapCache::FOLDER_NAME()
{
    return QStringLiteral("ImageCache");
}

std::chrono::milliseconds BitmapCache::CacheDuration()
{
    return g_cacheDuration;
}

void BitmapCache::setCacheDuration(std::chrono::milliseconds duration)
{
    g_cacheDuration = duration;
}

int BitmapCache::productionsStarted()
{
    return g_productions;
}

QString BitmapCache::EnsureCacheFolder()
{
    BitmapTools::noteDiskAccess();
    const QString base = Platform::AppData::localCacheFolder();
    const QString folder = filePath(base, FOLDER_NAME());
    if (base.isEmpty() || !QDir().mkpath(folder))
        throw std::runtime_error("the image cache folder cannot be created");
    return folder;
}

// Scheme, port and fragment are left out, so addresses differing only in these share one cached
// picture. Host h, path /a.png and query x=1 give h/a.png?x=1.
QString BitmapCache::AddressText(const QUrl &uri)
{
    QString path = uri.path(QUrl::FullyEncoded);
    if (path.isEmpty())
        path = QStringLiteral("/");
    QString text = uri.host(QUrl::FullyEncoded) + path;
    if (uri.hasQuery())
        text += QLatin1Char('?') + uri.query(QUrl::FullyEncoded);
    return text;
}

// Takes the first eight bytes of the digest as a big-endian number: bytes 0 0 0 0 0 0 1 2 would
// give 258.
quint64 BitmapCache::CreateAddressHash(const QUrl &uri)
{
    const QByteArray digest = QCryptographicHash::hash(AddressText(uri).toUtf8(), QCryptographicHash::Sha256);
    return qFromBigEndian<quint64>(digest.constData());
}

// Starts from the byte count and adds each byte shifted by five more bits, wrapping at 56. For
// "ab" that is 2 + 97 + 98 * 32 = 3235, while "ba" gives 3204. BuildKey does not use this sum.
qint64 BitmapCache::CreateHash64(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    quint64 h = quint64(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        h += quint64(quint8(bytes[i])) << ((i * 5) % 56);
    return qint64(h);
}

qint64 BitmapCache::CreateHash64(const QUrl &uri)
{
    return CreateHash64(AddressText(uri));
}

QString BitmapCache::BuildKey(const QUrl &uri)
{
    return QString::number(CreateAddressHash(uri));
}

// Both sides must fit, the limit included; one larger side is enough for L.
QString BitmapCache::GetPrefixName(double width, double height)
{
    return width <= MIDRESOLUTION && height <= MIDRESOLUTION ? QStringLiteral("M") : QStringLiteral("L");
}

// The requested size only selects the prefix, so requests of many sizes share two files per
// picture.
QString BitmapCache::BuildFileName(const QUrl &uri, int maxWidth, int maxHeight)
{
    return GetPrefixName(maxWidth, maxHeight) + QLatin1Char('.') + BuildKey(uri);
}

bool BitmapCache::GetSizeLevel(const QSizeF &size)
{
    return size.width() <= MIDRESOLUTION && size.height() <= MIDRESOLUTION;
}

bool BitmapCache::IsFileOutOfDate(const QString &path, const QDateTime &expirationDate)
{
    BitmapTools::noteDiskAccess();
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return true;
    return info.lastModified() < expirationDate;
}

QUrl BitmapCache::KnownImageUri(const QUrl &uri, int maxWidth, int maxHeight)
{
    const Detail::PictureFiles *known = knownFresh(BuildKey(uri));
    if (!known)
        return QUrl();
    return QUrl::fromLocalFile(GetSizeLevel(QSizeF(maxWidth, maxHeight)) ? known->resizedFile : known->mainFile);
}

void BitmapCache::ForgetKnownImage(const QUrl &uri)
{
    g_known.remove(BuildKey(uri));
}

QCoro::Task<> BitmapCache::EnsureFilesAsync(QUrl uri, const QObject *downloadOwner)
{
    co_await ensureFiles(uri, downloadOwner);
}

namespace {

QCoro::Task<> runProduction(std::shared_ptr<CacheProduction> production, QUrl uri, QString key)
{
    try {
        production->files = co_await ensureFiles(uri, production->downloadOwner.get());
    } catch (...) {
        // Every waiter answers from what exists in the folder: nothing.
    }
    production->done = true;
    remember(key, production->files);
    // A later request starts afresh (this one may have ended early for want of requesters).
    if (g_running.value(key) == production)
        g_running.remove(key);
    emit production->finished();
}

} // namespace

QCoro::Task<QUrl> BitmapCache::GetImageUriAsync(QUrl uri, int maxWidth, int maxHeight, const QObject *requester)
{
    const QString key = BuildKey(uri);
    std::shared_ptr<CacheProduction> production = g_running.value(key);
    const bool starts = !production;
    if (starts) {
        production = std::make_shared<CacheProduction>();
        g_running.insert(key, production);
        ++g_productions;
    }
    if (requester) {
        production->requesters.append(QPointer<const QObject>(requester));
        std::weak_ptr<CacheProduction> weak = production;
        QObject::connect(requester, &QObject::destroyed, production.get(), [weak]() {
            if (auto p = weak.lock())
                p->requesterGone();
        });
    } else {
        production->anonymousRequest = true;
    }
    if (starts)
        runProduction(production, uri, key);
    if (!production->done)
        co_await qCoro(production.get(), &CacheProduction::finished);
    if (g_running.value(key) == production)
        g_running.remove(key);

    const Detail::PictureFiles &files = production->files;
    const bool large = !GetSizeLevel(QSizeF(maxWidth, maxHeight));
    if (large ? files.mainWritten.isValid() : files.resizedWritten.isValid())
        co_return QUrl::fromLocalFile(large ? files.mainFile : files.resizedFile);
    if (files.folder.isEmpty())
        throw std::runtime_error("the image cache folder cannot be created");
    co_return QUrl();
}

QCoro::Task<> BitmapCache::ClearCacheAsync(std::optional<std::chrono::milliseconds> duration)
{
    BitmapTools::noteDiskAccess();
    // Whatever is removed below must be looked for again.
    g_known.clear();
    const qint64 d = duration ? duration->count() : 0;
    const QDateTime expirationDate = QDateTime::currentDateTime().addMSecs(-d);
    QString folder;
    try {
        folder = EnsureCacheFolder();
    } catch (...) {
        co_return;
    }
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &file : files) {
        // Creation time where the file system keeps one.
        QDateTime created = file.birthTime();
        if (!created.isValid())
            created = file.lastModified();
        if (created < expirationDate)
            QFile::remove(file.absoluteFilePath());
    }
    co_return;
}

} // namespace Veltora::Controls

#include "BitmapCache.moc"
