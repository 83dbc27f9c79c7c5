// Signing in through the real dialog, and the profile page (view, edit, save, log-out), against
// the test server.
#include "KeyringSession.h"
#include "ShellHarness.h"
#include "Views/Additions/AuthPage.h"
#include "Views/UserProfile.h"
#include "data/UserSettings.h"

#include "platform/DialogAnswer.h"
#include "platform/Http.h"
#include "platform/KeychainCredentialStore.h"

#include <QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>

using namespace Veltora;
using Views::App;
using Views::AuthPage;
using Views::UserProfile;

namespace {
// The three script paths serve two purposes here: they name the request a fault is set on and the
// one looked up in the server's journal. LoginPath and PhonesPath are also compared with the path
// of a finished reply, so they hold no host and no query.
const QString LoginPath = QStringLiteral("/client/main/login.php");
const QString SetInfoPath = QStringLiteral("/client/main/set_userinfo.php");
const QString PhonesPath = QStringLiteral("/client/main/get_globals.php");
// The title tells two kinds of sign-in failure apart. AuthTitle goes with an answer whose code is
// not 0. NetworkTitle goes with the rest: a bad status, no reply, or a body that cannot be used,
// even when its code is 0.
const QString NetworkTitle = QStringLiteral("Ошибка сети");
const QString AuthTitle = QStringLiteral("Ошибка авторизации");
const QString RequestFailed = QStringLiteral("Не удалось выполнить запрос, попробуйте еще раз");
const QString BadPair = QStringLiteral("Не правильная пара логин/пароль");
const QString Offline = QStringLiteral("Нет подключения к интернету");

// A credential store whose Add answers only when the test lets it.
class HeldStore : public Platform::MemoryCredentialStore
{
public:
    // The parameters are taken by value on purpose: a coroutine keeps its own copies in its frame,
    // so the strings outlive the wait below even if the caller's are gone by then.
    QCoro::Task<bool> Add(QString resource, QString userName, QString password) override
    {
        // Counted before the wait, so a test that sees adds at 1 and answered at 0 knows that a
        // call is in progress and held.
        ++adds;
        // Read once on entry, so hold has to be set before the sign-in reaches the store; changing
        // it later does not free a call that already waits.
        if (hold)
            co_await qCoro(&release, &Platform::DialogAnswer::answered);
        // The entry is made only after the release. While a call is held the store is still empty,
        // which lets a test cancel before the password is stored and watch what happens to it
        // afterwards.
        const bool stored = co_await Platform::MemoryCredentialStore::Add(resource, userName, password);
        // Raised after the base class has answered, so answered equal to adds means that no Add is
        // still running.
        ++answered;
        co_return stored;
    }
    bool hold = false;
    int adds = 0;
    int answered = 0;
    Platform::DialogAnswer release; // accept() lets a held Add answer

};
} // namespace

// Qt Test runs the private slots, with init() and cleanup() around every data row; functions
// ending in _data supply the rows. The helpers above them are plain members so that they are not
// run as tests. Those that return a value report failure as nullptr or false, because QVERIFY
// contains a bare return and fits only void functions. The tests share the one shell, which must
// be set up, then started, before a helper looks for items on screen.
class tst_Account : public QObject
{
    Q_OBJECT

    Test::ShellHarness shell;

    // Returns nullptr when the dialog cannot be reached, so callers check the result before using
    // it. The application has to be running and signed out, or there is no sign-in button to
    // click.
    AuthPage *openDialog()
    {
        // The account area's "Войти", where the user finds it (a folded pane opens first).
        if (!shell.clickNamed(QStringLiteral("AuthorisePageButton"))) {
            // A failed first click is taken to mean a folded pane. If the pane button cannot be
            // clicked either, there is no other way to the dialog.
            if (!shell.clickNamed(QStringLiteral("PaneButton")))
                return nullptr;
            // The result of this wait is dropped because the click after it reports the same
            // failure: a button that never appears cannot be clicked, and the helper returns
            // nullptr there.
            QQuickItem *button = nullptr;
            (void)QTest::qWaitFor([&] {
                button = shell.find(QStringLiteral("AuthorisePageButton"));
                return button && button->isVisible();
            }, Test::LoadTimeoutMs);
            if (!shell.clickNamed(QStringLiteral("AuthorisePageButton")))
                return nullptr;
        }
        // current() is null while no dialog exists, so it is tested before isOpen(); the order
        // matters because this condition is polled from before the dialog is created.
        if (!QTest::qWaitFor([] { return AuthPage::current() && AuthPage::current()->isOpen(); }, Test::LoadTimeoutMs))
            return nullptr;
        // The dialog's opening transition ends before it takes clicks.
        QQuickItem *button = nullptr;
        (void)QTest::qWaitFor([&] { button = shell.find(QStringLiteral("PrimaryButton")); return button && button->isVisible(); },
                        Test::LoadTimeoutMs);
        (void)QTest::qWaitFor([&] { return AuthPage::current()->item()->property("opened").toBool(); }, Test::LoadTimeoutMs);
        return AuthPage::current();
    }
    // Sets the text properties directly, without key events, so values such as a tab or a line
    // break can be put in as they are. Both fields are dereferenced unchecked, so the dialog must
    // already be open.
    void type(const QString &user, const QString &password)
    {
        shell.find(QStringLiteral("txtUser"))->setProperty("text", user);
        shell.find(QStringLiteral("txtPassword"))->setProperty("text", password);
    }
    // Types into the dialog's two fields as a user does (they start empty).
    bool enter(const QString &user, const QString &password)
    {
        // The password is typed last, so once it has arrived in full the user name must be
        // complete too and is compared without a wait. The chain stops at the first step that
        // fails.
        return shell.typeInto(QStringLiteral("txtUser"), user) && shell.typeInto(QStringLiteral("txtPassword"), password)
               && QTest::qWaitFor([&] { return fieldText(QStringLiteral("txtPassword")) == password; }, Test::LoadTimeoutMs)
               && fieldText(QStringLiteral("txtUser")) == user;
    }
    // Gives a null string when there is no such field, so it can be polled without a crash while
    // the dialog is being built or closed.
    QString fieldText(const QString &name) const
    {
        QQuickItem *field = shell.find(name);
        return field ? field->property("text").toString() : QString();
    }
    // Waits until the client has had the login script's answer (or lost the connection).
    bool loginAnswered(const QStringList &answeredPaths) const
    {
        // The list must be the caller's own, passed by reference: a handler in the test appends to
        // it while this wait runs the event loop, and a copy would never change.
        return QTest::qWaitFor([&] { return answeredPaths.contains(LoginPath); }, Test::LoadTimeoutMs);
    }
    // A button that is not there counts as disabled, so the check is usable before the dialog has
    // finished building its items.
    bool primaryEnabled() const
    {
        QQuickItem *button = shell.find(QStringLiteral("PrimaryButton"));
        return button && button->isEnabled();
    }
    // Reads the signed-in user's record straight from the roaming settings, past the code under
    // test. The tests take an empty string to mean that no user is stored for the next start.
    QString storedRecord() const
    {
        return Platform::AppData::roamingSettings().value(QStringLiteral("HighPriority")).toString();
    }
    // Checks the four places a sign-in leaves traces: the user in memory, the credential store,
    // the stored record and the shell's profile button. A failed check leaves only this helper;
    // the failure is recorded, but the calling test goes on with its next line.
    void expectNobodySignedIn()
    {
        QVERIFY(!Data::AppGlobals::Current().CurrentUser());
        // Counts entries in the shell's own store, so this helper does not fit a test that has
        // installed another one with setInstance().
        QCOMPARE(shell.env->credentials().count(), 0);
        QVERIFY(storedRecord().isEmpty());
        QVERIFY(!App::RootPage->ProfilePageButtonVisible());
    }

