#include "CurrentUser.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace Veltora::Data {

namespace {
QJsonValue textValue(const QString &s)
{
    return s.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(s);
}

QString textOf(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}
} // namespace

QByteArray CurrentUser::toStoredJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("ID"), textValue(ID));
    o.insert(QStringLiteral("Name"), textValue(Name));
    o.insert(QStringLiteral("Avatar"), textValue(Avatar));
    o.insert(QStringLiteral("RepliesCount"), textValue(RepliesCount));
    o.insert(QStringLiteral("UserType"), static_cast<int>(UserType));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<CurrentUser> CurrentUser::fromStoredJson(const QByteArray &json)
{
    if (json.trimmed().isEmpty())
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    CurrentUser user;
    user.ID = textOf(o, "ID");
    if (user.ID.isEmpty())
        return std::nullopt;
    user.Password = textOf(o, "Password");
    user.Name = textOf(o, "Name");
    user.Avatar = textOf(o, "Avatar");
    user.RepliesCount = textOf(o, "RepliesCount");
    const QJsonValue type = o.value(QLatin1String("UserType"));
    user.UserType = type.isDouble() && type.toInteger() == 1 ? Data::UserType::Moderator : Data::UserType::Customer;
    return user;
}

bool CurrentUser::storedJsonHasPassword(const QByteArray &json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    return doc.isObject() && doc.object().contains(QLatin1String("Password"));
}

} // namespace Veltora::Data
