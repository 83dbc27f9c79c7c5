#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

namespace Veltora::Data {

// A picture picked for a comment: its thumbnail, the file's bytes and names. Plain values,
// set once when it is picked; no change notifications.
class PictureItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QByteArray ThumbStream MEMBER ThumbStream CONSTANT)
    Q_PROPERTY(QByteArray ImageStream MEMBER ImageStream CONSTANT)
    Q_PROPERTY(QString Name MEMBER Name CONSTANT)
    Q_PROPERTY(QString DisplayName MEMBER DisplayName CONSTANT)
    Q_PROPERTY(QDateTime Date MEMBER Date CONSTANT)
public:
    using QObject::QObject;

    QByteArray ThumbStream;
    QByteArray ImageStream;
    QString Name;
    QString DisplayName;
    QDateTime Date;
};

} // namespace Veltora::Data
