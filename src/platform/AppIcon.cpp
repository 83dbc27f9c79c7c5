#include "AppIcon.h"

#include <QDir>
#include <QImageReader>
#include <QPixmap>

namespace Veltora::Platform {

QIcon applicationIcon()
{
    QIcon icon;
    const QDir sizes(QStringLiteral(":/icons/hicolor"));
    for (const QString &size : sizes.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Read as PNG outright: probing the format would load every picture plugin at start-up.
        QImageReader reader(sizes.filePath(size + QStringLiteral("/apps/veltora.png")), "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace Veltora::Platform
