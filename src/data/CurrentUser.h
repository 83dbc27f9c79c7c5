#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <optional>

namespace Veltora::Data {

enum class UserType : int { Customer = 0, Moderator = 1 };

// The signed-in user. The server calls that need authorisation send
// ID + "::" + Password as "auth_code".
struct CurrentUser
{
    Q_GADGET
    Q_PROPERTY(QString ID MEMBER ID)
    Q_PROPERTY(QString Password MEMBER Password)
    Q_PROPERTY(QString Name MEMBER Name)
    Q_PROPERTY(QString Avatar MEMBER Avatar)
    Q_PROPERTY(QString RepliesCount MEMBER RepliesCount)
    Q_PROPERTY(int UserType READ userTypeValue WRITE setUserTypeValue)

public:
    QString ID;
    QString Password;
    QString Name;
    QString Avatar;
    QString RepliesCount; // null when there are no unread replies
    Data::UserType UserType = Data::UserType::Customer;

    QString authCode() const { return ID + QStringLiteral("::") + Password; }

    int userTypeValue() const { return static_cast<int>(UserType); }
    void setUserTypeValue(int v) { UserType = v == 1 ? Data::UserType::Moderator : Data::UserType::Customer; }

    bool operator==(const CurrentUser &) const = default;

    // The stored form under the roaming setting "HighPriority": {"ID", "Name",
    // "Avatar", "RepliesCount" (string or null), "UserType" (number)}; never the password.
    QByteArray toStoredJson() const;
    // Reads the stored form. A legacy record that still holds "Password" fills
    // Password (the caller moves it to the credential store and stores again).
    // nullopt for empty text, text that is not a JSON object, or no "ID" text.
    static std::optional<CurrentUser> fromStoredJson(const QByteArray &json);
    // True when the stored text holds a "Password" key (the legacy form).
    static bool storedJsonHasPassword(const QByteArray &json);
};

} // namespace Veltora::Data

Q_DECLARE_METATYPE(Veltora::Data::CurrentUser)
