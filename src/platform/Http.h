#pragma once

#include "FormEncoder.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QCoroTask>
#include <chrono>
#include <functional>

class QNetworkAccessManager;

namespace Veltora::Platform {

struct HttpResponse
{
    int status = 0;                  // HTTP status, 0 when no reply arrived
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;               // already redacted
    bool timedOut = false;
    bool tooLarge = false;           // the body passed its cap and the request was ended

    // A whole reply with an HTTP status arrived (whatever the status).
    bool transportOk() const { return !timedOut && !tooLarge && status != 0; }
    // Status 200 or 304, the replies the server scripts count as received.
    bool isOk() const { return transportOk() && (status == 200 || status == 304); }
    // Why no reply arrived, for the log ("Time-out", the transport's text, else "No reply");
    // empty when one did.
    QString failureText() const
    {
        if (timedOut)
            return QStringLiteral("Time-out");
        if (tooLarge)
            return QStringLiteral("Reply too large");
        if (status == 0)
            return errorText.isEmpty() ? QStringLiteral("No reply") : errorText;
        return {};
    }
    QString text() const { return QString::fromUtf8(body); }
};

// All HTTP of the application, owned by the interface thread: data calls on one
// QNetworkAccessManager, pictures on another, so that stalled pictures never hold the
// connections the data calls need. No cache, no headers of the application's own; a zero
// time-out means none. A connection lost before the whole body arrived, or a body past its
// cap, is a transport failure (status 0).
//
// A POST goes out at most once: when its connection closes before the answer, the network
// stack would send it again on a new one, and the server would act twice (two comments from
// one press). Its body can be read only once, so that the stack gives up instead, and the
// call ends as a transport failure.
class Http
{
public:
    // What one reply may bring: the data calls' JSON and text, and a picture.
    static constexpr qint64 DataBodyLimit = 16 * 1024 * 1024;
    static constexpr qint64 PictureBodyLimit = 40 * 1024 * 1024;
    // A picture download ends after this long without a byte; a slow one that moves goes on.
    static constexpr std::chrono::milliseconds PictureInactivityTimeout{30000};

    static QNetworkAccessManager *manager();
    static QNetworkAccessManager *pictureManager();
    // Ends every running call and lets what awaits it run to its end; a call made later ends at
    // once. Runs by itself as the application goes, while its objects still take events: a
    // reply deleted with its manager never finishes, so its awaiters would stay suspended.
    static void endAll();

    // A picture on the pictures' own connections. The download also ends when owner (if
    // given) is destroyed, so that nothing waits on behalf of a control that has gone.
    static QCoro::Task<HttpResponse> getPicture(QUrl url, const QObject *owner = nullptr);

    static QCoro::Task<HttpResponse> get(QUrl url, std::chrono::milliseconds timeout = {});
    static QCoro::Task<HttpResponse> postForm(QUrl url, FormFields fields,
                                              std::chrono::milliseconds timeout = {});
    static QCoro::Task<HttpResponse> postMultipart(QUrl url, MultipartBody body,
                                                   std::chrono::milliseconds timeout = {},
                                                   std::function<void(qint64 sent, qint64 total)> progress = {});

    // Masks the values of secret parameters (auth_code, upass, password, pass,
    // token, ...) in a URL, a query or any text with key=value or "key": "value".
    static QString redact(const QString &textOrUrl);
    static QString redact(const QUrl &url);

    // Tests shorten the pictures' inactivity time-out; zero restores it.
    static void setPictureInactivityTimeoutForTests(std::chrono::milliseconds timeout);
};

} // namespace Veltora::Platform
