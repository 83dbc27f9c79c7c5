/*
 * Splits a GIF at its block boundaries and rebuilds each image as a small GIF of its own, so that
 * Qt's reader does the LZW decoding. LoadFrames collects those byte arrays with their rectangle,
 * delay and disposal flag; DecodeFramePixels turns one of them into packed pixels, and MergePixels
 * lays these over a canvas held by the caller. A rebuilt frame sits at the origin of its own
 * screen, so its place on the canvas is known only from the rectangle in its properties. Data
 * without a GIF signature is kept whole as one frame.
 */
#include "GifFrames.h"

#include <QBuffer>
#include <QImageReader>

namespace Veltora::Controls {

namespace {

constexpr double MinimumDelayMs = 30;

// Reads a little-endian value: the bytes 0x2C 0x01 give 300. The caller must have checked that at
// + 1 is inside the data.
quint16 u16(const QByteArray &d, qsizetype at)
{
    return quint16(quint8(d[at])) | quint16(quint8(d[at + 1])) << 8;
}

void appendU16(QByteArray &out, quint16 v)
{
    out.append(char(v & 0xff));
    out.append(char(v >> 8));
}

// Skips a run of data sub-blocks; returns the position after the terminator, or -1.
qsizetype skipSubBlocks(const QByteArray &d, qsizetype at)
{
    while (at < d.size()) {
        // Through quint8, because a plain char may be signed and a length of 200 would then turn
        // negative.
        const int len = quint8(d[at]);
        ++at;
        if (len == 0)
            return at;
        // This may land past the end when data is cut short; the loop then stops and the result is
        // -1.
        at += len;
    }
    return -1;
}

std::optional<QList<GifFrame>> singlePicture(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return std::nullopt;
    QSize size = reader.size();
    // size() gives the stored size, before the orientation is applied. The bit is set for every
    // quarter turn, so a stored 400x300 becomes 300x400, the size DecodeFramePixels gets after its
    // own auto transform.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    GifFrame frame;
    frame.Properties = FrameProperties(QRectF(0, 0, size.width(), size.height()), MinimumDelayMs, false);
    frame.Data = data;
    return QList<GifFrame>{frame};
}

// The values of the latest graphic control extension, held until the next image uses them up.
struct ControlExtension
{
    bool present = false;
    quint8 packed = 0;
    quint16 delay = 0;
    quint8 transparentIndex = 0;
};

} // namespace

std::optional<QList<GifFrame>> LoadFrames(const QByteArray &d)
{
    if (!(d.startsWith("GIF87a") || d.startsWith("GIF89a")))
        return singlePicture(d);
    // The signature takes 6 bytes and the screen descriptor 7.
    if (d.size() < 13)
        return std::nullopt;
    const quint8 screenPacked = quint8(d[10]);
    const quint8 background = quint8(d[11]);
    qsizetype at = 13;
    QByteArray globalTable;
    if (screenPacked & 0x80) {
        // The low three bits n stand for 2^(n+1) colours of three bytes each: n = 7 gives 256
        // colours, or 768 bytes.
        const qsizetype size = 3 * (qsizetype(1) << ((screenPacked & 7) + 1));
        if (at + size > d.size())
            return std::nullopt;
        globalTable = d.mid(at, size);
        at += size;
    }

    QList<GifFrame> frames;
    ControlExtension gce;
    while (at < d.size()) {
        const quint8 block = quint8(d[at]);
        if (block == 0x3B)
            break;
        if (block == 0x21) {
            if (at + 2 > d.size())
                break;
            const quint8 label = quint8(d[at + 1]);
            if (label == 0xF9 && at + 8 <= d.size() && quint8(d[at + 2]) == 4) {
                gce.present = true;
                gce.packed = quint8(d[at + 3]);
                gce.delay = u16(d, at + 4);
                gce.transparentIndex = quint8(d[at + 6]);
            }
            // Extensions of every kind share the sub-block layout, so unknown ones are stepped
            // over by the same call.
            const qsizetype next = skipSubBlocks(d, at + 2);
            if (next < 0)
                break;
            at = next;
            continue;
        }
        if (block != 0x2C || at + 10 > d.size())
            break;
        const quint16 left = u16(d, at + 1);
        const quint16 top = u16(d, at + 3);
        const quint16 width = u16(d, at + 5);
        const quint16 height = u16(d, at + 7);
        const quint8 imagePacked = quint8(d[at + 9]);
        qsizetype dataStart = at + 10;
        if (imagePacked & 0x80)
            dataStart += 3 * (qsizetype(1) << ((imagePacked & 7) + 1));
        if (dataStart + 1 > d.size())
            break;
        const qsizetype end = skipSubBlocks(d, dataStart + 1); // after the LZW minimum code size
        if (end < 0)
            break;

        // The frame alone, placed at the origin of a screen of its own size.
        const bool transparent = gce.present && (gce.packed & 1);
        QByteArray single("GIF89a");
        appendU16(single, width);
        appendU16(single, height);
        // The flags are copied unchanged because they announce the presence and size of the global
        // table appended below.
        single.append(char(screenPacked));
        single.append(char(transparent ? gce.transparentIndex : background));
        single.append(char(0));
        single.append(globalTable);
        if (gce.present) {
            single.append("\x21\xF9\x04", 3);
            // Only the transparency bit is kept. Delay and disposal leave through FrameProperties
            // instead.
            single.append(char(gce.packed & 0x01));
            appendU16(single, 0);
            single.append(char(gce.transparentIndex));
            single.append(char(0));
        }
        single.append(char(0x2C));
        appendU16(single, 0);
        appendU16(single, 0);
        appendU16(single, width);
        appendU16(single, height);
        // Copies from the descriptor's flag byte through the terminator, so the interlace flag,
        // local colour table and compressed data stay as they were.
        single.append(d.mid(at + 9, end - (at + 9)));
        single.append(char(0x3B));

        double delay = MinimumDelayMs;
        bool dispose = false;
        if (gce.present) {
            // The delay is in hundredths of a second: 10 gives 100 ms, while 0 to 2 fall back to
            // 30 ms.
            if (gce.delay >= 3)
                delay = gce.delay * 10.0;
            // Bits 2 to 4 hold the disposal method, and 2 means restore to background: packed 0x09
            // gives 2.
            dispose = ((gce.packed >> 2) & 7) == 2;
        }
        GifFrame frame;
        frame.Properties = FrameProperties(QRectF(left, top, width, height), delay, dispose);
        frame.Data = single;
        frames.append(frame);
        // An extension applies to one image only; without the reset, a later image lacking its own
        // would inherit this one's transparency and delay.
        gce = ControlExtension();
        at = end;
    }
    if (frames.isEmpty())
        return std::nullopt;
    return frames;
}

QByteArray DecodeFramePixels(const QByteArray &frameData, const QSize &expectedSize)
{
    QBuffer buffer;
    buffer.setData(frameData);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.size() != expectedSize)
        return {};
    QByteArray out;
    out.reserve(qsizetype(image.width()) * image.height() * 4);
    for (int y = 0; y < image.height(); ++y)
        out.append(reinterpret_cast<const char *>(image.constScanLine(y)), qsizetype(image.width()) * 4);
    return out;
}

