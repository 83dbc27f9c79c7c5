/*
 * Checks an item that shows a user's name, device and avatar and opens that user's profile when
 * tapped. A tap compares the item's user with the signed-in one and, if they differ, navigates the
 * root frame, where the test reads the page type and parameter. The frame and the signed-in user
 * are reached through process-wide state, so they are set up before the tap and cleared after
 * every test and data row.
 */
#include "Controls/ImagingQmlTypes.h"
#include "Controls/UserItem.h"

#include "TestEnvironment.h"
#include "data/AppGlobals.h"
#include "framework/Utils.h"
#include "platform/NavigationFrame.h"
#include "platform/Page.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

using namespace Veltora;
using Controls::UserItem;

class TestUserItem : public QObject
{
    Q_OBJECT

    std::unique_ptr<Platform::NavigationFrame> frame;

private slots:
    void initTestCase()
    {
        Controls::registerImagingQmlTypes();
        // The registry of page types is static and may already hold this one, so it is asked
        // first. The factory gives the frame a bare page to create when a tap navigates.
        if (!Platform::NavigationFrame::isPageTypeRegistered(UserItem::profilePageType()))
            Platform::NavigationFrame::registerPageType(UserItem::profilePageType(),
                                                        [] { return new Platform::Page(UserItem::profilePageType()); });
    }
    void init()
    {
        frame = std::make_unique<Platform::NavigationFrame>();
        Controls::Utils::setRootFrame(frame.get());
    }
    void cleanup()
    {
        // The root frame is withdrawn before the frame is destroyed, so that Utils is not left
        // with a frame that is gone.
        Controls::Utils::setRootFrame(nullptr);
        frame.reset();
        // The user outlives a single row. Without this the "nobody signed in" row would still run
        // as user 7 from the row before it.
        Data::AppGlobals::Current().setCurrentUser(std::nullopt);
    }

    void navigation_data()
    {
        QTest::addColumn<QString>("signedIn"); // empty: nobody
        QTest::addColumn<QString>("author");
        QTest::addColumn<bool>("opens");
        QTest::newRow("another user's line") << "7" << "42" << true;
        QTest::newRow("nobody signed in") << "" << "42" << true;
        QTest::newRow("own line") << "42" << "42" << false;
        QTest::newRow("no author") << "7" << "" << false;
        // Identifiers are compared as text and not as numbers, so 42 and 042 are different users
        // and the profile opens.
        QTest::newRow("compared exactly") << "42" << "042" << true;
    }
    void navigation()
    {
        QFETCH(QString, signedIn);
        QFETCH(QString, author);
        QFETCH(bool, opens);
        if (!signedIn.isEmpty()) {
            Data::CurrentUser user;
            user.ID = signedIn;
            Data::AppGlobals::Current().setCurrentUser(user);
        }
        UserItem item;
        item.setUserID(author);
        // Waits until the tap has been handled completely, so the frame can be read straight
        // afterwards.
        QCoro::waitFor(item.Panel_TappedAsync());
        // Each row starts with a new frame, whose page type is empty until it navigates; an empty
        // string here therefore means that nothing opened.
        QCOMPARE(frame->SourcePageType(), opens ? QStringLiteral("UserProfile") : QString());
        if (opens)
            QCOMPARE(frame->CurrentParameter().toString(), author);
    }

    void emptyValuesKeepWhatIsShown_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("shown");
        // Pairs the property that is set with the one that shows its value. Both are reached by
        // name, so one test body serves all three pairs.
        QTest::newRow("name") << "UserName" << "NameText";
        QTest::newRow("device") << "UserDevice" << "DeviceText";
        QTest::newRow("id") << "UserID" << "PanelTag";
    }
    void emptyValuesKeepWhatIsShown()
    {
        QFETCH(QString, property);
        QFETCH(QString, shown);
        UserItem item;
        const QByteArray p = property.toLatin1();
        const QByteArray s = shown.toLatin1();
        item.setProperty(p, "Иван");
        QCOMPARE(item.property(s).toString(), QString("Иван"));
        // The set property does take the empty text, but the shown one keeps the last value that
        // was not empty: UserName becomes "" while NameText stays "Иван" until "Пётр" arrives.
        item.setProperty(p, "");
        QCOMPARE(item.property(p).toString(), QString());
        QCOMPARE(item.property(s).toString(), QString("Иван"));
        item.setProperty(p, "Пётр");
        QCOMPARE(item.property(s).toString(), QString("Пётр"));
    }

    void avatar()
    {
        UserItem item;
        item.setUserAvatar("http://127.0.0.1/images/avatars/1.png");
        QCOMPARE(item.AvatarSource(), QUrl("http://127.0.0.1/images/avatars/1.png"));
        // Neither text that is no address nor an empty one replaces the avatar; the single check
        // after both calls covers the two cases.
        item.setUserAvatar("not an address");
        item.setUserAvatar("");
        QCOMPARE(item.AvatarSource(), QUrl("http://127.0.0.1/images/avatars/1.png"));
    }

    void qmlComponentLoads()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import Veltora 1.0\nUserItem { userID: \"5\"; userName: \"Анна\"; userDevice: \"Lumia 950\" }",
                          QUrl("qrc:/test/UserItemTest.qml"));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *item = qobject_cast<UserItem *>(object.get());
        QVERIFY(item);
        QCOMPARE(item->NameText(), QString("Анна"));
        // Looks up the inner element by its object name, to prove that the name reaches what is
        // drawn and not only the item's own property.
        auto *name = item->findChild<QObject *>("Name");
        QVERIFY(name);
        QCOMPARE(name->property("text").toString(), QString("Анна"));
    }
};

QTEST_MAIN(TestUserItem)
#include "tst_UserItem.moc"
