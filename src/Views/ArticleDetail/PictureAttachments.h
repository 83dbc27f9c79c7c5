#pragma once

#include "data/PictureItem.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

namespace Veltora::Views {

// The pictures attached to a comment: reading a picked file and the rules of adding it.
class PictureAttachments
{
public:
    using Item = QSharedPointer<Data::PictureItem>;

    static constexpr int MaxPictures = 9;
    static constexpr int ThumbnailSize = 100;

    // Reads a picked file off the interface thread: its bytes, a thumbnail of at most 100 x 100
    // (PNG), its name, the name without extension and its creation date. Null when the file
    // cannot be read or holds no picture.
    static QCoro::Task<Item> load(QString path);

    // The same file picked again: same names and date, and as many bytes.
    static bool samePicture(const Data::PictureItem &a, const Data::PictureItem &b);

    // What a pick adds to the attached pictures, in the picked order.
    struct Addition
    {
        QList<Item> added;
        bool limitReached = false;  // a picture beyond the ninth was refused (and all after it)
    };
    static Addition add(const QList<Item> &attached, const QList<Item> &picked);
};

} // namespace Veltora::Views
