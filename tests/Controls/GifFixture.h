#pragma once

// Builds small GIFs for tests: a four-colour palette (0 red, 1 green, 2 blue,
// 3 white) and frames given as palette indexes.

#include <QByteArray>
#include <QList>
#include <QRect>

namespace GifFixture {

struct Frame
{
    QRect rect;
    QList<int> indexes;   // rect.width() * rect.height() palette indexes
    int delayCs = -1;     // -1: no graphic control extension at all
    int disposal = 0;
    int transparent = -1; // palette index shown as transparent, -1 none
};

inline void u16(QByteArray &out, int v)
{
    out.append(char(v & 0xff));
    out.append(char((v >> 8) & 0xff));
}

// LZW with a clear code after every two pixels, so that codes stay 3 bits wide.
inline QByteArray lzw(const QList<int> &indexes)
{
    QList<int> codes;
    codes << 4;
    int run = 0;
    for (int i : indexes) {
        if (run == 2) {
            codes << 4;
            run = 0;
        }
        codes << i;
        ++run;
    }
    codes << 5;
    QByteArray bytes;
    quint32 acc = 0;
    int bits = 0;
    for (int c : codes) {
        acc |= quint32(c) << bits;
        bits += 3;
        while (bits >= 8) {
            bytes.append(char(acc & 0xff));
            acc >>= 8;
            bits -= 8;
        }
    }
    if (bits > 0)
        bytes.append(char(acc & 0xff));
    QByteArray out;
    out.append(char(2)); // minimum code size
    for (qsizetype at = 0; at < bytes.size(); at += 255) {
        const QByteArray chunk = bytes.mid(at, 255);
        out.append(char(chunk.size()));
        out.append(chunk);
    }
    out.append(char(0));
    return out;
}

inline QByteArray build(int width, int height, const QList<Frame> &frames)
{
    QByteArray out("GIF89a");
    u16(out, width);
    u16(out, height);
    out.append(char(0x80 | 0x01)); // global table of 4 entries
    out.append(char(0));
    out.append(char(0));
    out.append(QByteArray("\xff\x00\x00" "\x00\xff\x00" "\x00\x00\xff" "\xff\xff\xff", 12));
    for (const Frame &f : frames) {
        if (f.delayCs >= 0) {
            out.append("\x21\xf9\x04", 3);
            out.append(char((f.disposal << 2) | (f.transparent >= 0 ? 1 : 0)));
            u16(out, f.delayCs);
            out.append(char(f.transparent >= 0 ? f.transparent : 0));
            out.append(char(0));
        }
        out.append(char(0x2c));
        u16(out, f.rect.x());
        u16(out, f.rect.y());
        u16(out, f.rect.width());
        u16(out, f.rect.height());
        out.append(char(0));
        out.append(lzw(f.indexes));
    }
    out.append(char(0x3b));
    return out;
}

} // namespace GifFixture
