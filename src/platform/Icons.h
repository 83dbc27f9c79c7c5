#pragma once

#include <QColor>
#include <QPainterPath>
#include <QQuickItem>
#include <QString>

namespace Veltora::Platform {

// The symbol glyphs the pages name by code point, mapped to logical icons drawn here as simple
// line art (no symbol font is needed).
class Icons
{
public:
    // The logical name of a glyph code point ("home", "refresh"...), empty when unknown.
    static QString nameForGlyph(int codePoint);
    // Strokes and fills of one icon in a 24 x 24 box.
    static bool paths(const QString &name, QPainterPath &stroke, QPainterPath &fill);
};

// QML item "Icon": draws the icon of glyph (or name) in color. Each icon is drawn once per window,
// size and colour, and every item showing it shares that texture: a list of cards shows the same
// few icons many times, and a picture per item would be drawn, uploaded and batched per item.
class IconItem : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(int glyph READ Glyph WRITE setGlyph NOTIFY Changed)
    Q_PROPERTY(QString name READ Name WRITE setName NOTIFY Changed)
    Q_PROPERTY(QColor color READ Color WRITE setColor NOTIFY Changed)
public:
    explicit IconItem(QQuickItem *parent = nullptr);

    int Glyph() const { return m_glyph; }
    void setGlyph(int glyph);
    QString Name() const { return m_name; }
    void setName(const QString &name);
    QColor Color() const { return m_color; }
    void setColor(const QColor &color);

    // The icon at this size in pixels, transparent around it; null when the name is unknown.
    static QImage render(const QString &name, const QColor &color, const QSize &pixels);

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

signals:
    void Changed();

private:
    int m_glyph = 0;
    QString m_name;
    QColor m_color = Qt::black;
};

} // namespace Veltora::Platform
