/*
 * Runs a local HTTP server on its own thread, answers requests from an in-memory SiteState and can
 * spoil chosen answers on demand. A request goes from HttpFrontEnd to DevServerPrivate::serve(),
 * which decodes it, picks a fault, runs the site script, journals the result and then writes,
 * delays or withholds the answer. One mutex guards the site state, journal, faults, pushes, port
 * and logging flag, which the public DevServer methods reach from the caller's thread. Sockets,
 * the front end and the push client belong to the server thread and are reached through
 * onServerThread(). That call blocks, so it must not be made with the mutex held: the server
 * thread may be waiting for the same mutex.
 */
#include "DevServer.h"

#include "FormCodec.h"
#include "SiteState.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <cstdio>

namespace Veltora {

using namespace DevServerDetail;

// ---- small record helpers ---------------------------------------------------------------

QString DevServerJournalEntry::formValue(const QString &name) const { return value(form, name); }
QString DevServerJournalEntry::queryValue(const QString &name) const { return value(queryItems, name); }
bool DevServerJournalEntry::hasForm(const QString &name) const { return has(form, name); }
bool DevServerJournalEntry::hasQuery(const QString &name) const { return has(queryItems, name); }
QStringList DevServerJournalEntry::formNames() const
{
    QStringList names;
    for (const auto &p : form)
        names << p.first;
    return names;
}

// Like the factories below, this fills just the fields that serve() reads for its kind. A positive
// times is the number of matching requests the fault is spent on; zero or less keeps it until it
// is replaced or cleared. The site script does not run, so a failed POST leaves the site state as
// it was.
DevServerFault DevServerFault::httpStatus(int status, QByteArray body, int times)
{
    DevServerFault f;
    f.kind = Kind::Status;
    f.status = status;
    f.body = std::move(body);
    f.times = times;
    return f;
}

DevServerFault DevServerFault::notJson(QByteArray body, int times)
{
    DevServerFault f;
    f.kind = Kind::NotJson;
    f.status = 200;
    f.body = std::move(body);
    f.times = times;
    return f;
}

// jsonValue is JSON text, so 12 puts a number in the field and "12" with its quotes puts a string
// there. The script runs first and its real answer is then altered.
DevServerFault DevServerFault::wrongType(QString field, QByteArray jsonValue, int times)
{
    DevServerFault f;
    f.kind = Kind::WrongType;
    f.field = std::move(field);
    f.value = std::move(jsonValue);
    f.times = times;
    return f;
}

DevServerFault DevServerFault::delay(int ms, int times)
{
    DevServerFault f;
    f.kind = Kind::Delay;
    f.delayMs = ms;
    f.times = times;
    return f;
}

// The connection is cut without running the script; lostAnswer() cuts it after the script has run.
DevServerFault DevServerFault::drop(int times)
{
    DevServerFault f;
    f.kind = Kind::Drop;
    f.times = times;
    return f;
}

DevServerFault DevServerFault::rawBody(QByteArray body, int times)
{
    DevServerFault f;
    f.kind = Kind::Body;
    f.status = 200;
    f.body = std::move(body);
    f.times = times;
    return f;
}

DevServerFault DevServerFault::stall(int times)
{
    DevServerFault f;
    f.kind = Kind::Stall;
    f.times = times;
    return f;
}

// The body is size spaces, built in memory in one piece. With announce the length is sent in the
// header; without it the end of the body is marked by closing the connection.
DevServerFault DevServerFault::huge(qint64 size, bool announce, int times)
{
    DevServerFault f;
    f.kind = Kind::Huge;
    f.status = 200;
    f.size = size;
    f.announce = announce;
    f.times = times;
    return f;
}

// Sends the whole of body but announces twice its length, then hangs up, so the client sees the
// transfer end early.
DevServerFault DevServerFault::truncate(QByteArray body, int times)
{
    DevServerFault f;
    f.kind = Kind::Truncate;
    f.status = 200;
    f.body = std::move(body);
    f.times = times;
    return f;
}

// The request takes full effect on the site and in the journal, but the client gets no answer.
// This is the case where a client that retries may do the same thing twice.
DevServerFault DevServerFault::lostAnswer(int times)
{
    DevServerFault f;
    f.kind = Kind::LostAnswer;
    f.times = times;
    return f;
}

// ---- private state ----------------------------------------------------------------------

class HttpFrontEnd;

// State shared by the public object and the server thread. Nothing in here locks on behalf of a
// caller except serve() and sendPushes(), which take the mutex themselves and so must be called
// without it.
class DevServerPrivate
{
public:
    DevServer *q = nullptr;
    QString dataDir;
    mutable QMutex mutex;
    SiteState state;
    bool loaded = false;
    QList<DevServerJournalEntry> journal;
    QList<QPair<QString, DevServerFault>> faults;
    bool logging = false;
    quint16 port = 0;
    QThread thread;
    QObject *threadContext = nullptr;  // lives in `thread`
    HttpFrontEnd *front = nullptr;     // lives in `thread`
    QList<QPointer<QTcpSocket>> stalled; // server thread only; hung up when the server stops
    QNetworkAccessManager *pushClient = nullptr;  // lives in `thread`
    QList<DevServerPush> pushes;

