/*
 * Checks where application data is kept, how settings survive on disk, and how the server address
 * and connection level are chosen. AppData, the server address and ConnectionStatus all hold
 * process-wide state, so a value forced in one test stays in force until it is cleared. A
 * TestEnvironment gives AppData a scratch root for its lifetime and is therefore created before
 * settings are touched. Settings are read both through the live container and through a second
 * SettingsContainer opened on the file.
 */
#include "TestEnvironment.h"
#include "platform/AppData.h"
#include "platform/ConnectionStatus.h"
#include "platform/ServerAddress.h"
#include "BuildConfig.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInformation>
#include <QStandardPaths>
#include <QtTest>
#include <thread>

using namespace Veltora::Platform;
using Veltora::Test::TestEnvironment;

class AppDataTest : public QObject
{
    Q_OBJECT
private slots:
    void foldersLiveUnderTheRoot()
    {
        TestEnvironment env;
        // Both sides are made canonical, because a scratch root reached through a symbolic link
        // would otherwise not be a prefix of its own folders.
        const QString root = QDir(env.root()).canonicalPath();
        const QStringList folders{AppData::localFolder(), AppData::localCacheFolder(), AppData::temporaryFolder()};
        for (const QString &f : folders) {
            QVERIFY2(QDir(f).exists(), qPrintable(f));
            // The added slash keeps a sibling from matching: /tmp/ab starts with /tmp/a but does
            // not start with /tmp/a/.
            QVERIFY2(QDir(f).canonicalPath().startsWith(root + '/'), qPrintable(f));
        }
        // A set merges equal paths, so a size of 3 means that no two of the folders coincide.
        QCOMPARE(QSet<QString>(folders.begin(), folders.end()).size(), 3);
        QVERIFY(AppData::localSettings().filePath().startsWith(env.root()));
        QVERIFY(AppData::roamingSettings().filePath() != AppData::localSettings().filePath());
    }

    void realFoldersArePerUser()
    {
        // An empty root makes AppData use the per-user standard locations, which the following
        // checks compare against.
        AppData::setRootForTests(QString());
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        // Run inside the test session, whose XDG folders are scratch ones.
        QVERIFY(AppData::localSettings().filePath().startsWith(config + '/'));
        QVERIFY(AppData::localFolder().startsWith(data + '/'));
        QVERIFY(AppData::localCacheFolder().startsWith(cache + '/'));
        QVERIFY(AppData::temporaryFolder().startsWith(cache + '/'));
        // The temporary folder may lie under the system temporary directory only if the cache
        // location does too, as it can in a scratch session. Otherwise it belongs in the user's
        // own cache.
        QVERIFY(!AppData::temporaryFolder().startsWith(QDir::tempPath() + '/') || cache.startsWith(QDir::tempPath()));
        TestEnvironment env; // back to a scratch root
    }

