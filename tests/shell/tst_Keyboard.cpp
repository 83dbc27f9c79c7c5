// The keyboard through the real shell, as a desktop reader without a mouse meets it: from the
// menu button to the first card, the article's body and comments scrolled by keys, a comment
// written and sent, the rings on what has the focus. And the window, which comes back as it was
// closed.
#include "ShellHarness.h"
#include "Views/ArticleDetail/ArticleDetail.h"
#include "framework/ScrollKeys.h"
#include "framework/WindowBounds.h"
#include "Controls/PullToRefresh/PullToRefreshListView.h"
#include "platform/AppData.h"
#include "platform/FilePicker.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>

using namespace Veltora;
using Views::App;
using Views::ArticleDetail;

class tst_Keyboard : public QObject
{
    Q_OBJECT
    Test::ShellHarness shell;
    int picks = 0; // how often the stand-in picker was opened

    ArticleDetail *article() const { return Test::ShellHarness::current<ArticleDetail>(); }
    QQuickItem *feedGrid() const
    {
        QQuickItem *list = shell.newsPage()->findElement(QStringLiteral("MainPostsList"));
        return list ? list->findChild<QQuickItem *>(QStringLiteral("ScrollViewer")) : nullptr;
    }
    // Tab until the item has the focus; the presses it took, or -1 when it never came.
    int tabTo(QQuickItem *item, int most = 30) const
    {
        for (int presses = 1; presses <= most; ++presses) {
            shell.press(Qt::Key_Tab);
            if (qEnvironmentVariableIsSet("VELTORA_TRACE_FOCUS"))
                qDebug() << "focus" << shell.window()->activeFocusItem();
            if (item->hasActiveFocus())
                return presses;
        }
        return -1;
    }
    static double offsetOf(QQuickItem *view) { return view->property("contentY").toDouble(); }
    static double endOf(QQuickItem *view)
    {
        return view->property("originY").toDouble() + view->property("contentHeight").toDouble() - view->height();
    }
    // A named item shown anywhere below over in the visual tree.
    static bool ringShown(QQuickItem *over, const char *name)
    {
        QList<QQuickItem *> pending{over};
        while (!pending.isEmpty()) {
            QQuickItem *next = pending.takeLast();
            if (next->objectName() == QLatin1String(name) && next->isVisible())
                return true;
            pending.append(next->childItems());
        }
        return false;
    }

    // The shell, signed in, on the article with the most comments (so that both halves scroll)
    // in a low wide window; the page once its body and comments are shown.
    ArticleDetail *openLongArticle()
    {
        Controls::WindowBounds::setForTests(QRectF(0, 0, 1000, 520));
        shell.signIn();
        if (!shell.start(1000, 520))
            return nullptr;
        QString pid;
        qsizetype most = -1;
        for (const QString &id : shell.site->server().articleIds()) {
            const auto n = shell.site->server().commentIds(id).size();
            if (n > most) {
                most = n;
                pid = id;
            }
        }
        Data::PostNavigation navigation;
        navigation.PostID = pid;
        Test::ShellHarness::frame()->Navigate(QStringLiteral("ArticleDetail"), QVariant::fromValue(navigation));
        ArticleDetail *page = nullptr;
        const bool done = QTest::qWaitFor([&] {
            page = article();
            return page && page->pid() == pid && page->navigationDone() && page->postItem() && page->commentsList()
                   && endOf(page->commentsList()) > 600 && endOf(bodyOf(page)) > 600;
        }, Test::LoadTimeoutMs);
        return done ? page : nullptr;
    }
    static QQuickItem *bodyOf(ArticleDetail *page)
    {
        return qvariant_cast<QQuickItem *>(page->postItem()->property("scroll"));
    }

private slots:
    void initTestCase()
    {
        Test::ShellHarness::registerTypes();
        Platform::FilePicker::setPickerForTests([this]() -> QCoro::Task<QStringList> {
            ++picks;
            co_return QStringList();
        });
    }
    void cleanupTestCase() { Platform::FilePicker::setPickerForTests({}); }
    void init()
    {
        picks = 0;
        QVERIFY(shell.setUp());
    }
    void cleanup()
    {
        Controls::WindowBounds::setForTests(std::nullopt);
        shell.tearDown();
    }

