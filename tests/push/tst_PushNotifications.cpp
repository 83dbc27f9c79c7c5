// The application's push channel: opened through the push agent (here in this process on its
// own bus connection, with the test distributor), registered with the test server, requests in
// order, and what a toast arriving while the application runs does.
#include "BusTestSupport.h"
#include "DevServerFixture.h"
#include "SignIn.h"
#include "TestDistributor.h"
#include "TestEnvironment.h"
#include "background-task/PushAgent.h"
#include "data/AppGlobals.h"
#include "data/UserSettings.h"
#include "data/Utility.h"
#include "platform/ConnectionStatus.h"
#include "push/PushNotifications.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace Veltora;
using Push::PushNotifications;

namespace {
const QString Register = QStringLiteral("/client/main/add_channeluri.php");

// Compared as a whole list with the names in the sent form, so a missing, extra or moved field
// fails the test.
const QStringList FieldOrder{QStringLiteral("uid"),        QStringLiteral("did"),        QStringLiteral("appver"),
                             QStringLiteral("setrep"),     QStringLiteral("channelUri"), QStringLiteral("unreg"),
                             QStringLiteral("isuwp"),      QStringLiteral("devicetype"), QStringLiteral("deviceoem"),
                             QStringLiteral("devicemodel"), QStringLiteral("expiration")};
} // namespace

// init() builds a new server, environment, distributor and agent for each test, and cleanup()
// takes them down. The push object is different: it is the one instance of the process and lives
// through all the tests, so its state has to be reset in between.
class tst_PushNotifications : public QObject
{
    Q_OBJECT

    std::unique_ptr<Test::DevServerFixture> site;
    std::unique_ptr<Test::TestEnvironment> env;
    std::unique_ptr<Test::TestDistributor> distributor;
    std::unique_ptr<BackgroundTaskComponent::PushAgent> agent;
    PushNotifications &push = PushNotifications::Current();

    void signIn(const DevServer::TestAccount &account) { Test::signInAs(account); }
    // Reads the server's journal at the time of the call. Ask again after each step that may have
    // sent something; a list taken earlier does not grow.
    QList<DevServer::JournalEntry> registrations() const { return site->server().journalFor(Register); }

private slots:
    // The order matters: the environment needs the server's address, and the distributor is up
    // before the agent starts. The push object is reset and the globals set to known values before
    // the user signs in, so nothing from the test before shows up in a registration.
    void init()
    {
        site = std::make_unique<Test::DevServerFixture>();
        QVERIFY(site->ok());
        env = std::make_unique<Test::TestEnvironment>(site->base());
        distributor = std::make_unique<Test::TestDistributor>();
        QVERIFY(distributor->ok());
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

    // Signs the user out first, then takes things down in the reverse order of init(). A test may
    // already have dropped the agent or the distributor; resetting an empty pointer does nothing.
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
        QSignalSpy idle(&push, &PushNotifications::RegistrationsIdle);
        QCoro::waitFor(push.InitializePushNotificationChannelIfNeeded());
        // wait() counts only signals that arrive while it waits. The test therefore also relies on
        // the registration finishing after the opening call has returned, not during it.
        QVERIFY(idle.wait(Test::LoadTimeoutMs));
        // The distributor gave out the address, so its record is what the application's state, the
        // sent form and the saved setting are compared with.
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
        // Thirty days ahead, ISO 8601 with the offset.
        const QString expiration = form.formValue(QStringLiteral("expiration"));
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d$"))
                     .match(expiration).hasMatch(), qPrintable(expiration));
        // daysTo() counts calendar days, not spans of 24 hours. The result is normally 30, and 29
        // when midnight passes between sending the form and this line.
        const qint64 days = QDateTime::currentDateTime().daysTo(QDateTime::fromString(expiration, Qt::ISODate));
        QVERIFY2(days >= 29 && days <= 30, qPrintable(expiration));
        QCOMPARE(Data::UserSettings::GetValue(QStringLiteral("channelURI")).toString(), endpoint);

