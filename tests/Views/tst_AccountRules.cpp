// The sign-in, profile and settings rules that need no window: the button and answer rules of
// the login dialog, the birthday text, the own-profile test, the settings column rule.
#include "Views/Additions/AuthPage.h"
#include "Views/Settings.h"
#include "Views/UserProfile.h"
#include "data/AppGlobals.h"
#include "platform/FormEncoder.h"

#include <QTest>
#include <QUrlQuery>

using namespace Veltora;
using Views::AuthPage;
using Views::Settings;
using Views::UserProfile;

// The slots mostly call static functions with plain values, so sizes, dates and replies come in as
// table rows. Only scrollBarRule and selectedPageType build a page, and only ownProfile needs a
// signed-in user.
class tst_AccountRules : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every data row. Otherwise the "signed out" row of ownProfile would still find
    // user 1001 from the row before it.
    void cleanup() { Data::AppGlobals::Current().setCurrentUser(std::nullopt); }

    void notEmpty_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        // A null QString and an empty one are distinct states in Qt, so both are tried.
        QTest::newRow("null") << QString() << false;
        QTest::newRow("empty") << QString("") << false;
        QTest::newRow("spaces") << "   " << false;
        // The no-break space lies outside ASCII, but Qt counts it as white space, so a field
        // filled with it is still blank.
        QTest::newRow("tabs, breaks, no-break space") << QString("\t\r\n") + QChar(0x00A0) << false;
        QTest::newRow("a letter among spaces") << "  a  " << true;
        QTest::newRow("inner space") << "a b" << true;
    }
    void notEmpty()
    {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(AuthPage::notEmpty(text), expected);
    }

    void userFromResponse_data()
    {
        QTest::addColumn<QString>("authCode");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("userType");
        // The code is an identifier and a token joined by "::". This one splits into ID 1001 and
        // Password c7f3, and a type other than "moderator" gives user type 0.
        QTest::newRow("id and token") << "1001::c7f3" << "customer" << true << "1001" << "c7f3" << 0;
        QTest::newRow("moderator") << "1002::9b1e" << "moderator" << true << "1002" << "9b1e" << 1;
        // The type is compared with its case, so "Moderator" still signs in but only as user type
        // 0.
        QTest::newRow("moderator in capitals") << "1002::9b1e" << "Moderator" << true << "1002" << "9b1e" << 0;
        QTest::newRow("no ::") << "1001" << "" << false << "" << "" << 0;
        QTest::newRow("nothing after ::") << "1001::" << "" << false << "" << "" << 0;
        // There must be exactly two parts. Three parts are refused as a whole and not cut at the
        // first separator.
        QTest::newRow("two ::") << "1001::a::b" << "" << false << "" << "" << 0;
        QTest::newRow("empty") << "" << "" << false << "" << "" << 0;
        QTest::newRow("no id") << "::token" << "" << false << "" << "" << 0;
    }
    void userFromResponse()
    {
        QFETCH(QString, authCode);
        QFETCH(QString, type);
        QFETCH(bool, signedIn);
        QFETCH(QString, id);
        QFETCH(QString, password);
        QFETCH(int, userType);
        Data::LoginResponse reply;
        reply.auth_code = authCode;
        reply.type = type;
        reply.name = QStringLiteral("Иван");
        reply.avatar = QStringLiteral("http://x/a.png");
        const auto user = AuthPage::userFromResponse(reply);
        QCOMPARE(user.has_value(), signedIn);
        // Rows without a user end here; their id, password and type columns are only there to fill
        // the table.
        if (!user)
            return;
        QCOMPARE(user->ID, id);
        QCOMPARE(user->Password, password);
        QCOMPARE(int(user->UserType), userType);
        QCOMPARE(user->Name, reply.name);
        QCOMPARE(user->Avatar, reply.avatar);
        // The reply set up above carries no reply count, so the new user starts with an empty one.
        QVERIFY(user->RepliesCount.isEmpty());
    }

    // Encoded once here and once as a form: decoding twice gives the typed text back.
    void loginFieldsDecodeTwice_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "ivan_petrov";
        // These characters all have a meaning in a form body or in percent encoding. The part
        // "d%e" becomes "d%25e" in loginFields and "d%2525e" in the body, so each decoding takes
        // off one layer.
        QTest::newRow("signs") << "a+b&c=d%e f#";
        QTest::newRow("Cyrillic") << "Страж#2026";
    }
    void loginFieldsDecodeTwice()
    {
        QFETCH(QString, value);
        const auto fields = AuthPage::loginFields(value, value);
        // The order matters as well as the names: the user name comes first and the password
        // second.
        QCOMPARE(fields.size(), 2);
        QCOMPARE(fields[0].first, QStringLiteral("username"));
        QCOMPARE(fields[1].first, QStringLiteral("password"));
        const QByteArray body = Platform::encodeForm(fields);
        // A form body writes a space as a plus, which QUrlQuery does not turn back, so that is
        // done before parsing.
        const QUrlQuery form(QString::fromLatin1(body).replace(QLatin1Char('+'), QLatin1Char(' ')));
        const QString once = form.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded);
        // After one decoding the text is still percent-encoded and thus plain ASCII, so toLatin1()
        // loses nothing even for the Cyrillic row.
        QCOMPARE(QUrl::fromPercentEncoding(once.toLatin1()), value);
    }

    void scrollBarRule_data()
    {
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("always");
        QTest::newRow("399") << 399.0 << true;
        // Guards against rounding: 399.5 rounded to a whole number would be 400 and fall on the
        // other side of the limit.
        QTest::newRow("399.5") << 399.5 << true;
        QTest::newRow("400") << 400.0 << false;
        QTest::newRow("900") << 900.0 << false;
    }
    void scrollBarRule()
    {
        QFETCH(double, height);
        QFETCH(bool, always);
        AuthPage page;
        // First puts the page on the opposite side of the limit, so that the row passes only if
        // the second call really changes the value. For 399 the page is at 900 before, for 400 it
        // is at 100.
        page.ContDial_SizeChanged(always ? 900 : 100);
        page.ContDial_SizeChanged(height);
        QCOMPARE(page.VerticalScrollBarAlwaysVisible(), always);
    }

    void birthday_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QDate>("picked"); // invalid: not moved
        QTest::addColumn<QDate>("shown");
        QTest::addColumn<QString>("sent");
        // A fixed day is passed in as today, which keeps the result independent of the clock. It
        // must equal the day used in birthday(), as some rows expect it as the shown date.
        const QDate today(2026, 12, 27);
        // The picker has to show some date and shows today, but an untouched picker sends the
        // empty text, so no birthday is made up.
        QTest::newRow("empty, untouched") << "" << QDate() << today << "";
        QTest::newRow("empty, picked") << "" << QDate(1999, 1, 2) << today << "02.01.1999";
        QTest::newRow("stored, untouched") << "14.07.1990" << QDate() << QDate(1990, 7, 14) << "14.07.1990";
        QTest::newRow("stored, picked") << "14.07.1990" << QDate(1990, 7, 15) << QDate(1990, 7, 14) << "15.07.1990";
        // Text in another form cannot be shown as a date, so the picker falls back to today, yet
        // the stored text is sent back unchanged unless a date is picked.
        QTest::newRow("another form, untouched") << "1990-07-14" << QDate() << today << "1990-07-14";
        // It has the right form, but February has no 31st, so it is treated like text that cannot
        // be read.
        QTest::newRow("not a date") << "31.02.1990" << QDate() << today << "31.02.1990";
    }
    void birthday()
    {
        QFETCH(QString, stored);
        QFETCH(QDate, picked);
        QFETCH(QDate, shown);
        QFETCH(QString, sent);
        const QDate today(2026, 12, 27);
        const QDate start = UserProfile::birthDateFor(stored, today);
        QCOMPARE(start, shown);
        // An invalid picked date stands for an untouched picker: the start date is then passed
        // along with false, and the stored text must win over it.
        QCOMPARE(UserProfile::birthText(stored, picked.isValid() ? picked : start, picked.isValid()), sent);
    }

    void ownProfile_data()
    {
        QTest::addColumn<QString>("signedIn"); // empty: nobody
        QTest::addColumn<QString>("uid");
        QTest::addColumn<bool>("own");
        QTest::newRow("same id") << "1001" << "1001" << true;
        QTest::newRow("another id") << "1001" << "1002" << false;
        // "10011" begins with "1001", so this row fails if only the start of the identifier is
        // compared.
        QTest::newRow("a longer id") << "1001" << "10011" << false;
        QTest::newRow("signed out") << "" << "1001" << false;
    }
    void ownProfile()
    {
        QFETCH(QString, signedIn);
        QFETCH(QString, uid);
        QFETCH(bool, own);
        // For an empty column nobody is signed in, which relies on cleanup() having cleared the
        // user.
        if (!signedIn.isEmpty()) {
            Data::CurrentUser user;
            user.ID = signedIn;
            user.Password = QStringLiteral("t");
            Data::AppGlobals::Current().setCurrentUser(user);
        }
        QCOMPARE(UserProfile::isOwnProfile(uid), own);
    }

    void openingLayout_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("left");
        // Below 600 the menu column takes the whole width, so 599 gives 599. From 600 on it has a
        // fixed width of 300, whatever the window measures.
        QTest::newRow("599: the menu alone") << 599.0 << 599.0;
        QTest::newRow("600: wide") << 600.0 << 300.0;
        QTest::newRow("1400") << 1400.0 << 300.0;
    }
    void openingLayout()
    {
        QFETCH(double, width);
        QFETCH(double, left);
        // The parentheses around the expected layout keep the comma inside its braces from being
        // read as a macro separator.
        QCOMPARE(Settings::openingLayout(width), (Settings::Layout{left, true}));
    }

    void sizeChangedLayout_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("leftBefore");
        QTest::addColumn<bool>("subPage");
        QTest::addColumn<double>("left");
        QTest::addColumn<bool>("canClose");
        // A left width of 0 means that the sub-page covered the menu. When the window becomes wide
        // the menu returns at 300.
        QTest::newRow("wide, sub-page only before") << 800.0 << 0.0 << true << 300.0 << true;
        // Only a width of 0 is replaced on widening; any other width is kept, so 420 stays 420 and
        // does not drop to 300.
        QTest::newRow("wide, narrow menu before keeps its width") << 800.0 << 420.0 << true << 420.0 << true;
        QTest::newRow("wide, empty frame") << 600.0 << 300.0 << false << 300.0 << true;
        // Below 600 there is room for one column. An open sub-page gets it, so the menu shrinks to
        // 0 and canClose turns false.
        QTest::newRow("narrow with a sub-page") << 599.0 << 300.0 << true << 0.0 << false;
        // With no sub-page to show, the menu takes the whole 420 instead.
        QTest::newRow("narrow, empty frame") << 420.0 << 300.0 << false << 420.0 << true;
    }
    void sizeChangedLayout()
    {
        QFETCH(double, width);
        QFETCH(double, leftBefore);
        QFETCH(bool, subPage);
        QFETCH(double, left);
        QFETCH(bool, canClose);
        QCOMPARE(Settings::sizeChangedLayout(width, leftBefore, subPage, true), (Settings::Layout{left, canClose}));
    }

    void backLayout_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("leftBefore");
        QTest::addColumn<bool>("taken");
        // Back is used up by the page only when the window is narrow and the menu is hidden. At
        // 400 with a left width of 0 it brings the menu back at full width, giving {400, true}.
        QTest::newRow("narrow, sub-page only") << 400.0 << 0.0 << true;
        QTest::newRow("narrow, menu shown") << 400.0 << 400.0 << false;
        // In a wide window the left width plays no part: even 0 does not make the page take the
        // back request.
        QTest::newRow("wide") << 800.0 << 0.0 << false;
    }
    void backLayout()
    {
        QFETCH(double, width);
        QFETCH(double, leftBefore);
        QFETCH(bool, taken);
        const auto back = Settings::backLayout(width, leftBefore);
        // An empty optional means that the page leaves the back request to others, so the layout
        // is only read when there is one.
        QCOMPARE(back.has_value(), taken);
        if (back)
            QCOMPARE(*back, (Settings::Layout{width, true}));
    }

    void selectedPageType()
    {
        Settings page;
        auto *model = page.ViewModel();
        int changes = 0;
        // Connected once the page is built, so signals sent during its construction are not
        // counted.
        connect(model, &Views::SettingsViewModel::SelectedPageTypeChanged, this, [&] { ++changes; });
        model->setSelectedPageType(QStringLiteral("NotificationsPage"));
        // Setting the type by name also moves the menu selection, here to the third entry.
        QCOMPARE(model->SelectedMenuItem(), model->MenuItems().at(2).data());
        QCOMPARE(changes, 1);
        model->setSelectedPageType(QStringLiteral("NotificationsPage"));
        QCOMPARE(changes, 1);
        // An unknown type does not keep the previous choice: it clears both the selected entry and
        // the stored type, and that counts as the second change.
        model->setSelectedPageType(QStringLiteral("Nothing"));
        QVERIFY(!model->SelectedMenuItem());
        QVERIFY(model->SelectedPageType().isEmpty());
        QCOMPARE(changes, 2);
    }
};

QTEST_MAIN(tst_AccountRules)
#include "tst_AccountRules.moc"