    // Tab: the menu button, then straight to the feed's first card; each with a clear ring.
    void firstCardAfterTheMenuButton()
    {
        QVERIFY(shell.start(1000, 700));
        QQuickItem *menu = shell.find(QStringLiteral("PaneButton"));
        QQuickItem *grid = feedGrid();
        QVERIFY(menu && grid);
        QCOMPARE(tabTo(menu), 1);
        QQuickItem *ring = shell.find(QStringLiteral("ControlFocusRing"));
        QVERIFY(ring);
        QCOMPARE(ring->parentItem(), menu);
        QVERIFY(ring->isVisible());
        QCOMPARE(qvariant_cast<QObject *>(ring->property("border"))->property("width").toInt(), 2);
        QCOMPARE(tabTo(grid), 1);
        QTRY_COMPARE(grid->property("currentIndex").toInt(), 0);
        QTRY_VERIFY(ringShown(grid, "FocusFrame"));
        // The menu's entries join the round once the menu is open.
        QVERIFY(shell.clickNamed(QStringLiteral("PaneButton")));
        QTRY_VERIFY(App::RootPage->SplitView()->IsPaneOpen());
        QQuickItem *settings = shell.find(QStringLiteral("SettingsPageButton"));
        QVERIFY(tabTo(settings) > 0);
        QTRY_COMPARE(ring->parentItem(), settings);
    }

    // The article's body and its comments take the keys once Tab or a click gave them the focus.
    void articleScrollsByKeys_data()
    {
        QTest::addColumn<QString>("part");  // "body" or "comments"
        QTest::addColumn<bool>("byClick");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("expect"); // "line", "page", "end", "start"
        const QList<int> down{Qt::Key_Down}, page{Qt::Key_PageDown}, end{Qt::Key_End},
            back{Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_Home}, pageBack{Qt::Key_PageDown, Qt::Key_PageUp};
        for (const QString &part : {QStringLiteral("body"), QStringLiteral("comments")}) {
            const QByteArray p = part.toUtf8();
            QTest::newRow(p + ", tab, down") << part << false << down << "line";
            QTest::newRow(p + ", tab, page down") << part << false << page << "page";
            QTest::newRow(p + ", tab, end") << part << false << end << "end";
            QTest::newRow(p + ", tab, pages then home") << part << false << back << "start";
            QTest::newRow(p + ", tab, page down and up") << part << false << pageBack << "start";
            QTest::newRow(p + ", click, page down") << part << true << page << "page";
        }
    }
    void articleScrollsByKeys()
    {
        QFETCH(QString, part);
        QFETCH(bool, byClick);
        QFETCH(QList<int>, keys);
        QFETCH(QString, expect);
        ArticleDetail *page = openLongArticle();
        QVERIFY(page);
        const bool body = part == QLatin1String("body");
        QQuickItem *focused = body ? page->postItem()->findChild<QQuickItem *>(QStringLiteral("PostFocus"))
                                   : page->commentsList();
        QVERIFY(focused);
        QQuickItem *view = body ? bodyOf(page) : page->commentsList();
        QVERIFY(view);
        if (byClick) {
            // Beside the text, where a click selects nothing and follows no link.
            // In the margin beside the text, where a click opens no picture and follows no link.
            const QPointF at = view->mapToScene(QPointF(4, view->height() / 2));
            QTest::mouseClick(shell.window(), Qt::LeftButton, {}, at.toPoint());
            if (qEnvironmentVariableIsSet("VELTORA_TRACE_FOCUS"))
                qDebug() << "clicked" << at << shell.window()->activeFocusItem();
            QTRY_VERIFY(focused->hasActiveFocus());
            QVERIFY(!ringShown(focused->parentItem(), "KeyFocusRing"));
        } else {
            QVERIFY(tabTo(focused) > 0);
            QTRY_VERIFY(ringShown(focused->parentItem(), "KeyFocusRing"));
        }
        const double start = offsetOf(view);
        for (int key : keys)
            shell.press(Qt::Key(key));
        const double pageStep = view->height() - Controls::PullToRefreshListView::PageOverlap;
        if (expect == QLatin1String("line"))
            QTRY_COMPARE(offsetOf(view), start + Controls::ScrollKeys::LineStep);
        else if (expect == QLatin1String("page"))
            QTRY_COMPARE(offsetOf(view), start + pageStep);
        else if (expect == QLatin1String("start"))
            QTRY_VERIFY(view->property("atYBeginning").toBool());
        else
            QTRY_VERIFY(view->property("atYEnd").toBool());
        // The keys never chose a comment (a choice would answer it).
        QCOMPARE(page->commentsList()->property("currentIndex").toInt(), -1);
        QVERIFY(focused->hasActiveFocus());
    }

