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

} // namespace Veltora::Platform
