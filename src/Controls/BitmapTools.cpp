/*
 * Fetches, checks, scales, loads and saves picture files, keeping decoding and disk work on worker
 * threads. The coroutines copy their arguments into a QtConcurrent job and await its future. A
 * uniform resize first measures the source, then either copies it unchanged or re-encodes it,
 * while a resize to a given size re-encodes straight away. Files are written through QSaveFile, so
 * a failed write leaves the previous target as it was. Failures come back as false or as a null
 * image. Jobs report their disk work to one process-wide observer guarded by a mutex.
 */
#include "BitmapTools.h"

#include "SizeExtensions.h"
#include "data/AppLogs.h"
#include "platform/Http.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMutex>
#include <QSaveFile>
#include <QThreadPool>
#include <QtConcurrent>
#include <atomic>
#include <cmath>

namespace Veltora::Controls {

namespace {

constexpr int MaxConcurrentReencodings = 10;

QMutex g_observerMutex;
std::function<void()> g_diskObserver;
// Lets noteDiskAccess skip the mutex while no observer is set. It is only a hint: g_diskObserver
// itself is read and replaced under the lock.
std::atomic<bool> g_observed{false};
// 96 dots per inch in dots per metre, as the image formats store it.
constexpr int DotsPerMeter96 = 3780;

// QSaveFile collects the bytes in a temporary file and puts it in place of the target on commit,
// so a reader sees the old file or the complete new one, never a part.
bool writeAtomically(const QString &path, const QByteArray &bytes)
{
    BitmapTools::noteDiskAccess();
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // A short write, as on a full disk, counts as a failure and must not be committed.
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

// Goes through writeAtomically because QFile::copy refuses an existing target. The target also
// gets a new write time, so BitmapCache counts the copy as fresh even when the source is old.
bool copyOver(const QString &source, const QString &target)
{
    BitmapTools::noteDiskAccess();
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    return writeAtomically(target, in.readAll());
}

QSize orientedSize(QImageReader &reader)
{
    const QSize raw = reader.size();
    // The Rotate90 bit is also set in the 270 degree and the mirrored quarter turns, so one test
    // covers every case that swaps the sides: 4000 x 3000 as stored becomes 3000 x 4000 as shown.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        return raw.transposed();
    return raw;
}

// Copied means the target is already written; only NeedsScaling leaves work for reencode and gives
// finalSize a meaning.
enum class Prepared { Failed, Copied, NeedsScaling };

struct Preparation
{
    Prepared outcome = Prepared::Failed;
    QSizeF finalSize;
};

Preparation prepareResize(const QString &source, const QString &target, int maxWidth, int maxHeight, bool fill)
{
    BitmapTools::noteDiskAccess();
    QImageReader reader(source);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return {};
    // Copied whole, since re-encoding reads a single image and would lose the animation.
    if (BitmapTools::IsGifImage(reader))
        return {copyOver(source, target) ? Prepared::Copied : Prepared::Failed, {}};
    const QSize oriented = orientedSize(reader);
    if (!oriented.isValid() || oriented.isEmpty())
        return {};
    const int w = oriented.width();
    const int h = oriented.height();
    // The box never exceeds the picture, so a small picture is not enlarged to the limits: 1200 x
    // 500 with limits of 960 x 960 gives a box of 960 x 500.
    const int boxW = std::min(maxWidth, w);
    const int boxH = std::min(maxHeight, h);
    const QSizeF picture(w, h);
    const QSizeF finalSize = fill ? SizeExtensions::ToUniformToFill(picture, boxW, boxH)
                                  : SizeExtensions::ToUniform(picture, boxW, boxH);
    if (finalSize.width() == w && finalSize.height() == h)
        return {copyOver(source, target) ? Prepared::Copied : Prepared::Failed, {}};
    return {Prepared::NeedsScaling, finalSize};
}

bool reencode(const QString &source, const QString &target, QSizeF finalSize)
{
    // Converting an infinite or NaN double to int is undefined, so such sizes stop here.
    if (!std::isfinite(finalSize.width()) || !std::isfinite(finalSize.height()))
        return false;
    BitmapTools::noteDiskAccess();
    // A very thin picture would round to nothing: keep at least one pixel.
    const int tw = std::max(1, int(finalSize.width()));
    const int th = std::max(1, int(finalSize.height()));
    QImageReader reader(source);
    reader.setAutoTransform(true);
    // Asked before read(), while the reader still stands at the start of the picture.
    const QByteArray format = reader.format();
    // The scaled size applies before the orientation is.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    // For a quarter turn the sides are swapped: a final 720 x 960 is requested as 960 x 720, and
    // the automatic transform then turns it upright.
    reader.setScaledSize(turned ? QSize(th, tw) : QSize(tw, th));
    const QImage image = reader.read();
    if (image.isNull())
        return false;

    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    static const QList<QByteArray> writableFormats = QImageWriter::supportedImageFormats();
    const bool writable = writableFormats.contains(format);
    // The format follows the source's content, not the target's name, as the cache's file names
    // carry no format ending. Formats Qt can read but not write become PNG.
    QImageWriter writer(&out, writable ? format : QByteArray("png"));
    if (writer.format() == "jpeg")
        writer.setQuality(90);
    if (!writer.write(image)) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

bool checkAndWrite(const QByteArray &body, const QString &filePath)
{
    BitmapTools::noteDiskAccess();
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Requires a size as well, because prepareResize cannot measure a picture without one. Only
    // the header is examined here, and the body is stored byte for byte.
    if (!reader.canRead() || !reader.size().isValid())
        return false;
    return writeAtomically(filePath, body);
}

} // namespace

QThreadPool *BitmapTools::reencodePool()
{
    // Created once, on first use, and kept until the process ends. Its thread limit bounds how
    // many pictures are decoded for resizing at a time.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(MaxConcurrentReencodings);
        return p;
    }();
    return pool;
}

void BitmapTools::setDiskObserverForTests(std::function<void()> observer)
{
    QMutexLocker lock(&g_observerMutex);
    g_observed = bool(observer);
    g_diskObserver = std::move(observer);
}

void BitmapTools::noteDiskAccess()
{
    if (!g_observed.load(std::memory_order_relaxed))
        return;
    // The observer runs on the calling thread with the mutex held, so it must not call
    // noteDiskAccess or replace itself: the mutex is not recursive.
    QMutexLocker lock(&g_observerMutex);
    if (g_diskObserver)
        g_diskObserver();
}

bool BitmapTools::IsGifImage(QImageReader &decoder)
{
    return decoder.format().compare("gif", Qt::CaseInsensitive) == 0;
}

QCoro::Task<bool> BitmapTools::DownloadImageAsync(QString filePath, QUrl uri, const QObject *owner)
{
    // The status is not examined: an error page fails the picture check.
    const Platform::HttpResponse response = co_await Platform::Http::getPicture(uri, owner);
    if (response.tooLarge)
        Data::AppLogs::WriteError(QStringLiteral("BitmapTools.DownloadImageAsync"), response.errorText);
    if (!response.transportOk() || response.body.isEmpty())
        co_return false;
    const QByteArray body = response.body;
    // Lambdas stay out of co_await expressions: GCC 12 mis-copies their captures there.
    QFuture<bool> written = QtConcurrent::run([body, filePath] { return checkAndWrite(body, filePath); });
    co_return co_await written;
}

namespace {
// The uniform resizes: fit within the bounds, or fill them (toFill).
QCoro::Task<bool> resizeUniform(QString sourceFile, QString targetFile, int maxWidth, int maxHeight, bool toFill)
{
    // One trip to the re-encoding pool: measuring and re-encoding go together.
    QFuture<bool> done = QtConcurrent::run(BitmapTools::reencodePool(), [=] {
        const Preparation p = prepareResize(sourceFile, targetFile, maxWidth, maxHeight, toFill);
        if (p.outcome != Prepared::NeedsScaling)
            return p.outcome == Prepared::Copied;
        return reencode(sourceFile, targetFile, p.finalSize);
    });
    co_return co_await done;
}
} // namespace

QCoro::Task<bool> BitmapTools::ResizeImageUniformAsync(QString sourceFile, QString targetFile, int maxWidth, int maxHeight)
{
    return resizeUniform(std::move(sourceFile), std::move(targetFile), maxWidth, maxHeight, false);
}

QCoro::Task<bool> BitmapTools::ResizeImageUniformToFillAsync(QString sourceFile, QString targetFile, int maxWidth, int maxHeight)
{
    return resizeUniform(std::move(sourceFile), std::move(targetFile), maxWidth, maxHeight, true);
}

// Takes the size as given: proportions are not kept, enlarging is possible, and GIFs are
// re-encoded instead of copied.
QCoro::Task<bool> BitmapTools::ResizeImageAsync(QString sourceFile, QString targetFile, QSizeF finalSize)
{
    QFuture<bool> done = QtConcurrent::run(reencodePool(), [=] { return reencode(sourceFile, targetFile, finalSize); });
    co_return co_await done;
}

QByteArray WriteableBitmapExtensions::GetEncoderId(const QString &fileName)
{
    // Drops the folders first, so a dot in a folder name is not taken for an ending: "a.b/photo"
    // has none and yields "png".
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot >= 0 ? name.mid(dot) : QString();
    if (ext == QLatin1String(".bmp") || ext == QLatin1String(".dib"))
        return "bmp";
    if (ext == QLatin1String(".tiff") || ext == QLatin1String(".tif"))
        return "tiff";
    if (ext == QLatin1String(".gif"))
        return "gif";
    if (ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg") || ext == QLatin1String(".jpe")
        || ext == QLatin1String(".jfif") || ext == QLatin1String(".jif"))
        return "jpeg";
    if (ext == QLatin1String(".hdp") || ext == QLatin1String(".jxr") || ext == QLatin1String(".wdp"))
        return "jxr";
    return "png";
}

QCoro::Task<bool> WriteableBitmapExtensions::SaveAsync(QImage writeableBitmap, QString outputFile)
{
    const QByteArray wanted = GetEncoderId(outputFile);
    QFuture<bool> saved = QtConcurrent::run([writeableBitmap, outputFile, wanted] {
        BitmapTools::noteDiskAccess();
        if (writeableBitmap.isNull())
            return false;
        QImage image = writeableBitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Changes only the converted copy; QImage detaches on write, so the caller's picture keeps
        // its own resolution.
        image.setDotsPerMeterX(DotsPerMeter96);
        image.setDotsPerMeterY(DotsPerMeter96);
        // Without a writer for the wanted format, the file keeps its requested name but holds PNG
        // data.
        const QByteArray format = QImageWriter::supportedImageFormats().contains(wanted) ? wanted : QByteArray("png");
        QSaveFile out(outputFile);
        if (!out.open(QIODevice::WriteOnly))
            return false;
        QImageWriter writer(&out, format);
        if (!writer.write(image)) {
            out.cancelWriting();
            return false;
        }
        return out.commit();
    });
    co_return co_await saved;
}

QCoro::Task<QImage> WriteableBitmapExtensions::LoadAsync(QString storageFile)
{
    QFuture<QImage> loaded = QtConcurrent::run([storageFile] {
        BitmapTools::noteDiskAccess();
        QImageReader reader(storageFile);
        reader.setAutoTransform(true);
        QImage image = reader.read();
        if (image.isNull())
            return image;
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    });
    co_return co_await loaded;
}

} // namespace Veltora::Controls
