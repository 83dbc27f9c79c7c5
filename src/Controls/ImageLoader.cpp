/*
 * Keeps a value on a picture element as an attached property and empties the element's "source"
 * when that value is not a stream. The static accessors use Qt's attached-object lookup, so C++
 * and markup reach the same instance.
 */
#include "ImageLoader.h"

#include <QIODevice>
#include <QUrl>
#include <stdexcept>

namespace Veltora::Controls {

ImageLoader::ImageLoader(QObject *attachee)
    : QObject(attachee)
{
}

void ImageLoader::setStreamSource(const QVariant &value)
{
    m_value = value;
    emit StreamSourceChanged();
    OnStreamSourceChanged();
}

void ImageLoader::OnStreamSourceChanged()
{
    QObject *image = parent();
    if (!image)
        return;
    // A null device pointer is convertible too, so it is tested separately and counts as no
    // stream.
    const bool isStream = m_value.canConvert<QIODevice *>() && m_value.value<QIODevice *>() != nullptr;
    if (!isStream)
        image->setProperty("source", QUrl());
}

ImageLoader *ImageLoader::qmlAttachedProperties(QObject *object)
{
    return new ImageLoader(object);
}

QVariant ImageLoader::GetStreamSource(QObject *obj)
{
    if (!obj)
        throw std::invalid_argument("obj");
    // Passing false keeps a read from creating an attached object; SetStreamSource passes true to
    // create it on demand.
    auto *attached = qobject_cast<ImageLoader *>(qmlAttachedPropertiesObject<ImageLoader>(obj, false));
    return attached ? attached->StreamSource() : QVariant();
}

void ImageLoader::SetStreamSource(QObject *obj, const QVariant &value)
{
    if (!obj)
        throw std::invalid_argument("obj");
    auto *attached = qobject_cast<ImageLoader *>(qmlAttachedPropertiesObject<ImageLoader>(obj, true));
    if (attached)
        attached->setStreamSource(value);
}

} // namespace Veltora::Controls
