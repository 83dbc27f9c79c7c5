/*
 * Checks that passwords are stored, read back, replaced and removed through the session's Secret
 * Service, and that they are refused when there is none. The keychain tests use the session's own
 * bus, or start this program again in a prepared environment where an environment variable or the
 * keyring helpers tell the child which part to play. A test function can therefore have two
 * branches: the parent starts a child and judges its result, the child does the storing. The
 * in-memory store and the replaceable shared instance are tested in-process.
 */
#include "KeyringSession.h"
#include "TestEnvironment.h"
#include "platform/CredentialStore.h"
#include "platform/KeychainCredentialStore.h"
#include "platform/MemoryCredentialStore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QProcess>
#include <QtTest>

using namespace Veltora::Platform;
using namespace std::chrono_literals;

namespace {
// The connection is checked first, since a bus that is not connected has no interface to ask.
bool secretServiceOnBus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"));
}

// Unique per run so that a real keyring is never touched beyond our own entries.
QString testResource()
{
    // The process id stays the same within one run, so separate calls name the same entry, while a
    // child process gets entries of its own.
    return QStringLiteral("veltora-test-%1").arg(QCoreApplication::applicationPid());
}

// The collections (their object paths) holding an item of resource and user name.
QStringList collectionsHolding(const QString &resource, const QString &userName)
{
    // Both types must be registered before use: the map to be sent as an argument, the list of
    // paths to be read from the answer.
    qDBusRegisterMetaType<QMap<QString, QString>>();
    qDBusRegisterMetaType<QList<QDBusObjectPath>>();
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
                                                       QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    const QMap<QString, QString> attributes{{QStringLiteral("server"), resource}, {QStringLiteral("user"), userName}};
    call << QVariant::fromValue(attributes);
    const QDBusMessage answer = QDBusConnection::sessionBus().call(call);
    QStringList collections;
    // SearchItems answers with two lists, the unlocked items and the locked ones. Both are walked,
    // so an item in a locked collection is found as well.
    for (const QVariant &list : answer.arguments())
        for (const QDBusObjectPath &item : qdbus_cast<QList<QDBusObjectPath>>(list)) {
            const QString path = item.path();
            // An item's path is its collection's path plus one part, so .../collection/login/1
            // becomes .../collection/login. Two items in one collection give two entries, which
            // lets callers count items.
            collections.append(path.left(path.lastIndexOf(QLatin1Char('/'))));
        }
    return collections;
}
} // namespace

