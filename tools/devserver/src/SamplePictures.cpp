/*
 * Draws pictures on request, with the file name as the whole specification. samplePicture matches
 * the name against a few patterns, takes size and seed from it, lets photo, avatar or
 * makeAnimatedGif produce the content and returns the encoded bytes with their MIME type. The GIF
 * is assembled byte by byte, and the EXIF sample is an ordinary JPEG with a segment inserted
 * afterwards. A name that fits no pattern gives an empty Picture.
 */
#include "SamplePictures.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QRegularExpression>

namespace Veltora::DevServerDetail {

namespace {

// Returns an empty array when the writer fails, for instance for a format it does not support. The
// quality governs JPEG loss; PNG stays lossless.
QByteArray encode(const QImage &image, const char *format, int quality = 85)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image))
        return {};
    return bytes;
}

// Seed 6 with shift 0 gives hue 282 and saturation 156; shift 3 moves the hue to 573 % 360 = 213.
// Saturation stays within 150 to 229, and the unsigned arithmetic wraps harmlessly for large
// seeds.
QColor seedColor(quint32 seed, int shift)
{
    return QColor::fromHsv(int((seed * 47u + quint32(shift) * 97u) % 360u), 150 + int(seed % 80u), 200);
}

// Shapes only, no text: painting text would need the font database of a GUI application.
QImage photo(int w, int h, quint32 seed)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, seedColor(seed, 0));
    g.setColorAt(1, seedColor(seed, 3));
    p.fillRect(image.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        QColor c = seedColor(seed, 5 + i);
        c.setAlpha(140);
        p.setBrush(c);
        // The circles shrink with i: at 600x400 the radii are 133, 100, 80, 66, 57 and 50. The
        // lower limit keeps them visible in tiny pictures.
        const int r = qMax(4, qMin(w, h) / (3 + i));
        p.drawEllipse(QPoint(int((seed * 31u + quint32(i) * 71u) % quint32(qMax(1, w))),
                             int((seed * 17u + quint32(i) * 53u) % quint32(qMax(1, h)))),
                      r, r);
    }
    // A white frame and a corner mark, so that orientation and cropping are visible.
    p.setPen(QPen(Qt::white, qMax(2, w / 100)));
    p.setBrush(Qt::NoBrush);
    p.drawRect(image.rect().adjusted(1, 1, -2, -2));
    p.fillRect(QRect(0, 0, qMax(4, w / 8), qMax(4, h / 8)), Qt::red);
    return image;
}

QImage avatar(quint32 seed)
{
    QImage image(96, 96, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it must be cleared; the corners outside the circle
    // stay transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(seedColor(seed, 1));
    p.drawEllipse(0, 0, 96, 96);
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawEllipse(30, 16, 36, 36);
    // Angles are in sixteenths of a degree, so this draws the upper half of the ellipse.
    p.drawChord(14, 56, 68, 70, 0, 180 * 16);
    return image;
}

// GIF writing. Codes are 8 bits wide (minimum code size 7) and a clear code comes before the
// table could grow, so every code is one byte: plain, valid LZW without compression.
void appendLzw(QByteArray &out, const QList<quint8> &indices)
{
    out.append(char(7));  // minimum code size
    QByteArray codes;
    const quint8 clear = 128, eoi = 129;
    for (int i = 0; i < indices.size(); ++i) {
        // A decoder adds one table entry per code after the first, starting at 130. With 100 codes
        // between clears it reaches 228, below the 256 at which codes would widen to 9 bits.
        if (i % 100 == 0)
            codes.append(char(clear));
        // The mask keeps pixel values below 128, so none can be mistaken for the clear or end
        // code.
        codes.append(char(indices.at(i) & 0x7f));
    }
    codes.append(char(eoi));
    // A block's length has to fit in one byte. A 200x120 frame makes 24000 pixels + 240 clears + 1
    // end code = 24241 bytes: 95 full blocks and one of 16. The zero byte after the loop ends the
    // chain.
    for (int i = 0; i < codes.size(); i += 255) {
        const QByteArray block = codes.mid(i, 255);
        out.append(char(block.size()));
        out.append(block);
    }
    out.append(char(0));
}

// GIF stores numbers low byte first: 300 becomes 2C 01. Values must lie within 0 to 65535.
void appendU16(QByteArray &out, int v)
{
    out.append(char(v & 0xff));
    out.append(char((v >> 8) & 0xff));
}

struct GifFrame
{
    int x, y, w, h;
    int delayCs;     // hundredths of a second
    int disposal;    // 0 none specified, 1 keep, 2 restore background, 3 restore previous
    int transparent; // palette index or -1
    // Palette indices for the two colours of the checker pattern.
    quint8 color, accent;
};

} // namespace

