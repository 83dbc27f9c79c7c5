#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <functional>

class QImageReader;
class QObject;
class QThreadPool;

namespace Veltora::Controls {

// Picture plumbing for the image cache: downloading into a file, scaling a
// file into another one. Decoding, encoding and file writes run on thread
// pools; the tasks resume on the interface thread.
class BitmapTools
{
public:
    // Downloads the picture at uri into filePath. True when the body is a
    // picture and was written. The target is replaced atomically only on
    // success, so a failed renewal keeps the earlier file and a crash leaves
    // at most a stray temporary file, never a half-written target. The download ends
    // when owner (if given) is destroyed.
    static QCoro::Task<bool> DownloadImageAsync(QString filePath, QUrl uri, const QObject *owner = nullptr);

    // Writes into targetFile the picture of sourceFile scaled to fit within
    // maxWidth x maxHeight, aspect kept, never enlarged. A GIF, or a picture
    // that already fits, is copied byte for byte. False on failure.
    static QCoro::Task<bool> ResizeImageUniformAsync(QString sourceFile, QString targetFile, int maxWidth, int maxHeight);
    // The same with the scale that covers the box.
    static QCoro::Task<bool> ResizeImageUniformToFillAsync(QString sourceFile, QString targetFile, int maxWidth, int maxHeight);
    // Re-encodes the picture of sourceFile into targetFile at finalSize (the
    // fractions dropped), in the source's own format where Qt can write it,
    // else PNG. At most ten of these run at once in the process.
    static QCoro::Task<bool> ResizeImageAsync(QString sourceFile, QString targetFile, QSizeF finalSize);

    static bool IsGifImage(QImageReader &decoder);

    // The pool of re-encodings (ten threads).
    static QThreadPool *reencodePool();

    // Every touch of the disk by the picture cache and these tools (a file checked, read or
    // written, a picture decoded or encoded) calls the observer on the thread that touches it,
    // so that tests can tell where the work runs. None is set outside tests.
    static void setDiskObserverForTests(std::function<void()> observer);
    static void noteDiskAccess();
};

// Saving and loading in-memory bitmaps by file extension.
class WriteableBitmapExtensions
{
public:
    // Encodes the bitmap (premultiplied 32-bit, 96 dots per inch) into
    // outputFile with the encoder the extension names. An encoder that Qt does
    // not have here (GIF, JPEG XR) falls back to PNG. False on failure.
    static QCoro::Task<bool> SaveAsync(QImage writeableBitmap, QString outputFile);
    // Decodes the file; a null image on failure.
    static QCoro::Task<QImage> LoadAsync(QString storageFile);
    // The Qt format name for the file's extension (exact, case-sensitive match;
    // anything else is "png").
    static QByteArray GetEncoderId(const QString &fileName);
};

} // namespace Veltora::Controls
