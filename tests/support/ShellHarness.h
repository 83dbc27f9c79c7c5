#pragma once

// The real shell against the test server, for the shell-level suites: one per test function.
// Header only: the suites link the pages, the support library does not.
#include "App.h"
#include "DevServerFixture.h"
#include "MainPage.h"
#include "TestEnvironment.h"
#include "Views/NewsList.h"
#include "Views/ViewsQmlTypes.h"
#include "Controls/ImagingQmlTypes.h"
#include "Controls/ThemeAwareGrid/ThemeAwareGrid.h"
#include "Controls/ViewerQmlTypes.h"
#include "data/AppCache.h"
#include "data/AppGlobals.h"
#include "data/QmlTypes.h"
#include "data/ShellServices.h"
#include "html/HtmlQmlTypes.h"
#include "platform/AppData.h"
#include "platform/ConnectionStatus.h"
#include "platform/CredentialStore.h"
#include "platform/MemoryCredentialStore.h"
#include "platform/MessageDialog.h"
#include "platform/NavigationFrame.h"
#include "platform/Theme.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace Veltora::Test {

class ShellHarness
{
public:
    std::unique_ptr<DevServerFixture> site;
    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<Views::App> app;
    std::shared_ptr<Platform::ScriptedDialogPresenter> dialogs;

    static void registerTypes()
    {
        Data::registerDataQmlTypes();
        Controls::registerImagingQmlTypes();
        Controls::registerViewerQmlTypes();
        Html::registerHtmlQmlTypes();
        Views::registerShellQmlTypes();
    }

    // init(): a fresh server, folders, dialogs and no user.
    bool setUp()
    {
        site = std::make_unique<DevServerFixture>();
        if (!site->ok())
            return false;
        env = std::make_unique<TestEnvironment>(site->base());
        dialogs = std::make_shared<Platform::ScriptedDialogPresenter>();
        Platform::MessageDialog::setPresenter(dialogs);
        Data::AppGlobals::Current().setCurrentUser(std::nullopt);
        Data::AppCache::clearMemoryForTests();
        return true;
    }
    // cleanup(): the shell first, then what it used.
    void tearDown()
    {
        stopApp();
        Platform::Theme::instance().setRequestedTheme(Platform::ElementTheme::Default);
        Controls::ThemeProxyClass::instance().setTheme(0);
        Platform::ConnectionStatus::setForTests(std::nullopt);
        Data::ShellServices::setRegisterDeviceHandler({});
        env.reset();
        site.reset();
    }

    // Starts the shell in a window of the given width; true once the feed shows.
    bool start(int width = 1400, int height = 760)
    {
        engine = std::make_unique<QQmlEngine>();
        app = std::make_unique<Views::App>(engine.get());
        app->Start({});
        if (!QTest::qWaitFor([] { return Views::App::RootPage != nullptr; }, LoadTimeoutMs))
            return false;
        if (QQuickWindow *w = app->window()) {
            w->resize(width, height);
            if (!QTest::qWaitFor([&] { return w->width() == width; }, LoadTimeoutMs))
                return false;
            // Popups (the sign-in dialog) take the mouse only in an active window.
            w->requestActivate();
            if (!QTest::qWaitForWindowActive(w))
                return false;
        }
        return QTest::qWaitFor([this] { return feedShown(); }, LoadTimeoutMs);
    }

    void signIn() { storeSignedIn(site->server().customer()); }
    // A user signed in at an earlier start: the stored record and the credential entry.
    void storeSignedIn(const DevServerAccount &account)
    {
        Data::CurrentUser user;
        user.ID = account.uid;
        user.Name = account.name;
        user.UserType = account.moderator ? Data::UserType::Moderator : Data::UserType::Customer;
        Platform::AppData::roamingSettings().setValue(QStringLiteral("HighPriority"), QString::fromUtf8(user.toStoredJson()));
        env->credentials().Add(Platform::CredentialStore::applicationResource(), account.uid, account.token);
    }
    // The shell and its window go; the server and the folders stay (a restart follows).
    void stopApp()
    {
        app.reset();
        engine.reset();
    }
    QQuickWindow *window() const { return app ? app->window() : nullptr; }

    static void goOffline()
    {
        Platform::ConnectionStatus::setForTests(
            std::optional<std::optional<Platform::ConnectivityLevel>>(std::in_place, std::nullopt));
    }

    static Platform::NavigationFrame *frame() { return Views::App::RootPage->LeftFrame(); }
    template<class P>
    static P *current()
    {
        return qobject_cast<P *>(frame()->Content());
    }

