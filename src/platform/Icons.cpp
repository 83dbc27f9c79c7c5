/*
 * Turns a glyph code point or an icon name into vector paths, paints them into an image and shows
 * that image as a textured node in the Qt Quick scene. Setters and changes of size or pixel ratio
 * only request an update; the work happens in updatePaintNode, which settles the name, computes
 * the size in device pixels and asks WindowTextures for a texture under a key made of name, colour
 * and size. The callback it passes there runs render, which gets its outlines from Icons::paths.
 * An unknown name travels through as an empty or unmatched string and ends as a null image.
 */
#include "Icons.h"

#include "WindowTextures.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QtMath>

namespace Veltora::Platform {

// Several code points may lead to one name: 0xE006 and 0xE0A5 both give "favorite". Each name
// returned here needs a branch in paths, otherwise its glyph draws nothing.
QString Icons::nameForGlyph(int codePoint)
{
    switch (codePoint) {
    case 0xE700: return QStringLiteral("menu");
    case 0xE72B: return QStringLiteral("back");
    case 0xE80F: return QStringLiteral("home");
    case 0xE15F: return QStringLiteral("comments");
    case 0xE006: return QStringLiteral("favorite");
    case 0xE89B: return QStringLiteral("replies");
    case 0xE72C: return QStringLiteral("refresh");
    case 0xE713: return QStringLiteral("settings");
    case 0xE77B: return QStringLiteral("contact");
    case 0xE8FA: return QStringLiteral("signin");
    case 0xE74A: return QStringLiteral("up");
    case 0xE712: return QStringLiteral("more");
    case 0xE771: return QStringLiteral("personalize");
    case 0xECA5: return QStringLiteral("tiles");
    case 0xED0D: return QStringLiteral("notifications");
    case 0xE946: return QStringLiteral("info");
    case 0xE0A5: return QStringLiteral("favorite");
    case 0xE007: return QStringLiteral("favoritefilled");
    case 0xE72D: return QStringLiteral("share");
    case 0xE774: return QStringLiteral("globe");
    case 0xE71B: return QStringLiteral("link");
    case 0xE723: return QStringLiteral("attach");
    case 0xE724: return QStringLiteral("send");
    case 0xE711: return QStringLiteral("cancel");
    case 0xE105: return QStringLiteral("save");
    case 0xE173: return QStringLiteral("slideshow");
    case 0xE133: return QStringLiteral("select");
    case 0xE081: return QStringLiteral("markread");
    case 0xE107: return QStringLiteral("delete");
    default: return {};
    }
}

// Appends to s what the pen will trace and to f what will be filled, with y growing downwards. The
// caller passes empty paths, since nothing is cleared here. Names match exactly, including case.
bool Icons::paths(const QString &name, QPainterPath &s, QPainterPath &f)
{
    if (name == QLatin1String("menu")) {
        for (int y : {6, 12, 18}) {
            s.moveTo(3, y);
            s.lineTo(21, y);
        }
    } else if (name == QLatin1String("back")) {
        s.moveTo(20, 12); s.lineTo(4, 12);
        s.moveTo(10, 6); s.lineTo(4, 12); s.lineTo(10, 18);
    } else if (name == QLatin1String("up")) {
        s.moveTo(12, 20); s.lineTo(12, 4);
        s.moveTo(6, 10); s.lineTo(12, 4); s.lineTo(18, 10);
    } else if (name == QLatin1String("home")) {
        s.moveTo(3, 11); s.lineTo(12, 3); s.lineTo(21, 11);
        s.moveTo(5, 9.5); s.lineTo(5, 21); s.lineTo(10, 21); s.lineTo(10, 15); s.lineTo(14, 15);
        s.lineTo(14, 21); s.lineTo(19, 21); s.lineTo(19, 9.5);
    } else if (name == QLatin1String("comments")) {
        s.addRoundedRect(QRectF(3, 4, 18, 12), 2, 2);
        s.moveTo(7, 16); s.lineTo(7, 21); s.lineTo(12, 16);
    } else if (name == QLatin1String("favorite") || name == QLatin1String("favoritefilled")) {
        // Both hearts share one outline; the reference only decides whether it is built among the
        // strokes or the fills.
        QPainterPath &heart = name == QLatin1String("favorite") ? s : f;
        heart.moveTo(12, 20);
        heart.cubicTo(4, 14, 2, 10, 3.5, 7);
        heart.cubicTo(5, 3.5, 10, 3.5, 12, 7.5);
        heart.cubicTo(14, 3.5, 19, 3.5, 20.5, 7);
        heart.cubicTo(22, 10, 20, 14, 12, 20);
        // The filled heart is stroked as well, because a fill alone stops at the outline and would
        // look smaller than the "favorite" heart by half a pen width all round.
        if (&heart == &f)
            s.addPath(f);
    } else if (name == QLatin1String("share")) {
        s.moveTo(9, 8); s.lineTo(4, 8); s.lineTo(4, 20); s.lineTo(18, 20); s.lineTo(18, 15);
        s.moveTo(10, 15); s.cubicTo(10, 9, 14, 7, 20, 7);
        s.moveTo(16, 3); s.lineTo(20, 7); s.lineTo(16, 11);
    } else if (name == QLatin1String("globe")) {
        s.addEllipse(QPointF(12, 12), 9, 9);
        s.addEllipse(QPointF(12, 12), 4, 9);
        s.moveTo(3, 12); s.lineTo(21, 12);
        s.moveTo(4.5, 7.5); s.lineTo(19.5, 7.5);
        s.moveTo(4.5, 16.5); s.lineTo(19.5, 16.5);
    } else if (name == QLatin1String("link")) {
        // A corner radius of 3.5 is half the height of 7, so each rectangle becomes a pill; the
        // two overlap between x 10.5 and 13.5.
        s.addRoundedRect(QRectF(2.5, 8.5, 11, 7), 3.5, 3.5);
        s.addRoundedRect(QRectF(10.5, 8.5, 11, 7), 3.5, 3.5);
    } else if (name == QLatin1String("attach")) {
        s.moveTo(16, 7); s.lineTo(16, 17);
        // Negative sweeps run clockwise, here from (16, 17) through the bottom to (8, 17). Each
        // arc of the clip starts exactly where the line before it ended; otherwise arcTo would add
        // a connecting line.
        s.arcTo(QRectF(8, 13, 8, 8), 0, -180);
        s.lineTo(8, 5.5);
        s.arcTo(QRectF(8, 2.5, 6, 6), 180, -180);
        s.lineTo(14, 16);
        s.arcTo(QRectF(10, 14, 4, 4), 0, -180);
        s.lineTo(10, 7);
    } else if (name == QLatin1String("send")) {
        s.moveTo(3, 4); s.lineTo(21, 12); s.lineTo(3, 20); s.lineTo(6, 12); s.closeSubpath();
        s.moveTo(6, 12); s.lineTo(13, 12);
    } else if (name == QLatin1String("select")) {
        s.addRect(QRectF(3.5, 3.5, 7, 7));
        s.addRect(QRectF(3.5, 13.5, 7, 7));
        s.moveTo(13, 7); s.lineTo(21, 7);
        s.moveTo(13, 17); s.lineTo(21, 17);
    } else if (name == QLatin1String("markread")) {
        s.moveTo(3, 13); s.lineTo(9, 19); s.lineTo(21, 5);
    } else if (name == QLatin1String("delete")) {
        s.moveTo(3, 6); s.lineTo(21, 6);
        s.moveTo(9, 6); s.lineTo(9, 3); s.lineTo(15, 3); s.lineTo(15, 6);
        s.moveTo(5.5, 6); s.lineTo(7, 21); s.lineTo(17, 21); s.lineTo(18.5, 6);
        s.moveTo(10, 10); s.lineTo(10, 17);
        s.moveTo(14, 10); s.lineTo(14, 17);
    } else if (name == QLatin1String("cancel")) {
        s.moveTo(5, 5); s.lineTo(19, 19);
        s.moveTo(19, 5); s.lineTo(5, 19);
    } else if (name == QLatin1String("replies")) {
        s.moveTo(10, 5); s.lineTo(3, 11); s.lineTo(10, 17);
        s.moveTo(3, 11); s.lineTo(14, 11);
        s.cubicTo(18, 11, 21, 13, 21, 19);
    } else if (name == QLatin1String("refresh")) {
        // Moves to the start of the arc first, since arcTo would otherwise draw a line from the
        // path's origin. The 300 degree sweep runs counter-clockwise from 60 to 360, leaving a gap
        // at the upper right. The arrow head's corner at (16, 5.1) sits on the arc's start, about
        // (16, 5.07).
        s.arcMoveTo(QRectF(4, 4, 16, 16), 60);
        s.arcTo(QRectF(4, 4, 16, 16), 60, 300);
        s.moveTo(15, 2.5); s.lineTo(16, 5.1); s.lineTo(13, 6.5);
    } else if (name == QLatin1String("settings")) {
        s.addEllipse(QPointF(12, 12), 3.2, 3.2);
        s.addEllipse(QPointF(12, 12), 6.5, 6.5);
        // Eight teeth, 45 degrees apart, reach from radius 6.5 to 9.5: the first runs from (18.5,
        // 12) to (21.5, 12).
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            s.moveTo(12 + 6.5 * qCos(a), 12 + 6.5 * qSin(a));
            s.lineTo(12 + 9.5 * qCos(a), 12 + 9.5 * qSin(a));
        }
    } else if (name == QLatin1String("contact") || name == QLatin1String("signin")) {
        s.addEllipse(QPointF(12, 8), 4, 4);
        s.moveTo(4, 21); s.cubicTo(4, 15, 8, 13.5, 12, 13.5); s.cubicTo(16, 13.5, 20, 15, 20, 21);
        // "signin" is the contact figure with a plus centred on (20, 4). Its ends at x 23 and y 1
        // leave just enough room for the round caps, 0.85 wide, inside the box.
        if (name == QLatin1String("signin")) {
            s.moveTo(17, 4); s.lineTo(23, 4);
            s.moveTo(20, 1); s.lineTo(20, 7);
        }
    } else if (name == QLatin1String("save")) {
        s.moveTo(4, 4); s.lineTo(17, 4); s.lineTo(20, 7); s.lineTo(20, 20); s.lineTo(4, 20); s.closeSubpath();
        s.addRect(QRectF(8, 4, 8, 5));
        s.addRect(QRectF(7, 13, 10, 7));
    } else if (name == QLatin1String("slideshow")) {
        s.addRect(QRectF(3, 5, 18, 13));
        f.moveTo(10, 8.5); f.lineTo(15, 11.5); f.lineTo(10, 14.5); f.closeSubpath();
    } else if (name == QLatin1String("more")) {
        for (int x : {5, 12, 19})
            f.addEllipse(QPointF(x, 12), 1.6, 1.6);
    } else if (name == QLatin1String("personalize")) {
        // A brush over a stroke of paint.
        s.moveTo(20, 3); s.lineTo(11, 12);
        s.addRoundedRect(QRectF(7.5, 11, 5, 5), 1.5, 1.5);
        s.moveTo(9, 16); s.cubicTo(9, 19, 6, 21, 3, 21); s.cubicTo(4, 19, 4, 17, 7.5, 16);
    } else if (name == QLatin1String("tiles")) {
        for (const QPointF &corner : {QPointF(3, 3), QPointF(13, 3), QPointF(3, 13), QPointF(13, 13)})
            s.addRect(QRectF(corner, QSizeF(8, 8)));
    } else if (name == QLatin1String("notifications")) {
        s.moveTo(6, 17); s.lineTo(6, 10.5);
        s.cubicTo(6, 6.5, 8.5, 4, 12, 4); s.cubicTo(15.5, 4, 18, 6.5, 18, 10.5);
        s.lineTo(18, 17); s.lineTo(20, 19); s.lineTo(4, 19); s.lineTo(6, 17);
        s.moveTo(10, 21.5); s.lineTo(14, 21.5);
        s.moveTo(12, 2); s.lineTo(12, 4);
    } else if (name == QLatin1String("info")) {
        s.addEllipse(QPointF(12, 12), 9, 9);
        s.moveTo(12, 10.5); s.lineTo(12, 17);
        f.addEllipse(QPointF(12, 7.5), 1.2, 1.2);
    } else {
        return false;
    }
    return true;
}