    UserProfile *profilePage() const
    {
        // The cast gives nullptr while the frame shows another page or nothing, which is why
        // callers test the result, also inside their wait loops.
        return qobject_cast<UserProfile *>(shell.frame()->Content());
    }
    UserProfile *openProfile(const QString &uid)
    {
        shell.frame()->Navigate(QStringLiteral("UserProfile"), uid);
        // The page is looked up afresh at every poll, because the frame may still hold the
        // previous page just after Navigate(). When the time runs out the last result is returned
        // as it is, so a non-null page does not prove that its container became visible.
        UserProfile *page = nullptr;
        (void)QTest::qWaitFor([&] { page = profilePage(); return page && page->ProfileContainerVisible(); }, Test::LoadTimeoutMs);
        return page;
    }
    // Signed in as the account at start, on the feed.
    void startAs(const DevServerAccount &account)
    {
        // The user has to be stored before start(), since the application restores a signed-in
        // user while it starts. Storing one later would leave this run signed out.
        shell.storeSignedIn(account);
        QVERIFY(shell.start());
        QTRY_VERIFY(App::RootPage->ProfilePageButtonVisible());
    }
    UserProfile *editOwnProfile()
    {
        // Dereferences the current user, so a test calls startAs() first. ChangeInfo() does not
        // show the form at once: it waits for the phone list from the server, hence the wait for
        // the panel.
        UserProfile *page = openProfile(Data::AppGlobals::Current().CurrentUser()->ID);
        if (!page)
            return nullptr;
        page->ChangeInfo();
        (void)QTest::qWaitFor([&] { return page->ChangeProfilePanelVisible(); }, Test::LoadTimeoutMs);
        return page->ChangeProfilePanelVisible() ? page : nullptr;
    }

private slots:
    void initTestCase() { Test::ShellHarness::registerTypes(); }
    // Runs before every data row, not just every test, so rows do not have to undo each other's
    // faults, answers or stored values themselves.
    void init() { QVERIFY(shell.setUp()); }
    void cleanup() { shell.tearDown(); }

    // --- the sign-in dialog -------------------------------------------------------------

    void signInStoresTheUser_data()
    {
        QTest::addColumn<bool>("moderator");
        QTest::newRow("customer") << false;
        // Its password holds "#" and Cyrillic letters: both encodings must come back whole.
        QTest::newRow("moderator") << true;
    }
    // Follows one sign-in from the typed values to all its results: the user in memory, the
    // record, the credential store, the request on the wire and the page shown at the end.
    void signInStoresTheUser()
    {
        QFETCH(bool, moderator);
        const DevServerAccount account = moderator ? shell.site->server().moderator() : shell.site->server().customer();
        QVERIFY(shell.start());
        AuthPage *dialog = openDialog();
        QVERIFY(dialog);
        // The fields start empty, so the button must be off here; that makes the later wait for it
        // proof that the typing switched it on.
        QVERIFY(!primaryEnabled());
        QVERIFY(enter(account.login, account.password));
        QTRY_VERIFY(primaryEnabled());
        QVERIFY(shell.clickNamed(QStringLiteral("PrimaryButton")));

        QTRY_VERIFY_WITH_TIMEOUT(App::RootPage->ProfilePageButtonVisible(), Test::LoadTimeoutMs);
        QTRY_VERIFY(!AuthPage::current());
        const auto user = Data::AppGlobals::Current().CurrentUser();
        QVERIFY(user);
        QCOMPARE(user->ID, account.uid);
        // The user's Password is the token the server handed out, not the text typed into the
        // dialog. The same token is what the credential store must hold further down.
        QCOMPARE(user->Password, account.token);
        QCOMPARE(user->Name, account.name);
        QCOMPARE(user->UserType, moderator ? Data::UserType::Moderator : Data::UserType::Customer);
        // The record for the next start has no secret; the secret is in the credential store.
        const QString record = storedRecord();
        // The uid must be present, or the next start could not find the matching entry in the
        // credential store. Neither the token nor even a field named Password may appear beside
        // it.
        QVERIFY(record.contains(account.uid));
        QVERIFY(!record.contains(account.token));
        QVERIFY(!record.contains(QStringLiteral("Password")));
        // The entry is filed under the uid, not the login name. Comparing with an optional tells a
        // missing entry from one that holds an empty string.
        QCOMPARE(shell.env->credentials().peek(Platform::CredentialStore::applicationResource(), account.uid),
                 std::optional<QString>(account.token));
        QCOMPARE(Data::UserSettings::GetValue(QStringLiteral("UserID")).toString(), account.uid);
        // One request, each value encoded twice.
        const auto logins = shell.site->server().journalFor(LoginPath);
        // The size is checked first because first() on an empty list is not allowed, and a failed
        // QCOMPARE leaves the test before that.
        QCOMPARE(logins.size(), 1);
        QCOMPARE(logins.first().formNames(), QStringList({QStringLiteral("username"), QStringLiteral("password")}));
        // Reading the form removes one layer of encoding and the other must still be there. A "#"
        // is sent as "%2523", formValue() gives "%23", and that is what toPercentEncoding() makes
        // of "#".
        QCOMPARE(logins.first().formValue(QStringLiteral("username")), QString::fromLatin1(QUrl::toPercentEncoding(account.login)));
        QCOMPARE(logins.first().formValue(QStringLiteral("password")), QString::fromLatin1(QUrl::toPercentEncoding(account.password)));
        // The shell shows the new user's profile.
        QTRY_COMPARE(shell.frame()->SourcePageType(), QStringLiteral("UserProfile"));
        QCOMPARE(shell.frame()->CurrentParameter().toString(), account.uid);
        QVERIFY(shell.dialogs->shown.isEmpty());
    }

