/*
 * Plays a UnifiedPush distributor on the session bus with a small HTTP listener behind it.
 * Register stores a registration with an endpoint address and announces that address to the
 * connector afterwards. A POST to the address passes from DistributorHttp to onPost, which sends
 * it on as a Message call; the outcome of that call arrives later and ends in the forwarded
 * signal. The registration list is the shared state, and deliver, renewEndpoint and
 * dropRegistration start from its last entry.
 */
#include "PushDistributor.h"

#include <QAbstractHttpServer>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QTcpSocket>
#include <QUuid>

namespace Veltora {

class DistributorHttp : public QAbstractHttpServer
{
public:
    explicit DistributorHttp(PushDistributor *owner) : m_owner(owner) {}

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        bool known = false;
        // Other methods leave known false and get the 404. A 201 means that the endpoint exists;
        // it is written before the connector has answered.
        if (request.method() == QHttpServerRequest::Method::Post)
            m_owner->onPost(request.url().path(), request.body(), &known);
        socket->write(known ? QByteArrayLiteral("HTTP/1.1 201 Created\r\nContent-Length: 0\r\n\r\n")
                            : QByteArrayLiteral("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"));
        return true;
    }
    void missingHandler(const QHttpServerRequest &, QTcpSocket *socket) override
    {
        socket->write(QByteArrayLiteral("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"));
    }

private:
    // Not owned: the distributor holds this listener in m_http, so it outlives it.
    PushDistributor *m_owner;
};

namespace {
const QString Path = QStringLiteral("/org/unifiedpush/Distributor");
}

// The UUID in the connection name gives each instance a bus connection of its own. Port 0 lets the
// system pick a free port.
PushDistributor::PushDistributor(QObject *parent)
    : QObject(parent),
      m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                          QStringLiteral("test-distributor-") + QUuid::createUuid().toString()))
{
    m_http = std::make_unique<DistributorHttp>(this);
    m_port = m_http->listen(QHostAddress::LocalHost, 0);
    // The object is exported before the service name is claimed, so a client that sees the name
    // also finds the object. The chain stops at the first failure, for example when another
    // process owns the name, and ok() then returns false.
    m_ok = m_port != 0 && m_bus.isConnected()
           && m_bus.registerObject(Path, this, QDBusConnection::ExportScriptableSlots)
           && m_bus.registerService(QString::fromLatin1(ServiceName));
}

PushDistributor::~PushDistributor()
{
    m_bus.unregisterService(QString::fromLatin1(ServiceName));
    m_bus.unregisterObject(Path);
    QDBusConnection::disconnectFromBus(m_bus.name());
}

// QtDBus sends the return value and then the non-const reason as the two results. Registering the
// same token and service again returns the stored endpoint instead of adding an entry.
QString PushDistributor::Register(const QString &serviceName, const QString &token, const QString &description,
                                  QString &reason)
{
    Q_UNUSED(description);
    if (m_refuse || token.isEmpty()) {
        reason = QStringLiteral("refused by the test");
        return QStringLiteral("REGISTRATION_FAILED");
    }
    Registration r;
    for (const Registration &known : std::as_const(m_registrations))
        if (known.token == token && known.service == serviceName)
            r = known;
    if (r.endpoint.isEmpty()) {
        r.service = serviceName;
        r.token = token;
        r.endpoint = QStringLiteral("http://127.0.0.1:%1/push/%2").arg(m_port).arg(m_next++);
        m_registrations.append(r);
    }
    reason = QString(QLatin1String(""));
    // The endpoint follows the answer, as a distributor does.
    QMetaObject::invokeMethod(this, [this, r] {
        callConnector(r, "NewEndpoint", {r.token, r.endpoint});
        emit registered(r.endpoint);
    }, Qt::QueuedConnection);
    return QStringLiteral("REGISTRATION_SUCCEEDED");
}

// Matches by token, and an unknown one does nothing. dropRegistration passes a reference into the
// list itself, so token must not be read after removeAt, and the connector call has to come before
// it.
void PushDistributor::Unregister(const QString &token)
{
    for (int i = 0; i < m_registrations.size(); ++i)
        if (m_registrations.at(i).token == token) {
            callConnector(m_registrations.at(i), "Unregistered", {token});
            m_registrations.removeAt(i);
            return;
        }
}

void PushDistributor::callConnector(const Registration &r, const char *method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(r.service, QStringLiteral("/org/unifiedpush/Connector"),
                                                       QStringLiteral("org.unifiedpush.Connector1"),
                                                       QString::fromLatin1(method));
    call.setArguments(arguments);
    // The call is asynchronous, so a slow connector does not block here; after 25 seconds without
    // an answer it counts as an error.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 25000), this);
    // In a Message call argument 1 is the payload. It is copied now because the answer does not
    // contain it. Unregistered passes just the token, hence the size check.
    const QByteArray message = arguments.size() > 1 ? arguments.at(1).toByteArray() : QByteArray();
    const bool isMessage = qstrcmp(method, "Message") == 0;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, message, isMessage] {
        if (isMessage)
            emit forwarded(message, !watcher->isError());
        watcher->deleteLater();
    });
}

// Compares the path alone, ignoring host and query. Without a match known is left untouched, so
// the caller must set it to false first.
void PushDistributor::onPost(const QString &path, const QByteArray &body, bool *known)
{
    for (const Registration &r : std::as_const(m_registrations)) {
        if (QUrl(r.endpoint).path() != path)
            continue;
        *known = true;
        callConnector(r, "Message", {r.token, body, QUuid::createUuid().toString(QUuid::WithoutBraces)});
        return;
    }
}

// Skips the HTTP listener but still ends in forwarded, since it uses the same Message call.
void PushDistributor::deliver(const QByteArray &message)
{
    if (m_registrations.isEmpty())
        return;
    const Registration &r = m_registrations.constLast();
    callConnector(r, "Message", {r.token, message, QUuid::createUuid().toString(QUuid::WithoutBraces)});
}

void PushDistributor::renewEndpoint()
{
    if (m_registrations.isEmpty())
        return;
    // Overwrites the stored address in place, so going from /push/1 to /push/2 makes later POSTs
    // to /push/1 answer 404. Numbers are not reused, and registered is not emitted here.
    Registration &r = m_registrations.last();
    r.endpoint = QStringLiteral("http://127.0.0.1:%1/push/%2").arg(m_port).arg(m_next++);
    callConnector(r, "NewEndpoint", {r.token, r.endpoint});
}

void PushDistributor::dropRegistration()
{
    if (!m_registrations.isEmpty())
        Unregister(m_registrations.constLast().token);
}

} // namespace Veltora
