// The application's push channel: opened through the push agent (here in this process on its
// own bus connection, with the test distributor), registered with the test server, requests in
// order, and what a toast arriving while the application runs does.
#include "BusTestSupport.h"
#include "DevServerFixture.h"
#include "SignIn.h"
#include "TestDistributor.h"
#include "TestEnvironment.h"
#include "background-task/ChannelRecord.h"
#include "background-task/PushAgent.h"
#include "background-task/PushProtocol.h"
#include "data/AppGlobals.h"
#include "data/UserSettings.h"
#include "data/Utility.h"
#include "platform/ConnectionStatus.h"
#include "platform/DeviceInfo.h"
#include "push/PushNotifications.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace Veltora;
using Push::PushNotifications;
using BackgroundTaskComponent::ChannelRecord;
namespace Bus = BackgroundTaskComponent::Bus;

namespace {
const QString Register = QStringLiteral("/client/main/add_channeluri.php");

// The order is part of the check: formNames() is compared with this list as a whole, so a moved,
// missing or extra field fails.
const QStringList FieldOrder{QStringLiteral("uid"),        QStringLiteral("did"),        QStringLiteral("appver"),
                             QStringLiteral("setrep"),     QStringLiteral("channelUri"), QStringLiteral("unreg"),
                             QStringLiteral("isuwp"),      QStringLiteral("devicetype"), QStringLiteral("deviceoem"),
                             QStringLiteral("devicemodel"), QStringLiteral("expiration")};
} // namespace

// Each test gets its own server, environment, distributor and agent, while the PushNotifications
// object is one instance shared by all tests. What a test leaves in that object or in AppGlobals
// would reach the next one, so init() puts both back to a known state. Most tests then open the
// channel, wait for RegistrationsIdle, and read the server's journal and the ChannelRecord.
class tst_PushNotifications : public QObject
{
    Q_OBJECT

    std::unique_ptr<Test::DevServerFixture> site;
    std::unique_ptr<Test::TestEnvironment> env;
    std::unique_ptr<Test::TestDistributor> distributor;
    std::unique_ptr<BackgroundTaskComponent::PushAgent> agent;
    PushNotifications &push = PushNotifications::Current();

    void signIn(const DevServer::TestAccount &account) { Test::signInAs(account); }
    // The server's journal is the evidence for what was really sent. The tests read it as oldest
    // first, so constFirst() is the opening's request and constLast() the newest.
    QList<DevServer::JournalEntry> registrations() const { return site->server().journalFor(Register); }

private slots:
    // The order matters: the environment needs the server's base address, and the agent starts
    // when the distributor is already there. The sign-in comes last because its account belongs to
    // the new server.
    void init()
    {
        site = std::make_unique<Test::DevServerFixture>();
        QVERIFY(site->ok());
        env = std::make_unique<Test::TestEnvironment>(site->base());
        distributor = std::make_unique<Test::TestDistributor>();
        QVERIFY(distributor->ok());
        // The agent has a bus connection of its own, so that its signals come from another sender
        // than the application, as they would from a separate process.
        agent = std::make_unique<BackgroundTaskComponent::PushAgent>(Test::privateSessionConnection(QStringLiteral("agent")));
        QVERIFY(agent->start());
        push.resetForTests();
        auto &globals = Data::AppGlobals::Current();
        globals.setChannelURI(QStringLiteral(""));
        globals.setDeviceID(QStringLiteral("00AA11BB"));
        globals.setSetRep(false);
        globals.setIsMobile(false);
        signIn(site->server().customer());
    }

    // Takes things down in the reverse order of init(). The user goes first, then the agent before
    // the distributor it talks to, and the server last, since the environment was built on its
    // address.
    void cleanup()
    {
        Data::AppGlobals::Current().setCurrentUser(std::nullopt);
        agent.reset();
        distributor.reset();
        env.reset();
        site.reset();
    }

