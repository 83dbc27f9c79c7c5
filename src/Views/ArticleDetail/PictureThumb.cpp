/*
 * Decodes the bytes once when the source changes and paints from the kept image, so repaints need
 * no decoding.
 */
#include "PictureThumb.h"

#include <QPainter>

namespace Veltora::Views {

PictureThumb::PictureThumb(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setImplicitSize(60, 60);
}

void PictureThumb::setSource(const QByteArray &bytes)
{
    // Equal bytes stop here, without a signal or repaint.
    if (bytes == m_source)
        return;
    m_source = bytes;
    // A thumbnail is a few kilobytes: decoding it here costs nothing.
    m_image = QImage::fromData(bytes);
    emit sourceChanged();
    update();
}

void PictureThumb::paint(QPainter *painter)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    // Finds the centred part of the image with the item's proportions. A 100 x 75 image in a 60 x
    // 60 item scales to 80 x 60, so the part drawn starts at x 12.5 and measures 75 x 75.
    const QSizeF target(width(), height());
    QSizeF scaled = QSizeF(m_image.size()).scaled(target, Qt::KeepAspectRatioByExpanding);
    const QRectF from((scaled.width() - target.width()) / 2 * m_image.width() / scaled.width(),
                      (scaled.height() - target.height()) / 2 * m_image.height() / scaled.height(),
                      target.width() * m_image.width() / scaled.width(),
                      target.height() * m_image.height() / scaled.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(QPointF(0, 0), target), m_image, from);
}

} // namespace Veltora::Views
