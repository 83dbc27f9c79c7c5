// The push agent in this process, on its own bus connection, between a test distributor, a test
// notification server and the test server: toasts become notifications, a typed reply is posted
// as the stored user, and nothing else is.
#include "BusTestSupport.h"
#include "DevServerFixture.h"
#include "TestDistributor.h"
#include "TestEnvironment.h"
#include "TestNotificationServer.h"
#include "background-task/ChannelRecord.h"
#include "background-task/PushAgent.h"
#include "background-task/PushProtocol.h"
#include "background-task/ToastPayload.h"
#include "platform/Activation.h"
#include "platform/AppData.h"
#include "platform/ConnectionStatus.h"
#include "platform/CredentialStore.h"
#include "platform/MemoryCredentialStore.h"

#include <QDBusConnectionInterface>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace Veltora;
using BackgroundTaskComponent::ChannelRecord;
using BackgroundTaskComponent::PushAgent;
using BackgroundTaskComponent::ReplyOutcome;
namespace Bus = BackgroundTaskComponent::Bus;

// Lets a QVariant hold the outcome, which is how replyAndWait takes it back out of the arguments a
// QSignalSpy recorded.
Q_DECLARE_METATYPE(Veltora::BackgroundTaskComponent::ReplyOutcome)

namespace {

// Each part is escaped because the launch string contains ampersands and a body may contain tags;
// unescaped, they would break the XML or add elements to it. The three-argument form of arg
// replaces all markers in one pass, so a marker-like sequence inside a title or body is not filled
// in by a later argument.
QByteArray toast(const QString &launch, const QString &title, const QString &body)
{
    return QStringLiteral("<toast launch=\"%1\"><visual><binding template=\"ToastGeneric\"><text>%2</text>"
                          "<text>%3</text></binding></visual></toast>")
        .arg(launch.toHtmlEscaped(), title.toHtmlEscaped(), body.toHtmlEscaped())
        .toUtf8();
}

// Addresses the agent by its service name, so the tests reach it over the bus as another process
// would, although it lives in this one.
QDBusMessage agentCall(const char *method)
{
    return QDBusMessage::createMethodCall(QString::fromLatin1(Bus::AgentService), QString::fromLatin1(Bus::AgentPath),
                                          QString::fromLatin1(Bus::AgentInterface), QString::fromLatin1(method));
}

} // namespace

// Each test function, and each data row, gets its own server, environment, bus peers and agent
// from init. Qt Test runs the private slots as tests; the helpers above them are ordinary methods
// that those slots share. Absence is mostly proven by sending a valid event behind the one to be
// ignored and then counting what arrived.
class tst_PushAgent : public QObject
{
    Q_OBJECT

    std::unique_ptr<Test::DevServerFixture> site;
    std::unique_ptr<Test::TestEnvironment> env;
    std::unique_ptr<Test::TestNotificationServer> notifications;
    std::unique_ptr<Test::TestDistributor> distributor;
    std::unique_ptr<PushAgent> agent;
    DevServer::TestAccount customer;
    // A reply comment of the sample data: the article and the comment a toast is about.
    QString pid, cid;

    // The agent registers and gets its endpoint; then one toast about (pid, cid) is shown.
    uint showReplyToast(const QString &body = QStringLiteral("Текст ответа"))
    {
        // The count is taken before delivery, so a notification left from an earlier call in the
        // same test cannot satisfy the wait.
        const int before = int(notifications->shown().size());
        distributor->deliver(toast(QStringLiteral("action=gotocomment&postid=%1&commentid=%2").arg(pid, cid),
                                   QStringLiteral("Новый ответ"), body));
        // Returns 0 when nothing appears in time, which is why callers check the id against 0
        // before they use it.
        if (!QTest::qWaitFor([&] { return notifications->shown().size() > before; }, Test::LoadTimeoutMs))
            return 0;
        return notifications->shown().constLast().id;
    }

    ReplyOutcome replyAndWait(uint id, const QString &text)
    {
        // The spy has to exist before the signal is sent, because it records only what is emitted
        // during its lifetime. It also starts empty, so the outcome of an earlier reply is not
        // read here.
        QSignalSpy finished(agent.get(), &PushAgent::replyFinished);
        notifications->emitReplied(id, text);
        // On timeout the result is -1, the number the data table of replyNotPosted uses for an
        // ignored event. It matches no expected outcome, so the caller's comparison fails instead
        // of hanging.
        if (!finished.wait(Test::LoadTimeoutMs))
            return ReplyOutcome(-1);
        // The first index picks the first emission, the second its first argument.
        return finished.constFirst().constFirst().value<ReplyOutcome>();
    }

private slots:
    void initTestCase()
    {
        // Registers the type at run time, so that signal arguments of this type can be copied into
        // a spy.
        qRegisterMetaType<ReplyOutcome>();
        // Without a session bus nothing below can work; failing here stops the run before each
        // test waits for its own timeout.
        QVERIFY(QDBusConnection::sessionBus().isConnected());
    }

