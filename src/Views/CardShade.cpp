#include "CardShade.h"

#include "platform/WindowTextures.h"

#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGMaterial>
#include <QSGMaterialShader>
#include <QSGTexture>
#include <QSGTextureProvider>

#include <cmath>
#include <cstring>

namespace Veltora::Views {

namespace {

class CardShadeMaterial : public QSGMaterial
{
public:
    CardShadeMaterial() { setFlag(Blending, false); }
    QSGMaterialType *type() const override
    {
        static QSGMaterialType type;
        return &type;
    }
    QSGMaterialShader *createShader(QSGRendererInterface::RenderMode) const override;
    int compare(const QSGMaterial *other) const override
    {
        const auto *o = static_cast<const CardShadeMaterial *>(other);
        if (texture != o->texture)
            return texture && o->texture ? (texture->comparisonKey() < o->texture->comparisonKey() ? -1 : 1)
                                         : (texture ? 1 : -1);
        return std::memcmp(values, o->values, sizeof(values));
    }

    QSGTexture *texture = nullptr;
    // As the shaders' uniform block has them after the matrix and the opacity: dim, bandEnd,
    // bandTop, the crop (x, y, width, height), the background (premultiplied), pictureShown.
    float values[3 + 4 + 4 + 1] = {};
};

class CardShadeShader : public QSGMaterialShader
{
public:
    CardShadeShader()
    {
        setShaderFileName(VertexStage, QStringLiteral(":/Views/shaders/CardShade.vert.qsb"));
        setShaderFileName(FragmentStage, QStringLiteral(":/Views/shaders/CardShade.frag.qsb"));
    }
    bool updateUniformData(RenderState &state, QSGMaterial *newMaterial, QSGMaterial *) override
    {
        QByteArray *buffer = state.uniformData();
        Q_ASSERT(buffer->size() >= 116);
        if (state.isMatrixDirty()) {
            const QMatrix4x4 m = state.combinedMatrix();
            std::memcpy(buffer->data(), m.constData(), 64);
        }
        if (state.isOpacityDirty()) {
            const float opacity = state.opacity();
            std::memcpy(buffer->data() + 64, &opacity, 4);
        }
        const auto *material = static_cast<CardShadeMaterial *>(newMaterial);
        std::memcpy(buffer->data() + 68, material->values, 3 * 4);
        std::memcpy(buffer->data() + 80, material->values + 3, 8 * 4);
        std::memcpy(buffer->data() + 112, material->values + 11, 4);
        return true;
    }
    void updateSampledImage(RenderState &state, int binding, QSGTexture **texture, QSGMaterial *newMaterial,
                            QSGMaterial *) override
    {
        if (binding != 1)
            return;
        QSGTexture *t = static_cast<CardShadeMaterial *>(newMaterial)->texture;
        if (t)
            t->commitTextureOperations(state.rhi(), state.resourceUpdateBatch());
        *texture = t;
    }
};

QSGMaterialShader *CardShadeMaterial::createShader(QSGRendererInterface::RenderMode) const
{
    return new CardShadeShader;
}

class CardShadeNode : public QSGGeometryNode
{
public:
    CardShadeNode() : m_geometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 4)
    {
        setGeometry(&m_geometry);
        setMaterial(&m_material);
    }
    QSGGeometry m_geometry;
    CardShadeMaterial m_material;
};

} // namespace

CardShade::CardShade(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

template<typename T, typename Signal>
void CardShade::change(T &field, const T &value, Signal signal)
{
    if (field == value)
        return;
    field = value;
    emit (this->*signal)();
    update();
}

void CardShade::setSource(QQuickItem *source)
{
    if (m_source == source)
        return;
    m_source = source;
    emit sourceChanged();
    update();
}

void CardShade::setDrawsPicture(bool v) { change(m_drawsPicture, v, &CardShade::drawsPictureChanged); }
void CardShade::setDim(qreal v) { change(m_dim, v, &CardShade::dimChanged); }
void CardShade::setBandTop(qreal v) { change(m_bandTop, v, &CardShade::bandTopChanged); }
void CardShade::setBandEnd(qreal v) { change(m_bandEnd, v, &CardShade::bandEndChanged); }
void CardShade::setBackground(const QColor &v) { change(m_background, v, &CardShade::backgroundChanged); }

void CardShade::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QRectF CardShade::crop(const QSizeF &card, const QSize &picture)
{
    const double w = std::max(1, picture.width());
    const double h = std::max(1, picture.height());
    const double wScale = card.width() / w;
    const double hScale = card.height() / h;
    if (wScale > hScale) {
        const double rows = std::floor(hScale / wScale * h);
        return QRectF(0, std::ceil((h - rows) / 2) / h, 1, rows / h);
    }
    const double columns = std::floor(wScale / hScale * w);
    return QRectF(std::ceil((w - columns) / 2) / w, 0, columns / w, 1);
}

QSGNode *CardShade::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    if (width() <= 0 || height() <= 0 || !window()) {
        delete old;
        return nullptr;
    }
    QSGTexture *texture = nullptr;
    QSGTextureProvider *provider = m_source && m_source->isTextureProvider() ? m_source->textureProvider() : nullptr;
    if (provider != m_watched.data()) {
        if (m_watched)
            disconnect(m_watched, nullptr, this, nullptr);
        if (provider)
            connect(provider, &QSGTextureProvider::textureChanged, this, &QQuickItem::update, Qt::QueuedConnection);
        m_watched = provider;
    }
    if (m_drawsPicture && provider)
        texture = provider->texture();
    QRectF part(0, 0, 1, 1);
    const bool shown = texture && !texture->textureSize().isEmpty();
    if (shown) {
        // The picture may lie in a texture shared with others: the crop is taken inside its part.
        const QRectF sub = texture->normalizedTextureSubRect();
        const QRectF c = crop(size(), texture->textureSize());
        part = QRectF(sub.x() + c.x() * sub.width(), sub.y() + c.y() * sub.height(), c.width() * sub.width(),
                      c.height() * sub.height());
    } else {
        // The sampler needs a texture even where nothing of it is drawn.
        texture = Platform::WindowTextures::get(window(), QStringLiteral("transparent-pixel"), [] {
            QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
            pixel.fill(Qt::transparent);
            return pixel;
        });
        if (!texture) {
            delete old;
            return nullptr;
        }
    }
    auto *node = static_cast<CardShadeNode *>(old);
    if (!node)
        node = new CardShadeNode;
    CardShadeMaterial &m = node->m_material;
    m.texture = texture;
    const float r = float(m_background.redF()), g = float(m_background.greenF()), b = float(m_background.blueF()),
                a = float(m_background.alphaF());
    const float values[] = {float(m_dim), float(m_bandEnd), float(m_bandTop),
                            float(part.x()), float(part.y()), float(part.width()), float(part.height()),
                            r * a, g * a, b * a, a, shown ? 1.0f : 0.0f};
    std::memcpy(m.values, values, sizeof(values));
    node->markDirty(QSGNode::DirtyMaterial);
    QSGGeometry::updateTexturedRectGeometry(&node->m_geometry, QRectF(0, 0, width(), height()), QRectF(0, 0, 1, 1));
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}

} // namespace Veltora::Views
