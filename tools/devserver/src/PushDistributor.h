#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>

class QAbstractHttpServer;

namespace Veltora {

// The test server's UnifiedPush distributor (tests, and scripts/run on a desktop): owns
// org.unifiedpush.Distributor.veltoratest on its own connection to the session bus, hands each
// registered connector an endpoint on a loopback HTTP listener, and forwards every POST to that
// endpoint to the connector's Message.
class PushDistributor : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.unifiedpush.Distributor1")
public:
    static constexpr const char *ServiceName = "org.unifiedpush.Distributor.veltoratest";

    struct Registration
    {
        QString service;
        QString token;
        QString endpoint;
    };

    explicit PushDistributor(QObject *parent = nullptr);
    ~PushDistributor() override;

    bool ok() const { return m_ok; }
    // Refuse every registration from now on.
    void setRefusing(bool refuse) { m_refuse = refuse; }
    const QList<Registration> &registrations() const { return m_registrations; }
    QDBusConnection connection() const { return m_bus; }
    quint16 port() const { return m_port; }

    // Hands a message to the connector of the last registration, as a POST would.
    void deliver(const QByteArray &message);
    // Tells that connector its registration is gone.
    void dropRegistration();
    // Gives that connector a new endpoint (the old one stops working).
    void renewEndpoint();

public Q_SLOTS:
    Q_SCRIPTABLE QString Register(const QString &serviceName, const QString &token, const QString &description,
                                  QString &reason);
    Q_SCRIPTABLE void Unregister(const QString &token);

signals:
    void registered(const QString &endpoint);
    // A POST to an endpoint reached the connector (or could not: delivered false).
    void forwarded(const QByteArray &message, bool delivered);

private:
    void callConnector(const Registration &r, const char *method, const QVariantList &arguments);
    friend class DistributorHttp;
    void onPost(const QString &path, const QByteArray &body, bool *known);

    QDBusConnection m_bus;
    std::unique_ptr<QAbstractHttpServer> m_http;
    QList<Registration> m_registrations;
    quint16 m_port = 0;
    bool m_refuse = false;
    bool m_ok = false;
    int m_next = 1;
};

} // namespace Veltora
