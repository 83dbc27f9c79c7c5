#include "AppIcon.h"

#include <QDir>

namespace Veltora::Platform {

QIcon applicationIcon()
{
    QIcon icon;
    const QDir sizes(QStringLiteral(":/icons/hicolor"));
    for (const QString &size : sizes.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString file = sizes.filePath(size + QStringLiteral("/apps/veltora.png"));
        if (QFile::exists(file))
            icon.addFile(file);
    }
    return icon;
}

} // namespace Veltora::Platform
