/*
 * Turns command-line text or a D-Bus call into an activation event and lets one process own the
 * bus name. The event that fromCommandLine builds has the form registerOrForward takes, which
 * either claims the name or calls a slot of the present owner. The slots check the calling user
 * and then emit Activated, so a forwarded start ends as a signal in the owner. Toast arguments
 * travel as raw text; only ToastArguments::parse decodes them.
 */
#include "Activation.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QRegularExpression>
#include <QUrl>
#include <unistd.h>

namespace Veltora::Platform {

namespace {
// Plus signs are replaced first, so an escaped one survives: "a%2Bb+c" becomes "a+b c".
QString decodeComponent(QString text)
{
    text.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(text.toUtf8());
}

const QString toastAction = QStringLiteral("toast-activation");
const QString toastOption = QStringLiteral("--toast-activation=");
} // namespace

ToastArguments ToastArguments::parse(const QString &argument)
{
    ToastArguments result;
    // Splitting comes before decoding, so an escaped "%26" stays inside its value.
    const auto pairs = QStringView(argument).split(QRegularExpression(QStringLiteral("[&;]")), Qt::SkipEmptyParts);
    for (const auto &pair : pairs) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        const QString key = decodeComponent((eq < 0 ? pair : pair.left(eq)).toString());
        const QString value = eq < 0 ? QString() : decodeComponent(pair.mid(eq + 1).toString());
        // The first of several equal keys wins: "a=1&a=2" keeps 1.
        if (!result.m_values.contains(key))
            result.m_values.insert(key, value);
    }
    return result;
}

std::optional<QString> ToastArguments::value(const QString &key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return std::nullopt;
    return *it;
}

ActivatedEventArgs Activation::fromCommandLine(const QStringList &arguments)
{
    ActivatedEventArgs args;
    // Skips the program name; of several toast options the last one counts.
    for (const QString &argument : arguments.mid(1)) {
        if (argument.startsWith(toastOption)) {
            args.Kind = ActivationKind::ToastNotification;
            args.Argument = argument.mid(toastOption.size());
        }
    }
    return args;
}

SingleInstance::SingleInstance(QObject *parent) : QObject(parent) {}

SingleInstance::~SingleInstance()
{
    // Only the primary has registered anything to take back.
    if (m_primary) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(QString::fromLatin1(ObjectPath));
        bus.unregisterService(m_serviceName);
    }
}

bool SingleInstance::registerOrForward(const ActivatedEventArgs &args, bool forward)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        m_reachable = false;
        return false;
    }
    const QString path = QString::fromLatin1(ObjectPath);
    // The bus gives the name to one owner, so this call decides which process is primary.
    if (bus.registerService(m_serviceName)) {
        bus.registerObject(path, this, QDBusConnection::ExportScriptableSlots);
        m_primary = true;
        return true;
    }
    if (!forward)
        return false;
    QDBusMessage call;
    const QString iface = QStringLiteral("org.freedesktop.Application");
    if (args.Kind == ActivationKind::ToastNotification) {
        call = QDBusMessage::createMethodCall(m_serviceName, path, iface, QStringLiteral("ActivateAction"));
        call << toastAction << QVariantList{QVariant::fromValue(QDBusVariant(args.Argument))} << QVariantMap();
    } else {
        call = QDBusMessage::createMethodCall(m_serviceName, path, iface, QStringLiteral("Activate"));
        call << QVariantMap();
    }
    // Waits up to 5000 ms for the owner; the result is false either way, since the name belongs to
    // another process.
    bus.call(call, QDBus::Block, 5000);
    return false;
}

// A direct call within the process passes. A D-Bus call passes when the bus reports this process's
// user id for the sender; a failed lookup refuses it.
bool SingleInstance::callerIsSameUser() const
{
    if (!calledFromDBus())
        return true;
    const QDBusReply<uint> uid = connection().interface()->serviceUid(message().service());
    return uid.isValid() && uid.value() == uint(::getuid());
}

void SingleInstance::Activate(const QVariantMap &platformData)
{
    Q_UNUSED(platformData);
    if (!callerIsSameUser())
        return;
    emit Activated({ActivationKind::Launch, {}});
}

void SingleInstance::Open(const QStringList &uris, const QVariantMap &platformData)
{
    Q_UNUSED(uris);
    // The user check happens in Activate.
    Activate(platformData);
}

void SingleInstance::ActivateAction(const QString &actionName, const QVariantList &parameter, const QVariantMap &platformData)
{
    Q_UNUSED(platformData);
    if (!callerIsSameUser() || actionName != toastAction)
        return;
    QString argument;
    if (!parameter.isEmpty()) {
        QVariant value = parameter.first();
        // registerOrForward wraps the text in a QDBusVariant, so it is unwrapped here; a plain
        // value works too.
        if (value.canConvert<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
        argument = value.toString();
    }
    emit Activated({ActivationKind::ToastNotification, argument});
}

} // namespace Veltora::Platform
