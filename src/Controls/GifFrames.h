#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRectF>
#include <optional>

namespace Veltora::Controls {

// Where a frame goes, how long it stays, and whether it replaces the canvas.
struct FrameProperties
{
    FrameProperties() = default;
    FrameProperties(const QRectF &rect, double delayMilliseconds, bool shouldDispose)
        : Rect(rect), DelayMilliseconds(delayMilliseconds), ShouldDispose(shouldDispose)
    {
    }
    QRectF Rect;
    double DelayMilliseconds = 30;
    bool ShouldDispose = false;
};

// One frame of an animated picture: its properties and a self-contained
// single-frame picture that Qt's reader decodes into the frame's own pixels
// (fully transparent where the frame is transparent).
struct GifFrame
{
    FrameProperties Properties;
    QByteArray Data;
};

// Splits a GIF into its frames, reading each frame's image descriptor and
// graphic control extension. Any other picture Qt reads becomes one frame that
// covers it. nullopt when the data is no picture; a GIF cut short keeps the
// frames read before the cut.
std::optional<QList<GifFrame>> LoadFrames(const QByteArray &data);

// The frame's pixels: premultiplied 32-bit (bytes blue, green, red, alpha),
// rows without gaps, the frame rectangle's size. Empty on failure.
QByteArray DecodeFramePixels(const QByteArray &frameData, const QSize &expectedSize);

// Copies the frame's pixels onto the canvas at the frame's rectangle, leaving
// the canvas where a frame pixel is fully transparent. Pixels past the canvas's
// edges are dropped.
void MergePixels(QByteArray &pixels1, int width, const QByteArray &pixels2, const QRectF &rect);

} // namespace Veltora::Controls
