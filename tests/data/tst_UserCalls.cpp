// The counters, profile, reply-mark and favourites calls: the form fields each sends (as
// the test server's journal shows them), what each reply maps to, and the result codes.

#include "DataTestUtil.h"
#include "DevServerFixture.h"
#include "TestEnvironment.h"

#include "data/ServerCalls.h"
#include "data/UserInfo.h"

#include <QtTest>

using namespace Veltora;
using namespace Veltora::Data;

using Fields = QList<QPair<QString, QString>>;

// Exercises the account calls end to end: each test signs a user in or leaves nobody signed in,
// optionally sets a faulty reply, awaits one call, and then compares its result, the POST forms in
// the server's journal and the number of log entries. The signed-in user, the network state and
// the log live outside this class, so init and cleanup reset them around every test. Many tests
// are tables in which one row pairs a reply with the outcome it must map to.
class UserCallsTest : public QObject
{
    Q_OBJECT

private:
    DevServer &server() { return m_site->server(); }
    QString uid() { return server().customer().uid; }
    QString token() { return server().customer().token; }
    // Signs in as the server's own sample customer, so the user id and token match what the server
    // knows.
    void signInCustomer() { Test::signIn(uid(), token()); }

    // Returns the POST requests for a path in the order they arrived. Other methods are left out,
    // so a call sent as GET shows up as a missing entry.
    QList<DevServer::JournalEntry> posts(const QString &path)
    {
        QList<DevServer::JournalEntry> out;
        for (const auto &e : server().journalFor(path))
            if (e.method == QLatin1String("POST"))
                out.append(e);
        return out;
    }

private slots:
    void init()
    {
        m_env = std::make_unique<Test::TestEnvironment>();
        m_site = std::make_unique<Test::DevServerFixture>();
        QVERIFY(m_site->ok());
        // The tests count log entries, so anything written while the server started must not be
        // included.
        Test::clearLog();
    }
    void cleanup()
    {
        // The current user is global and would otherwise stay signed in for the next test. This
        // runs while the environment still exists.
        Test::signOut();
        m_site.reset();
        m_env.reset();
    }

    // ---- counters ----

    void countersSendTheUserAndType()
    {
        signInCustomer();
        Test::await(UserInfo::GetBothAsync());
        const auto sent = posts(QStringLiteral("/client/main/get_all_userinfo.php"));
        QCOMPARE(sent.size(), 1);
        // The isuwp flag stays in the address and is not a form field.
        QCOMPARE(sent.first().query, QStringLiteral("isuwp=1"));
        // The lists are compared in order, so a changed order of fields fails as much as a changed
        // value.
        QCOMPARE(sent.first().form, (Fields{{"uid", uid()}, {"type", "both"}}));
        // Only the start is compared, which leaves room for a charset after the media type.
        QVERIFY(sent.first().contentType.startsWith("application/x-www-form-urlencoded"));
    }

    void counters_data()
    {
        QTest::addColumn<QByteArray>("reply"); // empty: the server's own answer
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("favc"); // null: absent
        QTest::addColumn<QString>("repc");
        QTest::addColumn<int>("logged");
        // A count of "0" is reported as absent, not as the text "0", while the other count is kept
        // as it came.
        QTest::newRow("zero favourites") << QByteArray(R"({"favc":"0","repc":"3"})") << 200 << QString() << "3" << 0;
        QTest::newRow("both counted") << QByteArray(R"({"favc":"2","repc":"5"})") << 200 << "2" << "5" << 0;
        QTest::newRow("both zero") << QByteArray(R"({"favc":"0","repc":"0"})") << 200 << QString() << QString() << 0;
        // One bad count spoils the whole reply: the readable favc of 2 is dropped too, and the
        // failure is logged once.
        QTest::newRow("empty count fails") << QByteArray(R"({"favc":"2","repc":""})") << 200 << QString() << QString() << 1;
        QTest::newRow("missing count fails") << QByteArray(R"({"favc":"2"})") << 200 << QString() << QString() << 1;
        QTest::newRow("not json") << QByteArray("<html>") << 200 << QString() << QString() << 1;
        // The body is readable, but the status rules it out. An error status is not logged, unlike
        // an unreadable body.
        QTest::newRow("status 500") << QByteArray(R"({"favc":"2","repc":"5"})") << 500 << QString() << QString() << 0;
    }

