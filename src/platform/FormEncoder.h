#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace Veltora::Platform {

using FormFields = QList<QPair<QString, QString>>;

// application/x-www-form-urlencoded as PHP reads it back: UTF-8, space as "+",
// every byte but A-Z a-z 0-9 - . _ ~ percent-encoded ("+" included); fields in
// the given order.
QByteArray encodeForm(const FormFields &fields);
QByteArray encodeFormComponent(const QString &text);

// One part of a multipart/form-data body: a file when fileName is not null, a text field otherwise.
struct MultipartPart
{
    QString name;
    QString fileName;
    QByteArray contentType;  // files only; none given: application/octet-stream
    QByteArray data;
};

// A whole multipart/form-data body and the Content-Type that names its boundary.
struct MultipartBody
{
    QByteArray contentType;
    QByteArray data;
};

// Parts in the given order, as PHP reads $_POST and $_FILES. The boundary is random and occurs
// nowhere in the data; quotes and line breaks in names are percent-encoded, so a name can never
// end its header line.
MultipartBody encodeMultipart(const QList<MultipartPart> &parts);

} // namespace Veltora::Platform
