#pragma once

// The real shell against the test server, for the shell-level suites: the application with its
// window (offscreen), a clean environment, scripted message dialogs. Header only: the suites
// that include it link the shell.
#include "App.h"
#include "DevServerFixture.h"
#include "MainPage.h"
#include "TestEnvironment.h"
#include "Controls/ImagingQmlTypes.h"
#include "Controls/ShellControlsQmlTypes.h"
#include "Controls/ThemeAwareGrid/ThemeAwareGrid.h"
#include "Controls/ViewerQmlTypes.h"
#include "Views/ViewsQmlTypes.h"
#include "data/AppCache.h"
#include "data/AppGlobals.h"
#include "data/QmlTypes.h"
#include "data/ShellServices.h"
#include "platform/AppData.h"
#include "platform/ConnectionStatus.h"
#include "platform/CredentialStore.h"
#include "platform/MemoryCredentialStore.h"
#include "platform/MessageDialog.h"
#include "platform/Theme.h"

#include <QDir>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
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
        Views::registerShellQmlTypes();
    }

    // A fresh server, environment and dialog script; false when the server did not start.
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

    void stopApp()
    {
        app.reset();
        engine.reset();
    }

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

    // Starts the application; true once the shell exists.
    bool start(int width = 1000, int height = 760)
    {
        engine = std::make_unique<QQmlEngine>();
        app = std::make_unique<Views::App>(engine.get());
        app->Start({});
        if (!QTest::qWaitFor([] { return Views::App::RootPage != nullptr; }, LoadTimeoutMs))
            return false;
        if (QQuickWindow *w = app->window()) {
            w->resize(width, height);
            // Popups take the mouse only in an active window.
            w->requestActivate();
            return QTest::qWaitForWindowActive(w);
        }
        return true;
    }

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

    static void goOffline()
    {
        Platform::ConnectionStatus::setForTests(
            std::optional<std::optional<Platform::ConnectivityLevel>>(std::in_place, std::nullopt));
    }

    QQuickWindow *window() const { return app ? app->window() : nullptr; }

    // A named item anywhere in the window, popups included.
    QQuickItem *find(const QString &name) const
    {
        QQuickWindow *w = window();
        if (!w)
            return nullptr;
        QList<QQuickItem *> pending{w->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem *next = pending.takeLast();
            if (next->objectName() == name)
                return next;
            pending.append(next->childItems());
        }
        return nullptr;
    }

    // Clicks a named item where a user would; false when it is not there or not enabled.
    bool click(const QString &name) const
    {
        QQuickItem *item = find(name);
        if (!item || !item->isVisible() || !item->isEnabled())
            return false;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        // Two clicks in a row are two single clicks, not a double click.
        QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
        QTest::mouseMove(window(), centre.toPoint());
        QTest::mousePress(window(), Qt::LeftButton, {}, centre.toPoint());
        QTest::mouseRelease(window(), Qt::LeftButton, {}, centre.toPoint());
        return true;
    }

    // Resizes the window and saves a picture of it under build/screenshots.
    bool screenshot(const QString &name) const
    {
        QQuickWindow *w = window();
        if (!w)
            return false;
        const QImage shot = w->grabWindow();
        if (shot.isNull())
            return false;
        const QString dir = QDir::currentPath() + QStringLiteral("/screenshots");
        QDir().mkpath(dir);
        return shot.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    Platform::NavigationFrame *frame() const { return Views::App::RootPage ? Views::App::RootPage->LeftFrame() : nullptr; }
};

} // namespace Veltora::Test
