// The settings page in the real shell: the column rule on a narrow window, the theme switch and
// its restart, the reply-notification switch, and screenshots of every sub-page.
#include "ShellHarness.h"
#include "Views/Settings.h"
#include "Views/SettingsPages/NotificationsPage.h"
#include "Views/SettingsPages/PersonalizationPage.h"
#include "data/UserSettings.h"
#include "platform/Icons.h"

using namespace Veltora;
using Views::App;
using Views::Settings;

class tst_Settings : public QObject
{
    Q_OBJECT

    Test::ShellHarness shell;
    QList<bool> registrations; // the unreg argument of each call
    // Completion callbacks held back by recordRegistrations(true). A test calls them itself, which
    // lets it look at the page while a registration is still running.
    QList<std::function<void()>> pendingCallbacks;

    Settings *openSettings()
    {
        shell.frame()->Navigate(QStringLiteral("Settings"));
        // The result of the wait is dropped, since the pointer tells the same: it is what the last
        // try found, null if another page is shown. Callers verify it.
        Settings *page = nullptr;
        (void)QTest::qWaitFor([&] { page = qobject_cast<Settings *>(shell.frame()->Content()); return page && page->Item(); },
                        Test::LoadTimeoutMs);
        return page;
    }
    template<class T>
    T *choose(Settings *page, const QString &pageType)
    {
        // Looks the entry up by its page type, so the tests do not depend on the menu's order. An
        // unknown type selects nothing, and the wait below then sees whatever the inner frame
        // already shows.
        for (int i = 0; i < page->ViewModel()->MenuItems().count(); ++i)
            if (page->ViewModel()->MenuItems().at(i)->PageType() == pageType)
                page->ListBox_SelectionChanged(i);
        T *sub = nullptr;
        (void)QTest::qWaitFor([&] { sub = qobject_cast<T *>(page->RightFrame()->Content()); return sub && sub->Item(); },
                        Test::LoadTimeoutMs);
        return sub;
    }
    // Puts a recorder in place of the registration handler. It must be called after shell.start(),
    // because the application installs its own handler there and would replace this one.
    void recordRegistrations(bool holdCallbacks)
    {
        Data::ShellServices::setRegisterDeviceHandler([this, holdCallbacks](bool unreg, std::function<void()> done) {
            registrations.append(unreg);
            // A caller may pass no callback; the call is still recorded, but there is nothing to
            // hold or run.
            if (!done)
                return;
            if (holdCallbacks)
                pendingCallbacks.append(done);
            else
                done();
        });
    }

private slots:
    void initTestCase() { Test::ShellHarness::registerTypes(); }
    void init()
    {
        QVERIFY(shell.setUp());
        // The lists are members of the one test object and would otherwise carry the calls of the
        // previous row into the next.
        registrations.clear();
        pendingCallbacks.clear();
    }
    void cleanup() { shell.tearDown(); }

