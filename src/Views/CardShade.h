#pragma once

#include <QColor>
#include <QPointer>
#include <QQuickItem>

namespace Veltora::Views {

// QML item "CardShade": a feed card's colour, its picture cropped to fill, and its shade (the
// dimming down to the text band, then the band darkening to its end), drawn in one opaque pass.
// The picture is the texture of another item (an Image) that keeps it decoded; it is sampled where
// it lies, also inside a texture shared with other pictures, so making a card copies nothing.
class CardShade : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QQuickItem *source READ source WRITE setSource NOTIFY sourceChanged)
    // Whether the source's picture is there to draw; before (or when it never comes) the shade
    // lies over the card's colour.
    Q_PROPERTY(bool drawsPicture READ drawsPicture WRITE setDrawsPicture NOTIFY drawsPictureChanged)
    Q_PROPERTY(qreal dim READ dim WRITE setDim NOTIFY dimChanged)
    // Where the band starts and how dark it ends, as fractions.
    Q_PROPERTY(qreal bandTop READ bandTop WRITE setBandTop NOTIFY bandTopChanged)
    Q_PROPERTY(qreal bandEnd READ bandEnd WRITE setBandEnd NOTIFY bandEndChanged)
    Q_PROPERTY(QColor background READ background WRITE setBackground NOTIFY backgroundChanged)
public:
    explicit CardShade(QQuickItem *parent = nullptr);

    QQuickItem *source() const { return m_source; }
    void setSource(QQuickItem *source);
    bool drawsPicture() const { return m_drawsPicture; }
    void setDrawsPicture(bool v);
    qreal dim() const { return m_dim; }
    void setDim(qreal v);
    qreal bandTop() const { return m_bandTop; }
    void setBandTop(qreal v);
    qreal bandEnd() const { return m_bandEnd; }
    void setBandEnd(qreal v);
    QColor background() const { return m_background; }
    void setBackground(const QColor &v);

    // The part of a picture of these pixels that fills a card of this size, cropped and centred
    // in whole pixels of the picture (as an Image cropping to fill draws it), in 0..1 of the picture.
    static QRectF crop(const QSizeF &card, const QSize &picture);

signals:
    void sourceChanged();
    void drawsPictureChanged();
    void dimChanged();
    void bandTopChanged();
    void bandEndChanged();
    void backgroundChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    template<typename T, typename Signal>
    void change(T &field, const T &value, Signal signal);

    QPointer<QQuickItem> m_source;
    bool m_drawsPicture = false;
    qreal m_dim = 0;
    qreal m_bandTop = 0;
    qreal m_bandEnd = 0;
    QColor m_background = Qt::black;
    // The provider whose changes this item follows (render thread).
    QPointer<QObject> m_watched;
};

} // namespace Veltora::Views
