/*
 * Ties page names and QML type names to C++ classes in one call that has an effect only the first
 * time. The navigation frame gets a name and a factory for each page it can build, and QML gets
 * types under Veltora 1.0 that it may create, may only refer to, or shares as singletons. Some
 * classes, such as UserProfile and Settings, are registered both ways: the frame makes the object
 * and QML knows its type. The call has to come before QML that imports Veltora is loaded.
 */
#include "ViewsQmlTypes.h"

#include "Additions/AuthPage.h"
#include "ArticleDetail/ArticleDetail.h"
#include "ArticleDetail/PictureThumb.h"
#include "CardShade.h"
#include "CommentEditText.h"
#include "CommentsList.h"
#include "MainPage.h"
#include "NewsList.h"
#include "RepliesList.h"
#include "Settings.h"
#include "TitleText.h"
#include "SettingsPages/NotificationsPage.h"
#include "SettingsPages/PersonalizationPage.h"
#include "UserProfile.h"
#include "Controls/ShellControlsQmlTypes.h"
#include "platform/Activation.h"
#include "platform/MessageDialog.h"
#include "platform/NavigationFrame.h"

#include <QQmlEngine>

namespace Veltora::Views {

void registerShellQmlTypes()
{
    // A plain flag without a lock, so the calls must come from one thread.
    static bool done = false;
    if (done)
        return;
    // Set before the work starts, so a nested call made during registration returns as well.
    done = true;
    Veltora::Controls::registerShellControlsQmlTypes();
    // The string is the key a page is asked for by, so renaming it breaks navigation to that name.
    // The lambda only runs when a page is wanted, and each run makes a new object without a
    // parent, which the receiver must take care of.
    Platform::NavigationFrame::registerPageType(QStringLiteral("NewsList"), [] { return new NewsList; });
    Platform::NavigationFrame::registerPageType(QStringLiteral("FavoritesList"), [] { return new FavoritesList; });
    Platform::NavigationFrame::registerPageType(QStringLiteral("UserProfile"), [] { return new UserProfile; });
    Platform::NavigationFrame::registerPageType(QStringLiteral("Settings"), [] { return new Settings; });
    Platform::NavigationFrame::registerPageType(QStringLiteral("PersonalizationPage"), [] { return new PersonalizationPage; });
    Platform::NavigationFrame::registerPageType(QStringLiteral("TilesPage"), [] { return new TilesPage; });
    Platform::NavigationFrame::registerPageType(QStringLiteral("NotificationsPage"), [] { return new NotificationsPage; });
    Platform::NavigationFrame::registerPageType(QStringLiteral("AboutPage"), [] { return new AboutPage; });
    // Passes the function's address without calling it, so no dialog opens during registration.
    MainPage::setAuthoriseDialogOpener(&AuthPage::OpenForShell);
    Platform::NavigationFrame::registerPageType(QStringLiteral("ArticleDetail"), [] { return new ArticleDetail; });
    Platform::NavigationFrame::registerPageType(QStringLiteral("CommentsList"), [] { return new CommentsList; });
    Platform::NavigationFrame::registerPageType(QStringLiteral("RepliesList"), [] { return new RepliesList; });
    // Makes the two types known to the meta-object system at run time, which queued connections
    // need in order to copy such arguments.
    qRegisterMetaType<Data::PageConfig>();
    qRegisterMetaType<Data::PostNavigation>();
    // A type QML can instantiate must be default-constructible, which the uncreatable ones below
    // need not be.
    qmlRegisterType<CardShade>("Veltora", 1, 0, "CardShade");
    // QML can use the type's name, properties and enums, but trying to create one there fails with
    // the text given last.
    qmlRegisterUncreatableType<MainPage>("Veltora", 1, 0, "MainPage", QStringLiteral("made by the application"));
    qmlRegisterUncreatableType<MenuItem>("Veltora", 1, 0, "MenuItem", QStringLiteral("made by the main page"));
    qmlRegisterUncreatableType<ShellViewModel>("Veltora", 1, 0, "ShellViewModel", QStringLiteral("made by the main page"));
    qmlRegisterUncreatableType<ArticleListPage>("Veltora", 1, 0, "ArticleListPage", QStringLiteral("made by the frame"));
    qmlRegisterUncreatableType<AuthPage>("Veltora", 1, 0, "AuthPage", QStringLiteral("made by the main page"));
    qmlRegisterUncreatableType<UserProfile>("Veltora", 1, 0, "UserProfile", QStringLiteral("made by the frame"));
    qmlRegisterUncreatableType<Settings>("Veltora", 1, 0, "Settings", QStringLiteral("made by the frame"));
    qmlRegisterUncreatableType<SettingsViewModel>("Veltora", 1, 0, "SettingsViewModel", QStringLiteral("made by the settings page"));
    qmlRegisterUncreatableType<ArticleDetail>("Veltora", 1, 0, "ArticleDetail", QStringLiteral("made by the frame"));
    qmlRegisterUncreatableType<CommentListPage>("Veltora", 1, 0, "CommentListPage", QStringLiteral("made by the frame"));
    qmlRegisterUncreatableType<PostViewModels>("Veltora", 1, 0, "PostViewModels", QStringLiteral("made by the article page"));
    qmlRegisterType<PictureThumb>("Veltora", 1, 0, "PictureThumb");
    // The factory runs once per QML engine, at first use, and that engine owns and deletes the
    // object; two engines would have two instances.
    qmlRegisterSingletonType<CommentEditText>("Veltora", 1, 0, "CommentEditText",
                                              [](QQmlEngine *, QJSEngine *) { return new CommentEditText; });
    qmlRegisterSingletonType<TitleText>("Veltora", 1, 0, "TitleText", [](QQmlEngine *, QJSEngine *) { return new TitleText; });
}

} // namespace Veltora::Views