    // Rows with -1 leave the server to answer by itself, the others replace its answer. Body uses
    // the body column and Status the status column; elsewhere those two are placeholders.
    void failedSignInKeepsTheDialog_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("faultKind"); // -1: none
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("content"); // empty: not compared
        using K = DevServerFault::Kind;
        QTest::newRow("wrong password, code 1") << "nope" << -1 << QByteArray() << 0 << AuthTitle
                                                << QStringLiteral("Неверное имя пользователя или пароль");
        QTest::newRow("code 2") << "x" << int(K::Body)
                                << QByteArray(R"({"auth_code":"","code":2,"msg":"Введите имя пользователя и пароль"})") << 0
                                << AuthTitle << QStringLiteral("Введите имя пользователя и пароль");
        QTest::newRow("status 500") << "x" << int(K::Status) << QByteArray() << 500 << NetworkTitle << QString();
        QTest::newRow("status 404") << "x" << int(K::Status) << QByteArray() << 404 << NetworkTitle << QString();
        QTest::newRow("no reply") << "x" << int(K::Drop) << QByteArray() << 0 << NetworkTitle << QString();
        QTest::newRow("not JSON") << "x" << int(K::NotJson) << QByteArray() << 0 << NetworkTitle << QString();
        // This row and the next three carry code 0, yet must not sign anyone in. The auth_code has
        // to be exactly two non-empty parts around one "::". "1001" has no second part, "1001::"
        // an empty one, and "1001::a::b" has three.
        QTest::newRow("no password part") << "x" << int(K::Body) << QByteArray(R"({"auth_code":"1001","code":0,"name":"И"})") << 0
                                          << NetworkTitle << QString();
        QTest::newRow("nothing after ::") << "x" << int(K::Body) << QByteArray(R"({"auth_code":"1001::","code":0})") << 0
                                          << NetworkTitle << QString();
        QTest::newRow("two ::") << "x" << int(K::Body) << QByteArray(R"({"auth_code":"1001::a::b","code":0})") << 0
                                << NetworkTitle << QString();
        QTest::newRow("empty auth_code") << "x" << int(K::Body) << QByteArray(R"({"auth_code":"","code":0})") << 0
                                         << NetworkTitle << QString();
    }
    void failedSignInKeepsTheDialog()
    {
        QFETCH(QString, password);
        QFETCH(int, faultKind);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, title);
        QFETCH(QString, content);
        using K = DevServerFault::Kind;
        // A faultKind of -1 matches none of these branches, so the server checks the password
        // itself and refuses "nope".
        if (faultKind == int(K::Body))
            shell.site->server().setFault(LoginPath, DevServerFault::rawBody(body));
        else if (faultKind == int(K::Status))
            shell.site->server().setFault(LoginPath, DevServerFault::httpStatus(status));
        else if (faultKind == int(K::Drop))
            shell.site->server().setFault(LoginPath, DevServerFault::drop(-1)); // the transport retries once
        else if (faultKind == int(K::NotJson))
            shell.site->server().setFault(LoginPath, DevServerFault::notJson());
        QVERIFY(shell.start());
        AuthPage *dialog = openDialog();
        QVERIFY(dialog);
        QVERIFY(enter(shell.site->server().customer().login, password));
        QTRY_VERIFY(primaryEnabled());
        QVERIFY(shell.clickNamed(QStringLiteral("PrimaryButton")));

        // The message is the sign that the attempt has failed. Waiting for it first keeps the
        // checks below from passing on the state before the answer came.
        QTRY_COMPARE_WITH_TIMEOUT(shell.dialogs->shown.size(), 1, Test::LoadTimeoutMs);
        QCOMPARE(shell.dialogs->shown.first().Title, title);
        if (!content.isEmpty())
            QCOMPARE(shell.dialogs->shown.first().Content, content);
        // Only the refusal's button label is compared, and exactly, character by character; the
        // network rows leave theirs unchecked.
        if (title == AuthTitle)
            QCOMPARE(shell.dialogs->shown.first().Labels, QStringList{QStringLiteral("Oк")});
        // The end of the progress display is awaited before the button is checked, because the
        // button is off for as long as an attempt runs.
        QTRY_VERIFY(!dialog->ProgressBarVisible());
        QVERIFY(dialog->isOpen());
        QVERIFY(primaryEnabled());
        // Both texts must survive the failure, so that the user can correct one of them and try
        // again without typing the other.
        QCOMPARE(shell.find(QStringLiteral("txtUser"))->property("text").toString(), shell.site->server().customer().login);
        QCOMPARE(shell.find(QStringLiteral("txtPassword"))->property("text").toString(), password);
        expectNobodySignedIn();
    }

    // The button is on only if both fields hold at least one character that is not white space. So
    // "   " with "p" leaves it off, while "  ivan " with " p " turns it on.
    void primaryButtonRule_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("both empty") << "" << "" << false;
        QTest::newRow("user only") << "ivan" << "" << false;
        QTest::newRow("password only") << "" << "p" << false;
        QTest::newRow("spaces as user") << "   " << "p" << false;
        QTest::newRow("tabs and breaks as password") << "ivan" << "\t\n \r" << false;
        // The field is not empty here, and the character is not an ordinary space either; the row
        // keeps the rule tied to Unicode white space and not to a short list of characters.
        QTest::newRow("no-break space is white space") << QString(QChar(0x00A0)) << "p" << false;
        QTest::newRow("padded values") << "  ivan " << " p " << true;
        QTest::newRow("plain") << "ivan" << "p" << true;
    }
    void primaryButtonRule()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, enabled);
        QVERIFY(shell.start());
        QVERIFY(openDialog());
        // Both orders of typing: either field re-evaluates the button.
        type(user, password);
        QTRY_COMPARE(primaryEnabled(), enabled);
        // Emptying both fields and seeing the button go off separates the two rounds. Without it
        // the second order of typing could pass on the state left by the first.
        type(QString(), QString());
        QTRY_VERIFY(!primaryEnabled());
        shell.find(QStringLiteral("txtPassword"))->setProperty("text", password);
        shell.find(QStringLiteral("txtUser"))->setProperty("text", user);
        QTRY_COMPARE(primaryEnabled(), enabled);
    }

    void oneAttemptAtATime()
    {
        // The late answer keeps the first attempt running while the test tries to begin a second
        // one.
        shell.site->server().setFault(LoginPath, DevServerFault::delay(1500));
        QVERIFY(shell.start());
        AuthPage *dialog = openDialog();
        QVERIFY(dialog);
        const auto account = shell.site->server().customer();
        QVERIFY(enter(account.login, account.password));
        QTRY_VERIFY(primaryEnabled());
        QVERIFY(shell.clickNamed(QStringLiteral("PrimaryButton")));
        QTRY_VERIFY(dialog->ProgressBarVisible());
        QVERIFY(!primaryEnabled());
        // A second press of the real button does nothing either.
        QVERIFY(!shell.clickNamed(QStringLiteral("PrimaryButton")));
        // Calls the handler directly, past the disabled button, so the handler itself has to
        // refuse while an attempt is running. The journal further down would show 2 requests if it
        // did not.
        dialog->ContDial_PrimaryButtonClick(account.login, account.password);
        QTRY_VERIFY_WITH_TIMEOUT(App::RootPage->ProfilePageButtonVisible(), Test::LoadTimeoutMs);
        QCOMPARE(shell.site->server().journalFor(LoginPath).size(), 1);
        // The sign-in ends on the profile (a navigation still queued would reach the next shell).
        QTRY_COMPARE(shell.frame()->SourcePageType(), QStringLiteral("UserProfile"));
    }

    void cancelChangesNothing()
    {
        QVERIFY(shell.start());
        QVERIFY(openDialog());
        // Both fields get valid values, so the empty journal below is due to the cancelling and
        // not to a button that was off anyway.
        QVERIFY(enter(QStringLiteral("ivan"), QStringLiteral("p")));
        QVERIFY(shell.clickNamed(QStringLiteral("SecondaryButton")));
        QTRY_VERIFY(!AuthPage::current());
        QVERIFY(shell.site->server().journalFor(LoginPath).isEmpty());
        expectNobodySignedIn();
        QCOMPARE(shell.frame()->SourcePageType(), QStringLiteral("NewsList"));
    }

    // What the user typed reaches the script encoded twice, the user name like the password.
    void typedValuesEncodedTwice_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        // The rows use the characters a form treats as its own: "&" separates fields, "=" ends a
        // name, "+" stands for a space and "%" begins an escape. With a layer of encoding missing
        // they would arrive changed or cut.
        QTest::newRow("Cyrillic, & and %") << QStringLiteral("Иван&Ко 100%") << QStringLiteral("пароль&%=+#");
        // The "%20" is typed as three characters and must not turn into a space. After one
        // encoding the password is "x%2520y%26z", which is what formValue() must give; on the wire
        // it is "x%252520y%2526z".
        QTest::newRow("Latin signs") << QStringLiteral("a+b=c;d") << QStringLiteral("x%20y&z");
    }
    void typedValuesEncodedTwice()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QVERIFY(shell.start());
        QVERIFY(openDialog());
        QVERIFY(enter(user, password));
        QVERIFY(shell.clickNamed(QStringLiteral("PrimaryButton")));
        // No such account: the server says so.
        QTRY_COMPARE_WITH_TIMEOUT(shell.dialogs->shown.size(), 1, Test::LoadTimeoutMs);
        QCOMPARE(shell.dialogs->shown.first().Title, AuthTitle);
        const auto logins = shell.site->server().journalFor(LoginPath);
        QCOMPARE(logins.size(), 1);
        QCOMPARE(logins.first().formValue(QStringLiteral("username")), QString::fromLatin1(QUrl::toPercentEncoding(user)));
        QCOMPARE(logins.first().formValue(QStringLiteral("password")), QString::fromLatin1(QUrl::toPercentEncoding(password)));
        expectNobodySignedIn();
    }

    // Cancelling while the attempt runs ends it: the late answer signs nobody in and stores
    // nothing, now or at the next start.
    void cancelDuringTheAttempt_data()
    {
        // The two flags are independent: escape picks how the user cancels, duringStore picks
        // which step is being waited for when it happens, the server's answer or the credential
        // store's.
        QTest::addColumn<bool>("escape");
        QTest::addColumn<bool>("duringStore");
        QTest::newRow("cancel button, waiting for the server") << false << false;
        QTest::newRow("Escape, waiting for the server") << true << false;
        QTest::newRow("cancel button, while the password is stored") << false << true;
    }
    void cancelDuringTheAttempt()
    {
        QFETCH(bool, escape);
        QFETCH(bool, duringStore);
        // Installed before start(), so the whole run uses it. The test keeps its own shared
        // pointer to read the counters and to release the held call.
        auto store = std::make_shared<HeldStore>();
        store->hold = duringStore;
        Platform::CredentialStore::setInstance(store);
        // Only one of the two steps is slowed in a row. When the store is the step being tested,
        // the server has to answer promptly to get there.
        if (!duringStore)
            shell.site->server().setFault(LoginPath, DevServerFault::delay(4000));
        QStringList answeredPaths;
        // Connected before the start so that no reply is missed. The manager emits finished for
        // failed replies too, so a login cut off by the cancelling is also noted.
        connect(Platform::Http::manager(), &QNetworkAccessManager::finished, this,
                [&answeredPaths](QNetworkReply *reply) { answeredPaths.append(reply->url().path()); });
        QVERIFY(shell.start());
        AuthPage *dialog = openDialog();
        QVERIFY(dialog);
        const auto account = shell.site->server().customer();
        QVERIFY(enter(account.login, account.password));
        QVERIFY(shell.clickNamed(QStringLiteral("PrimaryButton")));
        QTRY_VERIFY(dialog->ProgressBarVisible());
        if (duringStore) {
            // At this point the login has been answered and Add() is waiting for its release, so
            // the cancel below falls between the answer and the storing.
            QTRY_COMPARE_WITH_TIMEOUT(store->adds, 1, Test::LoadTimeoutMs);
        } else {
            // The journal shows that the request has reached the server, and the check after it
            // that the client has had no answer. Cancelling before both hold would test an attempt
            // that had not really begun.
            QTRY_COMPARE_WITH_TIMEOUT(shell.site->server().journalFor(LoginPath).size(), 1, Test::LoadTimeoutMs);
            QVERIFY(!answeredPaths.contains(LoginPath));
        }
        if (escape)
            shell.press(Qt::Key_Escape);
        else
            QVERIFY(shell.clickNamed(QStringLiteral("SecondaryButton")));
        // The dialog must go away at once, although in the store row the held Add() has still not
        // been answered.
        QTRY_VERIFY(!AuthPage::current());
        QVERIFY(loginAnswered(answeredPaths));
        // Released only after the dialog has closed, so the store keeps the password for an
        // attempt that is already cancelled. That is the case in which the entry has to be removed
        // again.
        if (duringStore)
            store->release.accept();
        // The attempt's end: the store answered (and what it kept was taken back).
        QTRY_COMPARE_WITH_TIMEOUT(store->answered, store->adds, Test::LoadTimeoutMs);
        // The removal comes after Add() has answered, so the count may be 1 for a moment and is
        // polled until it reaches 0.
        QTRY_COMPARE(store->count(), 0);
        // The handler refers to a list local to this function, while the test object it is tied to
        // lives on. The connection has to be cut before the list goes out of scope.
        disconnect(Platform::Http::manager(), &QNetworkAccessManager::finished, this, nullptr);

        // The checks are written out here because expectNobodySignedIn() counts the entries of the
        // shell's own store, which this test has replaced.
        QVERIFY(!Data::AppGlobals::Current().CurrentUser());
        QVERIFY(storedRecord().isEmpty());
        QVERIFY(App::RootPage->AuthorisePageButtonVisible());
        QVERIFY(!App::RootPage->ProfilePageButtonVisible());
        QCOMPARE(shell.frame()->SourcePageType(), QStringLiteral("NewsList"));
        QVERIFY(shell.dialogs->shown.isEmpty());
        // The next start is signed out too.
        shell.stopApp();
        // Starting again on the same settings shows that nothing was left behind that could bring
        // the cancelled user back.
        QVERIFY(shell.start());
        QVERIFY(!Data::AppGlobals::Current().CurrentUser());
        QTRY_VERIFY(App::RootPage->AuthorisePageButtonVisible());
        QVERIFY(shell.dialogs->shown.isEmpty());
    }

    // A credential store that keeps nothing: the session works for this run, the user is told
    // once, and the next start is plainly signed out (no user who only looks signed in).
    void passwordNotKept()
    {
        // Switched off before the start, so the sign-in itself succeeds at the server and only the
        // storing fails.
        shell.env->credentials().setAvailable(false);
        QVERIFY(shell.start());
        QVERIFY(openDialog());
        const auto account = shell.site->server().customer();
        QVERIFY(enter(account.login, account.password));
        QVERIFY(shell.clickNamed(QStringLiteral("PrimaryButton")));
        QTRY_VERIFY_WITH_TIMEOUT(App::RootPage->ProfilePageButtonVisible(), Test::LoadTimeoutMs);
        QTRY_VERIFY(!AuthPage::current());
        const auto user = Data::AppGlobals::Current().CurrentUser();
        QVERIFY(user);
        QCOMPARE(user->Password, account.token);
        QTRY_COMPARE(shell.dialogs->shown.size(), 1);
        QCOMPARE(shell.dialogs->shown.first().Content, AuthPage::passwordNotKeptText());
        QCOMPARE(shell.dialogs->shown.first().Labels, QStringList{QStringLiteral("OK")});
        // With no password kept, no record may be kept either. A record alone would make the next
        // start find a user whose password it cannot read.
        QVERIFY(storedRecord().isEmpty());
        QTRY_COMPARE(shell.frame()->SourcePageType(), QStringLiteral("UserProfile"));

        shell.stopApp();
        // The store works again before the second start, so the signed-out state there comes from
        // the missing record and not from a store that still fails.
        shell.env->credentials().setAvailable(true);
        QVERIFY(shell.start());
        QVERIFY(!Data::AppGlobals::Current().CurrentUser());
        QTRY_VERIFY(App::RootPage->AuthorisePageButtonVisible());
        // The list still holds the notice from the first run. A count of 2 would mean that the
        // second start had complained as well.
        QCOMPARE(shell.dialogs->shown.size(), 1);
    }

    // A stored user whose password cannot be read (no entry, a locked or absent keyring) starts
    // signed out with one notice that offers the sign-in.
    void unreadablePasswordStartsSignedOut_data()
    {
        // The answer is the position of the button in the notice's labels: 0 is "Войти", 1 is
        // "Позже".
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("signInOpens");
        QTest::newRow("Войти") << 0 << true;
        QTest::newRow("Позже") << 1 << false;
    }
    void unreadablePasswordStartsSignedOut()
    {
        QFETCH(int, answer);
        QFETCH(bool, signInOpens);
        const auto account = shell.site->server().customer();
        shell.storeSignedIn(account);
        // Takes away only the password and leaves the stored record, which is the state to be
        // tested: a known user with no readable secret.
        shell.env->credentials().clear();
        // Set before the start, because the notice appears while the application is starting and
        // takes its answer from this list.
        shell.dialogs->answers = {answer};
        QVERIFY(shell.start());
        QTRY_COMPARE(shell.dialogs->shown.size(), 1);
        const auto &notice = shell.dialogs->shown.first();
        QCOMPARE(notice.Content, App::passwordUnreadableText());
        QVERIFY(!notice.Content.contains(QLatin1Char('\n')));
        QCOMPARE(notice.Labels, QStringList({QStringLiteral("Войти"), QStringLiteral("Позже")}));
        QVERIFY(!Data::AppGlobals::Current().CurrentUser());
        QVERIFY(App::RootPage->AuthorisePageButtonVisible());
        QVERIFY(!App::RootPage->ProfilePageButtonVisible());
        // The record and the UserID are dropped as soon as the user is told. If they stayed, the
        // next start would find the same user and show the notice again.
        QVERIFY(storedRecord().isEmpty());
        QVERIFY(!Data::UserSettings::Contains(QStringLiteral("UserID")));
        if (signInOpens) {
            QTRY_VERIFY_WITH_TIMEOUT(AuthPage::current() && AuthPage::current()->isOpen(), Test::LoadTimeoutMs);
            QVERIFY(enter(account.login, account.password));
            QVERIFY(shell.clickNamed(QStringLiteral("PrimaryButton")));
            QTRY_VERIFY_WITH_TIMEOUT(App::RootPage->ProfilePageButtonVisible(), Test::LoadTimeoutMs);
            QCOMPARE(shell.env->credentials().peek(Platform::CredentialStore::applicationResource(), account.uid),
                     std::optional<QString>(account.token));
        } else {
            QVERIFY(!AuthPage::current());
        }
        // The next start asks nothing more.
        shell.stopApp();
        QVERIFY(shell.start());
        QCOMPARE(shell.dialogs->shown.size(), 1);
        // The user who signed in again is restored at this start, so the fresh entry was stored
        // properly; the one who chose to wait stays signed out.
        QCOMPARE(Data::AppGlobals::Current().CurrentUser().has_value(), signInOpens);
    }

    // Against the session's real gnome-keyring (each row in a session bus of its own): the
    // password lands wherever the Secret Service takes it, and the next start is signed in; with
    // no Secret Service the user is told and the next start is signed out.
    void signInWithTheSessionKeyring_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("kept");
        using K = Test::KeyringKind;
        QTest::newRow(Test::keyringKindName(K::Login)) << int(K::Login) << true;
        QTest::newRow(Test::keyringKindName(K::NoDefaultCollection)) << int(K::NoDefaultCollection) << true;
        QTest::newRow(Test::keyringKindName(K::NoSecretService)) << int(K::NoSecretService) << false;
    }
    // Each row runs in two processes. The test started by hand only launches a child for its kind
    // of keyring and passes on the verdict; the child, recognised by isKeyringChild(), runs the
    // real steps below.
    void signInWithTheSessionKeyring()
    {
        QFETCH(int, kind);
        QFETCH(bool, kept);
        if (!Test::isKeyringChild()) {
            const auto run = Test::runInKeyringSession(Test::KeyringKind(kind),
                                                       QStringLiteral("signInWithTheSessionKeyring:%1").arg(QString::fromLatin1(QTest::currentDataTag())));
            QVERIFY2(run.passed("signInWithTheSessionKeyring", QTest::currentDataTag()), run.output.constData());
            return;
        }
        // The child belongs to a session with one kind of keyring, so rows for the other kinds
        // could not give a meaningful result in it and are skipped.
        if (Test::keyringChildKind() != Test::KeyringKind(kind))
            QSKIP("another keyring's row");
        // Puts the real keyring store in place before the start. From here on the password goes
        // through the Secret Service, both when it is saved and when the next start reads it.
        Platform::CredentialStore::setInstance(std::make_shared<Platform::KeychainCredentialStore>(std::chrono::seconds(20)));
        const auto account = shell.site->server().customer();
        QVERIFY(shell.start());
        QVERIFY(openDialog());
        QVERIFY(enter(account.login, account.password));
        QVERIFY(shell.clickNamed(QStringLiteral("PrimaryButton")));
        QTRY_VERIFY_WITH_TIMEOUT(App::RootPage->ProfilePageButtonVisible(), Test::LoadTimeoutMs);
        QTRY_COMPARE(shell.frame()->SourcePageType(), QStringLiteral("UserProfile"));
        if (kept) {
            QVERIFY(shell.dialogs->shown.isEmpty());
        } else {
            QTRY_COMPARE(shell.dialogs->shown.size(), 1);
            QCOMPARE(shell.dialogs->shown.first().Content, AuthPage::passwordNotKeptText());
        }
        shell.stopApp();
        // The second start has to get the password back from the keyring, so this is the step that
        // proves it was really kept.
        QVERIFY(shell.start());
        if (kept) {
            QTRY_VERIFY_WITH_TIMEOUT(App::RootPage->ProfilePageButtonVisible(), Test::LoadTimeoutMs);
            QCOMPARE(Data::AppGlobals::Current().CurrentUser()->Password, account.token);
            QCOMPARE(shell.dialogs->shown.size(), 0);
            // Signing out takes it out of the keyring again.
            QVERIFY(QCoro::waitFor(Platform::CredentialStore::instance().Remove(Platform::CredentialStore::applicationResource(), account.uid)));
        } else {
            QVERIFY(!Data::AppGlobals::Current().CurrentUser());
            QTRY_VERIFY(App::RootPage->AuthorisePageButtonVisible());
            // Still the one notice from the sign-in: as no record was kept, the second start has
            // nothing to report.
            QCOMPARE(shell.dialogs->shown.size(), 1);
        }
    }

    void linksOpenTheSite_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("path");
        QTest::newRow("lost password") << "LostPasswordButton" << "/wp-login.php?action=lostpassword";
        QTest::newRow("registration") << "RegButton" << "/registration";
    }
    void linksOpenTheSite()
    {
        QFETCH(QString, link);
        QFETCH(QString, path);
        QVERIFY(shell.start());
        QVERIFY(openDialog());
        // A link in the dialog only opens an address and must not close the dialog, which the last
        // check confirms. The whole list is compared, so a second launch would fail too.
        QVERIFY(shell.clickNamed(link));
        QTRY_COMPARE(shell.env->launchedUris(), QStringList{shell.site->base() + path});
        QVERIFY(AuthPage::current());
    }

    void dialogScreenshots_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("theme");
        QTest::newRow("360 light") << 360 << 640 << "Light";
        QTest::newRow("1400 dark") << 1400 << 900 << "Dark";
        QTest::newRow("1400 light") << 1400 << 900 << "Light";
        // The only row with a low window; it is there to bring out the dialog's permanent scroll
        // bar.
        QTest::newRow("360 dark, low") << 360 << 400 << "Dark";
    }
    void dialogScreenshots()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, theme);
        // Stored before the start so that the first frame is already drawn in the theme the
        // picture is named after.
        Data::UserSettings::AddOrUpdateValue(QStringLiteral("Theme"), theme);
        QVERIFY(shell.start(width, height));
        // The window may take its size with a delay. The dialog's height depends on it, so the
        // scroll bar rule below is checked only once the size is right.
        QTRY_COMPARE(shell.window()->height(), height);
        AuthPage *dialog = openDialog();
        QVERIFY(dialog);
        type(QStringLiteral("ivan_petrov"), QStringLiteral("secret"));
        // The scroll bar shows for good only on a low dialog.
        QTRY_COMPARE(dialog->VerticalScrollBarAlwaysVisible(), dialog->item()->property("height").toDouble() < 400);
        QVERIFY(shell.screenshot(QStringLiteral("login-%1x%2-%3").arg(width).arg(height).arg(theme.toLower())));
    }

    // --- the profile page ----------------------------------------------------------------

    void profileView_data()
    {
        // The last four columns say which parts of the page are expected: the owner's buttons, and
        // the place, birthday and about sections, each of which is hidden when the profile has no
        // value for it.
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("uid"); // empty: the signed-in user's
        QTest::addColumn<bool>("own");
        QTest::addColumn<bool>("from");
        QTest::addColumn<bool>("birth");
        QTest::addColumn<bool>("about");
        QTest::newRow("own") << true << QString() << true << true << true << true;
        QTest::newRow("another user's, signed in") << true << "1002" << false << true << false << true;
        QTest::newRow("signed out") << false << "1001" << false << true << true << true;
        QTest::newRow("empty place and about") << false << "1003" << false << false << true << false;
    }
    void profileView()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, uid);
        QFETCH(bool, own);
        QFETCH(bool, from);
        QFETCH(bool, birth);
        QFETCH(bool, about);
        if (signedIn)
            startAs(shell.site->server().customer());
        else
            QVERIFY(shell.start());
        // The fetched value is a local copy, so it can be filled in here; the row leaves it empty
        // because the uid comes from the test server's account.
        if (uid.isEmpty())
            uid = shell.site->server().customer().uid;
        UserProfile *page = openProfile(uid);
        QVERIFY(page);
        QVERIFY(page->user()->IsLoaded());
        QVERIFY(!page->NoProfileVisible());
        QCOMPARE(page->OwnButtonsVisible(), own);
        QCOMPARE(page->LabelAbout(), own ? QStringLiteral("О ceбe") : QStringLiteral("О пользователе"));
        QCOMPARE(page->SpFromVisible(), from);
        QCOMPARE(page->SpBirthVisible(), birth);
        QCOMPARE(page->SpAboutVisible(), about);
        QQuickItem *edit = shell.find(QStringLiteral("ChangeInfoButton"));
        QVERIFY(edit);
        QTRY_COMPARE(edit->isVisible(), own);
        QCOMPARE(shell.find(QStringLiteral("LogoutButton"))->isVisible(), own);
        QQuickItem *avatarButton = shell.find(QStringLiteral("ChangeAvatarButton"));
        QCOMPARE(avatarButton->isVisible(), own);
        // The avatar button is checked for both states: shown to the owner, yet not usable.
        QVERIFY(!avatarButton->isEnabled());
        // Editing is for one's own profile only.
        page->ChangeInfo();
        // ChangeInfo() was called directly, although the edit button is hidden on someone else's
        // profile, so the page itself has to refuse the editing.
        QCOMPARE(page->IsEditing(), own);
    }

    // A uid the server does not know still gives a profile page, with a notice in place of the
    // data, so openProfile() must not return nullptr here.
    void unknownUserShowsNoProfile()
    {
        QVERIFY(shell.start());
        UserProfile *page = openProfile(QStringLiteral("99999"));
        QVERIFY(page);
        QVERIFY(page->NoProfileVisible());
        QTRY_VERIFY(shell.find(QStringLiteral("NoProfile"))->isVisible());
    }

    void editAndSave()
    {
        const auto account = shell.site->server().customer();
        startAs(account);
        UserProfile *page = editOwnProfile();
        QVERIFY(page);
        QVERIFY(page->IsEditing());
        // The stored values fill the form; the phone list comes from the server.
        QCOMPARE(page->NameUser(), account.name);
        QCOMPARE(page->BirthUser(), QDate(1990, 7, 14));
        QVERIFY(page->Phones().size() > 3);
        // The index refers to the list as the page received it, so it is looked up in that list
        // and not written as a number that would change with the server's data.
        QCOMPARE(page->DeviceSelectedIndex(), int(page->Phones().indexOf(QStringLiteral("Lumia 950 XL"))));
        QVERIFY(shell.screenshot(QStringLiteral("profile-edit-1000")));

        page->setNameUser(QStringLiteral("Иван П."));
        page->setFromUser(QStringLiteral("Томск"));
        page->setAboutUser(QStringLiteral("Пишу обзоры & тесты"));
        // The two handlers are called with the values the controls would pass. Index 0 picks the
        // first phone, and the model must follow the index.
        page->Device_SelectionChanged(0);
        QCOMPARE(page->PhoneModel(), page->Phones().first());
        page->BirthUser_DateChanged(QDate(1991, 2, 3));
        page->SaveInfo();
        // Both conditions are needed: the view panel has to be back and the progress display gone,
        // otherwise the checks could run while the save is still being finished.
        QTRY_VERIFY_WITH_TIMEOUT(page->ProfilePanelVisible() && !page->PBVisible(), Test::LoadTimeoutMs);
        QVERIFY(!page->IsEditing());
        QVERIFY(!page->ChangeProfilePanelVisible());

        const auto saves = shell.site->server().journalFor(SetInfoPath);
        QCOMPARE(saves.size(), 1);
        const auto &form = saves.first();
        // The lists are compared in order, so this fixes the sequence of the form's fields as well
        // as their names.
        QCOMPARE(form.formNames(), QStringList({"auth_code", "name", "from", "birth", "about", "phone", "type"}));
        QCOMPARE(form.formValue("auth_code"), account.authCode());
        // The date goes out as day, month, year with leading zeros: 3 February 1991 becomes
        // "03.02.1991".
        QCOMPARE(form.formValue("birth"), QStringLiteral("03.02.1991"));
        // Unlike the login values, the profile's text is encoded only once, so reading the form
        // gives it back plain, with the "&" inside the value.
        QCOMPARE(form.formValue("about"), QStringLiteral("Пишу обзоры & тесты"));
        QCOMPARE(form.formValue("type"), QStringLiteral("profile"));
        // What is shown now is what the server gives back.
        QCOMPARE(page->user()->DisplayName(), QStringLiteral("Иван П."));
        QCOMPARE(page->user()->Birthday(), QStringLiteral("03.02.1991"));
        QCOMPARE(page->user()->From(), QStringLiteral("Томск"));
        QVERIFY(shell.dialogs->shown.isEmpty());
        // Back now leaves the page.
        QVERIFY(Platform::SystemNavigationManager::instance().RequestBack());
        QTRY_COMPARE(shell.frame()->SourcePageType(), QStringLiteral("NewsList"));
    }

    void emptyBirthdayStaysEmpty()
    {
        // The moderator's sample profile has no birthday.
        startAs(shell.site->server().moderator());
        UserProfile *page = editOwnProfile();
        QVERIFY(page);
        // With no stored birthday the form shows today's date, since its date control must show
        // some day.
        QCOMPARE(page->BirthUser(), QDate::currentDate());
        page->SaveInfo();
        QTRY_VERIFY_WITH_TIMEOUT(page->ProfilePanelVisible() && !page->PBVisible(), Test::LoadTimeoutMs);
        // That date is only a display value. Saving without touching it must send an empty
        // birthday, or every save of such a profile would make today the user's birthday.
        QCOMPARE(shell.site->server().journalFor(SetInfoPath).first().formValue("birth"), QString(""));
        QVERIFY(page->user()->Birthday().isEmpty());
        QVERIFY(!page->SpBirthVisible());
    }

    void failedSaveKeepsTheForm_data()
    {
        // The fault is set only after the form is open, because opening it needs the server for
        // the profile and the phone list.
        QTest::addColumn<QString>("fault"); // offline, status, badauth, other, drop
        QTest::addColumn<QString>("message");
        QTest::newRow("offline") << "offline" << Offline;
        QTest::newRow("status 500") << "status" << RequestFailed;
        // The script answers a rejected auth_code with the bare word "badauth", which gets a
        // message of its own; an answer it does not know, such as "0", gets the general one.
        QTest::newRow("badauth") << "badauth" << BadPair;
        QTest::newRow("unexpected answer") << "other" << RequestFailed;
        QTest::newRow("no reply") << "drop" << RequestFailed;
    }
    void failedSaveKeepsTheForm()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        startAs(shell.site->server().customer());
        UserProfile *page = editOwnProfile();
        QVERIFY(page);
        page->setNameUser(QStringLiteral("Новое имя"));
        page->setAboutUser(QStringLiteral("Новый текст"));
        if (fault == QLatin1String("offline"))
            Test::ShellHarness::goOffline();
        else if (fault == QLatin1String("status"))
            shell.site->server().setFault(SetInfoPath, DevServerFault::httpStatus(500));
        else if (fault == QLatin1String("badauth"))
            shell.site->server().setFault(SetInfoPath, DevServerFault::rawBody("badauth"));
        else if (fault == QLatin1String("other"))
            shell.site->server().setFault(SetInfoPath, DevServerFault::rawBody("0"));
        else
            shell.site->server().setFault(SetInfoPath, DevServerFault::drop(-1));
        page->SaveInfo();
        QTRY_COMPARE_WITH_TIMEOUT(shell.dialogs->shown.size(), 1, Test::LoadTimeoutMs);
        QCOMPARE(shell.dialogs->shown.first().Content, message);
        QCOMPARE(shell.dialogs->shown.first().Labels, QStringList{QStringLiteral("OK")});
        QVERIFY(page->IsEditing());
        QVERIFY(page->ChangeProfilePanelVisible());
        QVERIFY(!page->PBVisible());
        // The edited values must still be in the form, not the ones loaded from the server, so
        // that the user can simply save again.
        QCOMPARE(page->NameUser(), QStringLiteral("Новое имя"));
        QCOMPARE(page->AboutUser(), QStringLiteral("Новый текст"));
        // Offline, the request must not be sent at all. In the other rows it must have reached the
        // server, which shows that the message comes from the server's behaviour.
        QCOMPARE(shell.site->server().journalFor(SetInfoPath).isEmpty(), fault == QLatin1String("offline"));
    }

    void emptyNameIsNotSent()
    {
        startAs(shell.site->server().customer());
        UserProfile *page = editOwnProfile();
        QVERIFY(page);
        // An empty name is refused on the client, before a request is made.
        page->setNameUser(QString());
        page->SaveInfo();
        QTRY_COMPARE(shell.dialogs->shown.size(), 1);
        QCOMPARE(shell.dialogs->shown.first().Content, QStringLiteral("Поле Имя/Ник не может быть пустым"));
        QVERIFY(page->ChangeProfilePanelVisible());
        // A name of spaces only is the server's to judge.
        page->setNameUser(QStringLiteral("  "));
        page->SaveInfo();
        // A count of 1 covers both saves: the spaces were sent, and the empty name before them was
        // not.
        QTRY_COMPARE_WITH_TIMEOUT(shell.site->server().journalFor(SetInfoPath).size(), 1, Test::LoadTimeoutMs);
    }

    void backWhileEditing()
    {
        startAs(shell.site->server().customer());
        UserProfile *page = editOwnProfile();
        QVERIFY(page);
        // While editing, the first Back only leaves the form and the page stays. The checks follow
        // without a wait, so the switch has to happen within RequestBack(). The second Back leaves
        // the page.
        QVERIFY(Platform::SystemNavigationManager::instance().RequestBack());
        QVERIFY(!page->IsEditing());
        QVERIFY(page->ProfilePanelVisible());
        QVERIFY(!page->ChangeProfilePanelVisible());
        QCOMPARE(shell.frame()->SourcePageType(), QStringLiteral("UserProfile"));
        QVERIFY(Platform::SystemNavigationManager::instance().RequestBack());
        QTRY_COMPARE(shell.frame()->SourcePageType(), QStringLiteral("NewsList"));
    }

    void backBeforeThePhonesArrive()
    {
        startAs(shell.site->server().customer());
        UserProfile *page = openProfile(shell.site->server().customer().uid);
        QVERIFY(page);
        // The delay holds back the phone list, so Back can be pressed after the editing has begun
        // but before its form appears.
        shell.site->server().setFault(PhonesPath, DevServerFault::delay(500));
        QStringList answeredPaths;
        connect(Platform::Http::manager(), &QNetworkAccessManager::finished, this,
                [&answeredPaths](QNetworkReply *reply) { answeredPaths.append(reply->url().path()); });
        page->ChangeInfo();
        // The page counts as editing as soon as ChangeInfo() returns, before its panel is visible.
        // That is what makes Back cancel the editing here and not leave the page.
        QVERIFY(page->IsEditing());
        QVERIFY(Platform::SystemNavigationManager::instance().RequestBack());
        QVERIFY(!page->IsEditing());
        // The list's answer is handled within the reply's finished signal: the late list changes nothing.
        auto phonesAnswered = [&] { return answeredPaths.contains(PhonesPath); };
        QTRY_VERIFY_WITH_TIMEOUT(phonesAnswered(), Test::LoadTimeoutMs);
        // The handler appends to a local list, so it must be gone before this function returns.
        disconnect(Platform::Http::manager(), &QNetworkAccessManager::finished, this, nullptr);
        // Shows that the list really was requested, so the empty phone list below means a late
        // answer was ignored and not that none was asked for.
        QCOMPARE(shell.site->server().journalFor(PhonesPath).size(), 1);
        QVERIFY(!page->ChangeProfilePanelVisible());
        QVERIFY(page->ProfilePanelVisible());
        QVERIFY(page->Phones().isEmpty());
    }

    void logOut_data()
    {
        QTest::addColumn<bool>("pageBehind");
        QTest::newRow("back to the page behind") << true;
        QTest::newRow("nothing behind: the feed") << false;
    }
    void logOut()
    {
        QFETCH(bool, pageBehind);
        const auto account = shell.site->server().customer();
        startAs(account);
        QTRY_COMPARE(shell.frame()->SourcePageType(), QStringLiteral("NewsList"));
        if (!pageBehind)
            shell.frame()->clearBackStack();
        shell.frame()->Navigate(QStringLiteral("UserProfile"), account.uid);
        // Navigating puts the feed on the back stack again, so it is cleared a second time.
        // Otherwise logging out would find a page behind and both rows would test the same path.
        if (!pageBehind)
            shell.frame()->clearBackStack();
        QTRY_VERIFY(profilePage() && profilePage()->ProfileContainerVisible());
        QVERIFY(shell.clickNamed(QStringLiteral("LogoutButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!Data::AppGlobals::Current().CurrentUser(), Test::LoadTimeoutMs);
        // Both rows end on the feed, by different ways: one goes back to it, the other has nothing
        // to go back to and must open it.
        QTRY_COMPARE(shell.frame()->SourcePageType(), QStringLiteral("NewsList"));
        // Logging out must also take the password out of the credential store; this may finish
        // after the user is gone from memory, so it is polled.
        QTRY_COMPARE(shell.env->credentials().count(), 0);
        QVERIFY(App::RootPage->AuthorisePageButtonVisible());
    }

    void profileScreenshots_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("editing");
        // Two widths, two themes and two modes make eight rows, with tags such as "360 Light
        // view".
        for (int width : {360, 1400})
            for (const char *theme : {"Light", "Dark"})
                for (bool editing : {false, true})
                    QTest::addRow("%d %s %s", width, theme, editing ? "edit" : "view") << width << QString::fromLatin1(theme) << editing;
    }
    void profileScreenshots()
    {
        QFETCH(int, width);
        QFETCH(QString, theme);
        QFETCH(bool, editing);
        Data::UserSettings::AddOrUpdateValue(QStringLiteral("Theme"), theme);
        // startAs() is not used because it starts the shell without a size, and the width is what
        // these pictures vary.
        shell.storeSignedIn(shell.site->server().customer());
        QVERIFY(shell.start(width, 800));
        QTRY_VERIFY(App::RootPage->ProfilePageButtonVisible());
        QTRY_COMPARE(shell.window()->width(), width);
        UserProfile *page = openProfile(shell.site->server().customer().uid);
        QVERIFY(page);
        if (editing) {
            page->ChangeInfo();
            QTRY_VERIFY_WITH_TIMEOUT(page->ChangeProfilePanelVisible(), Test::LoadTimeoutMs);
            // The tumblers show the stored birthday, 14 July 1990.
            QTRY_COMPARE(shell.find(QStringLiteral("YearTumbler"))->property("currentIndex").toInt(), 90);
            QTRY_COMPARE(shell.find(QStringLiteral("MonthTumbler"))->property("currentIndex").toInt(), 6);
            QTRY_COMPARE(shell.find(QStringLiteral("DayTumbler"))->property("currentIndex").toInt(), 13);
        }
        QQuickItem *avatar = shell.find(QStringLiteral("Avatar"));
        QVERIFY(avatar);
        // The avatar loads on its own schedule, so the picture is taken only after its status has
        // changed to the expected one.
        QTRY_COMPARE_WITH_TIMEOUT(avatar->property("status").toInt(), 1, Test::LoadTimeoutMs);
        QVERIFY(shell.screenshot(QStringLiteral("profile-%1-%2-%3").arg(width).arg(theme.toLower(), editing ? "edit" : "view")));
    }
};

// Supplies main() for the test program. The moc file is included below because a class with
// Q_OBJECT that is defined in a .cpp file needs its generated code in the same translation unit.
QTEST_MAIN(tst_Account)
#include "tst_Account.moc"