    // Takes no lock: the constructor calls it before the thread starts, and reset() calls it with
    // the mutex held. On failure the server still runs, and dataLoaded() reports false.
    void loadState()
    {
        QString error;
        loaded = state.load(dataDir, &error);
        if (!loaded)
            fprintf(stderr, "veltora-devserver: sample data not loaded: %s\n", qPrintable(error));
    }

    // Reads port without locking, so callers hold the mutex. Before a successful listen() the port
    // is 0 and the address is not usable.
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }

    // Runs `fn` on the server thread and waits for it.
    template<class Fn>
    void onServerThread(Fn fn)
    {
        // A blocking queued call to the thread one is already on would wait for itself forever, so
        // fn is called directly there.
        if (QThread::currentThread() == &thread)
            fn();
        else
            QMetaObject::invokeMethod(threadContext, fn, Qt::BlockingQueuedConnection);
    }

    void serve(const QHttpServerRequest &request, QTcpSocket *socket);
    // On the server thread: POSTs each toast to its channel and records the answer.
    void sendPushes(const QList<OutgoingPush> &outgoing);
};

void DevServerPrivate::sendPushes(const QList<OutgoingPush> &outgoing)
{
    if (outgoing.isEmpty())
        return;
    // Created on first use, here, so that it lives in the server thread; as a child of
    // threadContext it is deleted along with it.
    if (!pushClient)
        pushClient = new QNetworkAccessManager(threadContext);
    for (const OutgoingPush &push : outgoing) {
        QNetworkRequest request{QUrl(push.endpoint)};
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml; charset=utf-8"));
        request.setTransferTimeout(30000);
        QNetworkReply *reply = pushClient->post(request, push.payload);
        // With threadContext as the context object the handler runs on the server thread, and is
        // disconnected when the server is torn down. Pushes are therefore recorded in the order
        // their answers arrive, not the order they were sent.
        QObject::connect(reply, &QNetworkReply::finished, threadContext, [this, reply, push] {
            reply->deleteLater();
            // When no HTTP answer came, as with a refused connection or the 30 second timeout, the
            // attribute is missing and the status is recorded as 0.
            DevServerPush sent{push.uid, push.endpoint, push.payload,
                               reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()};
            bool log;
            {
                QMutexLocker lock(&mutex);
                pushes.append(sent);
                log = logging;
            }
            if (log) {
                fprintf(stdout, "PUSH uid=%s -> %d\n", qPrintable(sent.uid), sent.status);
                fflush(stdout);
            }
            // Emitted after the lock is released, so a directly connected slot can call pushes()
            // without deadlock and finds this push in the list.
            emit q->pushSent(sent.uid, sent.status);
        });
    }
}

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

// Builds the complete message, head and body. Statuses 1xx, 204 and 304 may not carry a body, so
// for them the body passed in is dropped along with its type and length. For a 9-byte body with
// status 404 the head says Content-Length: 9. A status without a known phrase still gets a valid
// status line, such as "418 Status".
QByteArray httpMessage(int status, const QByteArray &contentType, const QByteArray &body)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    const bool noBody = status == 304 || status == 204 || (status >= 100 && status < 200);
    if (!noBody) {
        out += "Content-Type: " + contentType + "\r\n";
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    }
    out += "Cache-Control: no-cache\r\n\r\n";
    if (!noBody)
        out += body;
    return out;
}

