#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtDBus/QDBusContext>
#include <optional>

namespace Veltora::Platform {

enum class ActivationKind { Launch = 0, ToastNotification = 1 };

// How the application was started or brought back.
struct ActivatedEventArgs
{
    ActivationKind Kind = ActivationKind::Launch;
    QString Argument; // a toast's launch argument
};

// The launch argument of a toast: a query string. Pairs are split by "&" or ";", each at its
// first "="; "+" stands for a space and percent escapes are decoded in keys and values.
class ToastArguments
{
public:
    static ToastArguments parse(const QString &argument);
    bool contains(const QString &key) const { return m_values.contains(key); }
    // The value of a key: nullopt when the key is absent, an empty text for a key without "=".
    std::optional<QString> value(const QString &key) const;

private:
    QHash<QString, QString> m_values;
};

// Start-up arguments: "--toast-activation=ARGUMENT" stands for an activation by a toast.
class Activation
{
public:
    static ActivatedEventArgs fromCommandLine(const QStringList &arguments);
};

// One running instance per user session: the first start owns the application's name on the
// session bus (interface org.freedesktop.Application); a later start hands its activation to the
// first one and ends.
class SingleInstance : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    static constexpr const char *ServiceName = "org.veltora.Veltora";
    static constexpr const char *ObjectPath = "/org/veltora/Veltora";

    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process now owns the name; false when another instance runs (and, when
    // forward is set, was handed the activation) or the bus is not reachable (then reachable is false).
    bool registerOrForward(const ActivatedEventArgs &args, bool forward = true);
    bool isPrimary() const { return m_primary; }
    bool busReachable() const { return m_reachable; }

    // Overrides the bus name (tests run two "instances" in one process).
    void setServiceNameForTests(const QString &name) { m_serviceName = name; }

public Q_SLOTS:
    Q_SCRIPTABLE void Activate(const QVariantMap &platformData);
    Q_SCRIPTABLE void Open(const QStringList &uris, const QVariantMap &platformData);
    Q_SCRIPTABLE void ActivateAction(const QString &actionName, const QVariantList &parameter, const QVariantMap &platformData);

signals:
    void Activated(const Veltora::Platform::ActivatedEventArgs &args);

private:
    bool callerIsSameUser() const;

    QString m_serviceName = QString::fromLatin1(ServiceName);
    bool m_primary = false;
    bool m_reachable = true;
};

} // namespace Veltora::Platform
