#pragma once

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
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

// QML item "Icon": draws the icon of glyph (or name) in color.
class IconItem : public QQuickPaintedItem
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

    void paint(QPainter *painter) override;

signals:
    void Changed();

private:
    int m_glyph = 0;
    QString m_name;
    QColor m_color = Qt::black;
};

} // namespace Veltora::Platform
