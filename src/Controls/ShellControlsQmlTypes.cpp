/*
 * Makes the shell's controls, platform types and shared objects known to QML under one URI,
 * version 1.0. C++ classes are registered first, then singletons that hand every engine the same
 * process-wide object, then the components written in QML, which are registered by their resource
 * address. The dialog presenter is created on first request, and C++ callers and QML share that
 * one instance.
 */
#include "ShellControlsQmlTypes.h"

#include "DatePicker/DatePicker.h"
#include "GoToTopButton/GoToTopButton.h"
#include "MoreButton/MoreButton.h"
#include "PullToRefresh/PullToRefreshListView.h"
#include "SimplePopup/SimplePopup.h"
#include "SwipeableSplitView/SwipeableSplitView.h"
#include "ThemeAwareGrid/ThemeAwareGrid.h"
#include "framework/ScrollKeys.h"
#include "platform/BackNavigation.h"
#include "platform/CommandBar.h"
#include "platform/Icons.h"
#include "platform/MessageDialog.h"
#include "platform/NavigationFrame.h"
#include "platform/Theme.h"

#include <QQmlEngine>

namespace Veltora::Controls {

namespace {
// One process-wide object for every engine (tests make several); the engines never own it.
template<class T>
void registerSharedSingleton(const char *uri, const char *name, T *(*instance)())
{
    // The static exists once per T and keeps the first getter it was given, so each type can be
    // registered through here under one getter only. It also lets the callback below work without
    // capturing anything.
    static T *(*get)() = instance;
    qmlRegisterSingletonType<T>(uri, 1, 0, name, [](QQmlEngine *, QJSEngine *) -> QObject * {
        T *object = get();
        // An engine would otherwise delete its singleton object when it is destroyed, leaving the
        // next engine with a dangling pointer.
        QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
        return object;
    });
}
} // namespace

void registerShellControlsQmlTypes()
{
    // Later calls return at once, so several callers can ask for the registration without
    // registering the types twice.
    static bool done = false;
    if (done)
        return;
    done = true;
    const char *uri = "Veltora";
    // Several C++ classes carry a suffix such as Control or Model because the plain name goes to a
    // QML component in the list below: SwipeableSplitViewControl is the class, SwipeableSplitView
    // the component.
    qmlRegisterType<SwipeableSplitView>(uri, 1, 0, "SwipeableSplitViewControl");
    qmlRegisterType<PullToRefreshListView>(uri, 1, 0, "PullToRefreshListViewControl");
    qmlRegisterType<PullToRefreshGridView>(uri, 1, 0, "PullToRefreshGridViewControl");
    qmlRegisterType<GoToTopButton>(uri, 1, 0, "GoToTopButtonControl");
    qmlRegisterType<SimplePopup>(uri, 1, 0, "SimplePopupControl");
    qmlRegisterType<MoreButton>(uri, 1, 0, "MoreButtonControl");
    qmlRegisterType<Platform::IconItem>(uri, 1, 0, "Icon");
    qmlRegisterType<DatePicker>(uri, 1, 0, "DatePickerModel");
    // QML can name these types, for instance for a property, but creating one in markup fails with
    // the given message.
    qmlRegisterUncreatableType<Platform::CommandBar>(uri, 1, 0, "CommandBarModel", QStringLiteral("made by a page"));
    qmlRegisterUncreatableType<Platform::AppBarButton>(uri, 1, 0, "AppBarButton", QStringLiteral("made by a page"));
    qmlRegisterUncreatableType<Platform::NavigationFrame>(uri, 1, 0, "NavigationFrame", QStringLiteral("made by a page"));
    qmlRegisterUncreatableType<Platform::Page>(uri, 1, 0, "Page", QStringLiteral("made by a frame"));
    registerSharedSingleton<Platform::Theme>(uri, "Theme", [] { return &Platform::Theme::instance(); });
    registerSharedSingleton<ThemeProxyClass>(uri, "ThemeProxy", [] { return &ThemeProxyClass::instance(); });
    registerSharedSingleton<ScrollKeys>(uri, "ScrollKeys", [] { return ScrollKeys::instance(); });
    registerSharedSingleton<Platform::SystemNavigationManager>(uri, "SystemNavigation",
                                                               [] { return &Platform::SystemNavigationManager::instance(); });
    const QList<std::pair<const char *, const char *>> files = {
        {"SwipeableSplitView", "qrc:/Controls/SwipeableSplitView/SwipeableSplitView.qml"},
        {"PullToRefreshGridView", "qrc:/Controls/PullToRefresh/PullToRefreshGridView.qml"},
        {"PullToRefreshListView", "qrc:/Controls/PullToRefresh/PullToRefreshListView.qml"},
        {"GoToTopButton", "qrc:/Controls/GoToTopButton/GoToTopButton.qml"},
        {"ListFailureNotice", "qrc:/Controls/ListFailure/ListFailureNotice.qml"},
        {"KeyScroller", "qrc:/Controls/PullToRefresh/KeyScroller.qml"},
        {"FocusRing", "qrc:/Controls/Main/FocusRing.qml"},
        {"SimplePopup", "qrc:/Controls/SimplePopup/SimplePopup.qml"},
        {"ThemeAwareGrid", "qrc:/Controls/ThemeAwareGrid/ThemeAwareGrid.qml"},
        {"DatePicker", "qrc:/Controls/DatePicker/DatePicker.qml"},
        {"CommandBar", "qrc:/platform/CommandBar.qml"},
        {"NavigationFrameView", "qrc:/platform/NavigationFrameView.qml"},
        {"MessageDialogHost", "qrc:/platform/MessageDialogHost.qml"},
    };
    // Registering an address does not load the file, so the order of the list does not matter even
    // where one component uses another.
    for (const auto &[name, file] : files)
        qmlRegisterType(QUrl(QString::fromLatin1(file)), uri, 1, 0, name);
    // QML gets the raw pointer, which stays valid because the static shared pointer in
    // shellDialogPresenter() keeps its own reference even after other holders drop theirs.
    registerSharedSingleton<Platform::QmlDialogPresenter>(uri, "Dialogs", [] { return shellDialogPresenter().get(); });
}

std::shared_ptr<Platform::QmlDialogPresenter> shellDialogPresenter()
{
    static auto dialogs = std::make_shared<Platform::QmlDialogPresenter>();
    return dialogs;
}

} // namespace Veltora::Controls