IconItem::IconItem(QQuickItem *parent) : QQuickItem(parent)
{
    // Without this flag the scene graph never calls updatePaintNode and the item stays invisible.
    setFlag(ItemHasContents);
    setImplicitSize(20, 20);
}

// The glyph counts only while the name is empty; with a name set, a new glyph still emits Changed
// but the picture stays the same.
void IconItem::setGlyph(int glyph)
{
    if (m_glyph == glyph)
        return;
    m_glyph = glyph;
    emit Changed();
    update();
}

void IconItem::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    emit Changed();
    update();
}

void IconItem::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit Changed();
    update();
}

// A mere move needs no new node content, as the item's transform carries it; a new size changes
// the pixel count and so the texture.
void IconItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

// Moving to a screen with another scale leaves the item's logical size alone, so geometryChange
// would not notice that a different pixel size is needed.
void IconItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemDevicePixelRatioHasChanged)
        update();
}

QImage IconItem::render(const QString &name, const QColor &color, const QSize &pixels)
{
    QPainterPath stroke, fill;
    if (pixels.isEmpty() || !Icons::paths(name, stroke, fill))
        return QImage();
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so it must be cleared before anything is blended
    // onto it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const double side = qMin(pixels.width(), pixels.height());
    painter.setRenderHint(QPainter::Antialiasing);
    // Centres the square drawing, and comes before the scaling so that the offset counts in
    // pixels. For 40 x 20 pixels the side is 20, the offset (10, 0) and the scale 20 / 24, which
    // makes the 1.7 pen about 1.4 pixels wide.
    painter.translate((pixels.width() - side) / 2, (pixels.height() - side) / 2);
    painter.scale(side / 24.0, side / 24.0);
    QPen pen(color, 1.7);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(stroke);
    painter.fillPath(fill, color);
    return image;
}