    void menu()
    {
        QVERIFY(shell.start());
        Settings *page = openSettings();
        QVERIFY(page);
        auto &items = page->ViewModel()->MenuItems();
        QCOMPARE(items.count(), 4);
        const QList<std::tuple<int, QString, QString>> expected = {
            {0xE771, QStringLiteral("Персонализация"), QStringLiteral("PersonalizationPage")},
            {0xECA5, QStringLiteral("Плитки"), QStringLiteral("TilesPage")},
            {0xED0D, QStringLiteral("Уведомления"), QStringLiteral("NotificationsPage")},
            {0xE946, QStringLiteral("О программе"), QStringLiteral("AboutPage")},
        };
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(items.at(i)->Glyph(), std::get<0>(expected[i]));
            QCOMPARE(items.at(i)->Title(), std::get<1>(expected[i]));
            QCOMPARE(items.at(i)->PageType(), std::get<2>(expected[i]));
            // A glyph without a known icon name would leave the entry without its picture, so each
            // code also has to be found in the icon table.
            QVERIFY(!Platform::Icons::nameForGlyph(items.at(i)->Glyph()).isEmpty());
        }
        // Choosing an entry highlights it; choosing it again shows it again.
        QVERIFY(choose<Views::TilesPage>(page, QStringLiteral("TilesPage")));
        QCOMPARE(page->ViewModel()->HighlightedPageType(), QStringLiteral("TilesPage"));
        // The selection is emptied once the page is shown, and the highlight goes by page type
        // instead. That is why the same entry can be chosen a second time.
        QVERIFY(!page->ViewModel()->SelectedMenuItem());
        // Index 1 is the tiles page again. One more entry on the back stack proves that the inner
        // frame really navigated, as the page type alone would look the same.
        const int depth = page->RightFrame()->BackStackDepth();
        page->ListBox_SelectionChanged(1);
        QTRY_COMPARE(page->RightFrame()->BackStackDepth(), depth + 1);
        QCOMPARE(page->ViewModel()->HighlightedPageType(), QStringLiteral("TilesPage"));
        // An unknown page in the inner frame is logged, the application goes on.
        QVERIFY(!page->RightFrame()->Navigate(QStringLiteral("NoSuchPage")));
    }

    void narrowWindowBack()
    {
        QVERIFY(shell.start(400, 760));
        QTRY_COMPARE(shell.window()->width(), 400);
        Settings *page = openSettings();
        QVERIFY(page);
        // On a narrow window the left column is either the full width, with only the menu visible,
        // or 0, with only the sub-page visible. CanClosePage() is true just when the menu is
        // visible.
        QCOMPARE(page->LeftColumn(), 400.0);
        QVERIFY(page->CanClosePage());
        QVERIFY(choose<Views::AboutPage>(page, QStringLiteral("AboutPage")));
        QCOMPARE(page->LeftColumn(), 0.0);
        QVERIFY(!page->CanClosePage());
        // Back shows the menu again and stays on the page.
        QVERIFY(Platform::SystemNavigationManager::instance().RequestBack());
        // Back was used up by the settings page itself: the menu returns and the highlight goes,
        // while the outer frame does not move.
        QCOMPARE(page->LeftColumn(), 400.0);
        QVERIFY(page->CanClosePage());
        QVERIFY(page->ViewModel()->HighlightedPageType().isEmpty());
        QCOMPARE(shell.frame()->SourcePageType(), QStringLiteral("Settings"));
        // Widened with the menu shown: the column keeps its width; with a sub-page only, the menu comes back.
        QVERIFY(choose<Views::AboutPage>(page, QStringLiteral("AboutPage")));
        shell.window()->resize(1000, 760);
        // At 1000 wide both parts fit, and the menu gets its fixed 300. Narrowed to 400 again with
        // a sub-page open, the sub-page wins and the column goes back to 0.
        QTRY_COMPARE(page->LeftColumn(), 300.0);
        QVERIFY(page->CanClosePage());
        shell.window()->resize(400, 760);
        QTRY_COMPARE(page->LeftColumn(), 0.0);
        QVERIFY(!page->CanClosePage());
        // Two steps are needed from here: the first Back returns from the sub-page to the menu,
        // the second leaves the settings for the feed.
        QVERIFY(Platform::SystemNavigationManager::instance().RequestBack());
        QVERIFY(Platform::SystemNavigationManager::instance().RequestBack());
        QTRY_COMPARE(shell.frame()->SourcePageType(), QStringLiteral("NewsList"));
    }

    void themeSwitchAndRestart_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::newRow("dark") << "Dark";
        QTest::newRow("light") << "Light";
    }
    void themeSwitchAndRestart()
    {
        QFETCH(QString, choice);
        const bool dark = choice == QLatin1String("Dark");
        QVERIFY(shell.start());
        Settings *page = openSettings();
        QVERIFY(page);
        auto *personal = choose<Views::PersonalizationPage>(page, QStringLiteral("PersonalizationPage"));
        QVERIFY(personal);
        // Nothing chosen yet: the theme in effect, the system's (light offscreen), shows checked.
        QVERIFY(personal->LightChecked() && !personal->DarkChecked());
        QVERIFY(shell.clickNamed(dark ? QStringLiteral("DarkTheme") : QStringLiteral("LightTheme")));
        // The click arrives through the event loop, so the first check waits; the ones after it
        // expect the setting, the theme and the root element to have changed together.
        QTRY_COMPARE(personal->DarkChecked(), dark);
        QCOMPARE(personal->LightChecked(), !dark);
        QCOMPARE(Data::UserSettings::GetValue(QStringLiteral("Theme")).toString(), choice);
        QCOMPARE(Platform::Theme::instance().IsDark(), dark);
        const int expected = int(dark ? Platform::ElementTheme::Dark : Platform::ElementTheme::Light);
        QCOMPARE(Controls::ThemeProxyClass::instance().Theme(), expected);
        QCOMPARE(App::RootPage->RootGrid()->property("appTheme").toInt(), expected);

        // After a restart the stored theme is in effect and its button is checked.
        shell.stopApp();
        // Both theme objects are singletons and outlive the stopped application. They are set back
        // to their defaults, so that the theme found after the second start can only come from the
        // stored setting.
        Platform::Theme::instance().setRequestedTheme(Platform::ElementTheme::Default);
        Controls::ThemeProxyClass::instance().setTheme(0);
        QVERIFY(shell.start());
        QCOMPARE(Platform::Theme::instance().IsDark(), dark);
        QCOMPARE(Controls::ThemeProxyClass::instance().Theme(), expected);
        // The page pointers from before belong to the stopped application, so both are fetched
        // again.
        page = openSettings();
        personal = choose<Views::PersonalizationPage>(page, QStringLiteral("PersonalizationPage"));
        QVERIFY(personal);
        QCOMPARE(personal->DarkChecked(), dark);
        QCOMPARE(personal->LightChecked(), !dark);
        QQuickItem *button = shell.find(dark ? QStringLiteral("DarkTheme") : QStringLiteral("LightTheme"));
        QVERIFY(button && button->property("checked").toBool());
    }

    void notificationsSwitch_data()
    {
        QTest::addColumn<bool>("stored"); // the "SetRep" before the visit; absent when false
        QTest::addColumn<QList<bool>>("toggles");
        QTest::addColumn<QList<bool>>("expected"); // unreg of each registration call, leave included
        QTest::newRow("a visit alone") << false << QList<bool>{} << QList<bool>{};
        QTest::newRow("a visit alone, switched on before") << true << QList<bool>{} << QList<bool>{};
        // Each toggle sends one call, and leaving sends another only if the switch ends up
        // different from the start of the visit. Switched on gives {false, false}; on and off
        // again gives {false, true}, with nothing added on leaving.
        QTest::newRow("switched on") << false << QList<bool>{true} << QList<bool>{false, false};
        QTest::newRow("switched off") << true << QList<bool>{false} << QList<bool>{true, true};
        QTest::newRow("on and off again") << false << QList<bool>{true, false} << QList<bool>{false, true};
    }
    void notificationsSwitch()
    {
        QFETCH(bool, stored);
        QFETCH(QList<bool>, toggles);
        QFETCH(QList<bool>, expected);
        if (stored)
            Data::UserSettings::AddOrUpdateValue(QStringLiteral("SetRep"), true);
        // The switch is enabled only for a signed-in user; the test below covers the other case.
        shell.storeSignedIn(shell.site->server().customer());
        QVERIFY(shell.start());
        // In place of the push channel's (the application installs that one at start).
        recordRegistrations(true);
        // The sign-in finishes after the start. Opening the settings earlier could show the switch
        // still disabled.
        QTRY_VERIFY(App::RootPage->ProfilePageButtonVisible());
        Settings *page = openSettings();
        auto *notifications = choose<Views::NotificationsPage>(page, QStringLiteral("NotificationsPage"));
        QVERIFY(notifications);
        QCOMPARE(notifications->RepliesOn(), stored);
        QVERIFY(notifications->RepliesEnabled());
        QQuickItem *toggle = shell.find(QStringLiteral("RepliesToggle"));
        QVERIFY(toggle);
        QTRY_COMPARE(toggle->property("checked").toBool(), stored);
        QVERIFY(registrations.isEmpty()); // loading the stored value sends nothing
        for (bool on : toggles) {
            QVERIFY(shell.clickNamed(QStringLiteral("RepliesToggle")));
            QTRY_COMPARE(notifications->RepliesOn(), on);
            QCOMPARE(Data::UserSettings::GetValue(QStringLiteral("SetRep")).toBool(), on);
            // The value is kept in two places, the stored setting and the global state, and both
            // have to follow the switch at once, before the registration has finished.
            QCOMPARE(Data::AppGlobals::Current().SetRep(), on);
            // Disabled until the registration is done.
            QVERIFY(!notifications->RepliesEnabled());
            QTRY_VERIFY(!toggle->isEnabled());
            // Exactly one call may be pending. takeFirst() removes the callback before it runs, so
            // the count is 1 again in the next round.
            QCOMPARE(pendingCallbacks.size(), 1);
            pendingCallbacks.takeFirst()();
            QVERIFY(notifications->RepliesEnabled());
            QTRY_VERIFY(toggle->isEnabled());
        }
        // Leaving the settings.
        shell.frame()->Navigate(QStringLiteral("NewsList"), QVariant::fromValue(Data::PageConfig{}));
        QTRY_COMPARE(shell.frame()->SourcePageType(), QStringLiteral("NewsList"));
        // Order matters here: the calls of the toggles come first, the one made on leaving last.
        QCOMPARE(registrations, expected);
    }

    void notificationsSignedOut()
    {
        QVERIFY(shell.start());
        recordRegistrations(false);
        Settings *page = openSettings();
        auto *notifications = choose<Views::NotificationsPage>(page, QStringLiteral("NotificationsPage"));
        QVERIFY(notifications);
        QVERIFY(!notifications->RepliesEnabled());
        QTRY_VERIFY(!shell.find(QStringLiteral("RepliesToggle"))->isEnabled());
        // The handler is called directly, since a disabled switch takes no click. Even then
        // nothing may be stored while nobody is signed in.
        notifications->RepliesToggle_Toggled(true);
        QVERIFY(!Data::UserSettings::Contains(QStringLiteral("SetRep")));
        shell.frame()->GoBack();
        QTRY_COMPARE(shell.frame()->SourcePageType(), QStringLiteral("NewsList"));
        QVERIFY(registrations.isEmpty());
    }

    void screenshots_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("theme");
        // Makes four rows, named like "360 Light", from two widths and two themes.
        for (int width : {360, 1400})
            for (const char *theme : {"Light", "Dark"})
                QTest::addRow("%d %s", width, theme) << width << QString::fromLatin1(theme);
    }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(QString, theme);
        // Written before the start for the same reason as in a restart: the application reads the
        // stored theme when it comes up.
        Data::UserSettings::AddOrUpdateValue(QStringLiteral("Theme"), theme);
        shell.storeSignedIn(shell.site->server().customer());
        QVERIFY(shell.start(width, 760));
        QTRY_COMPARE(shell.window()->width(), width);
        Settings *page = openSettings();
        QVERIFY(page);
        const QString suffix = QStringLiteral("%1-%2").arg(width).arg(theme.toLower());
        QVERIFY(shell.screenshot(QStringLiteral("settings-menu-") + suffix));
        const QStringList pages = {QStringLiteral("PersonalizationPage"), QStringLiteral("TilesPage"),
                                   QStringLiteral("NotificationsPage"), QStringLiteral("AboutPage")};
        for (const QString &type : pages) {
            QVERIFY(choose<Platform::Page>(page, type));
            // choose() is asked for the base class Page here, which any sub-page satisfies, also
            // the one shown before. Only this check makes sure that the wanted page has arrived.
            QTRY_COMPARE(page->RightFrame()->SourcePageType(), type);
            QTRY_VERIFY(page->RightFrame()->Content()->Item()->isVisible());
            QVERIFY(shell.screenshot(QStringLiteral("settings-%1-%2").arg(type, suffix)));
            // On a narrow window the sub-page covers the menu, so Back brings the menu up again
            // before the next entry is chosen. On the wide one both are visible, and Back would
            // leave the settings.
            if (width < Settings::WideWidth)
                QVERIFY(Platform::SystemNavigationManager::instance().RequestBack());
        }
    }
};

QTEST_MAIN(tst_Settings)
#include "tst_Settings.moc"
