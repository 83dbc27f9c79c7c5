// The shell and its push channel: registration at start, at a sign-in while running, for a second
// user and at sign-out; the counters after a reply toast; a notification's default action opens
// the article at the comment. The push agent runs in this process on its own bus connection.
#include "BusTestSupport.h"
#include "ShellHarness.h"
#include "SignIn.h"
#include "TestDistributor.h"
#include "TestNotificationServer.h"
#include "background-task/ChannelRecord.h"
#include "background-task/PushAgent.h"
#include "data/UserSettings.h"
#include "platform/Activation.h"
#include "push/PushNotifications.h"

#include <QSignalSpy>

using namespace Veltora;
using Views::App;

namespace {
// Registering and unregistering both post to this path; only the unreg field tells them apart, so
// one journal filter catches both.
const QString Register = QStringLiteral("/client/main/add_channeluri.php");

// Folds one request into a comparable line, such as "42 setrep=false unreg=true" for uid 42. The
// channel address is left out because it differs between runs; signedInStartRegisters checks it
// separately.
QString summary(const DevServer::JournalEntry &e)
{
    return e.formValue(QStringLiteral("uid")) + QStringLiteral(" setrep=") + e.formValue(QStringLiteral("setrep"))
           + QStringLiteral(" unreg=") + e.formValue(QStringLiteral("unreg"));
}
} // namespace

class tst_ShellPush : public QObject
{
    Q_OBJECT

    Test::ShellHarness shell;
    std::unique_ptr<Test::TestDistributor> distributor;
    // Declared after the distributor, so it is also destroyed before it if cleanup has not already
    // reset both.
    std::unique_ptr<BackgroundTaskComponent::PushAgent> agent;

    // Rebuilt from the server's journal at each call, in journal order. The QTRY macros evaluate
    // it again on each poll and so see requests that arrived in the meantime.
    QStringList registrations() const
    {
        QStringList out;
        for (const auto &e : shell.site->server().journalFor(Register))
            out << summary(e);
        return out;
    }
    // Needs a started shell, because it goes through App::RootPage. It returns without waiting for
    // the registration, so callers wait for the journal to grow.
    void signInWhileRunning(const DevServer::TestAccount &account)
    {
        Test::signInAs(account);
        App::RootPage->SetupCurrentUser(true, false);
    }

private slots:
    void initTestCase() { Test::ShellHarness::registerTypes(); }

    void init()
    {
        QVERIFY(shell.setUp());
        distributor = std::make_unique<Test::TestDistributor>();
        QVERIFY(distributor->ok());
        agent = std::make_unique<BackgroundTaskComponent::PushAgent>(Test::privateSessionConnection(QStringLiteral("agent")));
        QVERIFY(agent->start());
        // This object is reached through Current() and outlives a single test. Without the reset,
        // isInitialized() could still be true from the previous test, and the waits on it would
        // prove nothing.
        Push::PushNotifications::Current().resetForTests();
        Data::AppGlobals::Current().setChannelURI(QStringLiteral(""));
    }

    // Takes things down in the reverse of init's order: the application, then the agent, then the
    // distributor the agent talks to. Resetting an empty pointer does nothing, so a half-finished
    // init does no harm here.
    void cleanup()
    {
        shell.tearDown();
        agent.reset();
        distributor.reset();
    }

    // A signed-in start registers once, with the stored reply-notification switch.
    void signedInStartRegisters_data()
    {
        // A QVariant column rather than a bool, because an invalid value stands for a third state:
        // nothing stored at all.
        QTest::addColumn<QVariant>("storedSetRep");
        QTest::addColumn<QString>("setrep");
        QTest::newRow("switch never changed") << QVariant() << "false";
        QTest::newRow("switch on") << QVariant(true) << "true";
        QTest::newRow("switch off") << QVariant(false) << "false";
    }

    void signedInStartRegisters()
    {
        QFETCH(QVariant, storedSetRep);
        QFETCH(QString, setrep);
        // Written before the start, whose registration has to carry it. The first row skips this,
        // so the default is tested and not a stored false.
        if (storedSetRep.isValid())
            Data::UserSettings::AddOrUpdateValue(QStringLiteral("SetRep"), storedSetRep);
        shell.signIn();
        QVERIFY(shell.start());
        const QString uid = shell.site->server().customer().uid;
        QTRY_COMPARE_WITH_TIMEOUT(registrations(), QStringList{uid + QStringLiteral(" setrep=") + setrep + QStringLiteral(" unreg=false")},
                                  Test::LoadTimeoutMs);
        // The comparison above has shown that there is exactly one entry, so constFirst() is
        // valid. The site must have been given the newest endpoint the distributor handed out.
        QCOMPARE(shell.site->server().journalFor(Register).constFirst().formValue(QStringLiteral("channelUri")),
                 distributor->registrations().constLast().endpoint);
    }