QString methodName(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get: return QStringLiteral("GET");
    case QHttpServerRequest::Method::Put: return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete: return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Post: return QStringLiteral("POST");
    case QHttpServerRequest::Method::Head: return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Options: return QStringLiteral("OPTIONS");
    case QHttpServerRequest::Method::Patch: return QStringLiteral("PATCH");
    default: return QStringLiteral("OTHER");
    }
}

// Replaces the value under key at every depth, in objects and inside arrays. A replaced value is
// not searched further, so a replacement that contains the same key cannot recurse. With key "id"
// and replacement 0, {"id":5,"list":[{"id":7}]} becomes {"id":0,"list":[{"id":0}]}.
void replaceKey(QJsonValue &v, const QString &key, const QJsonValue &replacement)
{
    if (v.isObject()) {
        QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (it.key() == key) {
                it.value() = replacement;
            } else {
                // Qt's JSON values are copies, so each changed child has to be written back into
                // its parent, and the parent into v at the end.
                QJsonValue child = it.value();
                replaceKey(child, key, replacement);
                it.value() = child;
            }
        }
        v = o;
    } else if (v.isArray()) {
        QJsonArray a = v.toArray();
        for (int i = 0; i < a.size(); ++i) {
            QJsonValue child = a.at(i);
            replaceKey(child, key, replacement);
            a.replace(i, child);
        }
        v = a;
    }
}

} // namespace

// The HTTP side. Qt HttpServer 6.4 hands the socket over, so the answer is written by hand:
// that allows answering later (delays) and dropping the connection.
class HttpFrontEnd : public QAbstractHttpServer
{
public:
    explicit HttpFrontEnd(DevServerPrivate *d) : d(d) {}

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        d->serve(request, socket);
        // True tells the base class that the request is taken care of, also when the answer comes
        // later or not at all.
        return true;
    }
    void missingHandler(const QHttpServerRequest &, QTcpSocket *socket) override
    {
        socket->write(httpMessage(404, "text/plain", "Not Found"));
    }

private:
    DevServerPrivate *d;
};

