#pragma once

#include "DevServer.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace Veltora::DevServerDetail {

using Pairs = QList<QPair<QString, QString>>;

// Decodes "a=1&b=x+y" the way PHP does: "+" is a space, %XX a byte, UTF-8 text.
Pairs decodeForm(const QByteArray &encoded);
QString decodeComponent(const QByteArray &encoded);

// The boundary of a multipart Content-Type, without the quotes some clients put round it.
QByteArray multipartBoundary(const QByteArray &contentType);

// Splits a multipart/form-data body. Text parts (no file name) go to `fields`, the others to
// `files`. Returns false when the body is not well-formed.
bool parseMultipart(const QByteArray &body, const QByteArray &boundary, Pairs *fields,
                    QList<DevServerFilePart> *files);

// The value of `name` in pairs (the last one wins, as in PHP); null when absent.
QString value(const Pairs &pairs, const QString &name);
bool has(const Pairs &pairs, const QString &name);

// Masks credential values for log lines.
bool isSecretName(const QString &name);
QString maskedQuery(const QByteArray &rawQuery);

} // namespace Veltora::DevServerDetail