void MergePixels(QByteArray &pixels1, int width, const QByteArray &pixels2, const QRectF &rect)
{
    const int x0 = int(rect.x());
    const int y0 = int(rect.y());
    const int w = int(rect.width());
    if (width <= 0 || w <= 0)
        return;
    // data() detaches a shared array first, so other copies of the canvas keep their old contents.
    char *canvas = pixels1.data();
    const char *frame = pixels2.constData();
    for (int r = 0; r < rect.height(); ++r) {
        for (int c = 0; c < rect.width(); ++c) {
            const qsizetype source = (qsizetype(r) * w + c) * 4;
            if (source + 4 > pixels2.size())
                return;
            // Columns need their own check: in the flat array, a pixel past the right edge would
            // land at the start of the next row.
            if (x0 + c < 0 || x0 + c >= width || y0 + r < 0)
                continue;
            const qsizetype target = (qsizetype(y0 + r) * width + x0 + c) * 4;
            // The canvas height is implied by its byte count. Pixels are visited in row order, so
            // once one falls past the end the rest do too.
            if (target + 4 > pixels1.size())
                return;
            // A pixel with any alpha replaces the canvas pixel outright; nothing is blended.
            if (frame[source + 3] != 0)
                memcpy(canvas + target, frame + source, 4);
        }
    }
}

} // namespace Veltora::Controls