    void valuesKeepTheirType_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("bool true") << QVariant(true);
        QTest::newRow("bool false") << QVariant(false);
        QTest::newRow("int") << QVariant(-42);
        // This is 2^53 + 1, the first whole number a double cannot hold. Stored as a plain JSON
        // double it would come back as 9007199254740992.
        QTest::newRow("long beyond double") << QVariant(qlonglong(9007199254740993LL));
        QTest::newRow("double") << QVariant(18.667);
        QTest::newRow("text") << QVariant(QString::fromUtf8("Тёмная тема"));
        QTest::newRow("empty text") << QVariant(QString(""));
        // Text that resembles another type must come back as text, so the type has to be stored
        // and not inferred from the content.
        QTest::newRow("text like a bool") << QVariant(QString("true"));
        // QSettings gives a leading @ a special meaning in its own files, so such text must pass
        // through here unchanged.
        QTest::newRow("text starting with @") << QVariant(QString("@Variant(x)"));
        QTest::newRow("time span") << QVariant(QTime(22, 30));
        QTest::newRow("date time") << QVariant(QDateTime(QDate(2017, 1, 31), QTime(14, 5, 9), Qt::UTC));
        // The length is given because the first byte is zero; without it the array would end there
        // and be empty.
        QTest::newRow("bytes") << QVariant(QByteArray("\x00\x01\xff", 3));
    }
    void valuesKeepTheirType()
    {
        QFETCH(QVariant, value);
        TestEnvironment env;
        AppData::localSettings().setValue("k", value);
        // The type is compared separately, since QVariant equality converts between numeric types
        // and an int 3 would equal a double 3.0.
        QCOMPARE(AppData::localSettings().value("k").typeId(), value.typeId());
        QCOMPARE(AppData::localSettings().value("k"), value);

        // What a later run reads: the file itself, opened by a fresh container.
        const QString copy = env.root() + "/copy.json";
        // The copy is made right after setValue, so the value must have reached the file by then.
        // QFile::copy does not overwrite, which works because each row has a fresh root.
        QVERIFY(QFile::copy(AppData::localSettings().filePath(), copy));
        SettingsContainer later(copy);
        QCOMPARE(later.value("k").typeId(), value.typeId());
        QCOMPARE(later.value("k"), value);
    }

    void readsAFileOfAnEarlierRun()
    {
        TestEnvironment env;
        const QString path = env.root() + "/earlier.json";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Each key holds an object with a type tag t and a value v. This text pins the format that
        // existing settings files rely on; changing the tags would make them unreadable.
        f.write(R"({"IsPushEnabled":{"t":"bool","v":true},"Theme":{"t":"string","v":"Dark"},
                   "Count":{"t":"int","v":3},"Odd":{"t":"unknown","v":1}})");
        f.close();
        SettingsContainer s(path);
        QCOMPARE(s.value("IsPushEnabled"), QVariant(true));
        QCOMPARE(s.value("Theme"), QVariant(QString("Dark")));
        QCOMPARE(s.value("Count"), QVariant(3));
        // An entry with an unknown type tag counts as absent, and it does not stop its neighbours
        // from loading.
        QVERIFY(!s.contains("Odd"));
    }

    void absentRemoveContains()
    {
        TestEnvironment env;
        auto &s = AppData::localSettings();
        QVERIFY(!s.contains("UserID"));
        QVERIFY(!s.value("UserID").isValid());
        s.remove("UserID"); // absent: nothing happens
        s.setValue("UserID", QString("12"));
        QVERIFY(s.contains("UserID"));
        s.remove("UserID");
        QVERIFY(!s.contains("UserID"));
        QVERIFY(!s.value("UserID").isValid());
    }

    void writesFromSeveralThreads()
    {
        TestEnvironment env;
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([t] {
                // The keys are distinct per thread, from k0_0 to k3_9. Four threads with ten
                // writes each must leave 40 keys, and a lost update would leave fewer.
                for (int i = 0; i < 10; ++i)
                    AppData::localSettings().setValue(QString("k%1_%2").arg(t).arg(i), i);
            });
        }
        // All threads are joined before the keys are counted and before the scratch root goes
        // away.
        for (auto &th : threads)
            th.join();
        QCOMPARE(AppData::localSettings().keys().size(), 40);
        QCOMPARE(AppData::localSettings().value("k3_9"), QVariant(9));
    }

    void localAndRoamingAreSeparate()
    {
        TestEnvironment env;
        AppData::roamingSettings().setValue("HighPriority", QString("{}"));
        QVERIFY(!AppData::localSettings().contains("HighPriority"));
        QVERIFY(AppData::roamingSettings().contains("HighPriority"));
    }

    void eachTestRootStartsEmpty()
    {
        {
            // The inner block ends the first environment before the second begins, so a value
            // cached in memory would show up as a leftover Theme.
            TestEnvironment env;
            AppData::localSettings().setValue("Theme", QString("Dark"));
        }
        TestEnvironment env;
        QVERIFY(!AppData::localSettings().contains("Theme"));
    }

    void serverBase_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("base");
        QTest::newRow("plain") << "http://127.0.0.1:9000" << "http://127.0.0.1:9000";
        QTest::newRow("trailing slash") << "http://127.0.0.1:9000/" << "http://127.0.0.1:9000";
        // Every trailing slash goes, not just one, so that joining a path adds exactly one
        // separator.
        QTest::newRow("two trailing slashes") << "http://h//" << "http://h";
    }
    void serverBase()
    {
        QFETCH(QString, set);
        QFETCH(QString, base);
        setServerBaseForTests(set);
        QCOMPARE(Veltora::Platform::serverBase(), base);
        QCOMPARE(serverUrl("/client/main/login.php").toString(), base + "/client/main/login.php");
        // A path with or without its leading slash gives the same address.
        QCOMPARE(serverUrl("client/main/login.php").toString(), base + "/client/main/login.php");
        setServerBaseForTests(QString());
    }

    void serverBaseFromEnvironmentThenBuild()
    {
        setServerBaseForTests(QString());
        // A null array means the variable was unset, which differs from set but empty. The restore
        // at the end relies on this difference.
        const QByteArray old = qgetenv("VELTORA_SERVER_URL");
        qputenv("VELTORA_SERVER_URL", "http://example.test:81/");
        QCOMPARE(Veltora::Platform::serverBase(), QString("http://example.test:81"));
        // With neither override nor variable left, the address built into the program applies. The
        // variable must be looked up on each call for this change to show.
        qunsetenv("VELTORA_SERVER_URL");
        QString build = QString::fromUtf8(Veltora::BuildConfig::ServerUrl);
        while (build.endsWith('/'))
            build.chop(1);
        QCOMPARE(Veltora::Platform::serverBase(), build);
        if (!old.isNull())
            qputenv("VELTORA_SERVER_URL", old);
    }

    void connectionStatus()
    {
        // The wrapped nullopt forces the answer "no level", while the bare nullopt further down
        // lifts the override. Mixing them up would leave the forced answer in place.
        ConnectionStatus::setForTests(std::optional<ConnectivityLevel>(std::nullopt));
        QVERIFY(!ConnectionStatus::internetProfileLevel().has_value());
        ConnectionStatus::setForTests(std::optional<ConnectivityLevel>(ConnectivityLevel::LocalAccess));
        QCOMPARE(ConnectionStatus::internetProfileLevel(), std::optional(ConnectivityLevel::LocalAccess));
        ConnectionStatus::setForTests(std::nullopt);
        // Without a loadable backend (as in these containers) the machine counts as online;
        // with one, any answer is a valid level.
        const auto real = ConnectionStatus::internetProfileLevel();
        if (!QNetworkInformation::instance())
            QCOMPARE(real, std::optional(ConnectivityLevel::InternetAccess));
    }
};

QTEST_GUILESS_MAIN(AppDataTest)
#include "tst_appdata.moc"
