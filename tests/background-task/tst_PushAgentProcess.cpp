// The real push agent, started by the session bus, with the application not running: a reply to
// the user's comment reaches the user as a notification with a reply box, and the answer typed
// into it is posted as a comment.
#include "AgentServiceFile.h"
#include "BusTestSupport.h"
#include "DevServerFixture.h"
#include "TestDistributor.h"
#include "TestNotificationServer.h"
#include "background-task/ChannelRecord.h"
#include "background-task/PushProtocol.h"
#include "platform/AppData.h"
#include "platform/CredentialStore.h"
#include "platform/Http.h"
#include "platform/KeychainCredentialStore.h"
#include "platform/ServerAddress.h"
#include "push/PushNotifications.h"

#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Veltora;
namespace Bus = BackgroundTaskComponent::Bus;

namespace {

// Runs one push round trip between processes: the bus starts the agent for OpenChannel, the
// endpoint it returns is registered with the test site, and the agent is left to end. A
// moderator's answer then travels from the site through the distributor back to the agent, which
// shows a notification. The text typed there must arrive at the site as a third comment. The agent
// takes the user from the settings file under the temporary configuration folder and from the
// keyring, so both are filled before the service file is installed. The helpers here write the
// first two comments over plain HTTP.
QString post(const QString &path, const Platform::FormFields &fields)
{
    // waitFor runs the event loop until the coroutine ends, with 30 seconds as the request's
    // limit. The HTTP status is not looked at, so callers judge by the text.
    const Platform::HttpResponse reply =
        QCoro::waitFor(Platform::Http::postForm(Platform::serverUrl(path), fields, std::chrono::seconds(30)));
    return reply.text();
}

// Returns the new comment's cid, or an empty string when the reply is not a JSON object or holds
// no string under "cid"; callers therefore check isEmpty(). An empty parent makes a top-level
// comment.
QString newComment(const DevServer::TestAccount &who, const QString &pid, const QString &parent)
{
    Platform::FormFields fields{{QStringLiteral("auth_code"), who.authCode()}, {QStringLiteral("pid"), pid},
                                {QStringLiteral("comment"), QStringLiteral("Комментарий для проверки")}};
    // Goes in before "device", which gives the same field order the test later expects from the
    // agent's own request.
    if (!parent.isEmpty())
        fields.append({QStringLiteral("parent_cid"), parent});
    fields.append({QStringLiteral("device"), QStringLiteral("Desktop")});
    return QJsonDocument::fromJson(post(QStringLiteral("/client/main/add_comment.php"), fields).toUtf8())
        .object().value(QStringLiteral("cid")).toString();
}

} // namespace

