#include "Http.h"

#include "Clock.h"
#include "Dispatcher.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <memory>

namespace Veltora::Platform {

namespace {

struct ReplyDeleter
{
    void operator()(QNetworkReply *r) const
    {
        if (r)
            r->deleteLater();
    }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

QNetworkRequest makeRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    // Always ask the server; nothing of these replies is kept in a cache.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    return request;
}

QCoro::Task<HttpResponse> finish(QNetworkReply *raw, std::chrono::milliseconds timeout)
{
    ReplyPtr reply(raw);
    auto timedOut = std::make_shared<bool>(false);
    if (timeout.count() > 0) {
        QPointer<QNetworkReply> guard(raw);
        MonotonicClock::instance().callAfter(timeout.count(), raw, [guard, timedOut]() {
            if (guard && guard->isRunning()) {
                *timedOut = true;
                guard->abort();
            }
        });
    }
    if (reply->isRunning()) {
        // The wrapper is named: GCC 12 frees a temporary awaited in place too early.
        auto wrapped = qCoro(reply.get());
        co_await wrapped.waitForFinished(std::chrono::milliseconds(-1));
    }

    HttpResponse response;
    response.timedOut = *timedOut;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.error = reply->error();
    if (response.timedOut) {
        response.status = 0;
        response.error = QNetworkReply::TimeoutError;
        response.errorText = QStringLiteral("Request timed out: ") + Http::redact(reply->url());
    } else {
        response.body = reply->readAll();
        if (response.error != QNetworkReply::NoError)
            response.errorText = Http::redact(reply->errorString());
    }
    co_return response;
}

} // namespace

QNetworkAccessManager *Http::manager()
{
    static QNetworkAccessManager *nam = [] {
        auto *m = new QNetworkAccessManager;
        if (QCoreApplication *app = QCoreApplication::instance()) {
            if (m->thread() != app->thread())
                m->moveToThread(app->thread());
            m->setParent(app);
        }
        m->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        return m;
    }();
    return nam;
}

QCoro::Task<HttpResponse> Http::get(QUrl url, std::chrono::milliseconds timeout)
{
    co_await Dispatcher::resumeOnUiThread();
    QNetworkReply *reply = manager()->get(makeRequest(url));
    co_return co_await finish(reply, timeout);
}

QCoro::Task<HttpResponse> Http::postForm(QUrl url, FormFields fields, std::chrono::milliseconds timeout)
{
    co_await Dispatcher::resumeOnUiThread();
    QNetworkRequest request = makeRequest(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    QNetworkReply *reply = manager()->post(request, encodeForm(fields));
    co_return co_await finish(reply, timeout);
}

QCoro::Task<HttpResponse> Http::postMultipart(QUrl url, QHttpMultiPart *parts, std::chrono::milliseconds timeout,
                                              std::function<void(qint64, qint64)> progress)
{
    co_await Dispatcher::resumeOnUiThread();
    QNetworkReply *reply = manager()->post(makeRequest(url), parts);
    parts->setParent(reply);
    if (progress) {
        QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
                         [progress](qint64 sent, qint64 total) { progress(sent, total); });
    }
    co_return co_await finish(reply, timeout);
}

QString Http::redact(const QString &textOrUrl)
{
    static const QString keys = QStringLiteral(
        "auth_code|authcode|upass|password|passwd|pass|pwd|access_token|refresh_token|token|secret|api_key|apikey");
    // key=value in queries, form bodies and free text.
    static const QRegularExpression assign(
        QStringLiteral("((?:^|[^A-Za-z0-9_])(?:%1)\\s*[=:]\\s*)(?!\\s|\")([^&#;\\s\"',}]+)").arg(keys),
        QRegularExpression::CaseInsensitiveOption);
    // "key": "value" in JSON text.
    static const QRegularExpression json(
        QStringLiteral("(\"(?:%1)\"\\s*:\\s*\")((?:[^\"\\\\]|\\\\.)*)(\")").arg(keys),
        QRegularExpression::CaseInsensitiveOption);
    // user:password@ in an address.
    static const QRegularExpression userInfo(QStringLiteral("(//[^/@\\s:]*:)[^/@\\s]+@"));

    QString out = textOrUrl;
    out.replace(json, QStringLiteral("\\1***\\3"));
    out.replace(assign, QStringLiteral("\\1***"));
    out.replace(userInfo, QStringLiteral("\\1***@"));
    return out;
}

QString Http::redact(const QUrl &url)
{
    return redact(url.toString(QUrl::RemovePassword));
}

} // namespace Veltora::Platform