// Runs on the render thread while the interface thread is blocked, which is why the item's members
// can be read here without a lock.
QSGNode *IconItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    const QString name = m_name.isEmpty() ? Icons::nameForGlyph(m_glyph) : m_name;
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Rounds up so that a fractional size loses no edge: a width of 21 at ratio 1.25 is 26.25 and
    // becomes 27 pixels.
    const QSize pixels(qCeil(width() * ratio), qCeil(height() * ratio));
    QSGTexture *texture = nullptr;
    if (!pixels.isEmpty()) {
        // The key must hold everything render depends on, or one item would get another's picture.
        // A black "home" at 20 x 20 pixels gives "icon|home|ff000000|20x20", whether it was chosen
        // by name or by glyph.
        const QString key = QLatin1String("icon|") + name + QLatin1Char('|') + QString::number(m_color.rgba(), 16)
                            + QLatin1Char('|') + QString::number(pixels.width()) + QLatin1Char('x')
                            + QString::number(pixels.height());
        texture = WindowTextures::get(window(), key, [&] { return render(name, m_color, pixels); });
    }
    if (!texture) {
        // Returning null does not free the previous node, so it is deleted here.
        delete old;
        return nullptr;
    }
    auto *node = static_cast<QSGImageNode *>(old);
    if (!node) {
        node = window()->createImageNode();
        // Other items may be showing the same texture; a node that owned it would delete it on its
        // own destruction and leave them with a dangling pointer.
        node->setOwnsTexture(false);
        node->setFiltering(QSGTexture::Linear);
    }
    if (node->texture() != texture)
        node->setTexture(texture);
    // Uses the rounded pixel size rather than the item's own, so one texture pixel covers one
    // device pixel: 27 / 1.25 gives 21.6, slightly beyond the item's 21, instead of a squeezed,
    // blurred picture.
    node->setRect(QRectF(0, 0, pixels.width() / ratio, pixels.height() / ratio));
    return node;
}

} // namespace Veltora::Platform