class CredentialsTest : public QObject
{
    Q_OBJECT
private slots:
    void keychainRoundTrip_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("token") << "a1b2c3";
        QTest::newRow("cyrillic and symbols") << QString::fromUtf8("пароль :: +&=#;");
        // An empty password is still an entry: Retrieve must give an optional holding an empty
        // string, not an empty optional.
        QTest::newRow("empty") << QString("");
    }
    void keychainRoundTrip()
    {
        if (qEnvironmentVariableIsSet("VELTORA_CREDENTIALS_CHILD"))
            QSKIP("child run");
        // A missing service is a matter of the machine, not a failure of the store, so the row is
        // skipped.
        if (!secretServiceOnBus())
            QSKIP("no Secret Service on this session bus (run inside scripts/test-session)");
        QFETCH(QString, password);
        KeychainCredentialStore store;
        const QString resource = testResource();
        QVERIFY(QCoro::waitFor(store.Add(resource, "42", password)));
        QCOMPARE(QCoro::waitFor(store.Retrieve(resource, "42")), std::optional<QString>(password));
        // Another user name of the same resource is a different entry.
        QCOMPARE(QCoro::waitFor(store.Retrieve(resource, "43")), std::optional<QString>());
        // Add replaces.
        QVERIFY(QCoro::waitFor(store.Add(resource, "42", password + "x")));
        QCOMPARE(QCoro::waitFor(store.Retrieve(resource, "42")), std::optional<QString>(password + "x"));
        QVERIFY(QCoro::waitFor(store.Remove(resource, "42")));
        QCOMPARE(QCoro::waitFor(store.Retrieve(resource, "42")), std::optional<QString>());
        // Removing what is not there is no failure.
        QVERIFY(QCoro::waitFor(store.Remove(resource, "42")));
    }

    // There is no check for a Secret Service here, because empty names must be refused whether or
    // not one is running.
    void keychainRefusesEmptyNames()
    {
        KeychainCredentialStore store(2s);
        QVERIFY(!QCoro::waitFor(store.Add(QString(), "1", "p")));
        QVERIFY(!QCoro::waitFor(store.Add(testResource(), QString(), "p")));
        QCOMPARE(QCoro::waitFor(store.Retrieve(testResource(), QString())), std::optional<QString>());
    }

    // Runs this test program again on a bus address where nothing answers: there
    // nobody may stay signed in, and no secret may land in a file instead.
    void withoutSecretServiceNothingIsStored()
    {
        // The child's branch. It returns before the code below, which would otherwise start a
        // child of its own without end; a failed check reaches the parent through the exit code.
        if (qEnvironmentVariableIsSet("VELTORA_CREDENTIALS_CHILD")) {
            KeychainCredentialStore store(10s);
            QVERIFY(!QCoro::waitFor(store.Add(testResource(), "7", "never-on-disk")));
            QCOMPARE(QCoro::waitFor(store.Retrieve(testResource(), "7")), std::optional<QString>());
            return;
        }
        QTemporaryDir scratch;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELTORA_CREDENTIALS_CHILD", "1");
        // Nothing listens at this path, so the child cannot connect to a session bus.
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + scratch.path() + "/no-bus");
        // Home, data and configuration all point into the scratch directory, so a store that fell
        // back to a file there would leave it where the search below looks.
        env.insert("HOME", scratch.path());
        env.insert("XDG_DATA_HOME", scratch.path() + "/data");
        env.insert("XDG_CONFIG_HOME", scratch.path() + "/config");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"withoutSecretServiceNothingIsStored"});
        QVERIFY(child.waitForFinished(60000));
        // The exit code means something only after a normal exit, so that is checked first. Qt
        // Test returns the number of failed tests, hence 0 for success.
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 child.readAllStandardOutput().constData());
        // Nothing that holds the secret was written anywhere under the child's home.
        QDirIterator it(scratch.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY2(!f.readAll().contains("never-on-disk"), qPrintable(f.fileName()));
        }
    }

    // The Secret Services a session may have, each in a session bus of its own with a fresh
    // gnome-keyring: where the password lands, and that it reads back and goes again.
    void keyringKinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("collection"); // empty: nothing can be stored
        using K = Veltora::Test::KeyringKind;
        QTest::newRow(Veltora::Test::keyringKindName(K::Login)) << int(K::Login) << "/org/freedesktop/secrets/collection/login";
        // Only the session collection takes new items there; it lasts as long as the session.
        QTest::newRow(Veltora::Test::keyringKindName(K::NoDefaultCollection))
            << int(K::NoDefaultCollection) << "/org/freedesktop/secrets/collection/session";
        QTest::newRow(Veltora::Test::keyringKindName(K::LockedLogin))
            << int(K::LockedLogin) << "/org/freedesktop/secrets/collection/session";
        // The empty path turns the expectations round: Add must return false and Retrieve must
        // find nothing.
        QTest::newRow(Veltora::Test::keyringKindName(K::NoSecretService)) << int(K::NoSecretService) << QString();
    }
    void keyringKinds()
    {
        QFETCH(int, kind);
        QFETCH(QString, collection);
        // The parent's branch: it runs the program again in a session of the row's kind, passing
        // function:row so that just this row is executed there.
        if (!Veltora::Test::isKeyringChild()) {
            if (qEnvironmentVariableIsSet("VELTORA_CREDENTIALS_CHILD"))
                QSKIP("child run");
            const auto run = Veltora::Test::runInKeyringSession(
                Veltora::Test::KeyringKind(kind), QStringLiteral("keyringKinds:%1").arg(QString::fromLatin1(QTest::currentDataTag())));
            // Asks for the result of this function and row by name, and shows the child's whole
            // output if it did not pass.
            QVERIFY2(run.passed("keyringKinds", QTest::currentDataTag()), run.output.constData());
            return;
        }
        // The keyring is fixed for the child's whole session, so a row of another kind would be
        // judged against the wrong service.
        if (Veltora::Test::keyringChildKind() != Veltora::Test::KeyringKind(kind))
            QSKIP("another keyring's row");
        KeychainCredentialStore store(20s);
        const QString resource = testResource();
        const QString secret = QString::fromUtf8("токен::1&%");
        const bool stored = !collection.isEmpty();
        QCOMPARE(QCoro::waitFor(store.Add(resource, "42", secret)), stored);
        QCOMPARE(QCoro::waitFor(store.Retrieve(resource, "42")), stored ? std::optional<QString>(secret) : std::optional<QString>());
        if (!stored)
            return;
        // Asks the service itself, not the store. The list must hold exactly one path, so a second
        // copy in another collection fails as well.
        QCOMPARE(collectionsHolding(resource, "42"), QStringList{collection});
        // Add replaces, wherever the item is.
        QVERIFY(QCoro::waitFor(store.Add(resource, "42", secret + "x")));
        QCOMPARE(QCoro::waitFor(store.Retrieve(resource, "42")), std::optional<QString>(secret + "x"));
        // A replacement that added a second item could still read back correctly; the count rules
        // that out.
        QCOMPARE(collectionsHolding(resource, "42").size(), 1);
        QVERIFY(QCoro::waitFor(store.Remove(resource, "42")));
        QCOMPARE(QCoro::waitFor(store.Retrieve(resource, "42")), std::optional<QString>());
        // Retrieve finding nothing is not enough: no item may be left in any collection, locked or
        // not.
        QVERIFY(collectionsHolding(resource, "42").isEmpty());
    }

    void memoryStore()
    {
        MemoryCredentialStore store;
        QVERIFY(QCoro::waitFor(store.Add("Veltora", "1", "p1")));
        QVERIFY(QCoro::waitFor(store.Add("Veltora", "2", "p2")));
        QVERIFY(QCoro::waitFor(store.Add("Other", "1", "q1")));
        // Resource and user name form the key together, so user 1 of two resources makes two
        // entries, three in all.
        QCOMPARE(store.count(), 3);
        QCOMPARE(QCoro::waitFor(store.Retrieve("Veltora", "1")), std::optional<QString>("p1"));
        QCOMPARE(QCoro::waitFor(store.Retrieve("Other", "1")), std::optional<QString>("q1"));
        QCOMPARE(QCoro::waitFor(store.Retrieve("Veltora", "3")), std::optional<QString>());
        QVERIFY(QCoro::waitFor(store.Remove("Veltora", "1")));
        QVERIFY(!store.contains("Veltora", "1"));
        QVERIFY(store.contains("Veltora", "2"));
        // A machine without a secure store: nothing goes in, nothing comes out.
        store.setAvailable(false);
        QVERIFY(!QCoro::waitFor(store.Add("Veltora", "5", "p5")));
        // User 2 was stored and is still unreadable now, so reading is refused as well as writing.
        QCOMPARE(QCoro::waitFor(store.Retrieve("Veltora", "2")), std::optional<QString>());
        QVERIFY(!store.contains("Veltora", "5"));
    }

    void instanceCanBeReplaced()
    {
        {
            // While it lives, the environment puts its own store in place of the shared instance.
            // The inner block ends it, so that the check after the block sees the keychain store
            // again.
            Veltora::Test::TestEnvironment env;
            // The cast to the base gives both sides the same pointer type, which QCOMPARE needs.
            QCOMPARE(&CredentialStore::instance(), static_cast<CredentialStore *>(&env.credentials()));
            QVERIFY(QCoro::waitFor(CredentialStore::instance().Add(CredentialStore::applicationResource(), "9", "z")));
            // Written through the shared instance and read from the environment's store directly,
            // which shows that both are one object.
            QCOMPARE(env.credentials().peek(CredentialStore::applicationResource(), "9"), std::optional<QString>("z"));
        }
        QVERIFY(dynamic_cast<KeychainCredentialStore *>(&CredentialStore::instance()));
        QVERIFY(!CredentialStore::applicationResource().isEmpty());
    }
};

// No GUI application is created, so the child above can run with its display variables removed.
QTEST_GUILESS_MAIN(CredentialsTest)
#include "tst_credentials.moc"
