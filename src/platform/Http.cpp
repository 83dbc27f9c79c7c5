#include "Http.h"

#include "Clock.h"
#include "Dispatcher.h"

#include <QCoreApplication>
#include <QEvent>
#include <QCoroNetworkReply>
#include <QIODevice>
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

std::chrono::milliseconds g_pictureInactivity{0};
// Set once the application's managers go: what is asked after that ends at once.
bool g_closing = false;

QNetworkRequest makeRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    // Nothing of these replies is kept in a cache; with no cache there is nothing to
    // revalidate either, so the request carries no cache headers.
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    return request;
}

// Connection and proxy failures and a broken exchange: no whole reply arrived, whatever the
// status said. (A redirect Qt cannot follow is a reply: its status stands.) A POST whose
// connection closed before the answer ends as "cannot send again" (below).
bool isTransportError(QNetworkReply::NetworkError error)
{
    const int code = int(error);
    return (code >= 1 && code <= 199) || error == QNetworkReply::ProtocolFailure
        || error == QNetworkReply::ContentReSendError;
}

// A request body that can be read through once. The network stack sends a request again by
// itself when the connection closes before the answer, rewinding the body first; this one
// refuses to go back once a byte of it was read, so the stack gives up (ContentReSendError)
// instead of sending it twice. Random access, so its size is known and progress has a total;
// not a QBuffer, whose bytes the stack would take directly and rewind at will.
class OnceOnlyBody : public QIODevice
{
public:
    explicit OnceOnlyBody(QByteArray data) : m_data(std::move(data)) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    qint64 size() const override { return m_data.size(); }
    bool seek(qint64 position) override
    {
        if ((m_read && position != m_offset) || position < 0 || position > m_data.size())
            return false;
        m_offset = position;
        return QIODevice::seek(position);
    }
    bool reset() override { return seek(0); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = qMin(maxSize, qint64(m_data.size()) - m_offset);
        if (n <= 0)
            return n < 0 ? -1 : 0;
        memcpy(data, m_data.constData() + m_offset, size_t(n));
        m_offset += n;
        m_read = true;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_offset = 0;
    bool m_read = false;
};

// Posts body once at most (the reply owns it).
QNetworkReply *postOnce(QNetworkRequest request, QByteArray body)
{
    auto *device = new OnceOnlyBody(std::move(body));
    request.setHeader(QNetworkRequest::ContentLengthHeader, device->size());
    QNetworkReply *reply = Http::manager()->post(request, device);
    device->setParent(reply);
    return reply;
}

struct Transfer
{
    QByteArray body;
    bool timedOut = false;
    bool tooLarge = false;
    bool ownerGone = false;
};

// Past this much unread data Qt stops reading the socket until the reply is read.
constexpr qint64 ReadBufferSize = 1024 * 1024;

QCoro::Task<HttpResponse> finish(QNetworkReply *raw, std::chrono::milliseconds timeout, qint64 limit,
                                 const QObject *owner)
{
    ReplyPtr reply(raw);
    auto transfer = std::make_shared<Transfer>();
    QPointer<QNetworkReply> guard(raw);
    if (timeout.count() > 0) {
        MonotonicClock::instance().callAfter(timeout.count(), raw, [guard, transfer]() {
            if (guard && guard->isRunning()) {
                transfer->timedOut = true;
                guard->abort();
            }
        });
    }
    if (owner) {
        QObject::connect(owner, &QObject::destroyed, raw, [guard, transfer]() {
            if (guard && guard->isRunning()) {
                transfer->ownerGone = true;
                guard->abort();
            }
        });
    }
    // The body is taken as it arrives, so that the cap holds for what is in memory, both
    // for an announced length and for one that is not.
    raw->setReadBufferSize(ReadBufferSize);
    auto take = [guard, transfer, limit]() {
        if (!guard || transfer->tooLarge)
            return;
        const QVariant announced = guard->header(QNetworkRequest::ContentLengthHeader);
        if ((announced.isValid() && announced.toLongLong() > limit)
            || transfer->body.size() + guard->bytesAvailable() > limit) {
            transfer->tooLarge = true;
            transfer->body = QByteArray();
            guard->abort();
            return;
        }
        transfer->body += guard->readAll();
    };
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, take);
    QObject::connect(raw, &QNetworkReply::readyRead, raw, take);
    if (reply->isRunning()) {
        // The wrapper is named: GCC 12 frees a temporary awaited in place too early.
        auto wrapped = qCoro(reply.get());
        co_await wrapped.waitForFinished(std::chrono::milliseconds(-1));
    }
    take();

