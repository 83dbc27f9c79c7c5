// The profile page through what the user touches (the edit button, the fields, the phone list,
// save and back), and what signing in and out changes on the other pages: the edit command of
// one's comments in an open article and the replies counter of the menu.
#include "ShellHarness.h"
#include "Views/Additions/AuthPage.h"
#include "Views/ArticleDetail/ArticleDetail.h"
#include "Views/UserProfile.h"
#include "platform/Http.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace Veltora;
using Views::App;
using Views::UserProfile;

namespace {
const QString SetInfoPath = QStringLiteral("/client/main/set_userinfo.php");
const QString PhonesPath = QStringLiteral("/client/main/get_globals.php");
} // namespace

class tst_Profile : public QObject
{
    Q_OBJECT

    Test::ShellHarness shell;

    UserProfile *profilePage() const { return Test::ShellHarness::current<UserProfile>(); }

    // Signed in at start, the own profile opened from the menu's profile button.
    UserProfile *openOwnProfile()
    {
        shell.signIn();
        if (!shell.start())
            return nullptr;
        if (!QTest::qWaitFor([this] { return App::RootPage->ProfilePageButtonVisible(); }, Test::LoadTimeoutMs))
            return nullptr;
        if (!shell.clickNamed(QStringLiteral("ProfilePageButton")))
            return nullptr;
        UserProfile *page = nullptr;
        (void)QTest::qWaitFor([&] { page = profilePage(); return page && page->ProfileContainerVisible(); },
                              Test::LoadTimeoutMs);
        return page;
    }
    bool shown(const QString &name) const
    {
        QQuickItem *item = shell.find(name);
        return item && item->isVisible();
    }
    bool waitShown(const QString &name) const
    {
        return QTest::qWaitFor([&] { return shown(name); }, Test::LoadTimeoutMs);
    }
    // Replaces a field's text as a user would: a click into it, all of it selected, the new text typed.
    bool retype(const QString &field, const QString &text) const
    {
        if (!shell.typeInto(field, QString()))
            return false;
        shell.press(Qt::Key_A, Qt::ControlModifier);
        for (const QChar ch : text) {
            const QChar upper = ch.toUpper();
            const auto key = upper.unicode() < 0x80 ? Qt::Key(upper.unicode()) : Qt::Key_unknown;
            QTest::sendKeyEvent(QTest::Click, shell.window(), key, QString(ch), Qt::NoModifier);
        }
        return true;
    }
    QString fieldText(const QString &field) const
    {
        QQuickItem *item = shell.find(field);
        return item ? item->property("text").toString() : QString();
    }
    // The server answered that many phone lists to this process.
    struct AnswerCounter
    {
        int answered = 0;
        QMetaObject::Connection connection;
        AnswerCounter()
        {
            connection = QObject::connect(Platform::Http::manager(), &QNetworkAccessManager::finished,
                                          [this](QNetworkReply *reply) {
                                              if (reply->url().path() == PhonesPath)
                                                  ++answered;
                                          });
        }
        ~AnswerCounter() { QObject::disconnect(connection); }
    };

private slots:
    void initTestCase() { Test::ShellHarness::registerTypes(); }
    void init() { QVERIFY(shell.setUp()); }
    void cleanup() { shell.tearDown(); }

