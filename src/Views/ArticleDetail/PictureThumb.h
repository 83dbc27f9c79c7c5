#pragma once

#include <QByteArray>
#include <QImage>
#include <QQuickPaintedItem>

namespace Veltora::Views {

// QML item "PictureThumb": draws an attached picture's thumbnail from its encoded bytes,
// scaled to fill the item and cropped to it.
class PictureThumb : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QByteArray source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY sourceChanged)
public:
    explicit PictureThumb(QQuickItem *parent = nullptr);

    QByteArray source() const { return m_source; }
    void setSource(const QByteArray &bytes);
    bool hasPicture() const { return !m_image.isNull(); }

    void paint(QPainter *painter) override;

signals:
    void sourceChanged();

private:
    QByteArray m_source;
    QImage m_image;
};

} // namespace Veltora::Views
