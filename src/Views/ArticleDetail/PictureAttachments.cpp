/*
 * Turns a picked file into an attachment and decides which picked ones may join a comment. load()
 * reads and shrinks the picture on a worker thread, then fills the item after the co_await. add()
 * works on finished items, using samePicture() to spot repeats, and changes neither list it is
 * given.
 */
#include "PictureAttachments.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QtConcurrent>

namespace Veltora::Views {

namespace {
// Carries the worker's result back by value; ok stays false on every early return, even when data
// is already filled.
struct Read
{
    bool ok = false;
    QByteArray data;
    QByteArray thumb;
};

Read readPicture(const QString &path)
{
    Read out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    out.data = file.readAll();
    QBuffer buffer(&out.data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // The size is asked for before decoding, to work out the scaled one: 4000 x 3000 becomes 100 x
    // 75, and 40 x 20 grows to 100 x 50. A 5000 x 20 strip would get height 0, which expandedTo
    // raises to 1.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return out;
    // Decoded small at once: a large photo never needs its full size in memory here.
    reader.setScaledSize(size.scaled(PictureAttachments::ThumbnailSize, PictureAttachments::ThumbnailSize,
                                     Qt::KeepAspectRatio)
                             .expandedTo(QSize(1, 1)));
    QImage image;
    if (!reader.read(&image))
        return out;
    QBuffer thumb(&out.thumb);
    thumb.open(QIODevice::WriteOnly);
    if (!image.save(&thumb, "PNG"))
        return out;
    out.ok = true;
    return out;
}
} // namespace

QCoro::Task<PictureAttachments::Item> PictureAttachments::load(QString path)
{
    QFuture<Read> reading = QtConcurrent::run([path] { return readPicture(path); });
    const Read read = co_await reading;
    if (!read.ok)
        co_return Item();
    const QFileInfo info(path);
    Item item(new Data::PictureItem);
    item->ImageStream = read.data;
    item->ThumbStream = read.thumb;
    item->Name = info.fileName();
    item->DisplayName = info.completeBaseName();
    const QDateTime born = info.birthTime();
    // Some file systems record no creation time, so the modification time stands in.
    item->Date = born.isValid() ? born : info.lastModified();
    co_return item;
}

bool PictureAttachments::samePicture(const Data::PictureItem &a, const Data::PictureItem &b)
{
    return a.Name == b.Name && a.DisplayName == b.DisplayName && a.Date == b.Date
        && a.ImageStream.size() == b.ImageStream.size();
}

PictureAttachments::Addition PictureAttachments::add(const QList<Item> &attached, const QList<Item> &picked)
{
    Addition out;
    // Grows with each accepted picture, so repeats within one pick are caught too. Repeats are
    // skipped before the limit is tested: with 8 attached, picking A, A, B adds A and only B sets
    // limitReached.
    QList<Item> all = attached;
    for (const Item &p : picked) {
        if (!p)
            continue;
        const bool duplicate = std::any_of(all.cbegin(), all.cend(), [&](const Item &a) { return samePicture(*a, *p); });
        if (duplicate)
            continue;
        if (all.size() >= MaxPictures) {
            out.limitReached = true;
            break;
        }
        all.append(p);
        out.added.append(p);
    }
    return out;
}

} // namespace Veltora::Views
