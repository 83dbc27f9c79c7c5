#include "CardShade.h"

#include "platform/WindowTextures.h"

#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGMaterial>
#include <QSGMaterialShader>
#include <QSGTexture>
#include <QSGTextureProvider>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Veltora::Views {

namespace {

// A point of the card: where it is, where the picture is sampled for it, and how dark it is.
struct CardVertex
{
    float x, y;
    float u, v;
    float shade;
};

const QSGGeometry::AttributeSet &cardAttributes()
{
    static const QSGGeometry::Attribute attributes[] = {
        QSGGeometry::Attribute::createWithAttributeType(0, 2, QSGGeometry::FloatType, QSGGeometry::PositionAttribute),
        QSGGeometry::Attribute::createWithAttributeType(1, 2, QSGGeometry::FloatType, QSGGeometry::TexCoordAttribute),
        QSGGeometry::Attribute::createWithAttributeType(2, 1, QSGGeometry::FloatType, QSGGeometry::UnknownAttribute),
    };
    static const QSGGeometry::AttributeSet set = {3, sizeof(CardVertex), attributes};
    return set;
}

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
    // Cards of one colour whose pictures lie in one texture compare equal, and are drawn together.
    int compare(const QSGMaterial *other) const override
    {
        const auto *o = static_cast<const CardShadeMaterial *>(other);
        const qint64 a = texture ? texture->comparisonKey() : 0;
        const qint64 b = o->texture ? o->texture->comparisonKey() : 0;
        if (a != b)
            return a < b ? -1 : 1;
        return std::memcmp(background, o->background, sizeof(background));
    }

    QSGTexture *texture = nullptr;
    // Premultiplied.
    float background[4] = {};
};

class CardShadeShader : public QSGMaterialShader
{
public:
    CardShadeShader()
    {
        setShaderFileName(VertexStage, QStringLiteral(":/Views/shaders/CardShade.vert.qsb"));
        setShaderFileName(FragmentStage, QStringLiteral(":/Views/shaders/CardShade.frag.qsb"));
    }
    bool updateUniformData(RenderState &state, QSGMaterial *newMaterial, QSGMaterial *oldMaterial) override
    {
        QByteArray *buffer = state.uniformData();
        Q_ASSERT(buffer->size() >= 96);
        bool changed = false;
        if (state.isMatrixDirty()) {
            const QMatrix4x4 m = state.combinedMatrix();
            std::memcpy(buffer->data(), m.constData(), 64);
            changed = true;
        }
        if (state.isOpacityDirty()) {
            const float opacity = state.opacity();
            std::memcpy(buffer->data() + 64, &opacity, 4);
            changed = true;
        }
        const auto *material = static_cast<CardShadeMaterial *>(newMaterial);
        const auto *old = static_cast<CardShadeMaterial *>(oldMaterial);
        if (!old || std::memcmp(old->background, material->background, sizeof(material->background)) != 0 || changed) {
            std::memcpy(buffer->data() + 80, material->background, sizeof(material->background));
            changed = true;
        }
        return changed;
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

// Two quads in one: the card above the text band (one shade), then the band (the shade
// running to its end), so that the vertices carry the whole shade. The picture's texture is
// taken just before each frame is drawn: the image that keeps it may make its texture after this
// node was synchronised.
class CardShadeNode : public QSGGeometryNode
{
public:
    CardShadeNode() : m_geometry(cardAttributes(), 6, 12)
    {
        m_geometry.setDrawingMode(QSGGeometry::DrawTriangles);
        static const quint16 indices[] = {0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4};
        std::memcpy(m_geometry.indexDataAsUShort(), indices, sizeof(indices));
        setGeometry(&m_geometry);
        setMaterial(&m_material);
        setFlag(UsePreprocess);
    }

    void preprocess() override { refresh(); }

    void refresh()
    {
        QSGTexture *texture = provider ? provider->texture() : nullptr;
        QRectF part;
        if (texture && !texture->textureSize().isEmpty()) {
            // The picture may lie in a texture shared with others: the crop is taken inside its part.
            const QRectF sub = texture->normalizedTextureSubRect();
            const QRectF c = CardShade::crop(QSizeF(width, height), texture->textureSize());
            part = QRectF(sub.x() + c.x() * sub.width(), sub.y() + c.y() * sub.height(), c.width() * sub.width(),
                          c.height() * sub.height());
        } else {
            // Only the transparent pixel's own point, wherever it lies in a shared texture.
            texture = placeholder;
            part = QRectF(texture->normalizedTextureSubRect().center(), QSizeF(0, 0));
        }
        if (m_material.texture != texture || std::memcmp(m_material.background, background, sizeof(background)) != 0) {
            m_material.texture = texture;
            std::memcpy(m_material.background, background, sizeof(background));
            markDirty(DirtyMaterial);
        }
        const float left = float(part.left()), right = float(part.right()), top = float(part.top());
        const float bandV = float(part.top() + part.height() * band), bottom = float(part.bottom());
        const CardVertex vertices[6] = {
            {0, 0, left, top, dim},
            {width, 0, right, top, dim},
            {0, height * band, left, bandV, dim},
            {width, height * band, right, bandV, dim},
            {0, height, left, bottom, end},
            {width, height, right, bottom, end},
        };
        if (std::memcmp(m_geometry.vertexData(), vertices, sizeof(vertices)) != 0) {
            std::memcpy(m_geometry.vertexData(), vertices, sizeof(vertices));
            markDirty(DirtyGeometry);
        }
    }

    // Set at each synchronisation.
    QPointer<QSGTextureProvider> provider;
    QSGTexture *placeholder = nullptr;
    float width = 0, height = 0, band = 0, dim = 0, end = 0;
    float background[4] = {};

private:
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

void CardShade::setSource(QQuickItem *source) { change(m_source, QPointer<QQuickItem>(source), &CardShade::sourceChanged); }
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
    // The sampler needs a texture even where nothing of it is drawn.
    QSGTexture *placeholder = !window() ? nullptr : Platform::WindowTextures::get(window(), QStringLiteral("transparent-pixel"), [] {
        QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
        pixel.fill(Qt::transparent);
        return pixel;
    });
    if (width() <= 0 || height() <= 0 || !placeholder) {
        delete old;
        return nullptr;
    }
    QSGTextureProvider *provider = m_source && m_source->isTextureProvider() ? m_source->textureProvider() : nullptr;
    if (provider != m_watched.data()) {
        if (m_watched)
            disconnect(m_watched, nullptr, this, nullptr);
        if (provider)
            connect(provider, &QSGTextureProvider::textureChanged, this, &QQuickItem::update, Qt::QueuedConnection);
        m_watched = provider;
    }
    auto *node = static_cast<CardShadeNode *>(old);
    if (!node)
        node = new CardShadeNode;
    node->provider = m_drawsPicture ? provider : nullptr;
    node->placeholder = placeholder;
    node->width = float(width());
    node->height = float(height());
    node->band = float(std::clamp(m_bandTop, 0.0, 1.0));
    node->dim = float(m_dim);
    node->end = float(m_bandEnd);
    const float a = float(m_background.alphaF());
    const float background[] = {float(m_background.redF()) * a, float(m_background.greenF()) * a,
                                float(m_background.blueF()) * a, a};
    std::memcpy(node->background, background, sizeof(background));
    node->refresh();
    return node;
}

} // namespace Veltora::Views
