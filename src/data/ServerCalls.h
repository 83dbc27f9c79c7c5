#pragma once

#include "platform/FormEncoder.h"
#include "platform/Http.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

namespace Veltora::Data {

// The form-POST transport of the user, counters and favourites calls.
class ServerCalls
{
public:
    // The server gives none; a lost connection must not hang a page or a button for good.
    static constexpr std::chrono::milliseconds FormTimeout{60000};
    // FormTimeout, or what a test set; zero restores it.
    static std::chrono::milliseconds formTimeout();
    static void setFormTimeoutForTests(std::chrono::milliseconds timeout);

    // False (after the log line "No network connection" under source) when offline.
    static bool checkConnection(const QString &source);

    // Posts the fields, in order, to the server's base address + path. nullopt when no
    // reply arrived (logged under source); otherwise the reply, whatever its status.
    static QCoro::Task<std::optional<Platform::HttpResponse>> postForm(QString path, Platform::FormFields fields,
                                                                       QString source);

    // Status 200 and 304 are the answers the scripts count as received.
    static bool isAnswer(const Platform::HttpResponse &reply) { return reply.status == 200 || reply.status == 304; }
};

} // namespace Veltora::Data