    // The order matters. The environment needs the address of the running site, and both bus peers
    // are up before the agent starts, so it finds them when it looks. User and credentials are
    // stored next, and only then is the channel opened and recorded as registered for that user.
    void init()
    {
        site = std::make_unique<Test::DevServerFixture>();
        QVERIFY(site->ok());
        env = std::make_unique<Test::TestEnvironment>(site->base());
        notifications = std::make_unique<Test::TestNotificationServer>();
        QVERIFY(notifications->ok());
        distributor = std::make_unique<Test::TestDistributor>();
        QVERIFY(distributor->ok());
        // The agent gets a connection of its own, so its traffic really crosses the bus and its
        // sender name differs from that of the test's default connection.
        agent = std::make_unique<PushAgent>(Test::privateSessionConnection(QStringLiteral("agent")));
        QVERIFY(agent->start());
        customer = site->server().customer();
        // The uid stored here is also the key of the credential and of the channel registration
        // below. A reply is posted only while all three fit together; several tests break one of
        // them at a time.
        Platform::AppData::localSettings().setValue(QStringLiteral("UserID"), customer.uid);
        env->credentials().Add(Platform::CredentialStore::applicationResource(), customer.uid, customer.token);
        // Takes the first article that has a comment. Articles without comments are passed over,
        // since a reply toast needs both ids.
        for (const QString &article : site->server().articleIds()) {
            const QStringList comments = site->server().commentIds(article);
            if (!comments.isEmpty()) {
                pid = article;
                cid = comments.constFirst();
                break;
            }
        }
        QVERIFY(!cid.isEmpty());

        // Opening the channel makes the agent register with the distributor. Its answer carries
        // the endpoint as first argument, and the agent must report the same one itself. Tests
        // that read the token of the last registration depend on this step.
        const QDBusMessage opened = Test::callAndWait(QDBusConnection::sessionBus(), agentCall("OpenChannel"));
        QCOMPARE(opened.type(), QDBusMessage::ReplyMessage);
        QVERIFY(opened.arguments().constFirst().toString().startsWith(QStringLiteral("http://127.0.0.1:")));
        QCOMPARE(agent->endpoint(), opened.arguments().constFirst().toString());
        // As the application leaves it once the site answered its registration of the channel.
        ChannelRecord().setRegistered({customer.uid, agent->endpoint(), true});
    }

    void cleanup()
    {
        // Tears down in the reverse order of init: the agent goes first, while the peers it talks
        // to are still there, and the site goes last because the environment was built on its
        // address.
        agent.reset();
        distributor.reset();
        notifications.reset();
        env.reset();
        site.reset();
    }

    // The reply box carries the typed text to the server as the stored user, fields in order.
    void replyIsPostedAsTheStoredUser()
    {
        const uint id = showReplyToast();
        QVERIFY(id != 0);
        const auto &shown = notifications->shown().constLast();
        QVERIFY(shown.hasAction(QStringLiteral("inline-reply")));
        QVERIFY(shown.hasAction(QStringLiteral("default")));
        QCOMPARE(shown.hints.value(QStringLiteral("x-kde-reply-placeholder-text")).toString(),
                 BackgroundTaskComponent::DesktopNotifications::replyPlaceholder());

        // These characters have a meaning in a form body: an ampersand separates fields, an equals
        // sign separates name from value, a plus decodes to a space and a percent sign starts an
        // escape. The text arrives unchanged only if it was encoded; sent raw, it would be cut at
        // the ampersand.
        const QString text = QStringLiteral("Ответ & = +1%");
        QCOMPARE(replyAndWait(id, text), ReplyOutcome::Sent);
        // The journal holds the requests the test server received for this path, so the checks
        // below see what arrived and not what the agent meant to send.
        const auto posts = site->server().journalFor(QStringLiteral("/client/main/add_comment.php"));
        QCOMPARE(posts.size(), 1);
        // Comparing the lists fixes the names and also their order, and an additional field would
        // fail as well.
        QCOMPARE(posts.constFirst().formNames(), (QStringList{QStringLiteral("auth_code"), QStringLiteral("pid"),
                                                              QStringLiteral("comment"), QStringLiteral("parent_cid"),
                                                              QStringLiteral("device")}));
        QCOMPARE(posts.constFirst().formValue(QStringLiteral("auth_code")), customer.authCode());
        QCOMPARE(posts.constFirst().formValue(QStringLiteral("pid")), pid);
        QCOMPARE(posts.constFirst().formValue(QStringLiteral("comment")), text);
        QCOMPARE(posts.constFirst().formValue(QStringLiteral("parent_cid")), cid);
        // One answer per notification: a second reply to it posts nothing.
        notifications->emitReplied(id, QStringLiteral("ещё раз"));
        // The empty reply to a new toast is sent after the repeated reply, so its outcome shows
        // that the agent has got past the repeat. The count of one then covers both: neither the
        // repeat nor the empty text led to a post.
        QCOMPARE(replyAndWait(showReplyToast(), QString()), ReplyOutcome::NothingToSend);
        QCOMPARE(site->server().journalFor(QStringLiteral("/client/main/add_comment.php")).size(), 1);
    }