    // Opening the channel registers it once, with every field in order.
    void openingRegistersTheChannel()
    {
        // A desktop device family together with a touch screen is what must come out as devicetype
        // "Tablet" below. The maker and model hold an ampersand, a plus sign, brackets and
        // Cyrillic letters, so they arrive intact only if the form is encoded properly.
        Platform::DeviceInfo::Overrides device;
        device.deviceFamily = QStringLiteral("Windows.Desktop");
        device.touchPresent = true;
        device.systemManufacturer = QStringLiteral("ASUSTeK & Co.");
        device.systemProductName = QStringLiteral("Ноутбук 15+ (2026)");
        Platform::DeviceInfo::setOverridesForTests(device);
        QSignalSpy idle(&push, &PushNotifications::RegistrationsIdle);
        QCoro::waitFor(push.InitializePushNotificationChannelIfNeeded());
        // QSignalSpy::wait() counts only signals that arrive while it waits. The opening therefore
        // has to return before its registration is finished; the same pattern is used in the tests
        // below.
        QVERIFY(idle.wait(Test::LoadTimeoutMs));
        const QString endpoint = distributor->registrations().constLast().endpoint;
        QCOMPARE(Data::AppGlobals::Current().ChannelURI(), endpoint);
        const auto sent = registrations();
        QCOMPARE(sent.size(), 1);
        const auto &form = sent.constFirst();
        QCOMPARE(form.formNames(), FieldOrder);
        QCOMPARE(form.formValue(QStringLiteral("uid")), site->server().customer().uid);
        QCOMPARE(form.formValue(QStringLiteral("did")), QStringLiteral("00AA11BB"));
        QCOMPARE(form.formValue(QStringLiteral("appver")), Data::Utility::GetAppVersion());
        QCOMPARE(form.formValue(QStringLiteral("setrep")), QStringLiteral("false"));
        QCOMPARE(form.formValue(QStringLiteral("channelUri")), endpoint);
        QCOMPARE(form.formValue(QStringLiteral("unreg")), QStringLiteral("false"));
        QCOMPARE(form.formValue(QStringLiteral("isuwp")), QStringLiteral("true"));
        QCOMPARE(form.formValue(QStringLiteral("devicetype")), QStringLiteral("Tablet"));
        QCOMPARE(form.formValue(QStringLiteral("deviceoem")), QStringLiteral("ASUSTeK & Co."));
        QCOMPARE(form.formValue(QStringLiteral("devicemodel")), QStringLiteral("Ноутбук 15+ (2026)"));
        // Thirty days ahead, ISO 8601 with the offset.
        const QString expiration = form.formValue(QStringLiteral("expiration"));
        // The offset must be written in numbers, such as +02:00; a time ending in Z does not
        // match.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d$"))
                     .match(expiration).hasMatch(), qPrintable(expiration));
        // daysTo() counts changes of date, not spans of 24 hours. A request made just before
        // midnight on 1 June expires on 1 July; checked after midnight, on 2 June, it is 29 days
        // away instead of 30.
        const qint64 days = QDateTime::currentDateTime().daysTo(QDateTime::fromString(expiration, Qt::ISODate));
        QVERIFY2(days >= 29 && days <= 30, qPrintable(expiration));
        // The address is kept in the user settings as well as in AppGlobals, and both must name
        // the same endpoint.
        QCOMPARE(Data::UserSettings::GetValue(QStringLiteral("channelURI")).toString(), endpoint);

        // The agent may offer replies as this user now.
        const auto registered = ChannelRecord().registered();
        // registered() may hold nothing, so this check has to stand before the two lines that
        // dereference it.
        QVERIFY(registered);
        QCOMPARE(registered->uid, site->server().customer().uid);
        QCOMPARE(registered->channelUri, endpoint);

