/*
 * Checks what the program reports about the device, its own version and the opening of links. A
 * firmware chassis code becomes a chassis name, and from that name the device family and part of
 * the touch answer are derived. Overrides replace single answers and are process-wide, so tests
 * set them inside a TestEnvironment or clear them explicitly. The last test swaps the handler that
 * opens addresses.
 */
#include "TestEnvironment.h"
#include "platform/DeviceInfo.h"
#include "platform/Launcher.h"
#include "BuildConfig.h"

#include <QtTest>

using namespace Veltora::Platform;

class DeviceInfoTest : public QObject
{
    Q_OBJECT
private slots:
    void chassisFromDmi_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("chassis");
        QTest::newRow("desktop 3") << 3 << "desktop";
        QTest::newRow("tower 7") << 7 << "desktop";
        QTest::newRow("all in one 13") << 13 << "desktop";
        QTest::newRow("laptop 9") << 9 << "laptop";
        QTest::newRow("notebook 10") << 10 << "laptop";
        QTest::newRow("hand held 11") << 11 << "handset";
        QTest::newRow("tablet 30") << 30 << "tablet";
        QTest::newRow("convertible 31") << 31 << "convertible";
        QTest::newRow("detachable 32") << 32 << "convertible";
        QTest::newRow("rack server 23") << 23 << "server";
        // Codes without a more specific name fall back to desktop, whether they mean "unknown" or
        // lie outside the table like 999.
        QTest::newRow("unknown 2") << 2 << "desktop";
        QTest::newRow("out of range") << 999 << "desktop";
    }
    void chassisFromDmi()
    {
        QFETCH(int, type);
        QFETCH(QString, chassis);
        QCOMPARE(DeviceInfo::chassisFromDmiType(type), chassis);
    }

    void familyAndTouchFromChassis_data()
    {
        QTest::addColumn<QString>("chassis");
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("touchByChassis");
        // A handset is the one chassis here that changes the family, but it does not imply touch.
        // Tablet and convertible do the opposite.
        QTest::newRow("handset") << "handset" << "Windows.Mobile" << false;
        QTest::newRow("desktop") << "desktop" << "Windows.Desktop" << false;
        QTest::newRow("laptop") << "laptop" << "Windows.Desktop" << false;
        QTest::newRow("tablet") << "tablet" << "Windows.Desktop" << true;
        QTest::newRow("convertible") << "convertible" << "Windows.Desktop" << true;
        QTest::newRow("vm") << "vm" << "Windows.Desktop" << false;
        // An empty chassis name gets the same answers as a desktop.
        QTest::newRow("unknown text") << "" << "Windows.Desktop" << false;
    }
    void familyAndTouchFromChassis()
    {
        QFETCH(QString, chassis);
        QFETCH(QString, family);
        QFETCH(bool, touchByChassis);
        Veltora::Test::TestEnvironment env;
        DeviceInfo::Overrides o;
        // Only the chassis is set, so family and touch still have to be worked out from it.
        o.chassis = chassis;
        DeviceInfo::setOverridesForTests(o);
        QCOMPARE(DeviceInfo::deviceFamily(), family);
        // A guiless test has no touch screen, so only the chassis can say touch.
        QCOMPARE(DeviceInfo::touchPresent(), touchByChassis);
    }

    void overridesWinAndClear()
    {
        Veltora::Test::TestEnvironment env;
        DeviceInfo::Overrides o;
        // No chassis in the table above leads to this family, so it can only come from the
        // override itself.
        o.deviceFamily = "Windows.Team";
        o.touchPresent = true;
        // An override of false must count as set, or the answer would fall through to the real
        // keyboard check.
        o.keyboardPresent = false;
        o.machineId = "0123456789abcdef0123456789abcdef";
        o.systemManufacturer = "Maker";
        o.systemProductName = "Model 7";
        DeviceInfo::setOverridesForTests(o);
        QCOMPARE(DeviceInfo::deviceFamily(), QString("Windows.Team"));
        QVERIFY(DeviceInfo::touchPresent());
        QVERIFY(!DeviceInfo::keyboardPresent());
        QCOMPARE(DeviceInfo::machineId(), QByteArray("0123456789abcdef0123456789abcdef"));
        QCOMPARE(DeviceInfo::systemManufacturer(), QString("Maker"));
        QCOMPARE(DeviceInfo::systemProductName(), QString("Model 7"));
        DeviceInfo::clearOverridesForTests();
        // With the overrides cleared the real machine answers, so either family that a chassis can
        // lead to is accepted.
        QVERIFY(DeviceInfo::deviceFamily() == "Windows.Desktop" || DeviceInfo::deviceFamily() == "Windows.Mobile");
    }

    void realMachine()
    {
        DeviceInfo::clearOverridesForTests();
        QVERIFY(!DeviceInfo::chassis().isEmpty());
        const QByteArray id = DeviceInfo::machineId();
        QFile f("/etc/machine-id");
        // The comparison is made only where the file can be read. It ends in a line break, which
        // the reported id must not carry along.
        if (f.open(QIODevice::ReadOnly))
            QCOMPARE(id, f.readAll().trimmed());
        QVERIFY(!id.contains('\n'));
    }

    void versionFromTheBuild()
    {
        QCOMPARE(DeviceInfo::appVersion(), QString::fromUtf8(Veltora::BuildConfig::Version));
        // Two dots mean a version of three parts, such as 1.2.3.
        QCOMPARE(DeviceInfo::appVersion().count('.'), 2);
    }

    void launcherIsReplaceable()
    {
        Veltora::Test::TestEnvironment env;
        QVERIFY(QCoro::waitFor(Launcher::LaunchUriAsync(QUrl("https://example.test/registration"))));
        // An empty address is refused and not recorded, so the list below holds only the first
        // one.
        QVERIFY(!QCoro::waitFor(Launcher::LaunchUriAsync(QUrl())));
        QCOMPARE(env.launchedUris(), QStringList{"https://example.test/registration"});
        // The handler's answer becomes the result of the launch: a valid address now fails because
        // this handler returns false.
        Launcher::setHandlerForTests([](const QUrl &) { return false; });
        QVERIFY(!QCoro::waitFor(Launcher::LaunchUriAsync(QUrl("https://example.test/"))));
    }
};

QTEST_GUILESS_MAIN(DeviceInfoTest)
#include "tst_deviceinfo.moc"
