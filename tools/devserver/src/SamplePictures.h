#pragma once

#include <QByteArray>
#include <QString>

namespace Veltora::DevServerDetail {

struct Picture
{
    QByteArray data;
    QByteArray mimeType;
    bool isNull() const { return data.isEmpty(); }
};

// The pictures the server serves under /images/, made on demand:
//   <kind>-<seed>-<W>x<H>.jpg|png   a photo-like picture of exactly W x H (kinds photo, cphoto, big)
//   avatars/<uid>.png               a 96 x 96 avatar
//   anim.gif                        an animated GIF: 4 frames, different delays and disposal methods
//   exif-6.jpg                      600 x 400 pixels with EXIF orientation 6 (shown turned by 90 degrees)
//   youtube/vi/<id>/hqdefault.jpg   a 480 x 360 video preview
//   videounavailable.jpg            the preview shown for a video without one
// Returns a null picture for any other name.
Picture samplePicture(const QString &name);

// Building blocks, exposed for tests.
QByteArray makeAnimatedGif();
QByteArray withExifOrientation(const QByteArray &jpeg, int orientation);

} // namespace Veltora::DevServerDetail
