/*
 * Keeps textures per window and key, made on first request and handed out again until the window's
 * scene graph is invalidated or the window destroyed. Either signal deletes the whole cache, so a
 * returned pointer must not outlive it.
 */
#include "WindowTextures.h"

#include <QHash>
#include <QMutex>
#include <QQuickWindow>
#include <QSGTexture>

#include <memory>

namespace Veltora::Platform {

namespace {

// One window's textures; deleted on its render thread when its scene graph goes.
class Cache : public QObject
{
public:
    QHash<QString, std::shared_ptr<QSGTexture>> textures;
};

QMutex mutex;
QHash<QQuickWindow *, Cache *> caches;

void drop(QQuickWindow *window)
{
    QMutexLocker lock(&mutex);
    delete caches.take(window);
}

} // namespace

QSGTexture *WindowTextures::get(QQuickWindow *window, const QString &key, const std::function<QImage()> &make)
{
    if (!window)
        return nullptr;
    QMutexLocker lock(&mutex);
    Cache *&cache = caches[window];
    if (!cache) {
        cache = new Cache;
        // Direct, so the textures are deleted in the emitting thread before the signal returns.
        QObject::connect(window, &QQuickWindow::sceneGraphInvalidated, cache, [window] { drop(window); },
                         Qt::DirectConnection);
        QObject::connect(window, &QObject::destroyed, cache, [window] { drop(window); }, Qt::DirectConnection);
    }
    const auto found = cache->textures.constFind(key);
    if (found != cache->textures.constEnd())
        return found->get();
    // Runs under the lock, so make() must not call get(): the mutex is not recursive.
    const QImage image = make();
    QSGTexture *texture = image.isNull() ? nullptr : window->createTextureFromImage(image);
    // A null result is not stored, so the next call runs make() again.
    if (texture)
        cache->textures.insert(key, std::shared_ptr<QSGTexture>(texture));
    return texture;
}

} // namespace Veltora::Platform