        // Open again with the same user and address: nothing more is sent.
        QCoro::waitFor(push.InitializePushNotificationChannelIfNeeded());
        QCOMPARE(registrations().size(), 1);
    }

    // No channel without a distributor or without the agent; nothing registered either way.
    void noChannelNoRegistration_data()
    {
        QTest::addColumn<bool>("agentThere");
        QTest::newRow("no distributor") << true;
        QTest::newRow("no push agent") << false;
    }

    void noChannelNoRegistration()
    {
        QFETCH(bool, agentThere);
        // The distributor goes in both rows; the second row also takes the agent away.
        distributor.reset();
        if (!agentThere)
            agent.reset();
        QCoro::waitFor(push.InitializePushNotificationChannelIfNeeded());
        // Initialized does not mean that there is a channel. With an agent that answers but has no
        // distributor the object counts as initialized; without the agent it does not, and
        // hasChannel() is false in both cases.
        QCOMPARE(push.isInitialized(), agentThere);
        QVERIFY(!push.hasChannel());
        QCOMPARE(Data::AppGlobals::Current().ChannelURI(), QString());
        QCOMPARE(registrations().size(), 0);
    }

    // Requests go out one after the other, each with the values of its call, the newest last;
    // each callback runs after its own request, also after a time-out.
    void updatesInOrderAndCallbacksAfterTimeOut()
    {
        QSignalSpy idle(&push, &PushNotifications::RegistrationsIdle);
        QCoro::waitFor(push.InitializePushNotificationChannelIfNeeded());
        QVERIFY(idle.wait(Test::LoadTimeoutMs));
        // The client gives up after 1500 ms while the server holds its answer for 8000 ms, so the
        // "on" request is sure to time out. The limit is set only after the opening, which keeps
        // the normal one.
        push.setRequestTimeoutForTests(std::chrono::milliseconds(1500));
        site->server().setFault(Register, DevServerFault::delay(8000));
        QStringList order;
        auto &globals = Data::AppGlobals::Current();
        // SetRep changes between the two calls while neither request has finished. The first must
        // still send true and the second false, which works only if the values are taken at the
        // call and not when the request goes out.
        globals.setSetRep(true);
        push.UpdateRegisterDevice(false, [&] { order << QStringLiteral("on"); });
        globals.setSetRep(false);
        push.UpdateRegisterDevice(true, [&] { order << QStringLiteral("off"); });
        // No callback may run inside UpdateRegisterDevice itself.
        QCOMPARE(order, QStringList());
        // One signal covers both requests: it comes when the queue is empty, not after each
        // request, so both callbacks have run by then.
        QVERIFY(idle.wait(Test::LoadTimeoutMs));
        QCOMPARE(order, (QStringList{QStringLiteral("on"), QStringLiteral("off")}));
        // The newest went out last. (The timed-out one is in the journal once its body arrived.)
        const auto sent = registrations();
        QVERIFY(sent.size() >= 2);
        QCOMPARE(sent.constLast().formValue(QStringLiteral("setrep")), QStringLiteral("false"));
        QCOMPARE(sent.constLast().formValue(QStringLiteral("unreg")), QStringLiteral("true"));
        // Entry 0 is the opening's registration and the last entry is "off", both left out here.
        // Anything between them can only be the timed-out "on". With three entries the loop checks
        // index 1; with two it checks nothing, as the timed-out request did not reach the journal.
        for (qsizetype i = 1; i + 1 < sent.size(); ++i) {
            QCOMPARE(sent.at(i).formValue(QStringLiteral("setrep")), QStringLiteral("true"));
            QCOMPARE(sent.at(i).formValue(QStringLiteral("unreg")), QStringLiteral("false"));
        }
    }

    // Offline or without a signed-in user nothing is sent; the callback still runs when a user is there.
    void nothingSent_data()
    {
        QTest::addColumn<bool>("offline");
        // Being offline still completes the call, so its callback runs; without a user the call
        // ends with no callback.
        QTest::addColumn<bool>("callbackRuns");
        QTest::newRow("offline") << true << true;
        QTest::newRow("nobody signed in") << false << false;
    }

    void nothingSent()
    {
        QFETCH(bool, offline);
        QFETCH(bool, callbackRuns);
        // An address is set by hand so that a missing channel cannot be the reason why nothing is
        // sent.
        Data::AppGlobals::Current().setChannelURI(QStringLiteral("http://127.0.0.1:1/push/1"));
        if (offline)
            Platform::ConnectionStatus::setForTests(std::optional<Platform::ConnectivityLevel>(Platform::ConnectivityLevel::None));
        else
            Data::AppGlobals::Current().setCurrentUser(std::nullopt);
        bool ran = false;
        push.UpdateRegisterDevice(false, [&] { ran = true; });
        // The callback may come later through the event loop, so the offline row waits for it. The
        // other row has nothing to wait for and is checked at once.
        if (callbackRuns)
            QTRY_VERIFY_WITH_TIMEOUT(ran, Test::LoadTimeoutMs);
        QCOMPARE(ran, callbackRuns);
        QCOMPARE(registrations().size(), 0);
    }

    // The distributor moves the channel: the new address is registered; it drops it: no channel,
    // and the site is told to stop sending to the dropped address.
    void endpointChanges()
    {
        QSignalSpy idle(&push, &PushNotifications::RegistrationsIdle);
        QCoro::waitFor(push.InitializePushNotificationChannelIfNeeded());
        QVERIFY(idle.wait(Test::LoadTimeoutMs));
        const QString first = Data::AppGlobals::Current().ChannelURI();
        distributor->renewEndpoint();
        // The distributor's newest registration carries the address it has just given out; the
        // application hears of it only later, through the agent.
        const QString second = distributor->registrations().constLast().endpoint;
        QVERIFY(second != first);
        QVERIFY(idle.wait(Test::LoadTimeoutMs));
        QCOMPARE(Data::AppGlobals::Current().ChannelURI(), second);
        // One request from the opening and one for the new address. The old address is not
        // unregistered separately, or there would be three.
        QCOMPARE(registrations().size(), 2);
        QCOMPARE(registrations().constLast().formValue(QStringLiteral("channelUri")), second);

        distributor->dropRegistration();
        // Dropping the channel is seen in two steps: the application first loses its channel, and
        // the unregistration reaches the server after that. Each step is therefore waited for on
        // its own.
        QTRY_VERIFY_WITH_TIMEOUT(!push.hasChannel(), Test::LoadTimeoutMs);
        QCOMPARE(Data::AppGlobals::Current().ChannelURI(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(registrations().size(), 3, Test::LoadTimeoutMs);
        const auto dropped = registrations().constLast();
        QCOMPARE(dropped.formValue(QStringLiteral("unreg")), QStringLiteral("true"));
        QCOMPARE(dropped.formValue(QStringLiteral("uid")), site->server().customer().uid);
        // AppGlobals has no address any more at this point, yet the request must still name the
        // one that was dropped.
        QCOMPARE(dropped.formValue(QStringLiteral("channelUri")), second);
        QVERIFY(!ChannelRecord().registered());
        // The pending entry goes away only when the server's answer has come back, which can be
        // later than the journal entry.
        QTRY_VERIFY_WITH_TIMEOUT(ChannelRecord().pendingUnregistrations().isEmpty(), Test::LoadTimeoutMs);
    }

    // A sign-out the server did not answer is kept and sent again (when the connection returns,
    // or at the next start) until it is answered; nothing is sent once it was.
    void unansweredSignOutIsSentAgain_data()
    {
        QTest::addColumn<QString>("fault");   // what the first unregistration meets
        QTest::addColumn<QString>("again");   // "connection" returns, or the next "start"
        // This is a lower limit for the rows with a fault. Offline it is 0, and there the test
        // also checks that exactly nothing was sent.
        QTest::addColumn<int>("firstSent");   // requests the sign-out itself made
        QTest::newRow("offline, the connection returns") << "offline" << "connection" << 0;
        QTest::newRow("server error, the next start") << "500" << "start" << 1;
        QTest::newRow("time-out, the next start") << "timeout" << "start" << 1;
        QTest::newRow("dropped connection, the connection returns") << "drop" << "connection" << 1;
    }

    void unansweredSignOutIsSentAgain()
    {
        QFETCH(QString, fault);
        QFETCH(QString, again);
        QFETCH(int, firstSent);
        QSignalSpy idle(&push, &PushNotifications::RegistrationsIdle);
        QCoro::waitFor(push.InitializePushNotificationChannelIfNeeded());
        QVERIFY(idle.wait(Test::LoadTimeoutMs));
        const QString endpoint = Data::AppGlobals::Current().ChannelURI();
        const QString uid = site->server().customer().uid;
        // Counts only entries with unreg "true", so the opening's own registration does not
        // disturb the numbers.
        auto unregistrations = [&] {
            int n = 0;
            for (const auto &e : registrations())
                n += e.formValue(QStringLiteral("unreg")) == QLatin1String("true") ? 1 : 0;
            return n;
        };
        using Level = Platform::ConnectivityLevel;
        if (fault == QLatin1String("offline"))
            Platform::ConnectionStatus::setForTests(std::optional<Level>(Level::None));
        else if (fault == QLatin1String("500"))
            site->server().setFault(Register, DevServerFault::httpStatus(500));
        else if (fault == QLatin1String("timeout")) {
            // A stalled request gets no answer at all, so the short limit is what ends it and lets
            // the idle signal come.
            push.setRequestTimeoutForTests(std::chrono::milliseconds(1000));
            site->server().setFault(Register, DevServerFault::stall());
        } else
            site->server().setFault(Register, DevServerFault::drop(-1));

        // Signing out, as the main page does it.
        push.EnsureCloseChannel();
        // The channel is closed while the user is still set, because the unregistration has to
        // carry that user's uid. After this line the uid can come only from what was kept.
        Data::AppGlobals::Current().setCurrentUser(std::nullopt);
        // Offline no request is made, so the test does not wait for an idle signal there.
        if (firstSent > 0)
            QVERIFY(idle.wait(Test::LoadTimeoutMs));
        QVERIFY(unregistrations() >= firstSent);
        if (fault == QLatin1String("offline"))
            QCOMPARE(unregistrations(), 0);
        // The later checks are relative to this count, as a request may have reached the server
        // more than once. If the dropped connection left 2 entries, exactly 3 are expected after
        // the resend.
        const int before = unregistrations();
        // From the sign-out on, no notification offers a reply as the user who left.
        QVERIFY(!ChannelRecord().registered());
        // The user has left the registered record and the sign-out stands in the pending list.
        // That list is what a later start works from.
        QCOMPARE(ChannelRecord().pendingUnregistrations().size(), 1);
        // The fault has to go before the resend is set off, or the second attempt would fail like
        // the first.
        site->server().clearFaults();

        if (again == QLatin1String("connection")) {
            // The offline row is already at None, so going online is a change. The other rows
            // never lost the connection and must first go down for its return to be noticed.
            if (fault == QLatin1String("offline")) {
                Platform::ConnectionStatus::setForTests(std::optional<Level>(Level::InternetAccess));
            } else {
                Platform::ConnectionStatus::setForTests(std::optional<Level>(Level::None));
                Platform::ConnectionStatus::setForTests(std::optional<Level>(Level::InternetAccess));
            }
        } else {
            // Reset and a new opening stand for the next start. Nobody is signed in now, so the
            // resend cannot depend on a current user.
            push.resetForTests();
            QCoro::waitFor(push.InitializePushNotificationChannelIfNeeded());
        }
        // Exactly one more: the kept sign-out is sent once, not once for each thing that could set
        // it off.
        QTRY_COMPARE_WITH_TIMEOUT(unregistrations(), before + 1, Test::LoadTimeoutMs);
        const auto sent = registrations().constLast();
        QCOMPARE(sent.formValue(QStringLiteral("uid")), uid);
        QCOMPARE(sent.formValue(QStringLiteral("channelUri")), endpoint);
        QCOMPARE(sent.formValue(QStringLiteral("unreg")), QStringLiteral("true"));
        QCOMPARE(sent.status, 200);
        QTRY_VERIFY_WITH_TIMEOUT(ChannelRecord().pendingUnregistrations().isEmpty(), Test::LoadTimeoutMs);

        // Answered: the next start sends nothing of it.
        push.resetForTests();
        QCoro::waitFor(push.InitializePushNotificationChannelIfNeeded());
        QTRY_VERIFY_WITH_TIMEOUT(push.isInitialized(), Test::LoadTimeoutMs);
        // The count has not moved since the resend, so an answered sign-out is not repeated by a
        // further start.
        QCOMPARE(unregistrations(), before + 1);
    }

    // Another user's registration waits until the server answered the sign-out before it, so
    // that the server never sends one user's replies to the other.
    void nextUserWaitsForTheSignOut()
    {
        QSignalSpy idle(&push, &PushNotifications::RegistrationsIdle);
        QCoro::waitFor(push.InitializePushNotificationChannelIfNeeded());
        QVERIFY(idle.wait(Test::LoadTimeoutMs));
        const auto customer = site->server().customer();
        const auto moderator = site->server().moderator();
        // Turns each journal entry into text such as "<uid> off 500", so that user, direction and
        // the server's answer can be compared in one list.
        auto sent = [&] {
            QStringList out;
            for (const auto &e : registrations())
                out << e.formValue(QStringLiteral("uid")) + (e.formValue(QStringLiteral("unreg")) == QLatin1String("true")
                                                                 ? QStringLiteral(" off ") : QStringLiteral(" on "))
                           + QString::number(e.status);
            return out;
        };
        // This error must last over several requests, unlike the single failure in the test
        // before; the three "off 500" entries checked below depend on it.
        site->server().setFault(Register, DevServerFault::httpStatus(500, {}, -1));
        push.EnsureCloseChannel();
        Data::AppGlobals::Current().setCurrentUser(std::nullopt);
        QVERIFY(idle.wait(Test::LoadTimeoutMs));
        signIn(moderator);
        QCoro::waitFor(push.InitializePushNotificationChannelIfNeeded());
        // Sent again at the opening and before the registration, unanswered each time.
        QTRY_COMPARE_WITH_TIMEOUT(sent().size(), 4, Test::LoadTimeoutMs);
        QCOMPARE(sent().mid(1), QStringList(3, customer.uid + QStringLiteral(" off 500")));
        // The moderator is signed in and has a channel, but is not recorded as registered while
        // the customer's sign-out is unanswered.
        QVERIFY(!ChannelRecord().registered());

        // The connection comes back: first the sign-out, then the new user.
        site->server().clearFaults();
        using Level = Platform::ConnectivityLevel;
        Platform::ConnectionStatus::setForTests(std::optional<Level>(Level::None));
        Platform::ConnectionStatus::setForTests(std::optional<Level>(Level::InternetAccess));
        QTRY_VERIFY_WITH_TIMEOUT(ChannelRecord().registered().has_value(), Test::LoadTimeoutMs);
        QCOMPARE(ChannelRecord().registered()->uid, moderator.uid);
        // mid(4) skips the entries counted above. Exactly two more are allowed, and their order is
        // the point: the customer goes off with 200 before the moderator goes on.
        QCOMPARE(sent().mid(4), (QStringList{customer.uid + QStringLiteral(" off 200"),
                                             moderator.uid + QStringLiteral(" on 200")}));
        QVERIFY(ChannelRecord().pendingUnregistrations().isEmpty());
    }

    // A run that never got its channel still unregisters the address the server has.
    void signOutWithoutAChannelThisRun()
    {
        const QString uid = site->server().customer().uid;
        const QString earlier = QStringLiteral("http://127.0.0.1:1/push/earlier");
        // Written by hand, this is the state an earlier run would leave: the server knows an
        // address that the present run never received.
        ChannelRecord().setRegistered({uid, earlier, false});
        distributor.reset();
        QCoro::waitFor(push.InitializePushNotificationChannelIfNeeded());
        QVERIFY(!push.hasChannel());
        push.EnsureCloseChannel();
        Data::AppGlobals::Current().setCurrentUser(std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(registrations().size(), 1, Test::LoadTimeoutMs);
        QCOMPARE(registrations().constFirst().formValue(QStringLiteral("unreg")), QStringLiteral("true"));
        QCOMPARE(registrations().constFirst().formValue(QStringLiteral("uid")), uid);
        // init() cleared the address in AppGlobals and no channel was opened, so this value can
        // come only from the record.
        QCOMPARE(registrations().constFirst().formValue(QStringLiteral("channelUri")), earlier);
        QTRY_VERIFY_WITH_TIMEOUT(ChannelRecord().pendingUnregistrations().isEmpty(), Test::LoadTimeoutMs);
    }

    // Signed out offline and in again as the same user: the sign-out is not sent any more.
    void signInAgainReplacesTheSignOut()
    {
        QSignalSpy idle(&push, &PushNotifications::RegistrationsIdle);
        QCoro::waitFor(push.InitializePushNotificationChannelIfNeeded());
        QVERIFY(idle.wait(Test::LoadTimeoutMs));
        using Level = Platform::ConnectivityLevel;
        // Offline, the sign-out cannot reach the server and stays pending, which is the state the
        // new sign-in has to clear.
        Platform::ConnectionStatus::setForTests(std::optional<Level>(Level::None));
        push.EnsureCloseChannel();
        Data::AppGlobals::Current().setCurrentUser(std::nullopt);
        signIn(site->server().customer());
        QCoro::waitFor(push.InitializePushNotificationChannelIfNeeded());
        // Checked while still offline: the entry was withdrawn by the opening for the same user,
        // not because a server answered it.
        QVERIFY(ChannelRecord().pendingUnregistrations().isEmpty());
        Platform::ConnectionStatus::setForTests(std::optional<Level>(Level::InternetAccess));
        // The user is registered again by the next opening; nothing unregisters them.
        push.resetForTests();
        QCoro::waitFor(push.InitializePushNotificationChannelIfNeeded());
        // One registration from the first opening and one from the opening after the reset. A
        // sign-out sent by mistake when the connection returned would show up here as a third
        // entry or below as unreg "true".
        QTRY_COMPARE_WITH_TIMEOUT(registrations().size(), 2, Test::LoadTimeoutMs);
        for (const auto &e : registrations())
            QCOMPARE(e.formValue(QStringLiteral("unreg")), QStringLiteral("false"));
        QTRY_VERIFY_WITH_TIMEOUT(ChannelRecord().registered().has_value(), Test::LoadTimeoutMs);
    }

    // Signals under the agent's names from any other connection change nothing.
    void signalsFromOthersAreIgnored()
    {
        QSignalSpy idle(&push, &PushNotifications::RegistrationsIdle);
        QCoro::waitFor(push.InitializePushNotificationChannelIfNeeded());
        QVERIFY(idle.wait(Test::LoadTimeoutMs));
        const QString endpoint = Data::AppGlobals::Current().ChannelURI();
        QSignalSpy received(&push, &PushNotifications::ReplyToastReceived);
        // A second connection to the same bus. Path, interface and signal name will be the agent's
        // own, so the sender is the only thing that tells the signals apart.
        QDBusConnection other = Test::privateSessionConnection(QStringLiteral("forger"));
        auto forge = [&](const char *name, const QString &argument) {
            QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(Bus::AgentPath),
                                                             QString::fromLatin1(Bus::AgentInterface),
                                                             QString::fromLatin1(name));
            signal << argument;
            return other.send(signal);
        };
        QVERIFY(forge("EndpointChanged", QStringLiteral("http://127.0.0.1:1/elsewhere")));
        QVERIFY(forge("EndpointChanged", QStringLiteral("")));
        QVERIFY(forge("PushNotificationReceived",
                      QStringLiteral("<toast launch=\"action=gotocomment&amp;postid=5&amp;commentid=7\"/>")));
        // Answered once the bus has passed them on.
        QCOMPARE(Test::callAndWait(other, QDBusMessage::createMethodCall(
                     QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                     QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"))).type(),
                 QDBusMessage::ReplyMessage);
        // What the agent says after them is heard: the forged ones went before it.
        distributor->deliver("<toast launch=\"action=gotocomment&amp;postid=5&amp;commentid=8\"><text>a</text></toast>");
        QVERIFY(received.wait(Test::LoadTimeoutMs));
        QDBusConnection::disconnectFromBus(other.name());
        // The one toast is the agent's, with commentid 8; the forged one had 7. Two would mean
        // that the forged signal was accepted.
        QCOMPARE(received.size(), 1);
        QCOMPARE(Data::AppGlobals::Current().ChannelURI(), endpoint);
        QVERIFY(push.hasChannel());
        // Still only the opening's request: a changed address would have caused another one, as
        // endpointChanges() shows.
        QCOMPARE(registrations().size(), 1);
    }

    // A toast while the application runs refreshes the counters only for a reply.
    void toastWhileRunning_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("refresh");
        // The launch value is XML text, so &amp; is read as a plain ampersand and the action is
        // one of several joined parameters.
        QTest::newRow("reply") << "<toast launch=\"action=gotocomment&amp;postid=5&amp;commentid=7\"><text>a</text></toast>" << true;
        QTest::newRow("other action") << "<toast launch=\"action=open&amp;postid=5\"><text>a</text></toast>" << false;
        QTest::newRow("no launch") << "<toast><text>a</text></toast>" << false;
        // The launch value is the same as in the reply row, so only the name of the root element
        // can make the difference.
        QTest::newRow("not a toast") << "<tile launch=\"action=gotocomment&amp;postid=5&amp;commentid=7\"/>" << false;
        QTest::newRow("unreadable") << "<toast launch=" << false;
    }

    void toastWhileRunning()
    {
        QFETCH(QString, content);
        QFETCH(bool, refresh);
        QSignalSpy received(&push, &PushNotifications::ReplyToastReceived);
        // The handler is called directly, with no channel, agent or bus. It emits before it
        // returns, so the count can be read on the next line without waiting.
        push.HttpNotificationChannel_PushNotificationReceived(content);
        QCOMPARE(received.size(), refresh ? 1 : 0);
    }

    // The same through the agent: a toast handed to the connector reaches the running application.
    void toastThroughTheAgent()
    {
        QSignalSpy idle(&push, &PushNotifications::RegistrationsIdle);
        QCoro::waitFor(push.InitializePushNotificationChannelIfNeeded());
        QVERIFY(idle.wait(Test::LoadTimeoutMs));
        QSignalSpy received(&push, &PushNotifications::ReplyToastReceived);
        // Here the same content takes the whole way: distributor, agent, a signal over the bus,
        // then the handler. That takes time, so the test has to wait for the result.
        distributor->deliver("<toast launch=\"action=gotocomment&amp;postid=5&amp;commentid=7\"><text>a</text></toast>");
        QVERIFY(received.wait(Test::LoadTimeoutMs));
    }
};

// The tests need an event loop for the bus, the network and timers but no window, so the main
// without a GUI is enough.
QTEST_GUILESS_MAIN(tst_PushNotifications)
#include "tst_PushNotifications.moc"