    void counters()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(QString, favc);
        QFETCH(QString, repc);
        QFETCH(int, logged);
        signInCustomer();
        const QString path = QStringLiteral("/client/main/get_all_userinfo.php");
        // A row with status 200 replaces only the body; any other status is sent together with
        // that body.
        server().setFault(path, status == 200 ? DevServer::Fault::rawBody(reply) : DevServer::Fault::httpStatus(status, reply));
        const auto info = Test::await(UserInfo::GetBothAsync());
        // In Qt a null string equals an empty one, so the comparison of values alone would not
        // tell an absent count from an empty one.
        QCOMPARE(info.favc.isNull(), favc.isNull());
        QCOMPARE(info.favc, favc);
        QCOMPARE(info.repc.isNull(), repc.isNull());
        QCOMPARE(info.repc, repc);
        QCOMPARE(Test::logEntries(QStringLiteral("GetBoth")), logged);
    }

    void countersNeedAUserAndTheNetwork_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("logged");
        QTest::newRow("nobody, online") << false << true << 0;
        // Offline is logged even with nobody signed in, while nobody online is silent. The network
        // is therefore checked before the user.
        QTest::newRow("nobody, offline") << false << false << 1;
        QTest::newRow("signed in, offline") << true << false << 1;
    }

    void countersNeedAUserAndTheNetwork()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, online);
        QFETCH(int, logged);
        if (signedIn)
            signInCustomer();
        Test::setOnline(online);
        const auto info = Test::await(UserInfo::GetBothAsync());
        QVERIFY(info.favc.isNull() && info.repc.isNull());
        // The whole journal is checked, not just one path: no request of any kind may leave.
        QVERIFY(server().journal().isEmpty());
        QCOMPARE(Test::logEntries(QStringLiteral("GetBoth")), logged);
        if (logged)
            QVERIFY(Test::logText().contains(QStringLiteral("GetBoth: No network connection")));
    }

    void countersFromTheServer()
    {
        signInCustomer();
        const auto info = Test::await(UserInfo::GetBothAsync());
        // The sample user has favourites; the server's own answer reads.
        QVERIFY(!info.favc.isNull() || !info.repc.isNull());
        QCOMPARE(Test::logEntries(QStringLiteral("GetBoth")), 0);
    }

    // ---- reply marks ----

    void sendRepliesCount_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("count"); // null: absent
        // A reply of 0 clears the count to null instead of storing "0".
        QTest::newRow("zero") << QByteArray("0") << 200 << QString();
        QTest::newRow("two") << QByteArray("2") << 200 << "2";
        // A failed status clears the count as well: the 2 in the body is not used, and the earlier
        // value is not kept.
        QTest::newRow("status 404") << QByteArray("2") << 404 << QString();
    }

    void sendRepliesCount()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(QString, count);
        signInCustomer();
        // This is a copy, so the changed user has to be set again below to take effect.
        auto user = *AppGlobals::Current().CurrentUser();
        // No row expects 9, so a call that leaves the old count alone fails in every row.
        user.RepliesCount = QStringLiteral("9");
        AppGlobals::Current().setCurrentUser(user);
        const QString path = QStringLiteral("/client/main/set_userinfo.php");
        server().setFault(path, status == 200 ? DevServer::Fault::rawBody(reply) : DevServer::Fault::httpStatus(status, reply));

        Test::await(UserInfo::SendRepliesCount(QStringLiteral("11,12"), QString()));
        const QString now = AppGlobals::Current().CurrentUser()->RepliesCount;
        QCOMPARE(now.isNull(), count.isNull());
        QCOMPARE(now, count);
        const auto sent = posts(path);
        QCOMPARE(sent.size(), 1);
        // The ids travel as one comma-separated cid field, and the null count type is sent as an
        // empty field rather than left out.
        QCOMPARE(sent.first().form, (Fields{{"uid", uid()}, {"cid", "11,12"}, {"type", "rcount"}, {"counttype", ""}}));
    }

    void clearRepliesCountSendsItsFields()
    {
        signInCustomer();
        Test::await(UserInfo::ClearRepliesCount(QString(), QStringLiteral("1,2")));
        const auto sent = posts(QStringLiteral("/client/main/set_userinfo.php"));
        QCOMPARE(sent.size(), 1);
        // The second argument, "1,2", does not appear in the form; this exact comparison would
        // catch it being sent.
        QCOMPARE(sent.first().form, (Fields{{"uid", uid()}, {"type", "clearrcount"}, {"counttype", ""}}));
    }

    void replyMarksNeedAUser()
    {
        Test::await(UserInfo::ClearRepliesCount(QString(), QString()));
        Test::await(UserInfo::SendRepliesCount(QStringLiteral("1"), QString()));
        // Checked before the second half, so that a request sent without a user is not mixed up
        // with one sent offline.
        QVERIFY(server().journal().isEmpty());
        Test::setOnline(false);
        signInCustomer();
        Test::await(UserInfo::ClearRepliesCount(QString(), QString()));
        Test::await(UserInfo::SendRepliesCount(QStringLiteral("1"), QString()));
        QVERIFY(server().journal().isEmpty());
        // One entry for each call comes from the offline half, which also shows that the two calls
        // without a user logged nothing.
        QCOMPARE(Test::logEntries(QStringLiteral("ClearRepliesCount")), 1);
        QCOMPARE(Test::logEntries(QStringLiteral("SendRepliesCount")), 1);
    }

    // ---- profile ----

    void getInfo()
    {
        // A null user id gives no value and sends no request.
        QVERIFY(!Test::await(UserInfo::GetInfo(QString())));
        QVERIFY(server().journal().isEmpty());
        // Nobody is signed in here: the call works on the id it is given, not on the current user.
        const auto text = Test::await(UserInfo::GetInfo(uid()));
        QVERIFY(text && text->contains(QStringLiteral("infos")));
        const auto sent = posts(QStringLiteral("/client/main/get_all_userinfo.php"));
        QCOMPARE(sent.size(), 1);
        // The counters use the same script with isuwp=1 in the address; this call sends no query
        // at all.
        QVERIFY(sent.first().query.isEmpty());
        QCOMPARE(sent.first().form, (Fields{{"uid", uid()}, {"type", "info"}}));
    }

    void userDetailsFromTheServer()
    {
        User user(uid());
        // Before loading, a user shows a default name and a default picture, which the failure
        // rows of userDetails also rely on.
        QCOMPARE(user.DisplayName(), QStringLiteral("Инкогнито"));
        QCOMPARE(user.Avatar(), QUrl(QStringLiteral("/Assets/DefaultAvatar.png")));
        Test::await(user.GetUserDetails());
        QVERIFY(user.IsLoaded());
        QCOMPARE(user.DisplayName(), server().customer().name);
        QCOMPARE(user.From(), QStringLiteral("Новосибирск"));
        QCOMPARE(user.PhoneModel(), QStringLiteral("Lumia 950 XL"));
        QCOMPARE(user.Birthday(), QStringLiteral("14.07.1990"));
        QCOMPARE(user.RepliesNum(), QStringLiteral("87"));
        // Only the end is compared, because the server's own address comes in front of it.
        QVERIFY(user.Avatar().toString().endsWith(QStringLiteral("/images/avatars/1001.png")));
        QCOMPARE(user.ContentVisibility(), Visibility::Visible);
        QCOMPARE(user.ProgressBarVisibility(), Visibility::Collapsed);
    }

    void userDetails_data()
    {
        QTest::addColumn<QByteArray>("reply"); // empty: status 500
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("from");
        QTest::addColumn<Visibility>("content");
        // With success 0 the user counts as loaded and the content is shown, but the entry is
        // ignored: the name X must not appear.
        QTest::newRow("success 0 keeps the defaults")
            << QByteArray(R"({"success":0,"infos":[{"uid":"5","avatar":"a.png","dname":"X"}]})") << true << QStringLiteral("Инкогнито") << "" << Visibility::Visible;
        QTest::newRow("no from reads empty")
            << QByteArray(R"({"success":1,"infos":[{"uid":"5","avatar":"a.png","dname":"Пётр"}]})") << true << QStringLiteral("Пётр") << "" << Visibility::Visible;
        // The last entry is taken as a whole. The name becomes B, and the X from the first entry
        // does not fill in its missing from field.
        QTest::newRow("the last entry counts")
            << QByteArray(R"({"success":1,"infos":[{"avatar":"a.png","dname":"A","from":"X"},{"avatar":"b.png","dname":"B"}]})") << true << "B" << "" << Visibility::Visible;
        QTest::newRow("nothing came") << QByteArray() << false << QStringLiteral("Инкогнито") << "" << Visibility::Collapsed;
        QTest::newRow("no infos") << QByteArray(R"({"success":1})") << false << QStringLiteral("Инкогнито") << "" << Visibility::Collapsed;
        QTest::newRow("empty infos") << QByteArray(R"({"success":1,"infos":[]})") << false << QStringLiteral("Инкогнито") << "" << Visibility::Collapsed;
        // A missing avatar fails the whole reply, so even the readable name is not taken over. The
        // next row shows that an empty avatar is accepted.
        QTest::newRow("no avatar") << QByteArray(R"({"success":1,"infos":[{"dname":"Пётр"}]})") << false << QStringLiteral("Инкогнито") << "" << Visibility::Collapsed;
        QTest::newRow("empty avatar loads")
            << QByteArray(R"({"success":1,"infos":[{"uid":"5","avatar":"","dname":"Пётр"}]})") << true << QStringLiteral("Пётр") << "" << Visibility::Visible;
        QTest::newRow("not json") << QByteArray("oops") << false << QStringLiteral("Инкогнито") << "" << Visibility::Collapsed;
    }

    void userDetails()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, loaded);
        QFETCH(QString, name);
        QFETCH(QString, from);
        QFETCH(Visibility, content);
        const QString path = QStringLiteral("/client/main/get_all_userinfo.php");
        // Rows with an empty reply stand for a server error, not for an empty body.
        server().setFault(path, reply.isEmpty() ? DevServer::Fault::httpStatus(500) : DevServer::Fault::rawBody(reply));
        User user(QStringLiteral("5"));
        Test::await(user.GetUserDetails());
        QCOMPARE(user.IsLoaded(), loaded);
        QCOMPARE(user.DisplayName(), name);
        QCOMPARE(user.From(), from);
        // The comparison above would accept null for an empty string; From has to be a real empty
        // string even after a failed load.
        QVERIFY(!user.From().isNull());
        QCOMPARE(user.ContentVisibility(), content);
        // The progress bar must go away after a failure too, or the page would look busy for ever.
        QCOMPARE(user.ProgressBarVisibility(), Visibility::Collapsed);
    }

    // ---- favourites and exclusions ----

    void favouriteFieldsAndAddress_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("path");
        QTest::newRow("main") << "main" << "/client/main/process_favorites.php";
        // The location is matched by case: only "main" in lower case goes to the main script, and
        // the other two locations tested go to the forum one.
        QTest::newRow("Main is the forum") << "Main" << "/client/forum/forum_process_favorites.php";
        QTest::newRow("forum") << "forum" << "/client/forum/forum_process_favorites.php";
    }

    void favouriteFieldsAndAddress()
    {
        QFETCH(QString, location);
        QFETCH(QString, path);
        signInCustomer();
        Test::await(ProcessFavorites::StartFavorite(QStringLiteral("5200"), QStringLiteral("checkid"), location));
        const auto sent = posts(path);
        QCOMPARE(sent.size(), 1);
        // The token of the signed-in user is sent as upass.
        QCOMPARE(sent.first().form, (Fields{{"uid", uid()}, {"pid", "5200"}, {"type", "checkid"}, {"upass", token()}}));
        // With one POST on the expected path and one request in all, nothing went to the other
        // script.
        QCOMPARE(server().journal().size(), 1);
    }

    void favouriteCodes_data()
    {
        // The codes in this table: 1 done or listed, 0 not done or not listed, 2 refused by
        // status, 4 an unknown type or an answer a check cannot read.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("code");
        QTest::newRow("add done") << "add" << QByteArray("1") << 200 << 1;
        QTest::newRow("add not done") << "add" << QByteArray("0") << 200 << 0;
        // For add and remove only the text 0 means not done; another text such as "ok" counts as
        // done.
        QTest::newRow("add, other text") << "add" << QByteArray("ok") << 200 << 1;
        QTest::newRow("remove done") << "remove" << QByteArray("1") << 200 << 1;
        QTest::newRow("removeall not done") << "removeall" << QByteArray("0") << 200 << 0;
        QTest::newRow("add refused") << "add" << QByteArray("1") << 500 << 2;
        QTest::newRow("add answered 204") << "add" << QByteArray() << 204 << 2;
        // A redirect status counts as refused, even though the body says 1.
        QTest::newRow("add answered 301") << "add" << QByteArray("1") << 301 << 2;
        // Status 304 is not refused but read like an answer. Its empty body is not 0, so remove
        // reports 1, while the check below, which needs a 1 or a 0, reports 4.
        QTest::newRow("remove answered 304") << "remove" << QByteArray() << 304 << 1;
        QTest::newRow("check answered 204") << "checkid" << QByteArray() << 204 << 2;
        QTest::newRow("check answered 304") << "checkid" << QByteArray() << 304 << 4;
        QTest::newRow("check listed") << "checkid" << QByteArray("1") << 200 << 1;
        QTest::newRow("check not listed") << "checkid" << QByteArray("0") << 200 << 0;
        // A check is stricter than add: only 1 and 0 have a meaning, so 2 gives code 4.
        QTest::newRow("check answered 2") << "checkid" << QByteArray("2") << 200 << 4;
        QTest::newRow("check refused") << "checkid" << QByteArray("1") << 404 << 2;
        QTest::newRow("unknown type") << "toggle" << QByteArray("1") << 200 << 4;
        QTest::newRow("case counts") << "Add" << QByteArray("1") << 200 << 4;
        // White space around the answer is ignored. Compared as it stands, "0 " would differ from
        // 0 and be reported as done.
        QTest::newRow("0 with a trailing space is 0") << "add" << QByteArray("0 ") << 200 << 0;
        QTest::newRow("0 with a line break is 0") << "remove" << QByteArray("0\r\n") << 200 << 0;
        // The literal is split because a hex escape takes in every hex digit that follows, and the
        // 0 would become part of it.
        QTest::newRow("0 after a byte-order mark is 0") << "add" << QByteArray("\xEF\xBB\xBF" "0") << 200 << 0;
        QTest::newRow("check: 1 after a byte-order mark") << "checkid" << QByteArray("\xEF\xBB\xBF" "1\n") << 200 << 1;
        QTest::newRow("check: 0 with white space") << "checkid" << QByteArray(" 0\t") << 200 << 0;
        // The whole text is compared and not only a leading or trailing 0, so 10 counts as done.
        QTest::newRow("10 is not 0") << "add" << QByteArray("10") << 200 << 1;
    }

    void favouriteCodes()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(int, code);
        signInCustomer();
        const QString path = QStringLiteral("/client/main/process_favorites.php");
        server().setFault(path, status == 200 ? DevServer::Fault::rawBody(reply) : DevServer::Fault::httpStatus(status, reply));
        QCOMPARE(Test::await(ProcessFavorites::StartFavorite(QStringLiteral("5200"), type, QStringLiteral("main"))), code);
        QCOMPARE(posts(path).size(), 1); // also an unknown type is sent
        // A refused or unreadable answer is reported by its code alone. Log entries are left to
        // calls that fail or cannot be sent.
        QCOMPARE(Test::logEntries(QStringLiteral("StartFavorite")), 0);
    }

    void favouritesOnTheServer()
    {
        signInCustomer();
        const QString pid = QStringLiteral("5200");
        const QString main = QStringLiteral("main");
        // Brings the server to a known state first. The result is ignored because it depends on
        // whether the item was a favourite before.
        Test::await(ProcessFavorites::StartFavorite(pid, QStringLiteral("remove"), main));
        QCOMPARE(Test::await(ProcessFavorites::StartFavorite(pid, QStringLiteral("checkid"), main)), 0);
        QCOMPARE(Test::await(ProcessFavorites::StartFavorite(pid, QStringLiteral("add"), main)), 1);
        QCOMPARE(Test::await(ProcessFavorites::StartFavorite(pid, QStringLiteral("checkid"), main)), 1);
        // Adding an item that is already listed changes nothing and reports 0, where the first add
        // reported 1.
        QCOMPARE(Test::await(ProcessFavorites::StartFavorite(pid, QStringLiteral("add"), main)), 0);
        QCOMPARE(Test::await(ProcessFavorites::StartFavorite(pid, QStringLiteral("remove"), main)), 1);
        QCOMPARE(Test::await(ProcessFavorites::StartFavorite(pid, QStringLiteral("checkid"), main)), 0);
    }

    void notSent_data()
    {
        QTest::addColumn<int>("who"); // 0 nobody, 1 no password, 2 signed in
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("logged");
        QTest::newRow("nobody") << 0 << true << 0;
        // A user without a password is treated like nobody: nothing is sent and nothing is logged.
        QTest::newRow("no password") << 1 << true << 0;
        QTest::newRow("offline") << 2 << false << 1;
        QTest::newRow("offline, nobody") << 0 << false << 1;
    }

    void notSent()
    {
        QFETCH(int, who);
        QFETCH(bool, online);
        QFETCH(int, logged);
        if (who == 1)
            Test::signIn(uid(), QString());
        else if (who == 2)
            signInCustomer();
        Test::setOnline(online);
        // Code 3 means the call was not sent, whether for lack of a user, a password or a network.
        QCOMPARE(Test::await(ProcessFavorites::StartFavorite(QStringLiteral("1"), QStringLiteral("add"), QStringLiteral("main"))), 3);
        QCOMPARE(Test::await(ProcessExclude::StartProcessExclude(QStringLiteral("1"), QStringLiteral("add"))), 3);
        QVERIFY(server().journal().isEmpty());
        // Both calls above log under the name StartFavorite, the exclusion included, so an offline
        // row leaves 2 * 1 = 2 entries.
        QCOMPARE(Test::logEntries(QStringLiteral("StartFavorite")), 2 * logged);
    }

    void failedCallIsLoggedAsCode2()
    {
        signInCustomer();
        // Here the connection itself fails. The code is 2, as for a refused status, but this time
        // the failure is logged.
        server().setFault(QStringLiteral("/client/main/process_favorites.php"), DevServer::Fault::drop(-1));
        QCOMPARE(Test::await(ProcessFavorites::StartFavorite(QStringLiteral("1"), QStringLiteral("add"), QStringLiteral("main"))), 2);
        QCOMPARE(Test::logEntries(QStringLiteral("StartFavorite")), 1);
        // The password never reaches the log.
        QVERIFY(!Test::logText().contains(token()));
    }

    void formCallTimesOut()
    {
        signInCustomer();
        // Set well below the 5000 ms for which the reply is held back, so the test ends after the
        // time-out and not after the delay.
        ServerCalls::setFormTimeoutForTests(std::chrono::milliseconds(200));
        server().setFault(QStringLiteral("/client/main/process_favorites.php"), DevServer::Fault::delay(5000));
        const int code = Test::await(ProcessFavorites::StartFavorite(QStringLiteral("1"), QStringLiteral("add"), QStringLiteral("main")));
        // Restored before the checks: a failed QCOMPARE returns at once and would leave the short
        // time-out in force for later tests.
        ServerCalls::setFormTimeoutForTests({});
        QCOMPARE(code, 2);
        QVERIFY(Test::logText().contains(QStringLiteral("StartFavorite: Time-out")));
    }

    void exclusions()
    {
        signInCustomer();
        const QString path = QStringLiteral("/client/forum/forum_process_exclude.php");
        // Clears the exclusions first, so the check that follows can expect 0 whatever the sample
        // data holds.
        Test::await(ProcessExclude::StartProcessExclude(QStringLiteral("77"), QStringLiteral("removeall")));
        QCOMPARE(Test::await(ProcessExclude::StartProcessExclude(QStringLiteral("77"), QStringLiteral("checkexclude"))), 0);
        QCOMPARE(Test::await(ProcessExclude::StartProcessExclude(QStringLiteral("77"), QStringLiteral("add"))), 1);
        QCOMPARE(Test::await(ProcessExclude::StartProcessExclude(QStringLiteral("77"), QStringLiteral("checkexclude"))), 1);
        // Favourites know checkid, but exclusions use checkexclude, so this type gives code 4. The
        // request is sent all the same.
        QCOMPARE(Test::await(ProcessExclude::StartProcessExclude(QStringLiteral("77"), QStringLiteral("checkid"))), 4);
        const auto sent = posts(path);
        // Five calls, five requests: the opening removeall and the unknown type are both counted.
        QCOMPARE(sent.size(), 5);
        // Index 0 is the opening removeall, so index 1 is the first checkexclude.
        QCOMPARE(sent.at(1).form, (Fields{{"uid", uid()}, {"pid", "77"}, {"type", "checkexclude"}, {"upass", token()}}));
    }

private:
    // Members are destroyed in reverse order, so the server would go before the environment even
    // without cleanup.
    std::unique_ptr<Test::TestEnvironment> m_env;
    std::unique_ptr<Test::DevServerFixture> m_site;
};

QTEST_MAIN(UserCallsTest)
#include "tst_UserCalls.moc"