// Runs on the server thread for each request. The mutex is held twice, briefly: once to choose the
// fault and run the script, once to append to the journal. Writing, logging and signals happen
// outside it.
void DevServerPrivate::serve(const QHttpServerRequest &request, QTcpSocket *socket)
{
    Request r;
    r.method = methodName(request.method());
    // The path is fully decoded and has no query, so paths given to setFault() and journalFor()
    // must be in that form too.
    r.path = request.url().path(QUrl::FullyDecoded);
    r.rawQuery = request.url().query(QUrl::FullyEncoded).toUtf8();
    r.query = decodeForm(r.rawQuery);
    r.body = request.body();
    r.contentType = request.value("Content-Type");
    const QByteArray lowerType = r.contentType.toLower();
    if (lowerType.startsWith("multipart/form-data")) {
        r.multipart = true;
        // A POST without a content type is read as a form as well. With any other type, such as
        // JSON, the form stays empty and the script has just the raw body.
        r.multipartOk = parseMultipart(r.body, multipartBoundary(r.contentType), &r.form, &r.files);
    } else if (lowerType.startsWith("application/x-www-form-urlencoded")
               || (r.method == QLatin1String("POST") && lowerType.isEmpty())) {
        r.form = decodeForm(r.body);
    }

    Reply reply;
    QList<OutgoingPush> outgoing;
    std::optional<DevServerFault> fault;
    QString base;
    bool log;
    {
        QMutexLocker lock(&mutex);
        // The first match in the order the faults were set wins. An entry matches its exact path,
        // "*" matches every path, and an entry ending in a slash matches everything below it:
        // "/a/" covers "/a/b" but not "/a". A "*" set early therefore hides faults set after it.
        for (int i = 0; i < faults.size(); ++i) {
            auto &entry = faults[i];
            const bool below = entry.first.endsWith(QLatin1Char('/')) && r.path.startsWith(entry.first);
            if (entry.first != r.path && entry.first != QLatin1String("*") && !below)
                continue;
            fault = entry.second;
            // Counts down the stored fault, not the copy taken above. With times 2 the first match
            // leaves 1 and the second reaches 0 and removes the entry; a times of 0 or less never
            // gets here and stays.
            if (entry.second.times > 0 && --entry.second.times == 0)
                faults.removeAt(i);
            break;
        }
        // These kinds need the real answer or its side effects. The others replace or withhold the
        // answer, and the site must not change for them.
        const bool runScript = !fault || fault->kind == DevServerFault::Kind::WrongType
                               || fault->kind == DevServerFault::Kind::Delay
                               || fault->kind == DevServerFault::Kind::LostAnswer;
        if (runScript) {
            reply = state.handle(r);
            // Taken under the same lock as the script run, and sent below once the lock is
            // released.
            outgoing = state.takePushes();
        }
        base = this->base();
        log = logging;
    }

    bool drop = false;
    int delayMs = 0;
    QByteArray rawMessage; // written as is, instead of the reply
    bool hangUp = false;   // close once written
    if (fault) {
        switch (fault->kind) {
        case DevServerFault::Kind::Status:
            reply = Reply::text(fault->body);
            reply.status = fault->status;
            break;
        case DevServerFault::Kind::NotJson:
        case DevServerFault::Kind::Body:
            reply = Reply::text(fault->body);
            reply.status = fault->status > 0 ? fault->status : 200;
            break;
        case DevServerFault::Kind::WrongType:
            if (reply.isJson) {
                // The value is wrapped in an array because a bare number or string may not be
                // accepted as a whole JSON document. So 12 is parsed as [12] and gives the number
                // 12, while abc does not parse and is used as the string "abc".
                const QJsonDocument parsed = QJsonDocument::fromJson("[" + fault->value + "]");
                const QJsonValue replacement = parsed.isArray() && !parsed.array().isEmpty()
                                                   ? parsed.array().first()
                                                   : QJsonValue(QString::fromUtf8(fault->value));
                QJsonValue root = QJsonDocument::fromJson(reply.body).object();
                replaceKey(root, fault->field, replacement);
                reply.body = QJsonDocument(root.toObject()).toJson(QJsonDocument::Compact);
            }
            break;
        case DevServerFault::Kind::Delay:
            delayMs = fault->delayMs;
            break;
        case DevServerFault::Kind::Drop:
        case DevServerFault::Kind::LostAnswer:
            drop = true;
            break;
        case DevServerFault::Kind::Stall:
            reply.status = 0;
            break;
        case DevServerFault::Kind::Huge: {
            reply = Reply::text({});
            rawMessage = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
            if (fault->announce)
                rawMessage += "Content-Length: " + QByteArray::number(fault->size) + "\r\n";
            else
                rawMessage += "Connection: close\r\n";
            rawMessage += "\r\n";
            // Written past httpMessage(), since that would add a Content-Length of its own.
            rawMessage += QByteArray(fault->size, ' ');
            hangUp = !fault->announce;
            break;
        }
        case DevServerFault::Kind::Truncate:
            reply = Reply::text({});
            rawMessage = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                         + QByteArray::number(fault->body.size() * 2) + "\r\n\r\n" + fault->body;
            hangUp = true;
            break;
        }
    }
    const bool stall = fault && fault->kind == DevServerFault::Kind::Stall;
    // Addresses of the server itself are stored with a placeholder.
    if (!reply.contentType.startsWith("image/"))
        reply.body.replace("{BASE}", base.toUtf8());

    DevServerJournalEntry entry;
    entry.method = r.method;
    entry.path = r.path;
    entry.query = QString::fromUtf8(r.rawQuery);
    entry.queryItems = r.query;
    entry.form = r.form;
    entry.files = r.files;
    entry.body = r.body;
    entry.contentType = r.contentType;
    // 0 stands for no answer sent; the requestServed signal carries the same value.
    entry.status = drop || stall ? 0 : reply.status;
    {
        QMutexLocker lock(&mutex);
        // Appended before anything is written to the socket, so a client that has its answer will
        // find the request in the journal. Delayed requests are listed at once, not when their
        // answer goes out.
        journal.append(entry);
    }
    // Form fields and files are logged by name, without their values. A line can read: POST /x [a,
    // b(file)] -> 200 after 500 ms.
    if (log) {
        QString line = r.method + QLatin1Char(' ') + r.path;
        if (!r.rawQuery.isEmpty())
            line += QLatin1Char('?') + maskedQuery(r.rawQuery);
        QStringList names;
        for (const auto &p : r.form)
            names << p.first;
        for (const auto &f : r.files)
            names << f.name + QStringLiteral("(file)");
        if (!names.isEmpty())
            line += QStringLiteral(" [") + names.join(QStringLiteral(", ")) + QLatin1Char(']');
        line += drop ? QStringLiteral(" -> dropped")
                : stall ? QStringLiteral(" -> stalled")
                        : QStringLiteral(" -> %1").arg(reply.status);
        if (delayMs > 0)
            line += QStringLiteral(" after %1 ms").arg(delayMs);
        fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
        fflush(stdout);
    }
    // Emitted on the server thread with the mutex free, and before the answer is written, so a
    // receiver cannot take it to mean that the client has the answer.
    emit q->requestServed(r.method, r.path, entry.status);

    sendPushes(outgoing);

    QPointer<QTcpSocket> target(socket);
    if (drop) {
        // Aborting waits for the event loop, so the base class has returned from handing over the
        // request before its socket is cut.
        QTimer::singleShot(0, socket, [target] {
            if (target)
                target->abort();
        });
        return;
    }
    if (stall) {
        stalled.append(target); // the socket stays open and silent
        return;
    }
    if (!rawMessage.isEmpty()) {
        socket->write(rawMessage);
        if (hangUp)
            socket->disconnectFromHost();
        return;
    }
    // Built now, so a delayed answer shows the site as it was when the request came in.
    const QByteArray message = httpMessage(reply.status, reply.contentType, reply.body);
    if (delayMs > 0) {
        // The timer leaves the thread free to serve other requests meanwhile. Its context is the
        // socket, so it does not fire once the socket is deleted, and the state check covers a
        // client that has hung up.
        QTimer::singleShot(delayMs, socket, [target, message] {
            if (target && target->state() == QAbstractSocket::ConnectedState)
                target->write(message);
        });
        return;
    }
    socket->write(message);
}