// The four frames last 0.5, 0.2, 0.1 and 1 second and use disposal 1, 2, 3 and 1, so a player has
// to keep, clear and restore the canvas within one loop.
QByteArray makeAnimatedGif()
{
    const int width = 200, height = 120;
    QByteArray out("GIF89a");
    appendU16(out, width);
    appendU16(out, height);
    out.append(char(0x80 | 0x70 | 0x06)); // global table, 8-bit colour resolution, 128 entries
    out.append(char(0));                  // background index
    out.append(char(0));                  // aspect
    const QColor palette[] = {QColor(20, 20, 30), QColor(230, 60, 50), QColor(60, 170, 80),
                              QColor(50, 100, 220), QColor(250, 210, 40), QColor(255, 255, 255)};
    // The header announces 128 entries, so all 384 bytes must be written even though six colours
    // are used; with fewer, a decoder would take the following blocks for colours.
    for (int i = 0; i < 128; ++i) {
        const QColor c = i < 6 ? palette[i] : QColor(0, 0, 0);
        out.append(char(c.red()));
        out.append(char(c.green()));
        out.append(char(c.blue()));
    }
    // Loop forever.
    out.append("\x21\xff\x0bNETSCAPE2.0\x03\x01", 16);
    // The loop count, where 0 means endless; the zero byte after it closes the extension.
    appendU16(out, 0);
    out.append(char(0));

    const GifFrame frames[] = {
        {0, 0, width, height, 50, 1, -1, 3, 5},
        {20, 20, 80, 60, 20, 2, -1, 1, 4},
        {100, 40, 80, 60, 10, 3, 0, 2, 5},
        {0, 0, width, height, 100, 1, -1, 4, 0},
    };
    for (const GifFrame &f : frames) {
        out.append("\x21\xf9\x04", 3);
        // Disposal sits above the two lowest bits and bit 0 switches transparency on: the third
        // frame gives 3 << 2 | 1 = 13.
        out.append(char((f.disposal << 2) | (f.transparent >= 0 ? 1 : 0)));
        appendU16(out, f.delayCs);
        out.append(char(f.transparent >= 0 ? f.transparent : 0));
        out.append(char(0));
        out.append(char(0x2c));
        appendU16(out, f.x);
        appendU16(out, f.y);
        appendU16(out, f.w);
        appendU16(out, f.h);
        out.append(char(0)); // no local table, not interlaced
        QList<quint8> pixels;
        pixels.reserve(f.w * f.h);
        for (int y = 0; y < f.h; ++y)
            for (int x = 0; x < f.w; ++x) {
                // Squares of 10 pixels: (5, 5) takes color, (15, 5) takes accent.
                const bool stripe = ((x / 10) + (y / 10)) % 2 == 0;
                quint8 idx = stripe ? f.color : f.accent;
                // In the third frame the 20 leftmost columns let the picture beneath show through.
                if (f.transparent >= 0 && x < f.w / 4)
                    idx = quint8(f.transparent);
                pixels.append(idx);
            }
        appendLzw(out, pixels);
    }
    out.append(char(0x3b));
    return out;
}