    // Edit, back and Edit again while the first phone list is on its way: the first answer fills
    // nothing, and what the user types after the second stays and is what is saved.
    void secondEditKeepsWhatIsTyped()
    {
        UserProfile *page = openOwnProfile();
        QVERIFY(page);
        AnswerCounter answers;
        shell.site->server().setFault(PhonesPath, DevServerFault::delay(2500));
        QVERIFY(shell.clickNamed(QStringLiteral("ChangeInfoButton")));
        QTRY_COMPARE_WITH_TIMEOUT(shell.site->server().journalFor(PhonesPath).size(), 1, Test::LoadTimeoutMs);
        QVERIFY(page->IsEditing());
        QVERIFY(shell.clickNamed(QStringLiteral("BackButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!page->IsEditing() && shown(QStringLiteral("ChangeInfoButton")), Test::LoadTimeoutMs);
        // The second list comes well after the first.
        shell.site->server().setFault(PhonesPath, DevServerFault::delay(6000));
        QVERIFY(shell.clickNamed(QStringLiteral("ChangeInfoButton")));
        QTRY_COMPARE_WITH_TIMEOUT(shell.site->server().journalFor(PhonesPath).size(), 2, Test::LoadTimeoutMs);

        QVERIFY(waitShown(QStringLiteral("NameUser")));
        const QString name = QStringLiteral("Иван из Томска");
        const QString from = QStringLiteral("Томск");
        QVERIFY(retype(QStringLiteral("NameUser"), name));
        QVERIFY(retype(QStringLiteral("FromUser"), from));
        QTRY_COMPARE_WITH_TIMEOUT(answers.answered, 2, Test::LoadTimeoutMs);
        QCOMPARE(fieldText(QStringLiteral("NameUser")), name);
        QCOMPARE(fieldText(QStringLiteral("FromUser")), from);
        QVERIFY(page->Phones().size() > 3);

        QVERIFY(shell.clickNamed(QStringLiteral("SaveInfoButton")));
        QTRY_COMPARE_WITH_TIMEOUT(shell.site->server().journalFor(SetInfoPath).size(), 1, Test::LoadTimeoutMs);
        const auto saved = shell.site->server().journalFor(SetInfoPath).constFirst();
        QCOMPARE(saved.formValue(QStringLiteral("name")), name);
        QCOMPARE(saved.formValue(QStringLiteral("from")), from);
    }

    // The phone chosen from the list is the one saved, also after typing in another field.
    void pickedPhoneIsSaved()
    {
        UserProfile *page = openOwnProfile();
        QVERIFY(page);
        QVERIFY(shell.clickNamed(QStringLiteral("ChangeInfoButton")));
        QVERIFY(waitShown(QStringLiteral("Device")));
        const QStringList phones = page->Phones();
        const int before = page->DeviceSelectedIndex();
        QVERIFY(phones.size() > 3);
        QVERIFY(before >= 0);
        // Two down from the stored model, chosen with the keyboard in the opened list.
        QVERIFY(shell.clickNamed(QStringLiteral("Device")));
        QQuickItem *device = shell.find(QStringLiteral("Device"));
        QTRY_VERIFY_WITH_TIMEOUT(device->property("popup").value<QObject *>()->property("opened").toBool(),
                                 Test::LoadTimeoutMs);
        const bool down = before + 2 < phones.size();
        const int chosen = down ? before + 2 : before - 2;
        for (int i = 0; i < 2; ++i)
            shell.press(down ? Qt::Key_Down : Qt::Key_Up);
        shell.press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(fieldText(QStringLiteral("PhoneModel")), phones.at(chosen), Test::LoadTimeoutMs);
        QCOMPARE(device->property("currentIndex").toInt(), chosen);

        QVERIFY(retype(QStringLiteral("AboutUser"), QStringLiteral("Снимаю на ") + phones.at(chosen)));
        QCOMPARE(device->property("currentText").toString(), phones.at(chosen));
        QVERIFY(shell.clickNamed(QStringLiteral("SaveInfoButton")));
        QTRY_COMPARE_WITH_TIMEOUT(shell.site->server().journalFor(SetInfoPath).size(), 1, Test::LoadTimeoutMs);
        QCOMPARE(shell.site->server().journalFor(SetInfoPath).constFirst().formValue(QStringLiteral("phone")),
                 phones.at(chosen));
        QTRY_VERIFY_WITH_TIMEOUT(page->ProfilePanelVisible() && !page->PBVisible(), Test::LoadTimeoutMs);
        QCOMPARE(page->user()->PhoneModel(), phones.at(chosen));
    }

    // Two saves one right after the other both reach the server, in their order.
    void twoQuickUpdatesInOrder()
    {
        UserProfile *page = openOwnProfile();
        QVERIFY(page);
        const QStringList names{QStringLiteral("Первое имя"), QStringLiteral("Второе имя")};
        for (const QString &name : names) {
            QVERIFY(shell.clickNamed(QStringLiteral("ChangeInfoButton")));
            QVERIFY(waitShown(QStringLiteral("NameUser")));
            QVERIFY(retype(QStringLiteral("NameUser"), name));
            QVERIFY(shell.clickNamed(QStringLiteral("SaveInfoButton")));
            QVERIFY(waitShown(QStringLiteral("ChangeInfoButton")));
        }
        const auto saves = shell.site->server().journalFor(SetInfoPath);
        QCOMPARE(saves.size(), 2);
        QCOMPARE(saves.at(0).formValue(QStringLiteral("name")), names.at(0));
        QCOMPARE(saves.at(1).formValue(QStringLiteral("name")), names.at(1));
        QTRY_COMPARE(fieldText(QStringLiteral("UserName")), names.at(1));
    }

    // Signing out through the profile takes the edit command from one's own comments in the
    // article that is still open behind it.
    void signOutTakesTheEditCommand()
    {
        shell.signIn();
        QVERIFY(shell.start());
        QTRY_VERIFY_WITH_TIMEOUT(App::RootPage->ProfilePageButtonVisible(), Test::LoadTimeoutMs);
        shell.newsPage()->OnItemSelectionChanged(shell.feedArticle(0));
        Views::ArticleDetail *article = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((article = Test::ShellHarness::current<Views::ArticleDetail>()), Test::LoadTimeoutMs);
        const QString uid = shell.site->server().customer().uid;
        auto ownEditable = [&] {
            QList<Data::CommentsSchema *> out;
            for (const auto &c : article->Model()->CommentsModel()->CommentsList())
                if (c && c->UserID() == uid && c->caneditVis() == Data::Visibility::Visible)
                    out << c.data();
            return out;
        };
        auto editShown = [&] {
            int n = 0;
            QList<QQuickItem *> pending{shell.window()->contentItem()};
            while (!pending.isEmpty()) {
                QQuickItem *next = pending.takeLast();
                pending.append(next->childItems());
                if (next->objectName() == QLatin1String("Edit") && next->isVisible())
                    ++n;
            }
            return n;
        };
        QTRY_VERIFY_WITH_TIMEOUT(!ownEditable().isEmpty(), Test::LoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(editShown() > 0, Test::LoadTimeoutMs);

        // The profile opens over the article; signing out there leaves the article as it was.
        QVERIFY(shell.clickNamed(QStringLiteral("ProfilePageButton")));
        QTRY_VERIFY_WITH_TIMEOUT(profilePage() && profilePage()->ProfileContainerVisible(), Test::LoadTimeoutMs);
        QVERIFY(waitShown(QStringLiteral("LogoutButton")));
        QVERIFY(shell.clickNamed(QStringLiteral("LogoutButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!Data::AppGlobals::Current().CurrentUser(), Test::LoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT((article = Test::ShellHarness::current<Views::ArticleDetail>()), Test::LoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(article->Model()->CommentsModel()->CommentsList().size() > 0, Test::LoadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(editShown(), 0, Test::LoadTimeoutMs);
        QVERIFY(ownEditable().isEmpty());
    }

    // The first sign-in of a run shows the replies counter at once, without a restart.
    void firstSignInShowsTheRepliesCounter()
    {
        QVERIFY(shell.start());
        auto *replies = App::RootPage->repliesitem;
        QCOMPARE(replies->CounterVisibility(), Data::Visibility::Collapsed);
        const auto customer = shell.site->server().customer();
        QVERIFY(shell.clickNamed(QStringLiteral("AuthorisePageButton")));
        QTRY_VERIFY_WITH_TIMEOUT(Views::AuthPage::current() && Views::AuthPage::current()->isOpen(), Test::LoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(Views::AuthPage::current()->item()->property("opened").toBool(), Test::LoadTimeoutMs);
        QVERIFY(shell.typeInto(QStringLiteral("txtUser"), customer.login));
        QVERIFY(shell.typeInto(QStringLiteral("txtPassword"), customer.password));
        QVERIFY(shell.clickNamed(QStringLiteral("PrimaryButton")));
        QTRY_VERIFY_WITH_TIMEOUT(App::RootPage->ProfilePageButtonVisible(), Test::LoadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(replies->CounterVisibility(), Data::Visibility::Visible, Test::LoadTimeoutMs);
        QCOMPARE(replies->Counter(), shell.site->server().unreadReplies(customer.uid));
        QQuickItem *entry = shell.find(QStringLiteral("MenuEntry_RepliesList"));
        QVERIFY(entry);
        QQuickItem *counter = Test::ShellHarness::findIn(entry, QStringLiteral("Counter"));
        QVERIFY(counter);
        QTRY_VERIFY(counter->isVisible());
    }
};

QTEST_MAIN(tst_Profile)
#include "tst_Profile.moc"