// ---- DevServer --------------------------------------------------------------------------

DevServer::DevServer(const QString &dataDir, QObject *parent)
    : QObject(parent), d(std::make_unique<DevServerPrivate>())
{
    d->q = this;
    d->dataDir = dataDir;
    d->loadState();
    d->thread.setObjectName(QStringLiteral("veltora-devserver"));
    // Has no parent, because an object with a parent cannot be moved to another thread. It must be
    // there before onServerThread() is first used, as it is the target of the queued calls.
    d->threadContext = new QObject;
    d->threadContext->moveToThread(&d->thread);
    d->thread.start();
}

DevServer::~DevServer()
{
    // Everything that lives in the server thread is deleted there, while its event loop still
    // runs; quitting first would leave the blocking call waiting for good. Deleting threadContext
    // takes the push client with it.
    d->onServerThread([this] {
        for (const QPointer<QTcpSocket> &socket : std::as_const(d->stalled))
            if (socket)
                socket->abort();
        delete d->front;
        d->front = nullptr;
        delete d->threadContext;
        d->threadContext = nullptr;
    });
    d->thread.quit();
    d->thread.wait();
}

// Listens on the loopback address only. Port 0 lets the system choose a free one, and the return
// value is the real port, or 0 on failure. If the server is already listening, the argument is
// ignored and the current port returned.
quint16 DevServer::listen(quint16 port)
{
    quint16 result = 0;
    d->onServerThread([&] {
        if (d->front) {
            result = d->port;
            return;
        }
        d->front = new HttpFrontEnd(d.get());
        result = d->front->listen(QHostAddress::LocalHost, port);
        if (result == 0) {
            // Removed after a failure so that a later call can try again instead of being taken
            // for a running server.
            delete d->front;
            d->front = nullptr;
        }
    });
    QMutexLocker lock(&d->mutex);
    d->port = result;
    return result;
}

quint16 DevServer::port() const
{
    QMutexLocker lock(&d->mutex);
    return d->port;
}