// Input without the JPEG start marker is returned unchanged. The orientation is stored in one
// byte; EXIF defines the values 1 to 8.
QByteArray withExifOrientation(const QByteArray &jpeg, int orientation)
{
    if (!jpeg.startsWith("\xff\xd8"))
        return jpeg;
    // APP1 "Exif": big-endian TIFF header and one IFD entry, 0x0112 (orientation), SHORT.
    QByteArray tiff("MM\x00\x2a\x00\x00\x00\x08", 8);
    // Lengths are given explicitly because these literals contain zero bytes, at which QByteArray
    // would otherwise stop.
    tiff.append("\x00\x01", 2);
    tiff.append("\x01\x12\x00\x03\x00\x00\x00\x01", 8);
    tiff.append(char(0));
    tiff.append(char(orientation));
    // Pads the two-byte value to the entry's four-byte field; the four zeros after it say that no
    // further directory follows.
    tiff.append("\x00\x00", 2);
    tiff.append("\x00\x00\x00\x00", 4);
    QByteArray app1("\xff\xe1", 2);
    // The segment length counts its own two bytes, the six of the identifier and the 26 of the
    // TIFF data: 34 in all, without the marker.
    const int length = 2 + 6 + tiff.size();
    app1.append(char((length >> 8) & 0xff));
    app1.append(char(length & 0xff));
    app1.append("Exif\x00\x00", 6);
    app1.append(tiff);
    // After a JFIF APP0 segment when there is one.
    int insertAt = 2;
    // The APP0 length also includes its own two bytes, so a length of 16 puts the insertion point
    // at 4 + 16 = 20, right behind that segment.
    if (jpeg.size() > 6 && quint8(jpeg.at(2)) == 0xff && quint8(jpeg.at(3)) == 0xe0)
        insertAt = 4 + ((quint8(jpeg.at(4)) << 8) | quint8(jpeg.at(5)));
    QByteArray out = jpeg;
    out.insert(insertAt, app1);
    return out;
}

Picture samplePicture(const QString &name)
{
    static const QRegularExpression generated(QStringLiteral("^(photo|cphoto|big)-(\\d{1,6})-(\\d{1,4})x(\\d{1,4})\\.(jpg|png)$"));
    static const QRegularExpression avatarRe(QStringLiteral("^avatars/(\\d{1,10})\\.png$"));
    static const QRegularExpression videoRe(QStringLiteral("^youtube/vi/([A-Za-z0-9_-]{11})/hqdefault\\.jpg$"));

    if (const auto m = generated.match(name); m.hasMatch()) {
        const int w = m.captured(3).toInt(), h = m.captured(4).toInt();
        // The pattern allows sizes up to 9999, so this check is what limits the memory a name can
        // claim.
        if (w < 1 || h < 1 || w > 4000 || h > 4000)
            return {};
        // The offset separates the two series: cphoto-12 draws with seed 1012, photo-12 and big-12
        // with 12.
        const quint32 seed = m.captured(2).toUInt() + (m.captured(1) == QLatin1String("cphoto") ? 1000u : 0u);
        const bool png = m.captured(5) == QLatin1String("png");
        return {encode(photo(w, h, seed), png ? "png" : "jpeg"), png ? "image/png" : "image/jpeg"};
    }
    // Ten digits can exceed 32 bits; toUInt then returns 0, so such a name gets the avatar of seed
    // 0.
    if (const auto m = avatarRe.match(name); m.hasMatch())
        return {encode(avatar(m.captured(1).toUInt()), "png"), "image/png"};
    // The id merely selects the colours and circle positions, through a seed from 0 to 996.
    if (const auto m = videoRe.match(name); m.hasMatch())
        return {encode(photo(480, 360, qHash(m.captured(1)) % 997u), "jpeg"), "image/jpeg"};
    if (name == QLatin1String("videounavailable.jpg")) {
        QImage image(480, 360, QImage::Format_RGB32);
        image.fill(QColor(40, 40, 40));
        QPainter p(&image);
        p.setPen(QPen(QColor(200, 200, 200), 12));
        p.drawLine(180, 120, 300, 240);
        p.drawLine(300, 120, 180, 240);
        // Painting has to be finished before the image is encoded.
        p.end();
        return {encode(image, "jpeg"), "image/jpeg"};
    }
    if (name == QLatin1String("anim.gif"))
        return {makeAnimatedGif(), "image/gif"};
    // The pixels are stored as 600x400 with the red mark at the top left. A viewer that honours
    // orientation 6 turns them clockwise and shows 400x600 with the mark at the top right.
    if (name == QLatin1String("exif-6.jpg"))
        return {withExifOrientation(encode(photo(600, 400, 6), "jpeg"), 6), "image/jpeg"};
    return {};
}

} // namespace Veltora::DevServerDetail