    // Without a server that offers a reply box the notification only opens the article.
    void noInlineReplyMeansOnlyTheDefaultAction()
    {
        // The capabilities change after the agent has started but before its first toast, so a
        // list fixed at start-up would not be enough for this test.
        notifications->setCapabilities({QStringLiteral("actions"), QStringLiteral("body")});
        QVERIFY(showReplyToast() != 0);
        const auto &shown = notifications->shown().constLast();
        QVERIFY(shown.hasAction(QStringLiteral("default")));
        QVERIFY(!shown.hasAction(QStringLiteral("inline-reply")));
    }

    // Each row names one cause; the test body turns it into a changed state, a server fault or a
    // stray signal. Causes found before sending expect 0 requests, while server faults expect at
    // least 1. Rows with failureShown expect a further notification that returns the typed text.
    void replyNotPosted_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("outcome");   // -1: the event is ignored
        QTest::addColumn<int>("attempts");  // add_comment.php requests at least
        QTest::addColumn<bool>("failureShown");

        QTest::newRow("foreign sender") << "foreign" << "чужой" << -1 << 0 << false;
        QTest::newRow("unknown id") << "unknown-id" << "не тот" << -1 << 0 << false;
        QTest::newRow("no UserID") << "no-user" << "ответ" << int(ReplyOutcome::NoUser) << 0 << true;
        // Here credentials and registration are complete for the new user, so only the link
        // between the notification and the earlier user can make the agent refuse.
        QTest::newRow("another user signed in since")
            << "other-user" << "ответ" << int(ReplyOutcome::WrongUser) << 0 << true;
        QTest::newRow("channel unregistered since") << "unregistered" << "ответ" << int(ReplyOutcome::WrongUser) << 0 << true;
        QTest::newRow("no password") << "no-password" << "ответ" << int(ReplyOutcome::NoPassword) << 0 << true;
        // An unavailable store and a missing entry have the same outcome, although the causes
        // differ: in the first case the credential is still there but cannot be read.
        QTest::newRow("no secure store") << "locked" << "ответ" << int(ReplyOutcome::NoPassword) << 0 << true;
        // The cause matches no branch of the test, so the state stays intact and the empty text
        // alone decides. Nothing was lost, hence no failure notification.
        QTest::newRow("empty reply") << "none" << "" << int(ReplyOutcome::NothingToSend) << 0 << false;
        QTest::newRow("offline") << "offline" << "ответ" << int(ReplyOutcome::Offline) << 0 << true;
        QTest::newRow("server 500") << "500" << "ответ" << int(ReplyOutcome::Failed) << 1 << true;
        QTest::newRow("error code") << "code" << "ответ" << int(ReplyOutcome::Failed) << 1 << true;
        QTest::newRow("dropped connection") << "drop" << "ответ" << int(ReplyOutcome::Failed) << 1 << true;
    }

    void replyNotPosted()
    {
        QFETCH(QString, cause);
        QFETCH(QString, text);
        QFETCH(int, outcome);
        QFETCH(int, attempts);
        QFETCH(bool, failureShown);

        // The toast is shown while all is still in order, so it does get a reply box. The cause is
        // applied afterwards, which means the agent has to check the state again when the reply
        // comes and cannot rely on what held at display time.
        const uint id = showReplyToast();
        QVERIFY(id != 0);
        const QString path = QStringLiteral("/client/main/add_comment.php");
        if (cause == QLatin1String("no-user"))
            Platform::AppData::localSettings().remove(QStringLiteral("UserID"));
        else if (cause == QLatin1String("other-user")) {
            // Signed out and in as somebody else, whose registration the site answered.
            const auto other = site->server().moderator();
            // The setting, the credential and the registration all move to the other user
            // together. If one were left behind, the row could pass for a reason other than the
            // change of user.
            Platform::AppData::localSettings().setValue(QStringLiteral("UserID"), other.uid);
            env->credentials().Add(Platform::CredentialStore::applicationResource(), other.uid, other.token);
            ChannelRecord().setRegistered({other.uid, agent->endpoint(), true});
        } else if (cause == QLatin1String("unregistered"))
            ChannelRecord().clearRegistered();
        else if (cause == QLatin1String("no-password"))
            env->credentials().clear();
        else if (cause == QLatin1String("locked"))
            env->credentials().setAvailable(false);
        else if (cause == QLatin1String("offline"))
            Platform::ConnectionStatus::setForTests(std::optional<Platform::ConnectivityLevel>(Platform::ConnectivityLevel::None));
        else if (cause == QLatin1String("500"))
            site->server().setFault(path, DevServerFault::httpStatus(500));
        else if (cause == QLatin1String("code"))
            site->server().setFault(path, DevServerFault::rawBody(R"({"auth_code":"","cid":"","code":3,"msg":"x"})"));
        else if (cause == QLatin1String("drop"))
            site->server().setFault(path, DevServerFault::drop(-1));  // also the transport's own retry

        // Taken after the reply toast, so it already counts that one; a failure notification
        // brings the total to exactly one more.
        const int shownBefore = int(notifications->shown().size());
        if (outcome < 0) {
            // The event is dropped: the notification still takes its one real answer afterwards.
            if (cause == QLatin1String("foreign")) {
                // A second connection has a different unique name on the bus. Path, interface,
                // signal name and notification id are all genuine, so the sender is the only thing
                // by which the agent can tell this signal from a real one.
                QDBusConnection other = Test::privateSessionConnection(QStringLiteral("foreign"));
                QDBusMessage forged = QDBusMessage::createSignal(QString::fromLatin1(Bus::NotificationsPath),
                                                                 QString::fromLatin1(Bus::NotificationsInterface),
                                                                 QStringLiteral("NotificationReplied"));
                // The order of arguments is that of a real reply signal: first the id, then the
                // text.
                forged << id << text;
                QVERIFY(other.send(forged));
                // Signals of one connection keep their order; the forged one went out first.
                QVERIFY(Test::callAndWait(other, QDBusMessage::createMethodCall(
                    QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                    QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"))).type()
                        == QDBusMessage::ReplyMessage);
                // Qt keeps a named connection until it is dropped by name, so without this the
                // foreign one would outlive the row.
                QDBusConnection::disconnectFromBus(other.name());
            } else {
                // Only one toast has been shown to this agent, so an id 1000 higher belongs to no
                // notification.
                notifications->emitReplied(id + 1000, text);
            }
            // An empty reply is used as the probe because it has an outcome of its own but posts
            // nothing. Had the stray event used up the notification, no NothingToSend would come
            // back for it.
            QCOMPARE(replyAndWait(id, QString()), ReplyOutcome::NothingToSend);
        } else {
            QCOMPARE(int(replyAndWait(id, text)), outcome);
        }
        // For 0 the count must be exact, since nothing may leave the agent. Otherwise the number
        // is a lower bound: a dropped connection can be tried again by the transport, so one reply
        // may appear several times in the journal.
        const int made = int(site->server().journalFor(path).size());
        if (attempts == 0)
            QCOMPARE(made, 0);
        else
            QVERIFY(made >= attempts);
        if (failureShown) {
            // This compares at once, without polling, so it relies on the failure notification
            // having reached the server by the time replyFinished is emitted.
            QCOMPARE(int(notifications->shown().size()), shownBefore + 1);
            const auto &failure = notifications->shown().constLast();
            QCOMPARE(failure.summary, PushAgent::failureSummary());
            // The body is the typed text, so the user can still read and copy what was not posted.
            // The notification opens the article but offers no second reply box.
            QCOMPARE(failure.body, text);
            QVERIFY(failure.hasAction(QStringLiteral("default")));
            QVERIFY(!failure.hasAction(QStringLiteral("inline-reply")));
        } else {
            // Ignored events and empty replies must leave the number of notifications unchanged.
            QCOMPARE(int(notifications->shown().size()), shownBefore);
        }
    }

    // What a pushed payload may turn into.
    void payloads_data()
    {
        // The column shown tells whether the payload becomes a notification at all; when it is
        // false, the remaining columns are not read. The column markup selects a notification
        // server that interprets markup in the body.
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("replyBox");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("markup");

        QTest::newRow("reply toast") << toast("action=gotocomment&postid=12&commentid=34", "Новый ответ", "Привет")
                                     << true << true << "Новый ответ" << "Привет" << false;
        // This and the next row are a pair. A server without markup support gets the characters as
        // they are, as escapes would be visible there; a server with it gets them escaped, so that
        // it displays tags instead of applying them.
        QTest::newRow("markup in the body, plain server")
            << toast("action=gotocomment&postid=12&commentid=34", "Ответ", "<b>жирный</b> & <a href=x>ссылка</a>")
            << true << true << "Ответ" << "<b>жирный</b> & <a href=x>ссылка</a>" << false;
        QTest::newRow("markup in the body, markup server")
            << toast("action=gotocomment&postid=12&commentid=34", "Ответ", "<b>жирный</b> & <i>")
            << true << true << "Ответ" << "&lt;b&gt;жирный&lt;/b&gt; &amp; &lt;i&gt;" << true;
        // Unusable ids do not suppress the toast: its text is still shown, but without actions, as
        // there is no valid comment to answer or open.
        QTest::newRow("non-digit ids") << toast("action=gotocomment&postid=12/../x&commentid=34", "Ответ", "текст")
                                       << true << false << "Ответ" << "текст" << false;
        QTest::newRow("other action") << toast("action=open&postid=12&commentid=34", "Новость", "текст")
                                      << true << false << "Новость" << "текст" << false;
        // Ids as the pages take them: [1-9][0-9]*, at most 18 digits.
        QTest::newRow("zero id") << toast("action=gotocomment&postid=0&commentid=34", "Ответ", "текст")
                                 << true << false << "Ответ" << "текст" << false;
        QTest::newRow("leading zero") << toast("action=gotocomment&postid=12&commentid=034", "Ответ", "текст")
                                      << true << false << "Ответ" << "текст" << false;
        // One digit past the limit costs the toast its actions; the 18-digit row marks the longest
        // id that keeps them.
        QTest::newRow("19 digits") << toast("action=gotocomment&postid=1234567890123456789&commentid=34", "Ответ", "текст")
                                   << true << false << "Ответ" << "текст" << false;
        QTest::newRow("18 digits") << toast("action=gotocomment&postid=123456789012345678&commentid=34", "Ответ", "текст")
                                   << true << true << "Ответ" << "текст" << false;
        // What a notification shows is cut to a readable length.
        const QString ellipsis(QChar(0x2026));
        // 3800 letters become 99 plus the ellipsis, 100 characters in all. The payload as a whole
        // still passes the size check, unlike the one with 5000 letters further down.
        QTest::newRow("long title") << toast("action=gotocomment&postid=12&commentid=34", QString(3800, QLatin1Char('t')), "текст")
                                    << true << true << QString(99, QLatin1Char('t')) + ellipsis << "текст" << false;
        // The title limit counts characters and not bytes: each of these letters takes two bytes
        // in UTF-8, and still 99 of them are kept.
        QTest::newRow("long Cyrillic title")
            << toast("action=gotocomment&postid=12&commentid=34", QString(1500, QChar(0x0436)), "текст")
            << true << true << QString(99, QChar(0x0436)) + ellipsis << "текст" << false;
        // Each run of whitespace becomes a single space: the line break with its following space,
        // the tab and the double space all shrink to one.
        QTest::newRow("title on one line") << toast("action=gotocomment&postid=12&commentid=34", "Новый\n ответ\tот  Ивана", "x")
                                           << true << true << "Новый ответ от Ивана" << "x" << false;
        // QString stores the emoji as two code units, here at positions 98 and 99. A cut after 99
        // units would keep only its first half, an invalid character, so the cut moves back and
        // leaves 98 letters plus the ellipsis.
        QTest::newRow("cut between the halves of a character")
            << toast("action=gotocomment&postid=12&commentid=34",
                     QString(98, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x98\x80") + QString(10, QLatin1Char('a')), "x")
            << true << true << QString(98, QLatin1Char('a')) + ellipsis << "x" << false;
        // The body has a larger limit than the title: 3000 letters become 399 plus the ellipsis,
        // 400 characters in all.
        QTest::newRow("long body") << toast("action=gotocomment&postid=12&commentid=34", "Ответ", QString(3000, QLatin1Char('b')))
                                   << true << true << "Ответ" << QString(399, QLatin1Char('b')) + ellipsis << false;
        // Here the payload is refused as a whole because of its size, not shortened like the long
        // texts above.
        QByteArray big = toast("action=gotocomment&postid=1&commentid=2", "Ответ", QString(5000, QLatin1Char('a')));
        QTest::newRow("oversized") << big << false << false << "" << "" << false;
        // The entities are nested: b stands for six times a, each ten letters, so a short
        // reference grows to 60. A payload with a document type must be refused, not shown with
        // the expanded text.
        QTest::newRow("document type")
            << QByteArray("<!DOCTYPE toast [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>"
                          "<toast launch=\"action=gotocomment&amp;postid=1&amp;commentid=2\"><text>&b;</text></toast>")
            << false << false << "" << "" << false;
        // The launch string and the text are valid; only the root element is wrong, and that alone
        // must be enough to refuse it.
        QTest::newRow("not a toast") << QByteArray("<tile launch=\"action=gotocomment&amp;postid=1&amp;commentid=2\">"
                                                   "<text>x</text></tile>")
                                     << false << false << "" << "" << false;
        QTest::newRow("not XML") << QByteArray("{\"launch\":\"x\"}") << false << false << "" << "" << false;
    }

    void payloads()
    {
        QFETCH(QByteArray, payload);
        QFETCH(bool, shown);
        QFETCH(bool, replyBox);
        QFETCH(QString, summary);
        QFETCH(QString, body);
        QFETCH(bool, markup);

        // The list contains inline-reply in each row, so a missing reply box can only be due to
        // the payload.
        QStringList caps{QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("inline-reply")};
        if (markup)
            caps << QStringLiteral("body-markup");
        notifications->setCapabilities(caps);
        // Created before delivery, so the signal that the message was handed over cannot be
        // missed.
        QSignalSpy forwarded(distributor.get(), &Test::TestDistributor::forwarded);
        distributor->deliver(payload);
        // The Message call is answered once the agent has looked at the payload.
        QVERIFY(forwarded.wait(Test::LoadTimeoutMs));
        if (!shown) {
            // A valid toast behind it is the proof the agent went on past the refused one.
            QVERIFY(showReplyToast() != 0);
            // A count of one means that only the valid toast was shown; a refused payload that got
            // through would make it two.
            QCOMPARE(notifications->shown().size(), 1);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(notifications->shown().size(), 1, Test::LoadTimeoutMs);
        const auto &n = notifications->shown().constFirst();
        QCOMPARE(n.summary, summary);
        QCOMPARE(n.body, body);
        QCOMPARE(n.hasAction(QStringLiteral("inline-reply")), replyBox);
        // The default action follows the same condition as the reply box here, because both need
        // the article and comment ids from the launch string. The user is registered in all these
        // rows, so the ids alone decide.
        QCOMPARE(n.hasAction(QStringLiteral("default")), replyBox);
    }

    // Only the distributor registered with, with our token, may hand messages in.
    void messagesFromOthersAreIgnored_data()
    {
        QTest::addColumn<bool>("rightToken");
        QTest::newRow("another sender, right token") << true;
        QTest::newRow("another sender, wrong token") << false;
    }

    void messagesFromOthersAreIgnored()
    {
        QFETCH(bool, rightToken);
        // The right token comes from the distributor's latest registration, which init caused by
        // opening the channel. With it, the sender is the only thing wrong with the message.
        const QString token = rightToken ? distributor->registrations().constLast().token : QStringLiteral("guess");
        QDBusConnection other = Test::privateSessionConnection(QStringLiteral("intruder"));
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(Bus::AgentService),
                                                           QString::fromLatin1(Bus::ConnectorPath),
                                                           QString::fromLatin1(Bus::ConnectorInterface),
                                                           QStringLiteral("Message"));
        call << token << toast("action=gotocomment&postid=1&commentid=2", "Чужое", "x") << QStringLiteral("1");
        // The refused call still gets an ordinary reply and no error. Its arrival also shows that
        // the agent has handled the call before the valid toast is sent.
        QCOMPARE(Test::callAndWait(other, call).type(), QDBusMessage::ReplyMessage);
        QDBusConnection::disconnectFromBus(other.name());
        QVERIFY(showReplyToast() != 0);
        QCOMPARE(notifications->shown().size(), 1);
        // The count together with the title shows that the single notification is the
        // distributor's and not the one sent by the other connection.
        QCOMPARE(notifications->shown().constFirst().summary, QStringLiteral("Новый ответ"));
    }

    // A reply box only while the stored user is the one the site sends this channel's replies for.
    void replyBoxOnlyForTheRegisteredUser_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("replyBox");
        QTest::newRow("registered for the stored user") << "same" << true;
        QTest::newRow("no registration answered") << "none" << false;
        QTest::newRow("registered for another user") << "other" << false;
        QTest::newRow("nobody stored") << "nobody" << false;
    }

    void replyBoxOnlyForTheRegisteredUser()
    {
        QFETCH(QString, state);
        QFETCH(bool, replyBox);
        // The state named same has no branch: it keeps what init set up, where the stored user and
        // the registered user agree.
        if (state == QLatin1String("none"))
            ChannelRecord().clearRegistered();
        else if (state == QLatin1String("other"))
            ChannelRecord().setRegistered({site->server().moderator().uid, agent->endpoint(), true});
        else if (state == QLatin1String("nobody"))
            Platform::AppData::localSettings().remove(QStringLiteral("UserID"));
        QVERIFY(showReplyToast() != 0);
        const auto &shown = notifications->shown().constLast();
        // The toast and the server's capabilities are equal in all rows, so the difference comes
        // from the stored user and the channel record alone. A record for another uid counts as
        // little as none, even though it names the same endpoint.
        QCOMPARE(shown.hasAction(QStringLiteral("inline-reply")), replyBox);
        // The article opens from it either way.
        QVERIFY(shown.hasAction(QStringLiteral("default")));
    }

    // NewEndpoint and Unregistered count only from the distributor's own connection, even with
    // the right token.
    void endpointCallsFromOthersAreIgnored_data()
    {
        QTest::addColumn<QString>("method");
        QTest::newRow("NewEndpoint") << "NewEndpoint";
        QTest::newRow("Unregistered") << "Unregistered";
    }

    void endpointCallsFromOthersAreIgnored()
    {
        QFETCH(QString, method);
        // Kept for comparison, since an accepted NewEndpoint would replace the address and an
        // accepted Unregistered would take it away.
        const QString endpoint = agent->endpoint();
        const QString token = distributor->registrations().constLast().token;
        QSignalSpy told(agent.get(), &PushAgent::endpointArrived);
        QDBusConnection other = Test::privateSessionConnection(QStringLiteral("intruder"));
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(Bus::AgentService),
                                                           QString::fromLatin1(Bus::ConnectorPath),
                                                           QString::fromLatin1(Bus::ConnectorInterface), method);
        call << token;
        // NewEndpoint takes an address after the token, while Unregistered takes the token alone.
        // The arguments must fit the method, or the call would fail for its signature and not
        // because of its sender.
        if (method == QLatin1String("NewEndpoint"))
            call << QStringLiteral("http://127.0.0.1:1/elsewhere");
        QCOMPARE(Test::callAndWait(other, call).type(), QDBusMessage::ReplyMessage);
        QDBusConnection::disconnectFromBus(other.name());
        // The reply has already arrived, so the agent is done with the call and its state can be
        // compared without waiting.
        QCOMPARE(agent->endpoint(), endpoint);
        QCOMPARE(told.size(), 0);
        QVERIFY(ChannelRecord().registered().has_value());
        // An accepted Unregistered would move the registration into this list, as
        // dropKeepsTheUnregistration shows; both the record and the list must be untouched.
        QVERIFY(ChannelRecord().pendingUnregistrations().isEmpty());
        QVERIFY(showReplyToast() != 0);
        // The reply box depends on the registration, so its presence confirms that the channel
        // still works from end to end.
        QVERIFY(notifications->shown().constLast().hasAction(QStringLiteral("inline-reply")));
    }

    // The distributor drops the registration: the registration the site has becomes an
    // unregistration for the application to send, also when this agent was started only for it.
    void dropKeepsTheUnregistration_data()
    {
        QTest::addColumn<bool>("restarted");
        QTest::newRow("agent running") << false;
        QTest::newRow("agent started for the call") << true;
    }

    void dropKeepsTheUnregistration()
    {
        QFETCH(bool, restarted);
        // Saved first, because both a restart and the dropped registration leave the agent without
        // an endpoint to compare with.
        const QString endpoint = agent->endpoint();
        if (restarted) {
            // The old agent must be gone before the next is built. Assigning directly would
            // construct the new one while the old still holds the service name and the connection
            // of the same name.
            agent.reset();
            agent = std::make_unique<PushAgent>(Test::privateSessionConnection(QStringLiteral("agent")));
            QVERIFY(agent->start());
            // A fresh agent knows no endpoint, so the address in the pending entry below can only
            // come from the stored channel record.
            QVERIFY(agent->endpoint().isEmpty());
        }
        distributor->dropRegistration();
        // The drop arrives over the bus, so the test polls. Each round builds a new ChannelRecord,
        // which sees what the agent stored because the record's contents are not tied to one
        // object.
        QTRY_VERIFY_WITH_TIMEOUT(!ChannelRecord().pendingUnregistrations().isEmpty(), Test::LoadTimeoutMs);
        const auto pending = ChannelRecord().pendingUnregistrations();
        QCOMPARE(pending.size(), 1);
        // The entry keeps the uid and the channel address, which identify the registration to be
        // withdrawn at the site after the local record has been cleared.
        QCOMPARE(pending.constFirst().uid, customer.uid);
        QCOMPARE(pending.constFirst().channelUri, endpoint);
        QVERIFY(!ChannelRecord().registered());
        QVERIFY(agent->endpoint().isEmpty());
    }

    // The default action opens the application at the comment: the running one through its
    // activation interface, otherwise by starting it.
    void defaultActionOpensTheComment_data()
    {
        QTest::addColumn<bool>("running");
        QTest::newRow("application running") << true;
        QTest::newRow("application not running") << false;
    }

    void defaultActionOpensTheComment()
    {
        QFETCH(bool, running);
        // The object exists in both rows, but it registers only when the application is meant to
        // be running. In the other row its spy has to stay empty.
        Platform::SingleInstance app;
        QString recorded = env->root() + QStringLiteral("/started.txt");
        if (running) {
            QVERIFY(app.registerOrForward({}, false));
        } else {
            const QString script = env->root() + QStringLiteral("/fake-veltora");
            QFile f(script);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The script writes to a temporary name and renames it when done, so the file appears
            // with its full content and the poll for its existence cannot catch it half written.
            // All three path markers are filled by the one argument.
            f.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1.part' && mv '%1.part' '%1'\n").arg(recorded).toUtf8());
            // Closing flushes the text and releases the file; Linux refuses to execute a file that
            // is still open for writing.
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            agent->setApplicationExecutable(script);
        }
        QSignalSpy activated(&app, &Platform::SingleInstance::Activated);
        const uint id = showReplyToast();
        QVERIFY(id != 0);
        notifications->emitAction(id, QStringLiteral("default"));
        // The same string that showReplyToast put into the launch attribute, here without
        // escaping: the XML escapes must be gone by the time the application receives it.
        const QString launch = QStringLiteral("action=gotocomment&postid=%1&commentid=%2").arg(pid, cid);
        if (running) {
            QVERIFY(activated.wait(Test::LoadTimeoutMs));
            const auto args = activated.constFirst().constFirst().value<Platform::ActivatedEventArgs>();
            QCOMPARE(args.Kind, Platform::ActivationKind::ToastNotification);
            QCOMPARE(args.Argument, launch);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(recorded), Test::LoadTimeoutMs);
            QFile f(recorded);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // The script records only its first argument, so equality shows that the whole launch
            // string came as one argument. Split by a shell at its ampersands, only the part up to
            // the first would be found.
            QCOMPARE(QString::fromUtf8(f.readAll()), QStringLiteral("--toast-activation=") + launch);
            QCOMPARE(activated.size(), 0);
        }
    }

    // Sign-out withdraws the notifications that still have a reply box.
    void withdrawClosesReplyNotifications()
    {
        const uint id = showReplyToast();
        QVERIFY(id != 0);
        QCOMPARE(Test::callAndWait(QDBusConnection::sessionBus(), agentCall("WithdrawReplyNotifications")).type(),
                 QDBusMessage::ReplyMessage);
        // Closing is a separate call from the agent to the notification server and may arrive
        // after the reply, hence the poll. The exact list shows that this notification alone was
        // closed, and once.
        QTRY_COMPARE_WITH_TIMEOUT(notifications->closedByClient(), QList<uint>{id}, Test::LoadTimeoutMs);
        QCOMPARE(agent->notifications().openCount(), 0);
    }

    // The agent waits while a notification can still call back, and says so once none can.
    void idleOnceNothingIsLeft()
    {
        // A short timeout keeps the test quick; the wait of 300 ms below is six times as long,
        // enough for a wrong idle signal to show up while the notification is open.
        agent->setIdleTimeout(50);
        const uint id = showReplyToast();
        QVERIFY(id != 0);
        QSignalSpy idle(agent.get(), &PushAgent::idle);
        QVERIFY(!idle.wait(300));
        // Closing removes the last notification that could still call back, and with it the reason
        // to stay.
        notifications->emitClosed(id);
        QVERIFY(idle.wait(Test::LoadTimeoutMs));
    }

    // A refused registration or none at all: no channel address.
    void noChannelWithoutADistributor_data()
    {
        QTest::addColumn<bool>("distributorThere");
        QTest::newRow("no distributor") << false;
        QTest::newRow("registration refused") << true;
    }

    void noChannelWithoutADistributor()
    {
        QFETCH(bool, distributorThere);
        // The agent from init already has an endpoint. It is removed before the distributor
        // changes, so the new agent has to ask for a channel itself.
        agent.reset();
        if (distributorThere)
            distributor->setRefusing(true);
        else
            distributor.reset();
        agent = std::make_unique<PushAgent>(Test::privateSessionConnection(QStringLiteral("agent")));
        QVERIFY(agent->start());
        const QDBusMessage opened = Test::callAndWait(QDBusConnection::sessionBus(), agentCall("OpenChannel"));
        // A missing channel is an ordinary answer with an empty string, not a bus error, so a
        // caller has to test the address and not just the type of the reply.
        QCOMPARE(opened.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(opened.arguments().constFirst().toString(), QString());
    }
};

// Runs with a QCoreApplication: the bus, the timers and the waits need an event loop, but no
// display.
QTEST_GUILESS_MAIN(tst_PushAgent)
#include "tst_PushAgent.moc"
