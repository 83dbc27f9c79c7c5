#pragma once

// Small helpers shared by the parts of the site state.

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace Veltora::DevServerDetail {

extern const QString kBase;

QString str(const QJsonValue &v);
bool readJson(const QString &path, QJsonDocument *doc, QString *error);
QHash<QString, QStringList> readLists(const QJsonObject &o);
QString htmlEscape(const QString &s);
QJsonObject plainAttachment(const QString &url, int w, int h);
QString normaliseBirth(const QString &text);

} // namespace Veltora::DevServerDetail
