#pragma once

#include <QObject>
#include <QVariant>
#include <QtQml/qqml.h>

namespace Veltora::Controls {

// The attached "StreamSource" of picture elements. Nothing hands it a stream; any
// value that is not one (null included) clears the element's picture, a stream
// changes nothing.
class ImageLoader : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant StreamSource READ StreamSource WRITE setStreamSource NOTIFY StreamSourceChanged)
    // Lower-case name for markup.
    Q_PROPERTY(QVariant streamSource READ StreamSource WRITE setStreamSource NOTIFY StreamSourceChanged)
    QML_ATTACHED(ImageLoader)

public:
    explicit ImageLoader(QObject *attachee = nullptr);

    QVariant StreamSource() const { return m_value; }
    void setStreamSource(const QVariant &value);

    // Both throw std::invalid_argument naming "obj" for a null element.
    static QVariant GetStreamSource(QObject *obj);
    static void SetStreamSource(QObject *obj, const QVariant &value);

    static ImageLoader *qmlAttachedProperties(QObject *object);

signals:
    void StreamSourceChanged();

private:
    void OnStreamSourceChanged();
    QVariant m_value;
};

} // namespace Veltora::Controls