    // Nobody at start: nothing registered; then a sign-in, a sign-out and a second user.
    void signInSignOutSecondUser()
    {
        QVERIFY(shell.start());
        // An empty journal means something only once push start-up has finished; checked earlier,
        // it would be empty anyway.
        QTRY_VERIFY_WITH_TIMEOUT(Push::PushNotifications::Current().isInitialized(), Test::LoadTimeoutMs);
        QCOMPARE(registrations(), QStringList());
        const auto customer = shell.site->server().customer();
        const auto moderator = shell.site->server().moderator();

        signInWhileRunning(customer);
        // Each step waits for its own request before the next begins, which keeps the journal in
        // the order compared at the end.
        QTRY_COMPARE_WITH_TIMEOUT(registrations().size(), 1, Test::LoadTimeoutMs);
        App::RootPage->LogOut();
        QTRY_COMPARE_WITH_TIMEOUT(registrations().size(), 2, Test::LoadTimeoutMs);
        signInWhileRunning(moderator);
        QTRY_COMPARE_WITH_TIMEOUT(registrations().size(), 3, Test::LoadTimeoutMs);
        // The middle entry must name the customer who left, although the moderator has signed in
        // by the time of this check.
        QCOMPARE(registrations(), (QStringList{customer.uid + QStringLiteral(" setrep=false unreg=false"),
                                               customer.uid + QStringLiteral(" setrep=false unreg=true"),
                                               moderator.uid + QStringLiteral(" setrep=false unreg=false")}));
    }

    // A reply toast while the application runs refreshes the replies counter.
    void replyToastRefreshesCounters()
    {
        shell.signIn();
        QVERIFY(shell.start());
        QTRY_COMPARE_WITH_TIMEOUT(registrations().size(), 1, Test::LoadTimeoutMs);
        const QString counters = QStringLiteral("/client/main/get_all_userinfo.php");
        // The start asks for the counters by itself. That request has to be in the journal before
        // the baseline is taken, or it could pass for the one the toast causes: with 1 before,
        // exactly 2 are expected after.
        QTRY_VERIFY_WITH_TIMEOUT(!shell.site->server().journalFor(counters).isEmpty(), Test::LoadTimeoutMs);
        const int before = int(shell.site->server().journalFor(counters).size());
        // The payload is XML, so the separators are escaped; parsed, the launch value reads
        // action=gotocomment&postid=5&commentid=7.
        distributor->deliver("<toast launch=\"action=gotocomment&amp;postid=5&amp;commentid=7\"><visual><binding>"
                             "<text>Новый ответ</text><text>текст</text></binding></visual></toast>");
        QTRY_COMPARE_WITH_TIMEOUT(int(shell.site->server().journalFor(counters).size()), before + 1, Test::LoadTimeoutMs);
    }

