/*
 * Runs the current test program again under dbus-run-session, so that one test function meets a
 * chosen keyring state. The parent puts the kind's name into an environment variable and hands the
 * shell a script that prepares the keyring and then starts the test. The child reads the variable
 * back to learn its kind, so both sides rely on the same name table. The parent collects the
 * child's output, in which the result type looks for the row that passed.
 */
#include "KeyringSession.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace Veltora::Test {

namespace {
const char *const ChildVariable = "VELTORA_KEYRING_CHILD";

// A session bus that activates nothing: no keyring starts on demand.
const char *const BareBusConfig = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// printf adds no line break, so the daemon reads exactly the password; eval takes the variables it
// prints into the shell. The password stands in single quotes and so must hold none itself.
QString unlocked(const char *password)
{
    return QStringLiteral("eval \"$(printf %s '%1' | gnome-keyring-daemon --unlock --components=secrets)\"; ")
        .arg(QString::fromLatin1(password));
}

// Starts the keyring (in the shell dbus-run-session runs), then the test program ("$@").
QString keyringScript(KeyringKind kind)
{
    // exec puts the test program in the shell's place, so its exit code becomes the script's own.
    const QString run = QStringLiteral("exec \"$@\"");
    switch (kind) {
    case KeyringKind::Login:
        return unlocked("veltora-login") + run;
    case KeyringKind::NoDefaultCollection:
        return unlocked("") + run;
    // Polls until the collection reports itself locked, with 300 pauses of 0.1 s, about 30 s, at
    // most; then the script exits with 3 and the test never starts.
    case KeyringKind::LockedLogin:
        // The first keyring makes the login collection; its successor finds it and keeps it locked.
        return unlocked("veltora-login")
               + QStringLiteral("gnome-keyring-daemon --replace --daemonize --components=secrets >/dev/null; "
                                "i=0; until dbus-send --session --print-reply --dest=org.freedesktop.secrets "
                                "/org/freedesktop/secrets/collection/login org.freedesktop.DBus.Properties.Get "
                                "string:org.freedesktop.Secret.Collection string:Locked 2>/dev/null | grep -q 'boolean true'; do i=$((i+1)); [ $i -gt 300 ] && exit 3; sleep 0.1; done; ")
               + run;
    case KeyringKind::NoSecretService:
        return run;
    }
    return run;
}
} // namespace

const char *keyringKindName(KeyringKind kind)
{
    switch (kind) {
    case KeyringKind::Login:
        return "login";
    case KeyringKind::NoDefaultCollection:
        return "no-default-collection";
    case KeyringKind::LockedLogin:
        return "locked-login";
    case KeyringKind::NoSecretService:
        return "no-secret-service";
    }
    return "";
}

// For "stores" and "login" the row is "::stores(login)", which must follow the PASS mark on the
// same line. A missing row gives index -1, which is never past the mark.
bool KeyringChildRun::passed(const char *function, const char *tag) const
{
    if (!finished || exitCode != 0)
        return false;
    const QByteArray row = QByteArray("::") + function + '(' + tag + ')';
    // The keyring daemon's own words may stand on the line before QtTest's (no line break).
    for (const QByteArray &line : output.split('\n'))
        if (line.contains("PASS   : ") && line.indexOf(row) > line.indexOf("PASS   : "))
            return true;
    return false;
}

bool isKeyringChild()
{
    return qEnvironmentVariableIsSet(ChildVariable);
}

KeyringKind keyringChildKind()
{
    const QByteArray name = qgetenv(ChildVariable);
    for (KeyringKind kind : {KeyringKind::Login, KeyringKind::NoDefaultCollection, KeyringKind::LockedLogin,
                             KeyringKind::NoSecretService})
        if (name == keyringKindName(kind))
            return kind;
    return KeyringKind::NoSecretService;
}

// An early return leaves finished false and exitCode -1. The scratch folder goes when this
// function returns, so the child has to be over by then.
KeyringChildRun runInKeyringSession(KeyringKind kind, const QString &testFunction)
{
    KeyringChildRun run;
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(ChildVariable), QString::fromLatin1(keyringKindName(kind)));
    // The keyring keeps its files here, never in the user's home.
    for (const char *dir : {"home", "data", "config", "cache", "run"})
        QDir().mkpath(scratch.filePath(QString::fromLatin1(dir)));
    // A runtime directory must be open to its owner alone.
    QFile::setPermissions(scratch.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("HOME"), scratch.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), scratch.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), scratch.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), scratch.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), scratch.filePath(QStringLiteral("run")));
    // Without these the child cannot find the user's own bus, keyring or display through the
    // inherited environment.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("GNOME_KEYRING_CONTROL"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QStringList arguments;
    if (kind == KeyringKind::NoSecretService) {
        const QString config = scratch.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return run;
        file.write(BareBusConfig);
        file.close();
        arguments << QStringLiteral("--config-file=") + config;
    }
    // The shell takes the "sh" after the script as $0, so "$@" is exactly the program and the test
    // function.
    arguments << QStringLiteral("--") << QStringLiteral("/bin/sh") << QStringLiteral("-c") << keyringScript(kind)
              << QStringLiteral("sh") << QCoreApplication::applicationFilePath() << testFunction;
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("dbus-run-session"), arguments);
    // This is also false when dbus-run-session could not start; exitCode means something only when
    // finished is true.
    run.finished = child.waitForFinished(4 * LoadTimeoutMs);
    if (!run.finished) {
        child.kill();
        child.waitForFinished();
    }
    // A crashed or killed child has no exit code of its own and counts as -1.
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    run.output = child.readAll();
    return run;
}

} // namespace Veltora::Test