QString DevServer::baseUrl() const
{
    QMutexLocker lock(&d->mutex);
    return d->base();
}

QString DevServer::url(const QString &pathAndQuery) const
{
    // Takes no lock of its own: baseUrl() does, and the mutex is not recursive.
    return baseUrl() + pathAndQuery;
}

QList<DevServerJournalEntry> DevServer::journal() const
{
    QMutexLocker lock(&d->mutex);
    return d->journal;
}

QList<DevServerJournalEntry> DevServer::journalFor(const QString &path) const
{
    QMutexLocker lock(&d->mutex);
    QList<DevServerJournalEntry> out;
    for (const auto &e : d->journal)
        if (e.path == path)
            out.append(e);
    return out;
}

void DevServer::clearJournal()
{
    QMutexLocker lock(&d->mutex);
    d->journal.clear();
}

// Setting a path again replaces its fault and count but keeps its place in the matching order; a
// new path goes to the end.
void DevServer::setFault(const QString &path, const Fault &fault)
{
    QMutexLocker lock(&d->mutex);
    for (auto &entry : d->faults)
        if (entry.first == path) {
            entry.second = fault;
            return;
        }
    d->faults.append({path, fault});
}

void DevServer::clearFaults()
{
    QMutexLocker lock(&d->mutex);
    d->faults.clear();
}

QList<DevServerPush> DevServer::pushes() const
{
    QMutexLocker lock(&d->mutex);
    return d->pushes;
}

// True means a toast was queued, not that it was delivered: the POST is only started here. Its
// result arrives later through pushSent() and pushes().
bool DevServer::sendReplyToast(const QString &uid)
{
    bool queued = false;
    d->onServerThread([&] {
        QList<OutgoingPush> outgoing;
        {
            QMutexLocker lock(&d->mutex);
            queued = d->state.queueReplyToast(uid);
            outgoing = d->state.takePushes();
        }
        // Called after the inner block has released the mutex, and on the server thread, where the
        // push client must be used.
        d->sendPushes(outgoing);
    });
    return queued;
}

// Reloads the sample data and empties the records, while the port, the logging flag and open
// connections stay as they are. A push still under way can add itself to the fresh list when its
// answer comes.
void DevServer::reset()
{
    QMutexLocker lock(&d->mutex);
    d->loadState();
    d->journal.clear();
    d->pushes.clear();
    d->faults.clear();
}

void DevServer::setLogging(bool on)
{
    QMutexLocker lock(&d->mutex);
    d->logging = on;
}

bool DevServer::dataLoaded() const
{
    QMutexLocker lock(&d->mutex);
    return d->loaded;
}

QList<DevServer::TestAccount> DevServer::accounts() const
{
    QMutexLocker lock(&d->mutex);
    QList<TestAccount> out;
    for (const User &u : d->state.users())
        out.append({u.uid, u.login, u.email, u.dname, u.password, u.token, u.moderator()});
    return out;
}

// Returns the first account that is not a moderator, or a default-constructed one if there is
// none, as when the data did not load. Locking is left to accounts(), as in moderator().
DevServer::TestAccount DevServer::customer() const
{
    for (const TestAccount &a : accounts())
        if (!a.moderator)
            return a;
    return {};
}

DevServer::TestAccount DevServer::moderator() const
{
    for (const TestAccount &a : accounts())
        if (a.moderator)
            return a;
    return {};
}

int DevServer::articleCount() const
{
    QMutexLocker lock(&d->mutex);
    return d->state.articleCount();
}

QStringList DevServer::articleIds() const
{
    QMutexLocker lock(&d->mutex);
    return d->state.articleIdsNewestFirst();
}

QStringList DevServer::commentIds(const QString &pid) const
{
    QMutexLocker lock(&d->mutex);
    return d->state.threadedCommentIds(pid);
}

int DevServer::unreadReplies(const QString &uid) const
{
    QMutexLocker lock(&d->mutex);
    return d->state.unreadReplies(uid);
}

QStringList DevServer::favoriteIds(const QString &uid) const
{
    QMutexLocker lock(&d->mutex);
    return d->state.favorites(uid);
}

} // namespace Veltora