    // Sign-out withdraws the notifications with a reply box; the default action of a reply
    // notification opens the article at that comment in the running application.
    void notificationsAndTheRunningApplication()
    {
        Test::TestNotificationServer notifications;
        QVERIFY(notifications.ok());
        Platform::SingleInstance instance;
        QVERIFY(instance.registerOrForward({}, false));
        shell.signIn();
        QVERIFY(shell.start());
        // Connected after the start, when shell.app exists. With the application as context object
        // the connection ends with it, so the lambda cannot run on a destroyed one.
        connect(&instance, &Platform::SingleInstance::Activated, shell.app.get(),
                [this](const Platform::ActivatedEventArgs &args) { shell.app->OnActivated(args); });
        QTRY_COMPARE_WITH_TIMEOUT(registrations().size(), 1, Test::LoadTimeoutMs);

        const QByteArray toast = "<toast launch=\"action=gotocomment&amp;postid=5&amp;commentid=7\"><visual><binding>"
                                 "<text>Новый ответ</text><text>текст</text></binding></visual></toast>";
        distributor->deliver(toast);
        QTRY_COMPARE_WITH_TIMEOUT(notifications.shown().size(), 1, Test::LoadTimeoutMs);
        notifications.emitAction(notifications.shown().constFirst().id, QStringLiteral("default"));
        QTRY_COMPARE_WITH_TIMEOUT(Test::ShellHarness::frame()->SourcePageType(), QStringLiteral("ArticleDetail"),
                                  Test::LoadTimeoutMs);
        // These values come from the toast's launch text: postid=5 and commentid=7 become PostID
        // "5" and CommentID "7".
        const auto nav = Test::ShellHarness::frame()->CurrentParameter().value<Data::PostNavigation>();
        QCOMPARE(nav.PostID, QStringLiteral("5"));
        QCOMPARE(nav.CommentID, QStringLiteral("7"));
        QCOMPARE(nav.NavType, Data::PostNavigationType::FromReply);

        distributor->deliver(toast);
        QTRY_COMPARE_WITH_TIMEOUT(notifications.shown().size(), 2, Test::LoadTimeoutMs);
        // The server's list holds both toasts, while the agent counts one open, as the first ended
        // with its action. Signing out before the agent has counted the second would leave nothing
        // to withdraw.
        QTRY_COMPARE_WITH_TIMEOUT(agent->notifications().openCount(), 1, Test::LoadTimeoutMs);
        App::RootPage->LogOut();
        // Only the second id may appear: the first notification was already gone and must not be
        // closed again.
        QTRY_COMPARE_WITH_TIMEOUT(notifications.closedByClient(), QList<uint>{notifications.shown().constLast().id},
                                  Test::LoadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(registrations().size(), 2, Test::LoadTimeoutMs);
    }

    // A sign-out made offline through the profile: the site goes on sending the user's replies,
    // which come without a reply box; once the connection returns the unregistration goes out,
    // and a restart sends it no more.
    void offlineSignOutUnregistersLater()
    {
        Test::TestNotificationServer notifications;
        QVERIFY(notifications.ok());
        shell.signIn();
        QVERIFY(shell.start());
        const QString uid = shell.site->server().customer().uid;
        QTRY_COMPARE_WITH_TIMEOUT(registrations(), QStringList{uid + QStringLiteral(" setrep=false unreg=false")},
                                  Test::LoadTimeoutMs);
        // The journal shows the request as soon as the server has it, but the local record is
        // written separately. Waiting for it makes the sign-out begin from a recorded
        // registration.
        QTRY_VERIFY_WITH_TIMEOUT(BackgroundTaskComponent::ChannelRecord().registered().has_value(), Test::LoadTimeoutMs);
        QVERIFY(shell.clickNamed(QStringLiteral("ProfilePageButton")));
        // The button may not exist until the profile page has loaded, hence the null check before
        // isVisible().
        QTRY_VERIFY_WITH_TIMEOUT(shell.find(QStringLiteral("LogoutButton")) && shell.find(QStringLiteral("LogoutButton"))->isVisible(),
                                 Test::LoadTimeoutMs);
        Test::ShellHarness::goOffline();
        QVERIFY(shell.clickNamed(QStringLiteral("LogoutButton")));
        QTRY_VERIFY_WITH_TIMEOUT(App::RootPage->AuthorisePageButtonVisible(), Test::LoadTimeoutMs);
        // The interface already shows the signed-out state, yet the count is still 1: the
        // unregistration has not reached the site.
        QCOMPARE(registrations().size(), 1);

        distributor->deliver("<toast launch=\"action=gotocomment&amp;postid=5&amp;commentid=7\"><visual><binding>"
                             "<text>Новый ответ</text><text>текст</text></binding></visual></toast>");
        QTRY_COMPARE_WITH_TIMEOUT(notifications.shown().size(), 1, Test::LoadTimeoutMs);
        QVERIFY(!notifications.shown().constFirst().hasAction(QStringLiteral("inline-reply")));
        QVERIFY(notifications.shown().constFirst().hasAction(QStringLiteral("default")));

        Platform::ConnectionStatus::setForTests(
            std::optional<std::optional<Platform::ConnectivityLevel>>(Platform::ConnectivityLevel::InternetAccess));
        // The late request still carries the uid of the user who left, though nobody is signed in
        // any more.
        QTRY_COMPARE_WITH_TIMEOUT(registrations(), (QStringList{uid + QStringLiteral(" setrep=false unreg=false"),
                                                                uid + QStringLiteral(" setrep=false unreg=true")}),
                                  Test::LoadTimeoutMs);
        // Arrival at the server is not enough: the pending entry must also be gone, or the restart
        // below could send it again.
        QTRY_VERIFY_WITH_TIMEOUT(BackgroundTaskComponent::ChannelRecord().pendingUnregistrations().isEmpty(),
                                 Test::LoadTimeoutMs);

        // Stops only the application; the site and its journal stay, so the count after the
        // restart is still the total of 2.
        shell.stopApp();
        QVERIFY(shell.start());
        QTRY_VERIFY_WITH_TIMEOUT(Push::PushNotifications::Current().isInitialized(), Test::LoadTimeoutMs);
        QCOMPARE(registrations().size(), 2);
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// after it.
QTEST_MAIN(tst_ShellPush)
#include "tst_ShellPush.moc"