    HttpResponse response;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.error = reply->error();
    const QString where = Http::redact(reply->url());
    // An inactivity time-out set on the request ends it as cancelled.
    const bool stalled = response.error == QNetworkReply::OperationCanceledError && !transfer->timedOut
                         && !transfer->tooLarge && !transfer->ownerGone && !g_closing
                         && reply->request().transferTimeout() > 0;
    if (transfer->timedOut || stalled) {
        response.timedOut = true;
        response.status = 0;
        response.error = QNetworkReply::TimeoutError;
        response.errorText = QStringLiteral("Request timed out: ") + where;
    } else if (transfer->tooLarge) {
        response.tooLarge = true;
        response.status = 0;
        response.errorText = QStringLiteral("Reply larger than %1 bytes: ").arg(limit) + where;
    } else if (response.error == QNetworkReply::ContentReSendError) {
        response.status = 0;
        response.errorText = QStringLiteral("Connection closed before the answer, not sent again: ") + where;
    } else if (isTransportError(response.error)) {
        // Whatever arrived of the body is not the reply.
        response.status = 0;
        response.errorText = Http::redact(reply->errorString());
    } else {
        response.body = std::move(transfer->body);
        if (response.error != QNetworkReply::NoError)
            response.errorText = Http::redact(reply->errorString());
    }
    co_return response;
}

HttpResponse closingResponse()
{
    HttpResponse gone;
    gone.error = QNetworkReply::OperationCanceledError;
    gone.errorText = QStringLiteral("Cancelled");
    return gone;
}

// The managers made so far, for ending their calls as the application goes.
QList<QPointer<QNetworkAccessManager>> &madeManagers()
{
    static QList<QPointer<QNetworkAccessManager>> made;
    return made;
}

QNetworkAccessManager *makeManager()
{
    if (madeManagers().isEmpty())
        qAddPostRoutine(Http::endAll);
    auto *m = new QNetworkAccessManager;
    madeManagers().append(m);
    if (QCoreApplication *app = QCoreApplication::instance()) {
        if (m->thread() != app->thread())
            m->moveToThread(app->thread());
        m->setParent(app);
    }
    m->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    return m;
}

} // namespace

QNetworkAccessManager *Http::manager()
{
    static QNetworkAccessManager *nam = makeManager();
    return nam;
}

QNetworkAccessManager *Http::pictureManager()
{
    static QNetworkAccessManager *nam = makeManager();
    return nam;
}

void Http::endAll()
{
    g_closing = true;
    // Only the managers that exist: none is made for nothing as the application goes.
    for (const QPointer<QNetworkAccessManager> &m : std::as_const(madeManagers())) {
        if (!m)
            continue;
        const auto replies = m->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
        for (QNetworkReply *reply : replies) {
            if (reply->isRunning())
                reply->abort();
        }
    }
    // Awaiters resume through queued calls, one hand-over per step of a chain, and no event
    // loop runs after this: deliver them here so that the chains reach their ends, both the
    // ones just ended and the ones whose replies ended shortly before.
    constexpr int ChainSteps = 16;
    for (int step = 0; step < ChainSteps; ++step)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

void Http::setPictureInactivityTimeoutForTests(std::chrono::milliseconds timeout)
{
    g_pictureInactivity = timeout;
}

QCoro::Task<HttpResponse> Http::get(QUrl url, std::chrono::milliseconds timeout)
{
    co_await Dispatcher::resumeOnUiThread();
    if (g_closing)
        co_return closingResponse();
    QNetworkReply *reply = manager()->get(makeRequest(url));
    co_return co_await finish(reply, timeout, DataBodyLimit, nullptr);
}

QCoro::Task<HttpResponse> Http::getPicture(QUrl url, const QObject *owner)
{
    QPointer<const QObject> ownerGuard(owner);
    co_await Dispatcher::resumeOnUiThread();
    if (g_closing || (owner && !ownerGuard))
        co_return closingResponse();
    QNetworkRequest request = makeRequest(url);
    const auto inactivity = g_pictureInactivity.count() > 0 ? g_pictureInactivity : PictureInactivityTimeout;
    request.setTransferTimeout(int(inactivity.count()));
    QNetworkReply *reply = pictureManager()->get(request);
    co_return co_await finish(reply, {}, PictureBodyLimit, ownerGuard.data());
}

QCoro::Task<HttpResponse> Http::postForm(QUrl url, FormFields fields, std::chrono::milliseconds timeout)
{
    co_await Dispatcher::resumeOnUiThread();
    if (g_closing)
        co_return closingResponse();
    QNetworkRequest request = makeRequest(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    QNetworkReply *reply = postOnce(request, encodeForm(fields));
    co_return co_await finish(reply, timeout, DataBodyLimit, nullptr);
}

QCoro::Task<HttpResponse> Http::postMultipart(QUrl url, MultipartBody body, std::chrono::milliseconds timeout,
                                              std::function<void(qint64, qint64)> progress)
{
    co_await Dispatcher::resumeOnUiThread();
    if (g_closing)
        co_return closingResponse();
    QNetworkRequest request = makeRequest(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, body.contentType);
    QNetworkReply *reply = postOnce(request, std::move(body.data));
    if (progress) {
        QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
                         [progress](qint64 sent, qint64 total) { progress(sent, total); });
    }
    co_return co_await finish(reply, timeout, DataBodyLimit, nullptr);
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
