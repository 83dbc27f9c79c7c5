#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>

namespace Veltora::Platform {

// The Secret Service's "session" collection: kept by the keyring until the user's session ends,
// and always open. Items are written in QtKeychain's own form, so that QtKeychain reads and
// removes them as its own.
class SessionKeyring
{
public:
    // false when the Secret Service does not answer, has no session collection, or refuses.
    static QCoro::Task<bool> store(QString service, QString key, QString password, std::chrono::milliseconds timeout);
};

} // namespace Veltora::Platform
