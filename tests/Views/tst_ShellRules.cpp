// Rules of the shell stated as numbers and orders: item sizes, menu addresses, the back order.
#include "App.h"
#include "MainPage.h"
#include "Views/NewsList.h"
#include "Controls/PullToRefresh/PullToRefreshListView.h"
#include "Views/PageAddress.h"
#include "platform/ServerAddress.h"

#include <QTest>

using namespace Veltora::Views;

// The rules under test are static functions called with plain values, so no page, list or window
// is built. Each data table lists the inputs with the expected result, and the test function of
// the same name runs once per row.
class tst_ShellRules : public QObject
{
    Q_OBJECT
private slots:
    // From 900 up the item width is (width - 62) / columns: 1338 / 4 = 334.5 at 1400. Below that
    // the desktop takes off 14, so 600 gives 586 / 2 = 293, and the phone adds 10, so 600 gives
    // 610 / 2 = 305. Columns change at 600, 900 and 1400, and the rows sit on both sides of these
    // widths.
    void itemSizes_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("phone");
        QTest::addColumn<double>("visible");
        QTest::addColumn<QString>("style");
        QTest::addColumn<double>("itemWidth");
        QTest::addColumn<double>("itemHeight");
        QTest::addColumn<double>("marginLeft");
        QTest::newRow("1400 four columns") << 1400.0 << false << 1400.0 << "GridViewItemBig" << 334.5 << 260.0 << 12.0;
        QTest::newRow("1399.5 three columns") << 1399.5 << false << 1399.5 << "GridViewItemBig" << (1399.5 - 62) / 3 << 260.0 << 12.0;
        QTest::newRow("900 desktop") << 900.0 << false << 900.0 << "GridViewItemBig" << 838.0 / 3 << 260.0 << 12.0;
        QTest::newRow("600 desktop two columns") << 600.0 << false << 600.0 << "GridViewItemBig" << 293.0 << 260.0 << 12.0;
        QTest::newRow("600 phone two columns") << 600.0 << true << 600.0 << "GridViewItemSmall1" << 305.0 << 260.0 << -10.0;
        QTest::newRow("899 desktop") << 899.0 << false << 899.0 << "GridViewItemBig" << 442.5 << 260.0 << 12.0;
        // The visible width differs from the width here, and the result follows the width: (899 +
        // 10) / 2 = 454.5, where 899.6 would give 454.8.
        QTest::newRow("899 phone") << 899.0 << true << 899.6 << "GridViewItemSmall1" << 454.5 << 260.0 << -10.0;
        // With a single column the height follows the item width at 16:9 instead of staying at
        // 260: 585 * 9 / 16 = 329.0625. The phone row below works the same way, 370 * 9 / 16 =
        // 208.125.
        QTest::newRow("599 desktop") << 599.0 << false << 599.0 << "GridViewItemBig" << 585.0 << 329.0625 << 12.0;
        QTest::newRow("360 phone") << 360.0 << true << 360.0 << "GridViewItemSmall1" << 370.0 << 208.125 << -10.0;
    }
    void itemSizes()
    {
        QFETCH(double, width);
        QFETCH(bool, phone);
        QFETCH(double, visible);
        QFETCH(QString, style);
        QFETCH(double, itemWidth);
        QFETCH(double, itemHeight);
        QFETCH(double, marginLeft);
        const ItemLayout layout = ArticleListPage::computeItemLayout(width, phone, visible, QString());
        QCOMPARE(layout.containerStyle, style);
        // QCOMPARE compares doubles with a small relative tolerance, so thirds such as 838 / 3
        // need not match to the last bit.
        QCOMPARE(layout.itemWidth, itemWidth);
        QCOMPARE(layout.itemHeight, itemHeight);
        QCOMPARE(layout.marginLeft, marginLeft);
    }

    // Signed out, the news address leaves the uid parameter out, while favorites and replies keep
    // it with an empty value. Both forms are expected as they stand.
    void menuAddresses_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("news");
        QTest::addColumn<QString>("favorites");
        QTest::addColumn<QString>("replies");
        QTest::newRow("nobody") << QString() << QString() << false << "/client/main/get_all.php?isuwp=1"
                                << "/client/main/get_favorites.php?isuwp=1&uid=" << "/client/main/get_replist.php?uid=";
        // The id 7 is known here, yet it must not appear in the addresses: without a password the
        // result equals that of nobody at all.
        QTest::newRow("id without password counts as signed out")
            << "7" << QString() << false << "/client/main/get_all.php?isuwp=1" << "/client/main/get_favorites.php?isuwp=1&uid="
            << "/client/main/get_replist.php?uid=";
        // Signed in, the replies address changes from uid to auth_code, built as id::token. "+"
        // and "/" in the token become %2B and %2F; a bare "+" in a query is commonly read as a
        // space, which would spoil the token. The "::" stays as it is.
        QTest::newRow("signed in, token percent-encoded")
            << "7" << "a+b/c" << true << "/client/main/get_all.php?isuwp=1&uid=7" << "/client/main/get_favorites.php?isuwp=1&uid=7"
            << "/client/main/get_replist.php?auth_code=7::a%2Bb%2Fc";
    }
    void menuAddresses()
    {
        QFETCH(QString, id);
        QFETCH(QString, password);
        QFETCH(bool, signedIn);
        QFETCH(QString, news);
        QFETCH(QString, favorites);
        QFETCH(QString, replies);
        std::optional<Veltora::Data::CurrentUser> user;
        // A null id in the table means no user object at all, which is a different input from a
        // user whose password is missing.
        if (!id.isNull()) {
            user = Veltora::Data::CurrentUser{};
            user->ID = id;
            user->Password = password;
        }
        const auto urls = MainPage::menuUrls(user);
        QCOMPARE(urls.signedIn, signedIn);
        QCOMPARE(urls.news, news);
        QCOMPARE(urls.comments, QStringLiteral("/client/main/get_commentlist.php?isuwp=1"));
        QCOMPARE(urls.favorites, favorites);
        QCOMPARE(urls.replies, replies);
    }

    // Rows set several conditions at once, so each one shows which wins. A page that can't close
    // or is being edited comes first, then the viewer, then the pane, then the frame. Full screen
    // counts before the viewer just for the hardware button.
    void backOrder_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("canClose");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("viewer");
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<bool>("pane");
        QTest::addColumn<bool>("canGoBack");
        QTest::addColumn<bool>("hardware");
        // The enum is passed as an int, so the table needs no metatype for it and a failed
        // comparison prints the number.
        QTest::addColumn<int>("action");
        // The viewer and the pane are both open here and the frame could go back, yet the page
        // keeps the press for itself.
        QTest::newRow("settings sub-page") << "Settings" << false << false << true << false << true << true << false << int(BackAction::HandledOnly);
        QTest::newRow("settings closable goes on") << "Settings" << true << false << false << false << false << true << false << int(BackAction::GoBack);
        QTest::newRow("profile editing") << "UserProfile" << true << true << true << false << false << true << false << int(BackAction::HandledOnly);
        QTest::newRow("viewer before pane") << "NewsList" << true << false << true << false << true << true << false << int(BackAction::HideViewer);
        // This row and the next differ in the hardware flag alone: with the same open viewer in
        // full screen, the system back hides the viewer and the hardware button leaves full
        // screen.
        QTest::newRow("system back hides even in full screen") << "NewsList" << true << false << true << true << false << true << false << int(BackAction::HideViewer);
        QTest::newRow("hardware back leaves full screen") << "NewsList" << true << false << true << true << false << true << true << int(BackAction::ExitFullScreen);
        QTest::newRow("pane before frame") << "ArticleDetail" << true << false << false << false << true << true << false << int(BackAction::ClosePane);
        QTest::newRow("frame back") << "ArticleDetail" << true << false << false << false << false << true << false << int(BackAction::GoBack);
        QTest::newRow("nothing to do") << "NewsList" << true << false << false << false << false << false << false << int(BackAction::Unhandled);
    }
    void backOrder()
    {
        QFETCH(QString, page);
        QFETCH(bool, canClose);
        QFETCH(bool, editing);
        QFETCH(bool, viewer);
        QFETCH(bool, fullScreen);
        QFETCH(bool, pane);
        QFETCH(bool, canGoBack);
        QFETCH(bool, hardware);
        QFETCH(int, action);
        BackState s;
        s.pageType = page;
        s.canClosePage = canClose;
        s.isEditing = editing;
        s.viewerOpen = viewer;
        s.fullScreen = fullScreen;
        s.splitViewLoaded = true;
        s.paneOpen = pane;
        s.canGoBack = canGoBack;
        QCOMPARE(int(App::decideBack(s, hardware)), action);
        s.splitViewLoaded = false; // before the split view loaded, an open pane is not looked at
        // With the pane out of account the next choice is the frame, and GoBack is right because
        // the ClosePane row has canGoBack set. A new ClosePane row without it would need another
        // expected value here.
        if (action == int(BackAction::ClosePane))
            QCOMPARE(int(App::decideBack(s, hardware)), int(BackAction::GoBack));
    }

    // A notch is 120 angle units and moves 120 pixels against its sign: 100 + 120 = 220. If pixels
    // are given they replace the angle: 100 + 15 = 115. A page is the viewport less 40, so 600
    // gives 560 and 100 becomes 660. Results are held within the bounds: 1800 + 560 = 2360 ends at
    // 2000.
    void scrollSteps_data()
    {
        QTest::addColumn<QString>("input"); // "wheel" (angle, pixels) or "page" (pages)
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("angle");
        QTest::addColumn<double>("pixels");
        QTest::addColumn<int>("pages");
        QTest::addColumn<double>("expected");
        // Bounds of every row: 0 to 2000, viewport 600.
        QTest::newRow("one notch down") << "wheel" << 100.0 << -120.0 << 0.0 << 0 << 220.0;
        QTest::newRow("one notch up") << "wheel" << 400.0 << 120.0 << 0.0 << 0 << 280.0;
        QTest::newRow("half a notch") << "wheel" << 100.0 << -60.0 << 0.0 << 0 << 160.0;
        QTest::newRow("touchpad pixels win") << "wheel" << 100.0 << -120.0 << -15.0 << 0 << 115.0;
        QTest::newRow("no wheel past the end") << "wheel" << 1950.0 << -120.0 << 0.0 << 0 << 2000.0;
        QTest::newRow("no wheel past the top") << "wheel" << 30.0 << 120.0 << 0.0 << 0 << 0.0;
        QTest::newRow("page down keeps a line") << "page" << 100.0 << 0.0 << 0.0 << 1 << 660.0;
        QTest::newRow("page up") << "page" << 1000.0 << 0.0 << 0.0 << -1 << 440.0;
        QTest::newRow("page down at the end") << "page" << 1800.0 << 0.0 << 0.0 << 1 << 2000.0;
    }
    void scrollSteps()
    {
        QFETCH(QString, input);
        QFETCH(double, offset);
        QFETCH(double, angle);
        QFETCH(double, pixels);
        QFETCH(int, pages);
        QFETCH(double, expected);
        using Veltora::Controls::PullToRefreshListView;
        // Any input other than "wheel" takes the page branch. The wheel call gets just the two
        // bounds, the page call also the viewport of 600 ahead of them.
        const double got = input == QLatin1String("wheel") ? PullToRefreshListView::scrolledByWheel(offset, angle, pixels, 0, 2000)
                                                           : PullToRefreshListView::scrolledByPages(offset, pages, 600, 0, 2000);
        QCOMPARE(got, expected);
        // A list shorter than its view does not move at all.
        QCOMPARE(PullToRefreshListView::scrolledByWheel(0, -120, 0, 0, -50), 0.0);
    }

    // The widths 600, 900 and 1400 are also those at which itemSizes gains a column, so the window
    // state and the column count change together.
    void windowStates_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<QString>("state");
        QTest::newRow("phone") << 360.0 << "SmallState";
        QTest::newRow("600") << 600.0 << "WideState0";
        QTest::newRow("900") << 900.0 << "WideState";
        QTest::newRow("1400") << 1400.0 << "FullState";
    }
    void windowStates()
    {
        QFETCH(double, width);
        QFETCH(QString, state);
        QCOMPARE(MainPage::windowStateFor(width), state);
    }

    void listAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("full");
        QTest::newRow("menu address") << "/client/main/get_all.php?isuwp=1" << "http://127.0.0.1:9/client/main/get_all.php?isuwp=1";
        // The escapes must come through once and unchanged: decoding would turn %2B into "+", and
        // encoding again would make it %252B.
        QTest::newRow("escapes kept") << "/client/main/get_replist.php?isuwp=1&auth_code=7::a%2Bb%2Fc"
                                      << "http://127.0.0.1:9/client/main/get_replist.php?isuwp=1&auth_code=7::a%2Bb%2Fc";
        QTest::newRow("without leading slash") << "client/x.php" << "http://127.0.0.1:9/client/x.php";
        QTest::newRow("full address unchanged") << "http://example.test/a.php?x=1" << "http://example.test/a.php?x=1";
        // An empty address stays empty rather than becoming the address of the server's root.
        QTest::newRow("empty") << "" << "";
    }
    void listAddresses()
    {
        QFETCH(QString, url);
        QFETCH(QString, full);
        // The base is an override for the whole process, not for one object. Each row sets it
        // anew, since the last line of the test takes it away again.
        Veltora::Platform::setServerBaseForTests(QStringLiteral("http://127.0.0.1:9"));
        QCOMPARE(Veltora::Views::siteAddress(url), full);
        Veltora::Platform::setServerBaseForTests(QString());
    }
};

// Runs on a QCoreApplication without a GUI, so a rule tested here has to stay callable without
// widgets or a screen.
QTEST_GUILESS_MAIN(tst_ShellRules)
#include "tst_ShellRules.moc"
