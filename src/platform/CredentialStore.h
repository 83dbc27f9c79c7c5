#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

namespace Veltora::Platform {

// Secrets of the user (the password token), one entry per resource and user name.
class CredentialStore
{
public:
    virtual ~CredentialStore() = default;

    // false when the entry could not be stored (no secure store answers).
    virtual QCoro::Task<bool> Add(QString resource, QString userName, QString password) = 0;
    // nullopt when there is no entry or no secure store answers.
    virtual QCoro::Task<std::optional<QString>> Retrieve(QString resource, QString userName) = 0;
    virtual QCoro::Task<bool> Remove(QString resource, QString userName) = 0;

    // The one resource name under which the application keeps the signed-in
    // user's password (user name = the user's identifier).
    static QString applicationResource();

    // Default: KeychainCredentialStore (Secret Service, never a plain-text file).
    static CredentialStore &instance();
    // nullptr restores the default.
    static void setInstance(std::shared_ptr<CredentialStore> store);
};

} // namespace Veltora::Platform