class tst_PushAgentProcess : public QObject
{
    Q_OBJECT

private slots:
    void replyWithTheApplicationClosed()
    {
        if (!Test::AgentServiceFile::available())
            QSKIP("needs the session bus of scripts/test");
        QDBusConnection bus = QDBusConnection::sessionBus();
        const QString appName = QString::fromLatin1(Bus::AppService);
        const QString agentName = QString::fromLatin1(Bus::AgentService);
        QVERIFY(Test::waitForNameOwner(bus, agentName, false));
        QVERIFY(!bus.interface()->isServiceRegistered(appName).value());
        // Watches from before the first step that could start the application. A start that ended
        // again quickly would still be counted in appStarted, while a look at the bus at the end
        // would miss it.
        QDBusServiceWatcher appWatcher(appName, bus, QDBusServiceWatcher::WatchForRegistration);
        QSignalSpy appStarted(&appWatcher, &QDBusServiceWatcher::serviceRegistered);

        Test::DevServerFixture site;
        QVERIFY(site.ok());
        Test::TestNotificationServer notifications;
        QVERIFY(notifications.ok());
        Test::TestDistributor distributor;
        QVERIFY(distributor.ok());

        // What a signed-in application leaves for the agent: "UserID" and the stored password.
        QTemporaryDir config;
        QVERIFY(config.isValid());
        const auto customer = site->customer();
        // The folder above "veltora" is the one handed to the agent as XDG_CONFIG_HOME below; the
        // two have to agree for the agent to find these settings.
        Platform::SettingsContainer shared(config.path() + QStringLiteral("/veltora/LocalSettings.json"));
        shared.setValue(QStringLiteral("UserID"), customer.uid);
        Platform::KeychainCredentialStore keyring(std::chrono::seconds(20));
        const QString resource = Platform::CredentialStore::applicationResource();
        QVERIFY(QCoro::waitFor(keyring.Add(resource, customer.uid, customer.token)));
        // The keyring entry lies outside the temporary folder, so it needs its own removal. A
        // failed QVERIFY returns from the function, and the guard runs then too, while keyring
        // still exists because it was declared earlier.
        auto forget = qScopeGuard([&] { QCoro::waitFor(keyring.Remove(resource, customer.uid)); });

        // /bin/false exits at once with an error, so an attempt to launch the application through
        // this setting would bring up no real program.
        Test::AgentServiceFile service(QStringLiteral(VELTORA_PUSH_AGENT_PATH),
                                       {{QStringLiteral("VELTORA_SERVER_URL"), site.base()},
                                        {QStringLiteral("XDG_CONFIG_HOME"), config.path()},
                                        {QStringLiteral("VELTORA_PUSH_AGENT_IDLE_MS"), QStringLiteral("300")},
                                        {QStringLiteral("VELTORA_APP_EXECUTABLE"), QStringLiteral("/bin/false")}});
        QVERIFY(service.ok());

        // The channel, as the application would open it: the bus starts the agent.
        const QDBusMessage opened = Test::callAndWait(
            bus, QDBusMessage::createMethodCall(agentName, QString::fromLatin1(Bus::AgentPath),
                                                QString::fromLatin1(Bus::AgentInterface), QStringLiteral("OpenChannel")));
        // Checked before the arguments are read: an error message carries an error text, or
        // nothing, where the endpoint is expected.
        QCOMPARE(opened.type(), QDBusMessage::ReplyMessage);
        const QString endpoint = opened.arguments().constFirst().toString();
        QCOMPARE(endpoint, distributor.registrations().constLast().endpoint);
        QCOMPARE(distributor.registrations().constLast().service, agentName);
        post(QStringLiteral("/client/main/add_channeluri.php"),
             Push::PushNotifications::registrationFields(customer.uid, QStringLiteral("D1"), true, endpoint, false,
                                                         QDateTime::currentDateTime()));
        // What the application keeps once the site answered: replies may go out as this user.
        BackgroundTaskComponent::ChannelRecord(shared).setRegistered({customer.uid, endpoint, true});
        // With nothing to wait for the agent ends; the next push starts it again.
        QVERIFY(Test::waitForNameOwner(bus, agentName, false));

        // Somebody answers the customer's comment: the server pushes a toast to the channel.
        const QString pid = site->articleIds().constFirst();
        const QString mine = newComment(customer, pid, {});
        QVERIFY(!mine.isEmpty());
        // Written by another account with the customer's comment as its parent, which makes it an
        // answer to the customer. It is also the second entry in the journal for add_comment.php.
        const QString answer = newComment(site->moderator(), pid, mine);
        QVERIFY(!answer.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(notifications.shown().size(), 1, Test::LoadTimeoutMs);
        const auto shown = notifications.shown().constFirst();
        QVERIFY(shown.hasAction(QStringLiteral("inline-reply")));
        // A D-Bus signal does not start a service, so the agent has to be running still when the
        // typed answer is sent out.
        QVERIFY(bus.interface()->isServiceRegistered(agentName).value());

        // Holds the characters that have a meaning of their own in a form body: a value put in
        // unescaped would be cut at "&" or have its "+" read as a space.
        const QString text = QStringLiteral("Ответ & = +1%");
        notifications.emitReplied(shown.id, text);
        const QString path = QStringLiteral("/client/main/add_comment.php");
        // Three entries: the customer's comment, the moderator's answer, and now the one from the
        // agent.
        QTRY_COMPARE_WITH_TIMEOUT(site->journalFor(path).size(), 3, Test::LoadTimeoutMs);
        const auto sent = site->journalFor(path).constLast();
        QCOMPARE(sent.formNames(), (QStringList{QStringLiteral("auth_code"), QStringLiteral("pid"), QStringLiteral("comment"),
                                                QStringLiteral("parent_cid"), QStringLiteral("device")}));
        QCOMPARE(sent.formValue(QStringLiteral("auth_code")), customer.authCode());
        QCOMPARE(sent.formValue(QStringLiteral("pid")), pid);
        QCOMPARE(sent.formValue(QStringLiteral("comment")).toUtf8(), text.toUtf8());
        // The decoded value cannot tell how a space was sent, so the raw bytes are compared as
        // well: space becomes "+", "&" %26, "=" %3D, "+" %2B and "%" %25, and each Cyrillic letter
        // gives two escaped UTF-8 bytes.
        QVERIFY(sent.body.contains("comment=%D0%9E%D1%82%D0%B2%D0%B5%D1%82+%26+%3D+%2B1%25"));
        // The parent is the moderator's answer, not the customer's first comment: the reply goes
        // under the comment the notification was about.
        QCOMPARE(sent.formValue(QStringLiteral("parent_cid")), answer);
        QVERIFY(!sent.formValue(QStringLiteral("device")).isEmpty());
        QCOMPARE(sent.status, 200);

        QVERIFY(Test::waitForNameOwner(bus, agentName, false));
        // The application never ran.
        QCOMPARE(appStarted.size(), 0);
        QVERIFY(!bus.interface()->isServiceRegistered(appName).value());
    }
};

// Creates a QCoreApplication, which is enough for the event loop and the bus and needs no display.
QTEST_GUILESS_MAIN(tst_PushAgentProcess)
#include "tst_PushAgentProcess.moc"
