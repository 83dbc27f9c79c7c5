#pragma once

#include "FormEncoder.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QString>
#include <QUrl>
#include <QCoroTask>
#include <chrono>
#include <functional>

class QNetworkAccessManager;
class QHttpMultiPart;

namespace Veltora::Platform {

struct HttpResponse
{
    int status = 0;                  // HTTP status, 0 when no reply arrived
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;               // already redacted
    bool timedOut = false;

    // A reply with an HTTP status arrived (whatever the status).
    bool transportOk() const { return !timedOut && status != 0; }
    // Status 200 or 304, the replies the server scripts count as received.
    bool isOk() const { return transportOk() && (status == 200 || status == 304); }
    // Why no reply arrived, for the log ("Time-out", the transport's text, else "No reply");
    // empty when one did.
    QString failureText() const
    {
        if (timedOut)
            return QStringLiteral("Time-out");
        if (status == 0)
            return errorText.isEmpty() ? QStringLiteral("No reply") : errorText;
        return {};
    }
    QString text() const { return QString::fromUtf8(body); }
};

// All HTTP of the application on one QNetworkAccessManager owned by the interface
// thread. No cache, no headers of the application's own; a zero time-out means none.
class Http
{
public:
    static QNetworkAccessManager *manager();

    static QCoro::Task<HttpResponse> get(QUrl url, std::chrono::milliseconds timeout = {});
    static QCoro::Task<HttpResponse> postForm(QUrl url, FormFields fields,
                                              std::chrono::milliseconds timeout = {});
    // Takes ownership of parts.
    static QCoro::Task<HttpResponse> postMultipart(QUrl url, QHttpMultiPart *parts,
                                                   std::chrono::milliseconds timeout = {},
                                                   std::function<void(qint64 sent, qint64 total)> progress = {});

    // Masks the values of secret parameters (auth_code, upass, password, pass,
    // token, ...) in a URL, a query or any text with key=value or "key": "value".
    static QString redact(const QString &textOrUrl);
    static QString redact(const QUrl &url);
};

} // namespace Veltora::Platform
