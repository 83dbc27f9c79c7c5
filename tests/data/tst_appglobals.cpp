/*
 * Tests the application-wide state object, the switches it persists, the device and network
 * classification, and the stored form of a signed-in user. The slots that use AppGlobals share one
 * instance through Current(), so a value set in one slot is still there in the next; Qt Test runs
 * slots in declaration order, which keeps the check of initial values first. Slots that go through
 * settings, device overrides or a forced connection status create a TestEnvironment before they do
 * so. Table-driven slots take their rows from the function of the same name ending in _data.
 */
#include "TestEnvironment.h"
#include "data/AppGlobals.h"
#include "data/CurrentUser.h"
#include "data/DeviceTypeHelper.h"
#include "data/Network.h"
#include "data/UserSettings.h"
#include "platform/AppData.h"
#include "platform/DeviceInfo.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <array>

using namespace Veltora::Data;
using Veltora::Platform::ConnectivityLevel;
using Veltora::Test::TestEnvironment;

// QTest finds column types through QMetaType, so the enum and the optional level are declared here
// before the tables below use them as columns.
Q_DECLARE_METATYPE(Veltora::Data::DeviceType)
Q_DECLARE_METATYPE(std::optional<Veltora::Platform::ConnectivityLevel>)

namespace {
// silentCheck() captures nothing, so the answer it gives lives in this flag, which the test flips
// between calls.
bool g_silent = false;
bool silentCheck() { return g_silent; }

using Getter = bool (AppGlobals::*)();
using Setter = void (AppGlobals::*)(bool);
} // namespace

class AppGlobalsTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs first: the instance is created here.
    void freshInstance()
    {
        AppGlobals &g = AppGlobals::Current();
        QCOMPARE(&g, &AppGlobals::Current());
        // The channel address starts as empty text that is not null, while the device id starts
        // null. propertiesNotifyOnce() depends on this start: it expects a notification when the
        // address goes from empty to null.
        QVERIFY(!g.ChannelURI().isNull());
        QVERIFY(g.ChannelURI().isEmpty());
        QVERIFY(!g.CurrentUser().has_value());
        QVERIFY(g.DeviceID().isNull());
        QCOMPARE(g.ScaleFactor(), 0);
        QCOMPARE(g.DeviceResolution(), QSizeF(0, 0));
        QVERIFY(!g.SetRep() && !g.IsMobile() && !g.IsTablet() && !g.IsDesktop() && !g.fromInAppToast());
        QVERIFY(!g.AccentBrush().isValid());
        QVERIFY(g.Navigation().isEmpty());
    }

    // The key texts are the stored names. The rotation lock is kept under IsRorateLock, which
    // differs from its accessor, and the test ends by checking that no IsRotateLock entry appears.
    // Changing a key here and in the class would leave values saved under the old key unread.
    void switchesPersistUnderTheirKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("which");
        QTest::newRow("rotation lock") << "IsRorateLock" << 0;
        QTest::newRow("push") << "IsPushEnabled" << 1;
        QTest::newRow("tiles") << "IsTilesEnabled" << 2;
    }
    void switchesPersistUnderTheirKeys()
    {
        QFETCH(QString, key);
        QFETCH(int, which);
        // Chosen once: GCC 12 with the sanitizers at -O1 misreads the row index when it indexes
        // arrays of member pointers again after each check.
        const std::array<std::pair<Getter, Setter>, 3> switches{{{&AppGlobals::IsRotateLock, &AppGlobals::setIsRotateLock},
                                                                 {&AppGlobals::IsPushEnabled, &AppGlobals::setIsPushEnabled},
                                                                 {&AppGlobals::IsTilesEnabled, &AppGlobals::setIsTilesEnabled}}};
        // The index comes from the table, and a negative value cast to size_t would become a huge
        // index, so the range is checked before the cast.
        QVERIFY(which >= 0 && which < int(switches.size()));
        const Getter get = switches[std::size_t(which)].first;
        const Setter set = switches[std::size_t(which)].second;
        // The environment has to exist before the first read, which expects that nothing is stored
        // yet.
        TestEnvironment env;
        AppGlobals &g = AppGlobals::Current();

        QVERIFY(!(g.*get)()); // absent: false
        (g.*set)(true);
        QVERIFY(UserSettings::Contains(key));
        // The type is checked apart from the value because QVariant equality can convert between
        // numeric types, so a stored integer 1 could otherwise pass as true.
        QCOMPARE(UserSettings::GetValue(key).typeId(), int(QMetaType::Bool));
        QCOMPARE(UserSettings::GetValue(key), QVariant(true));
        QVERIFY((g.*get)());
        (g.*set)(false);
        // Switching off stores an explicit false. An invalid QVariant would not compare equal to
        // it, so removing the key would not satisfy this line.
        QCOMPARE(UserSettings::GetValue(key), QVariant(false));
        QVERIFY(!(g.*get)());

        // The store decides: a value written by someone else is what the next read gives,
        // and a removed key reads as false again.
        UserSettings::AddOrUpdateValue(key, true);
        QVERIFY((g.*get)());
        UserSettings::RemoveValue(key);
        QVERIFY(!(g.*get)());
        QVERIFY(!UserSettings::Contains("IsRotateLock"));
    }

    // IsSilent() has to ask the installed check on each call. The flag flips between two calls on
    // the same instance and both answers must follow it, which a remembered first answer would
    // fail.
    void isSilentAsksEveryTime()
    {
        AppGlobals &g = AppGlobals::Current();
        {
            TestEnvironment env; // no quiet hours set: never silent
            QVERIFY(!g.IsSilent());
        }
        AppGlobals::setSilentCheck(&silentCheck);
        g_silent = true;
        QVERIFY(g.IsSilent());
        g_silent = false;
        QVERIFY(!g.IsSilent());
        // The check is set on the class and outlives this slot, so it is removed here; otherwise
        // later slots would still be answered by g_silent.
        AppGlobals::setSilentCheck(nullptr);
    }

    void currentUserNotifiesOnChangeOnly()
    {
        AppGlobals &g = AppGlobals::Current();
        // The spy must be connected before the first setter call, since it records only what is
        // emitted after its creation.
        QSignalSpy spy(&g, &AppGlobals::CurrentUserChanged);
        CurrentUser u;
        u.ID = "5";
        u.Password = "tok";
        g.setCurrentUser(u);
        // The same user again counts as no change, so the count stays at 1. The setter therefore
        // has to compare contents, not just note that it was called.
        g.setCurrentUser(u);
        QCOMPARE(spy.count(), 1);
        QVERIFY(g.IsSignedIn());
        // The code joins id and password with two colons: "5" and "tok" give "5::tok".
        QCOMPARE(g.CurrentUser()->authCode(), QString("5::tok"));
        // Signing out is a change from a user to no user, which brings the count from 1 to 2.
        g.setCurrentUser(std::nullopt);
        QCOMPARE(spy.count(), 2);
        QVERIFY(!g.IsSignedIn());
    }

    void propertiesNotifyOnce()
    {
        AppGlobals &g = AppGlobals::Current();
        QSignalSpy spy(&g, &AppGlobals::DeviceIDChanged);
        g.setDeviceID("ABCDEF");
        g.setDeviceID("ABCDEF");
        QCOMPARE(spy.count(), 1);
        // Reading through the meta-object shows that the value is also reachable as a property by
        // its name, not just through the C++ getter.
        QCOMPARE(g.property("DeviceID").toString(), QString("ABCDEF"));
        QSignalSpy channel(&g, &AppGlobals::ChannelURIChanged);
        // QString's == treats null and empty text as equal, so a setter that relied on it alone
        // would stay quiet here. The address is still in its initial empty state at this point,
        // which makes this the first change.
        g.setChannelURI(QString());
        QCOMPARE(channel.count(), 1); // null differs from the empty text
        QVERIFY(g.ChannelURI().isNull());
        // An empty literal converts to text that is empty but not null, so this is a second change
        // and returns the address to its initial state.
        g.setChannelURI("");
        QCOMPARE(channel.count(), 2);
    }

    // Touch matters for the desktop family alone, where it turns Desktop into Tablet; a phone
    // stays Mobile with or without it. Family names are compared with their case, so
    // "windows.desktop" falls through to Other, as does an empty family even when touch is
    // present.
    void deviceClassification_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("touch");
        QTest::addColumn<DeviceType>("type");
        QTest::addColumn<QString>("text");
        QTest::newRow("phone") << "Windows.Mobile" << false << DeviceType::Mobile << "Mobile";
        QTest::newRow("phone with touch") << "Windows.Mobile" << true << DeviceType::Mobile << "Mobile";
        QTest::newRow("desktop") << "Windows.Desktop" << false << DeviceType::Desktop << "Desktop";
        QTest::newRow("desktop with touch") << "Windows.Desktop" << true << DeviceType::Tablet << "Tablet";
        // Enumerator and text do not match word for word: this family is IoT as a value but
        // "Universal" as text. One cannot be derived from the other by name.
        QTest::newRow("universal") << "Windows.Universal" << false << DeviceType::IoT << "Universal";
        QTest::newRow("team") << "Windows.Team" << false << DeviceType::SurfaceHub << "SurfaceHub";
        QTest::newRow("xbox") << "Windows.Xbox" << false << DeviceType::Other << "Unknown";
        QTest::newRow("other case") << "windows.desktop" << false << DeviceType::Other << "Unknown";
        QTest::newRow("empty") << "" << true << DeviceType::Other << "Unknown";
    }
    void deviceClassification()
    {
        QFETCH(QString, family);
        QFETCH(bool, touch);
        QFETCH(DeviceType, type);
        QFETCH(QString, text);
        // The classifiers that take their input as arguments are checked first, so a failure
        // further down points at how the platform values are fetched.
        QCOMPARE(DeviceTypeHelper::classify(family, touch), type);
        QCOMPARE(DeviceTypeHelper::classifyString(family, touch), text);

        TestEnvironment env;
        Veltora::Platform::DeviceInfo::Overrides o;
        o.deviceFamily = family;
        o.touchPresent = touch;
        // The keyboard is set to the opposite of touch, so reading the wrong one of the two would
        // give a wrong answer in every row.
        o.keyboardPresent = !touch;
        Veltora::Platform::DeviceInfo::setOverridesForTests(o);
        QCOMPARE(DeviceTypeHelper::GetDeviceType(), type);
        QCOMPARE(DeviceTypeHelper::GetDeviceTypeString(), text);
        QCOMPARE(DeviceTypeHelper::IsKeyboardConnected(), !touch);
    }

    // The chassis is the one override set here, so the type must follow from it. A convertible
    // counts as a tablet, while a laptop counts as a desktop.
    void deviceFromChassis_data()
    {
        QTest::addColumn<QString>("chassis");
        QTest::addColumn<DeviceType>("type");
        QTest::newRow("handset") << "handset" << DeviceType::Mobile;
        QTest::newRow("tablet") << "tablet" << DeviceType::Tablet;
        QTest::newRow("convertible") << "convertible" << DeviceType::Tablet;
        QTest::newRow("laptop") << "laptop" << DeviceType::Desktop;
        QTest::newRow("desktop") << "desktop" << DeviceType::Desktop;
    }
    void deviceFromChassis()
    {
        QFETCH(QString, chassis);
        QFETCH(DeviceType, type);
        TestEnvironment env;
        Veltora::Platform::DeviceInfo::Overrides o;
        o.chassis = chassis;
        Veltora::Platform::DeviceInfo::setOverridesForTests(o);
        QCOMPARE(DeviceTypeHelper::GetDeviceType(), type);
    }

    // Two questions are kept apart. Local and captive access count as an internet profile but not
    // as connected; InternetAccess alone gives both. A missing profile and the level None are
    // different inputs with the same two answers.
    void networkLevels_data()
    {
        QTest::addColumn<std::optional<ConnectivityLevel>>("profile");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("internetProfile");
        QTest::newRow("no profile") << std::optional<ConnectivityLevel>() << false << false;
        QTest::newRow("none") << std::optional(ConnectivityLevel::None) << false << false;
        QTest::newRow("local") << std::optional(ConnectivityLevel::LocalAccess) << false << true;
        QTest::newRow("captive") << std::optional(ConnectivityLevel::ConstrainedInternetAccess) << false << true;
        QTest::newRow("internet") << std::optional(ConnectivityLevel::InternetAccess) << true << true;
    }
    void networkLevels()
    {
        QFETCH(std::optional<ConnectivityLevel>, profile);
        QFETCH(bool, connected);
        QFETCH(bool, internetProfile);
        QCOMPARE(Network::isConnectedLevel(profile), connected);
        QCOMPARE(Network::IsInternetProfile(profile), internetProfile);
        TestEnvironment env;
        // The same profile is now forced as the platform status, so isConnected() must fetch it
        // and reach the result that isConnectedLevel() gave for it directly.
        Veltora::Platform::ConnectionStatus::setForTests(profile);
        QCOMPARE(Network::isConnected(), connected);
    }

    void storedUserHoldsNoPassword()
    {
        CurrentUser u;
        u.ID = "77";
        u.Password = "p4ss";
        u.Name = QString::fromUtf8("Иван");
        u.Avatar = "http://h/a.png";
        u.UserType = UserType::Moderator;
        const QByteArray json = u.toStoredJson();
        // The raw bytes are searched as well, so the password is caught under whatever key it
        // might have been written.
        QVERIFY(!json.contains("p4ss"));
        QVERIFY(!CurrentUser::storedJsonHasPassword(json));
        const QJsonObject o = QJsonDocument::fromJson(json).object();
        const QStringList keys = o.keys();
        // Comparing sets ignores key order but demands the exact keys, so a Password key with a
        // null value would fail too.
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()),
                 (QSet<QString>{"ID", "Name", "Avatar", "RepliesCount", "UserType"}));
        QCOMPARE(o.value("ID"), QJsonValue("77"));
        // A reply count that was never set is written as JSON null and comes back as null text,
        // not as empty text or "0".
        QVERIFY(o.value("RepliesCount").isNull());
        // The user type is stored as a number, so the numeric values of the enumerators are part
        // of the stored format; renumbering them would change the meaning of saved data.
        QCOMPARE(o.value("UserType"), QJsonValue(1));
        const auto back = CurrentUser::fromStoredJson(json);
        QVERIFY(back);
        QCOMPARE(back->Name, u.Name);
        QCOMPARE(back->UserType, UserType::Moderator);
        QVERIFY(back->Password.isEmpty());
        QVERIFY(back->RepliesCount.isNull());
    }

    // A record is valid when it has an ID that is not null and no value of a wrong type. Numbers
    // and text convert into each other, so an ID of 3 reads as "3" and a user type of "1" reads as
    // 1, but a boolean name rejects the whole record.
    void readStoredUser_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("userType");
        QTest::newRow("stored form") << QByteArray("{\"ID\":\"3\",\"Name\":\"n\",\"Avatar\":\"a\",\"RepliesCount\":\"2\",\"UserType\":0}") << true << "" << 0;
        // A record that still carries a password is accepted and the password is kept in the
        // result, so the caller can use it.
        QTest::newRow("legacy with password") << QByteArray("{\"ID\":\"3\",\"Password\":\"old\",\"UserType\":1}") << true << "old" << 1;
        QTest::newRow("empty") << QByteArray() << false << "" << 0;
        QTest::newRow("not json") << QByteArray("garbage") << false << "" << 0;
        QTest::newRow("array") << QByteArray("[]") << false << "" << 0;
        QTest::newRow("no id") << QByteArray("{\"Name\":\"n\"}") << false << "" << 0;
        QTest::newRow("numeric id") << QByteArray("{\"ID\":3}") << true << "" << 0;
        QTest::newRow("null id") << QByteArray("{\"ID\":null,\"Name\":\"n\"}") << false << "" << 0;
        QTest::newRow("user type as text") << QByteArray("{\"ID\":\"3\",\"UserType\":\"1\"}") << true << "" << 1;
        QTest::newRow("wrong typed name") << QByteArray("{\"ID\":\"3\",\"Name\":true}") << false << "" << 0;
        QTest::newRow("lower-case password key") << QByteArray("{\"ID\":\"3\",\"password\":\"old\"}") << true << "old" << 0;
    }
    void readStoredUser()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        QFETCH(QString, password);
        QFETCH(int, userType);
        const auto u = CurrentUser::fromStoredJson(json);
        QCOMPARE(u.has_value(), valid);
        // For an invalid row the remaining columns are fillers, and there is no user to look into.
        if (!valid)
            return;
        QCOMPARE(u->ID, QString("3"));
        QCOMPARE(u->Password, password);
        QCOMPARE(int(u->UserType), userType);
        // The password test must agree with what reading found, including for the lower-case key,
        // so both have to match keys in the same way.
        QCOMPARE(CurrentUser::storedJsonHasPassword(json), !password.isEmpty());
    }
};

// This main creates a QCoreApplication without a GUI. The .moc file is included at the end because
// the Q_OBJECT class is defined in this source file, and its generated code needs the full
// definition.
QTEST_GUILESS_MAIN(AppGlobalsTest)
#include "tst_appglobals.moc"
