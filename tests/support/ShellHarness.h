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
#include "Controls/ViewerQmlTypes.h"
#include "data/AppCache.h"
#include "data/AppGlobals.h"
#include "data/QmlTypes.h"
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
        app.reset();
        engine.reset();
        Platform::Theme::instance().setRequestedTheme(Platform::ElementTheme::Default);
        Platform::ConnectionStatus::setForTests(std::nullopt);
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
        }
        return QTest::qWaitFor([this] { return feedShown(); }, LoadTimeoutMs);
    }

    void signIn()
    {
        const auto account = site->server().customer();
        Data::CurrentUser user;
        user.ID = account.uid;
        user.Name = account.name;
        Platform::AppData::roamingSettings().setValue(QStringLiteral("HighPriority"), QString::fromUtf8(user.toStoredJson()));
        env->credentials().Add(Platform::CredentialStore::applicationResource(), account.uid, account.token);
    }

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

    QQuickItem *findInWindow(const QString &name) const
    {
        QList<QQuickItem *> pending{app->window()->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem *next = pending.takeLast();
            if (next->objectName() == name)
                return next;
            pending.append(next->childItems());
        }
        return nullptr;
    }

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
};

} // namespace Veltora::Test