    Views::NewsList *newsPage() const
    {
        return Views::App::RootPage ? qobject_cast<Views::NewsList *>(frame()->cachedPage(QStringLiteral("NewsList"))) : nullptr;
    }
    bool feedShown() const
    {
        auto *page = newsPage();
        auto *items = page ? page->ViewModel()->ArticleModel()->Items() : nullptr;
        return items && items->count() > 0;
    }
    // The feed's article at a row, as its tap hands it over.
    Data::NewsSchema *feedArticle(int row) const
    {
        return qobject_cast<Data::NewsSchema *>(newsPage()->ViewModel()->ArticleModel()->Items()->get(row));
    }

    // A named item at or below root in the visual tree; null when there is none.
    static QQuickItem *findIn(QQuickItem *root, const QString &name)
    {
        QList<QQuickItem *> pending{root};
        while (!pending.isEmpty()) {
            QQuickItem *next = pending.takeLast();
            if (next->objectName() == name)
                return next;
            pending.append(next->childItems());
        }
        return nullptr;
    }
    QQuickItem *findInWindow(const QString &name) const { return findIn(app->window()->contentItem(), name); }

    // For screenshots: waits a while for the pictures in view to arrive (some may never).
    void settlePictures() const
    {
        [[maybe_unused]] const bool all = QTest::qWaitFor([this] {
            QList<QQuickItem *> pending{app->window()->contentItem()};
            const QRectF window(0, 0, app->window()->width(), app->window()->height());
            while (!pending.isEmpty()) {
                QQuickItem *next = pending.takeLast();
                pending.append(next->childItems());
                if (!next->inherits("Veltora::Controls::ImageEx") || !next->isVisible() || next->width() <= 0)
                    continue;
                if (next->property("Source").toString().isEmpty())
                    continue;
                if (next->mapRectToScene(QRectF(0, 0, next->width(), next->height())).intersects(window)
                    && !next->property("HasContent").toBool())
                    return false;
            }
            return true;
        }, 10000);
    }

    // A named item anywhere in the window, popups included; null when there is none.
    QQuickItem *find(const QString &name) const { return app && app->window() ? findInWindow(name) : nullptr; }

    // Clicks a named item where a user would; false when it is not shown or not enabled.
    bool clickNamed(const QString &name) const { return clickItem(find(name)); }

    // Types into a named text field as a user would: a click to focus it, then the keys.
    // False when the field is not shown, not enabled or does not take the focus.
    bool typeInto(const QString &name, const QString &text) const
    {
        if (!clickNamed(name))
            return false;
        QQuickItem *field = find(name);
        if (!QTest::qWaitFor([field] { return field->hasActiveFocus(); }, LoadTimeoutMs))
            return false;
        // QTest has no keyClicks for a window, and its char overloads are Latin-1 only.
        for (const QChar ch : text) {
            const QChar upper = ch.toUpper();
            const auto key = upper.unicode() < 0x80 ? Qt::Key(upper.unicode()) : Qt::Key_unknown;
            QTest::sendKeyEvent(QTest::Click, window(), key, QString(ch), Qt::NoModifier);
        }
        return true;
    }
    // Presses a key in the window, where the focused item takes it.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QTest::keyClick(window(), key, modifiers);
    }

    // Saves the window into build/screenshots/NAME.png (the suites run in build/tests).
    bool screenshot(const QString &name) const
    {
        const QImage shot = app->window()->grabWindow();
        if (shot.isNull())
            return false;
        QDir here = QDir::current();
        if (here.dirName() == QLatin1String("tests"))
            here.cdUp();
        const QString dir = here.filePath(QStringLiteral("screenshots"));
        QDir().mkpath(dir);
        return shot.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    // Clicks an item (a named one, or one of Qt's own dialogs, which has no names of ours) where a
    // user would; false when it is not shown or not enabled.
    bool clickItem(QQuickItem *item) const
    {
        if (!item || !item->isVisible() || !item->isEnabled())
            return false;
        // The next frame lays out what changed, so the item is where the user sees it.
        QSignalSpy drawn(window(), &QQuickWindow::frameSwapped);
        window()->update();
        if (!drawn.wait(LoadTimeoutMs))
            return false;
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        // Two clicks in a row are two single clicks, not a double click.
        QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
        QTest::mouseMove(window(), centre);
        QTest::mousePress(window(), Qt::LeftButton, {}, centre);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, centre);
        return true;
    }
};

} // namespace Veltora::Test
