/*
 * Turns the user record into stored JSON and back through its Q_PROPERTY list, so a newly declared
 * property is offered to both directions. Writing drops the password; reading accepts one.
 */
#include "CurrentUser.h"

#include "JsonReader.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace Veltora::Data {

namespace {
const QString PasswordKey = QStringLiteral("Password");

// Ignores case, so a stored "password" is detected as well.
bool isPasswordKey(const QString &key)
{
    return key.compare(PasswordKey, Qt::CaseInsensitive) == 0;
}
} // namespace

QByteArray CurrentUser::toStoredJson() const
{
    QJsonObject o = Json::writeGadget(&staticMetaObject, this);
    // The password lives in the credential store only.
    o.remove(PasswordKey);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<CurrentUser> CurrentUser::fromStoredJson(const QByteArray &json)
{
    if (json.trimmed().isEmpty())
        return std::nullopt;
    const auto o = Json::parseObject(json);
    if (!o)
        return std::nullopt;
    CurrentUser user;
    if (!Json::readGadget(&staticMetaObject, &user, *o))
        return std::nullopt;
    // A record without an ID identifies nobody, so it is treated like no record.
    if (user.ID.isEmpty())
        return std::nullopt;
    return user;
}

bool CurrentUser::storedJsonHasPassword(const QByteArray &json)
{
    // Looks at the raw keys, so even an empty password value counts; unreadable text gives false.
    const auto o = Json::parseObject(json);
    if (!o)
        return false;
    for (auto it = o->begin(); it != o->end(); ++it) {
        if (isPasswordKey(it.key()))
            return true;
    }
    return false;
}

} // namespace Veltora::Data