    // The comment form without a mouse: Enter adds a line, Ctrl+Enter sends; Tab reaches the
    // send and attach buttons, Enter and Space click them.
    void commentFormByKeys_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("ctrl+enter in the text") << "ctrl+enter";
        QTest::newRow("tab to send, enter") << "send+enter";
        QTest::newRow("tab to send, space") << "send+space";
    }
    void commentFormByKeys()
    {
        QFETCH(QString, how);
        ArticleDetail *page = openLongArticle();
        QVERIFY(page);
        const QString path = QStringLiteral("/client/main/add_comment.php");
        QVERIFY(shell.typeInto(QStringLiteral("txtNewComment"), QStringLiteral("Первая строка")));
        shell.press(Qt::Key_Return);
        QTest::sendKeyEvent(QTest::Click, shell.window(), Qt::Key_unknown, QStringLiteral("и вторая"), Qt::NoModifier);
        QTRY_COMPARE(page->Model()->CommentText(), QStringLiteral("Первая строка\nи вторая"));
        QVERIFY(shell.site->server().journalFor(path).isEmpty());
        if (how == QLatin1String("ctrl+enter")) {
            shell.press(Qt::Key_Return, Qt::ControlModifier);
        } else {
            QQuickItem *send = shell.find(QStringLiteral("SendButton"));
            QCOMPARE(tabTo(send), 1);
            QVERIFY(ringShown(send, "FocusRing"));
            shell.press(how.endsWith(QLatin1String("space")) ? Qt::Key_Space : Qt::Key_Return);
        }
        QTRY_COMPARE_WITH_TIMEOUT(shell.site->server().journalFor(path).size(), 1, Test::LoadTimeoutMs);
        const QString sent = shell.site->server().journalFor(path).first().formValue(QStringLiteral("comment"));
        QVERIFY2(sent.startsWith(QStringLiteral("Первая строка")) && sent.contains(QStringLiteral("и вторая")), qPrintable(sent));
    }

    void attachByKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("enter") << int(Qt::Key_Return);
        QTest::newRow("space") << int(Qt::Key_Space);
    }
    void attachByKeys()
    {
        QFETCH(int, key);
        ArticleDetail *page = openLongArticle();
        QVERIFY(page);
        QQuickItem *attach = shell.find(QStringLiteral("AttachButton"));
        QVERIFY(attach);
        // The button stands before the text box.
        QVERIFY(shell.typeInto(QStringLiteral("txtNewComment"), QString()));
        shell.press(Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_VERIFY(attach->hasActiveFocus());
        QVERIFY(ringShown(attach, "FocusRing"));
        shell.press(Qt::Key(key));
        QTRY_COMPARE(picks, 1);
    }

    // ---- the window

    void windowComesBackAsClosed_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<bool>("maximized");
        QTest::newRow("moved and resized") << QRect(40, 30, 700, 520) << false;
        QTest::newRow("maximised") << QRect(60, 50, 640, 500) << true;
    }
    void windowComesBackAsClosed()
    {
        QFETCH(QRect, frame);
        QFETCH(bool, maximized);
        QVERIFY(shell.start(1000, 700));
        QQuickWindow *window = shell.window();
        window->setGeometry(frame);
        // Once the window took its new size, as a user's move or resize ends.
        QTRY_COMPARE(window->contentItem()->width(), double(frame.width()));
        if (maximized) {
            window->showMaximized();
            QTRY_VERIFY(window->windowStates() & Qt::WindowMaximized);
        }
        shell.stopApp();
        QVERIFY(Platform::AppData::localSettings().contains(QStringLiteral("WindowGeometry")));
        QCOMPARE(Platform::AppData::localSettings().value(QStringLiteral("WindowMaximized")).toBool(), maximized);

        // The next start: before it shows, the window is where it was.
        engineAndAppOnly();
        QQuickWindow *again = shell.window();
        QVERIFY(again);
        QCOMPARE(bool(again->windowStates() & Qt::WindowMaximized), maximized);
        if (!maximized)
            QCOMPARE(again->geometry(), frame);
        // Closed again at once, it keeps the same frame (a maximised one never overwrites it).
        shell.stopApp();
        QCOMPARE(Platform::AppData::localSettings().value(QStringLiteral("WindowGeometry")).toRect(), frame);
        QCOMPARE(Platform::AppData::localSettings().value(QStringLiteral("WindowMaximized")).toBool(), maximized);
    }

    // A place that no screen shows any more comes back on the screen.
    void windowNeverComesBackOffScreen()
    {
        Platform::AppData::localSettings().setValue(QStringLiteral("WindowGeometry"), QRect(9000, -4000, 700, 520));
        engineAndAppOnly();
        QQuickWindow *window = shell.window();
        QVERIFY(window);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(screen.contains(QRect(window->geometry().topLeft(), QSize(window->width(), 48))),
                 qPrintable(QStringLiteral("%1,%2").arg(window->x()).arg(window->y())));
    }

private:
    // Starts the shell without waiting for the feed (the window's frame is what counts).
    void engineAndAppOnly()
    {
        shell.engine = std::make_unique<QQmlEngine>();
        shell.app = std::make_unique<Views::App>(shell.engine.get());
        shell.app->Start({});
        QVERIFY(QTest::qWaitFor([] { return App::RootPage != nullptr; }, Test::LoadTimeoutMs));
    }
};

QTEST_MAIN(tst_Keyboard)
#include "tst_Keyboard.moc"