        // Open again with the same user and address: nothing more is sent.
        QCoro::waitFor(push.InitializePushNotificationChannelIfNeeded());
        // The count includes the registration from the first opening, so 1 means that the second
        // one added nothing.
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
        // The distributor goes in both rows, the agent only in the second. The cases differ in
        // isInitialized(): an agent that answers without offering a channel still completes the
        // set-up, a missing agent does not.
        distributor.reset();
        if (!agentThere)
            agent.reset();
        QCoro::waitFor(push.InitializePushNotificationChannelIfNeeded());
        QCOMPARE(push.isInitialized(), agentThere);
        QVERIFY(!push.hasChannel());
        QCOMPARE(Data::AppGlobals::Current().ChannelURI(), QString());
        QCOMPARE(registrations().size(), 0);
    }

    // Requests go out one after the other, each with the values of its call, the newest last;
    // each callback runs after its own request, also after a time-out.
    void updatesInOrderAndCallbacksAfterTimeOut()
    {
        // The channel is opened and registered before the delay is set, so the first journal entry
        // is a normal registration and the two updates start from an idle queue.
        QSignalSpy idle(&push, &PushNotifications::RegistrationsIdle);
        QCoro::waitFor(push.InitializePushNotificationChannelIfNeeded());
        QVERIFY(idle.wait(Test::LoadTimeoutMs));
        // The server holds its answers for 8000 ms and a request may take 1500 ms, so the updates
        // run into the time-out and the callbacks have to run without a reply.
        push.setRequestTimeoutForTests(std::chrono::milliseconds(1500));
        site->server().setFault(Register, DevServerFault::delay(8000));
        QStringList order;
        auto &globals = Data::AppGlobals::Current();
        globals.setSetRep(true);
        push.UpdateRegisterDevice(false, [&] { order << QStringLiteral("on"); });
        // The flag changes back while the first request is still unanswered. A request that read
        // it when sent, and not when asked for, could go out with the wrong value.
        globals.setSetRep(false);
        push.UpdateRegisterDevice(true, [&] { order << QStringLiteral("off"); });
        // Neither callback may run inside UpdateRegisterDevice() itself.
        QCOMPARE(order, QStringList());
        QVERIFY(idle.wait(Test::LoadTimeoutMs));
        QCOMPARE(order, (QStringList{QStringLiteral("on"), QStringLiteral("off")}));
        // The newest went out last. (The timed-out one is in the journal once its body arrived.)
        const auto sent = registrations();
        QVERIFY(sent.size() >= 2);
        QCOMPARE(sent.constLast().formValue(QStringLiteral("setrep")), QStringLiteral("false"));
        QCOMPARE(sent.constLast().formValue(QStringLiteral("unreg")), QStringLiteral("true"));
        // Entry 0 is the registration from opening and the last one is the "off" request, both
        // left out here. With three entries only entry 1 is checked, the "on" request; with two
        // the loop does not run.
        for (qsizetype i = 1; i + 1 < sent.size(); ++i) {
            QCOMPARE(sent.at(i).formValue(QStringLiteral("setrep")), QStringLiteral("true"));
            QCOMPARE(sent.at(i).formValue(QStringLiteral("unreg")), QStringLiteral("false"));
        }
    }

    // Offline or without a signed-in user nothing is sent; the callback still runs when a user is there.
    void nothingSent_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<bool>("callbackRuns");
        QTest::newRow("offline") << true << true;
        QTest::newRow("nobody signed in") << false << false;
    }

    void nothingSent()
    {
        QFETCH(bool, offline);
        QFETCH(bool, callbackRuns);
        // An address is set by hand, so that a missing channel cannot be the reason why nothing is
        // sent. What remains is the missing network or the missing user.
        Data::AppGlobals::Current().setChannelURI(QStringLiteral("http://127.0.0.1:1/push/1"));
        if (offline)
            Platform::ConnectionStatus::setForTests(std::optional<Platform::ConnectivityLevel>(Platform::ConnectivityLevel::None));
        else
            Data::AppGlobals::Current().setCurrentUser(std::nullopt);
        bool ran = false;
        push.UpdateRegisterDevice(false, [&] { ran = true; });
        // The callback may come only after the event loop has turned, so the row that expects it
        // waits for it.
        if (callbackRuns)
            QTRY_VERIFY_WITH_TIMEOUT(ran, Test::LoadTimeoutMs);
        QCOMPARE(ran, callbackRuns);
        QCOMPARE(registrations().size(), 0);
    }

    // The distributor moves the channel: the new address is registered; it drops it: no channel.
    void endpointChanges()
    {
        QSignalSpy idle(&push, &PushNotifications::RegistrationsIdle);
        QCoro::waitFor(push.InitializePushNotificationChannelIfNeeded());
        QVERIFY(idle.wait(Test::LoadTimeoutMs));
        const QString first = Data::AppGlobals::Current().ChannelURI();
        distributor->renewEndpoint();
        const QString second = distributor->registrations().constLast().endpoint;
        // Makes sure that the distributor really gave a different address; with the same one the
        // checks below would prove nothing.
        QVERIFY(second != first);
        // Waits for a second idle signal, the one after the new address has been registered.
        QVERIFY(idle.wait(Test::LoadTimeoutMs));
        QCOMPARE(Data::AppGlobals::Current().ChannelURI(), second);
        QCOMPARE(registrations().size(), 2);
        QCOMPARE(registrations().constLast().formValue(QStringLiteral("channelUri")), second);

        distributor->dropRegistration();
        // The loss travels from the distributor through the agent to the application, so it is
        // polled for and not expected at once.
        QTRY_VERIFY_WITH_TIMEOUT(!push.hasChannel(), Test::LoadTimeoutMs);
        QCOMPARE(Data::AppGlobals::Current().ChannelURI(), QString());
        // Losing the channel clears the address but sends nothing: the two entries are the opening
        // and the move.
        QCOMPARE(registrations().size(), 2);
    }

    // A toast while the application runs refreshes the counters only for a reply.
    void toastWhileRunning_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("refresh");
        // The launch text is escaped for XML and reads action=gotocomment&postid=5&commentid=7
        // once parsed; that action marks a reply.
        QTest::newRow("reply") << "<toast launch=\"action=gotocomment&amp;postid=5&amp;commentid=7\"><text>a</text></toast>" << true;
        QTest::newRow("other action") << "<toast launch=\"action=open&amp;postid=5\"><text>a</text></toast>" << false;
        QTest::newRow("no launch") << "<toast><text>a</text></toast>" << false;
        // Carries the same launch text as the reply row, so only the root element differs: it must
        // be a toast.
        QTest::newRow("not a toast") << "<tile launch=\"action=gotocomment&amp;postid=5&amp;commentid=7\"/>" << false;
        // Broken XML must be passed over without a signal.
        QTest::newRow("unreadable") << "<toast launch=" << false;
    }

    void toastWhileRunning()
    {
        QFETCH(QString, content);
        QFETCH(bool, refresh);
        QSignalSpy received(&push, &PushNotifications::ReplyToastReceived);
        // Called directly, without agent or bus. The signal is counted right afterwards with no
        // wait, so it has to be sent during the call.
        push.HttpNotificationChannel_PushNotificationReceived(content);
        QCOMPARE(received.size(), refresh ? 1 : 0);
    }

    // The same through the agent: a toast handed to the connector reaches the running application.
    void toastThroughTheAgent()
    {
        // The channel has to be open and registered first, since the distributor needs a
        // registration to deliver to.
        QSignalSpy idle(&push, &PushNotifications::RegistrationsIdle);
        QCoro::waitFor(push.InitializePushNotificationChannelIfNeeded());
        QVERIFY(idle.wait(Test::LoadTimeoutMs));
        QSignalSpy received(&push, &PushNotifications::ReplyToastReceived);
        // The same content as the reply row above, so a missing signal here points to the way
        // through the agent and not to the reading of the toast.
        distributor->deliver("<toast launch=\"action=gotocomment&amp;postid=5&amp;commentid=7\"><text>a</text></toast>");
        QVERIFY(received.wait(Test::LoadTimeoutMs));
    }
};

QTEST_GUILESS_MAIN(tst_PushNotifications)
#include "tst_PushNotifications.moc"
