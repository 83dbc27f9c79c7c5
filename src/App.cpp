/*
 * Carries the application from process start to a working shell: restores the signed-in user,
 * builds the main page and its window, then opens the push channel. A start first waits for the
 * user's record and password, then goes either through the toast path or the plain launch; both
 * build the shell only when RootPage is still null. Work that the first frame does not need is
 * handed to Platform::FirstFrame, held while the window is being built. Back requests run through
 * a separate chain that snapshots the state, picks one action from it and applies that action.
 * RootPage is shared static state, so handlers installed elsewhere can test it without holding an
 * App.
 */
#include "App.h"

#include "MainPage.h"
#include "Controls/ThemeAwareGrid/ThemeAwareGrid.h"
#include "Views/ArticleDetail/ArticleDetail.h"
#include "Views/ViewsQmlTypes.h"
#include "data/AppGlobals.h"
#include "data/AppLogs.h"
#include "data/CurrentUser.h"
#include "data/DeviceTypeHelper.h"
#include "data/NavigationServices.h"
#include "data/ShellServices.h"
#include "data/UserSettings.h"
#include "data/UserStorage.h"
#include "data/Utility.h"
#include "framework/Utils.h"
#include "platform/AppData.h"
#include "platform/AppIcon.h"
#include "platform/BackgroundTaskRegistration.h"
#include "platform/CrashReporter.h"
#include "platform/CredentialStore.h"
#include "platform/FirstFrame.h"
#include "platform/MessageDialog.h"
#include "platform/Theme.h"
#include "platform/WindowPlacement.h"
#include "push/PushNotifications.h"
#include "BuildConfig.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QLocale>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace Veltora::Views {

namespace {
// A function-local static, made on first use and returned by reference, so the setter below can
// replace it. It stays empty until something is set.
std::function<QCoro::Task<>()> &pushOpener()
{
    static std::function<QCoro::Task<>()> f;
    return f;
}
std::function<QCoro::Task<>()> &pushCloser()
{
    static std::function<QCoro::Task<>()> f;
    return f;
}

// The first key holds the user's record in the roaming settings. The second holds just the id in
// the user settings, so that the credential entry can still be named when the record cannot be
// read.
const QString HighPriority = QStringLiteral("HighPriority");
const QString UserIDKey = QStringLiteral("UserID");
} // namespace

App::App(QQmlEngine *engine, QObject *parent) : QObject(parent), m_engine(engine)
{
    // RootPage outlives any single App, hence the explicit reset: a leftover pointer would make
    // OnLaunched skip building the shell.
    s_current = this;
    FromToast = false;
    RootPage = nullptr;

    // A fatal failure reaches the log before the process ends (written at once: nothing waits then).
    Platform::CrashReporter::Configure(QString::fromLatin1(BuildConfig::AppId), [](const QString &source, const QString &message) {
        const QString entry = Data::AppLogs::formatEntry(QDateTime::currentDateTime(), QLocale(), source, message,
                                                         QStringLiteral("Error"));
        Data::UserStorage::appendLineSync(Data::AppLogs::fileName(), entry);
    });

    // An inactive application that is still visible triggers neither call; only the hidden,
    // suspended and active states do.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationSuspended || state == Qt::ApplicationHidden)
            OnSuspending();
        else if (state == Qt::ApplicationActive)
            OnResuming();
    });

    auto &globals = Data::AppGlobals::Current();
    globals.setDeviceID(Data::Utility::getDeviceId());
    switch (Data::DeviceTypeHelper::GetDeviceType()) {
    case Data::DeviceType::Mobile:
        globals.setIsMobile(true);
        break;
    case Data::DeviceType::Tablet:
        globals.setIsTablet(true);
        break;
    case Data::DeviceType::Desktop:
        globals.setIsDesktop(true);
        break;
    default:
        break;
    }

    // The reply-notification switch as the user last left it, so that no registration says "off" by mistake.
    globals.setSetRep(Data::UserSettings::GetValue(QStringLiteral("SetRep"), false).toBool());
    // The constructor installs the real opener and closer, so a caller that wants its own must set
    // them after the App is made, or they are overwritten here.
    setPushChannelOpener([] { return Push::PushNotifications::Current().InitializePushNotificationChannelIfNeeded(); });
    setPushChannelCloser([]() -> QCoro::Task<> {
        Push::PushNotifications::Current().EnsureCloseChannel();
        co_return;
    });
    Data::ShellServices::setRegisterDeviceHandler([](bool unreg, std::function<void()> callback) {
        Push::PushNotifications::Current().UpdateRegisterDevice(unreg, std::move(callback));
    });

    // Without a stored choice the theme is left as it is, instead of being handed an invalid
    // value. This comes before the grids below read the theme in effect.
    if (Data::UserSettings::Contains(QStringLiteral("Theme")))
        Platform::Theme::instance().applySetting(Data::UserSettings::GetValue(QStringLiteral("Theme")));
    // The shell's grids follow the same theme, so the settings show the one in effect.
    Controls::ThemeProxyClass::instance().setTheme(int(Platform::Theme::instance().RequestedTheme()));
    Data::ShellServices::setRequestedThemeProvider([] { return Platform::Theme::instance().IsDark(); });

    connect(&Platform::SystemNavigationManager::instance(), &Platform::SystemNavigationManager::BackRequested, this,
            &App::OnBackRequested);
}

App::~App()
{
    // Cleared only when it still points here: a later App may already have taken the place.
    if (s_current == this)
        s_current = nullptr;
    // What waited for this window's first frame is dropped with it.
    Platform::FirstFrame::discard();
    // The frame, the item and the two handlers are withdrawn before the page is deleted, so that
    // nothing reaches through them to a page being torn down.
    Controls::Utils::setRootFrame(nullptr);
    Controls::Utils::setRootItem(nullptr);
    Data::ShellServices::setNavigateHandler({});
    Data::ShellServices::setRootPageSet({});
    delete RootPage;
    RootPage = nullptr;
    // The placement is read from a living window, so it is saved before the delete. The window was
    // given C++ ownership in BuildShell, which is why it is deleted here and not by the QML
    // engine.
    if (m_window) {
        Platform::WindowPlacement::save(m_window);
        delete m_window.data();
    }
}

void App::setPushChannelOpener(std::function<QCoro::Task<>()> opener)
{
    pushOpener() = std::move(opener);
}

void App::setPushChannelCloser(std::function<QCoro::Task<>()> closer)
{
    pushCloser() = std::move(closer);
}

QCoro::Task<> App::OpenPushChannel()
{
    // With no opener set the task simply completes.
    if (pushOpener())
        co_await pushOpener()();
}

QCoro::Task<> App::ClosePushChannel()
{
    if (pushCloser())
        co_await pushCloser()();
}

// Settles who is signed in before any shell exists. The record comes from the roaming settings,
// the password from the credential store, and the outcome goes to AppGlobals. m_passwordUnreadable
// is raised when there is a record but no password to go with it; Start then shows the notice.
QCoro::Task<> App::RestoreSignedInUser()
{
    // The App may be destroyed during a wait on the credential store, so members are touched after
    // one only if this pointer is still set.
    QPointer<App> self(this);
    auto &store = Platform::CredentialStore::instance();
    const QString resource = Platform::CredentialStore::applicationResource();
    const QVariant stored = Platform::AppData::roamingSettings().value(HighPriority);
    const QString text = stored.isValid() ? stored.toString() : QString();
    std::optional<Data::CurrentUser> user;
    if (!text.isEmpty())
        user = Data::CurrentUser::fromStoredJson(text.toUtf8());
    if (!user) {
        // Nobody is signed in (an unreadable record counts as none): drop what a former user left.
        const QString staleId = Data::UserSettings::GetValue(UserIDKey).toString();
        // The stale id was read above, before its key is removed here; afterwards nothing would
        // name the store entry to drop.
        Data::AppGlobals::Current().setCurrentUser(std::nullopt);
        Data::UserSettings::RemoveValue(UserIDKey);
        if (!staleId.isEmpty())
            co_await store.Remove(resource, staleId);
        if (self)
            m_restored = true;
        co_return;
    }
    // Kept aside because it decides below whether a failed read still leaves a usable password.
    const QString legacyPassword = user->Password;
    if (Data::CurrentUser::storedJsonHasPassword(text.toUtf8())) {
        // The legacy form kept the password in the record: move it to the credential store.
        co_await store.Add(resource, user->ID, user->Password);
        Platform::AppData::roamingSettings().setValue(HighPriority, QString::fromUtf8(user->toStoredJson()));
    }
    const auto password = co_await store.Retrieve(resource, user->ID);
    if (!self)
        co_return;
    // Three outcomes: the store's password wins; failing that, a password from a legacy record
    // stays in use; with neither, the user is signed out.
    if (password && !password->isEmpty()) {
        user->Password = *password;
    } else if (legacyPassword.isEmpty()) {
        // No entry, or a keyring that is locked or gone: a user without a password only looks
        // signed in (every signed-in call fails). The start is signed out and says so.
        Data::AppLogs::WriteError(QStringLiteral("RestoreSignedInUser"), QStringLiteral("The stored password cannot be read"));
        // The credential entry itself is not removed here, unlike in the branch for a missing
        // user: a keyring that is merely locked may still hold it.
        Data::AppGlobals::Current().setCurrentUser(std::nullopt);
        Data::UserSettings::RemoveValue(UserIDKey);
        Platform::AppData::roamingSettings().setValue(HighPriority, QString(QLatin1String("")));
        m_passwordUnreadable = true;
        m_restored = true;
        co_return;
    }
    // (A legacy record's password that the store did not take serves this run.)
    Data::AppGlobals::Current().setCurrentUser(user);
    // Remembered separately so that a later start with an unreadable record can still find this
    // user's credential entry.
    Data::UserSettings::AddOrUpdateValue(UserIDKey, user->ID);
    m_restored = true;
}

QString App::passwordUnreadableText()
{
    return QStringLiteral("Сохранённый пароль не удалось прочитать: войдите снова");
}

// Start does not wait for this task, so the start goes on while the dialog is open. By the time of
// the answer the App may be gone or someone may have signed in, hence the checks before the
// account page is opened.
QCoro::Task<> App::TellPasswordUnreadable()
{
    QPointer<App> self(this);
    Platform::MessageDialog dialog(passwordUnreadableText(), QStringLiteral("Учетная запись"));
    dialog.Commands.append({QStringLiteral("Войти"), 0});
    dialog.Commands.append({QStringLiteral("Позже"), 1});
    dialog.DefaultCommandIndex = 0;
    dialog.CancelCommandIndex = 1;
    const int chosen = co_await dialog.ShowAsync();
    if (self && chosen == 0 && RootPage && !Data::AppGlobals::Current().CurrentUser())
        RootPage->AccountPageButton_Click();
}

// The arguments come by value: the coroutine reads them after its first wait, when a caller's
// reference could already be dangling.
QCoro::Task<> App::Start(Platform::ActivatedEventArgs args)
{
    QPointer<App> self(this);
    co_await RestoreSignedInUser();
    if (!self)
        co_return;
    // OnActivated is an ordinary call that has built the shell when it returns, so the notice can
    // follow it directly.
    if (args.Kind == Platform::ActivationKind::ToastNotification) {
        OnActivated(args);
        if (m_passwordUnreadable)
            TellPasswordUnreadable();
        co_return;
    }
    // The launch builds the shell before its first wait: the notice then has a window to show in.
    QCoro::Task<> launched = OnLaunched();
    if (m_passwordUnreadable)
        TellPasswordUnreadable();
    co_await std::move(launched);
}

// Shared by the launch and the toast path; the flag makes the second and later calls do nothing.
void App::InitializeApp()
{
    if (_isInitialized)
        return;
    RegisterBackgroundTask();
    auto &theme = Platform::Theme::instance();
    theme.setDarkerAccentColor(Data::Utility::GetDarkerColor(theme.AccentColor()));
    // Reading positions of articles never returned to do not pile up.
    ArticleDetail::removeStaleStates();
    _isInitialized = true;
}

void App::RegisterBackgroundTask()
{
    const QString name = QStringLiteral("ToastBackgroundTask");
    // Registration is keyed by name, so a task left from an earlier run is not registered again.
    if (Platform::BackgroundTaskRegistration::AllTasks().contains(name))
        return;
    Platform::BackgroundTaskBuilder builder;
    builder.Name = name;
    builder.TaskEntryPoint = QStringLiteral("BackgroundTaskComponent.ToastNotificationBackgroundTask");
    builder.SetTrigger(QStringLiteral("ToastNotificationActionTrigger"));
    builder.Register();
}

QCoro::Task<> App::OnLaunched()
{
    InitializeApp();
    // A launch while the shell already stands skips the building and only brings the window
    // forward.
    if (!RootPage) {
        BuildShell();
        // The feed (from its cache) is in place before the window shows: the first frame has it.
        RootPage->ApplyInitialSelection();
    }
    // No disk work before the first frame: the start goes into the log once the window shows.
    Platform::FirstFrame::whenShown(this, [] {
        Data::AppLogs::WriteLog(QStringLiteral("OnLaunched"), QStringLiteral("Start"), QStringLiteral("Error"));
    });
    activateWindow();
    // While the first frame is held, opening the channel is queued behind it and the launch ends
    // without waiting. Otherwise, as when there is no engine and so no window, the channel is
    // opened right here and the launch lasts until that is done.
    if (Platform::FirstFrame::isHeld()) {
        Platform::FirstFrame::whenShown(this, [] { OpenPushChannel(); });
        co_return;
    }
    co_await OpenPushChannel();
}

// Makes the page and, when there is an engine, the window around it. Without an engine the page,
// the frame and the navigation handlers still work, just with nothing on screen.
void App::BuildShell()
{
    // In a window, what the first frame does not need waits for it.
    if (m_engine)
        Platform::FirstFrame::hold();
    auto *page = new MainPage;
    connect(page->LeftFrame(), &Platform::NavigationFrame::NavigationFailed, this, &App::OnNavigationFailed);
    connect(page->LeftFrame(), &Platform::NavigationFrame::Navigated, this, &App::OnNavigated);
    // Set before the handlers below, which test or use the page through static state.
    RootPage = page;
    Controls::Utils::setRootFrame(page->LeftFrame());
    Data::ShellServices::setRootPageSet([] { return App::RootPage != nullptr; });
    Data::ShellServices::setNavigateHandler([](const QString &type, const QVariant &parameter) {
        Controls::Utils::NavigateAsync(type, parameter);
    });

    if (m_engine) {
        page->LeftFrame()->setEngine(m_engine);
        QQmlComponent component(m_engine, QUrl(QStringLiteral("qrc:/AppWindow.qml")));
        // The app property is passed at creation so that the window's bindings have it from their
        // first evaluation. A component that is not ready gives null, and an object that is no
        // window is deleted below; both leave m_window null.
        QObject *made = !component.isReady() ? nullptr : component.createWithInitialProperties({{QStringLiteral("app"), QVariant::fromValue<QObject *>(this)}});
        m_window = qobject_cast<QQuickWindow *>(made);
        if (!m_window) {
            qWarning("AppWindow: %s", qPrintable(component.errorString()));
            delete made;
        } else {
            // Keeps the QML engine from collecting the window; ~App deletes it.
            QQmlEngine::setObjectOwnership(m_window, QQmlEngine::CppOwnership);
            // The task bar's icon is no part of the first frame.
            QQuickWindow *window = m_window;
            Platform::FirstFrame::whenShown(window, [window] { window->setIcon(Platform::applicationIcon()); });
            // An item is drawn only once it has a visual parent in the window's scene.
            if (QQuickItem *item = page->ensureItem(m_engine)) {
                item->setParentItem(m_window->contentItem());
                Controls::Utils::setRootItem(item);
                m_window->setProperty("shell", QVariant::fromValue<QObject *>(item));
            }
            Platform::SystemNavigationManager::instance().watch(m_window);
            Platform::WindowPlacement::restore(m_window);
            Platform::WindowPlacement::watch(m_window);
        }
        // Ends the hold taken at the top, and is reached when the window could not be made as
        // well.
        Platform::FirstFrame::releaseOnFirstFrame(m_window);
    }
    // The menu's first selection reaches its list once the page is shown.
    QPointer<MainPage> shell(page);
    // Queued, so it runs once control is back in the event loop. On a cold toast start OnActivated
    // has by then settled FromToast.
    QMetaObject::invokeMethod(page, [shell] {
        if (shell)
            shell->ApplyInitialSelection();
    }, Qt::QueuedConnection);
    UpdateBackButtonVisibility();
    // Emitted last and heard directly by listeners on this thread, which find RootPage set and the
    // window made, or null if there is none.
    emit ShellBuilt();
}

void App::activateWindow()
{
    if (!m_window)
        return;
    Platform::WindowPlacement::show(m_window);
    m_window->raise();
    m_window->requestActivate();
}

// Opens the comment a toast points to. FromToast ends up true only for a cold start with usable
// arguments: action gotocomment, postid 12 and commentid 34 give true when the shell was just
// built and false when it was already running; without commentid it is false either way.
void App::OnActivated(const Platform::ActivatedEventArgs &args)
{
    InitializeApp();
    FromToast = false;
    const bool cold = RootPage == nullptr;
    if (cold) {
        // Raised before the shell is built so that the page's construction already sees it; the
        // lines below lower it again if there is nothing to open.
        FromToast = true;
        BuildShell();
    }
    activateWindow();
    if (args.Kind != Platform::ActivationKind::ToastNotification) {
        FromToast = false;
        return;
    }
    const auto arguments = Platform::ToastArguments::parse(args.Argument);
    const auto action = arguments.value(QStringLiteral("action"));
    const auto postid = arguments.value(QStringLiteral("postid"));
    const auto commentid = arguments.value(QStringLiteral("commentid"));
    if (!action || *action != QLatin1String("gotocomment") || !postid || postid->isEmpty() || !commentid
        || commentid->isEmpty()) {
        // Nothing to open: a cold start shows the feed as a plain launch would.
        FromToast = false;
        return;
    }
    // Only a cold start holds back the menu's first selection; a running shell keeps its menu usable.
    FromToast = cold;
    // An open viewer is closed before navigating, leaving full screen first, so that it does not
    // stay open over the article.
    if (QObject *viewer = RootPage->IV(); viewer && viewer->property("IsOpen").toBool()) {
        if (m_window && m_window->visibility() == QWindow::FullScreen)
            QMetaObject::invokeMethod(viewer, "ExitFS");
        QMetaObject::invokeMethod(viewer, "Hide");
    }
    Data::PostNavigation navigation;
    navigation.PostID = *postid;
    navigation.CommentID = *commentid;
    navigation.NavType = Data::PostNavigationType::FromReply;
    RootPage->LeftFrame()->Navigate(QStringLiteral("ArticleDetail"), QVariant::fromValue(navigation));
}

void App::UpdateBackButtonVisibility()
{
    bool visible = false;
    if (RootPage) {
        QObject *viewer = RootPage->IV();
        visible = RootPage->LeftFrame()->CanGoBack() || (viewer && viewer->property("IsOpen").toBool());
    }
    Platform::SystemNavigationManager::instance().setAppViewBackButtonVisible(visible);
}

// A pure choice from the snapshot, in which the order of the tests is the priority. With the
// viewer open in full screen, a hardware press gives ExitFullScreen and the next one HideViewer,
// while a back request from the window gives HideViewer at once.
BackAction App::decideBack(const BackState &s, bool hardwareButton)
{
    // HandledOnly swallows the request: the page stays, and nobody further along acts on it. It
    // outranks an open viewer or pane.
    if (s.pageType == QLatin1String("Settings") && !s.canClosePage)
        return BackAction::HandledOnly;
    if (s.pageType == QLatin1String("UserProfile") && s.isEditing)
        return BackAction::HandledOnly;
    if (s.viewerOpen)
        return hardwareButton && s.fullScreen ? BackAction::ExitFullScreen : BackAction::HideViewer;
    if (s.splitViewLoaded && s.paneOpen)
        return BackAction::ClosePane;
    if (s.canGoBack)
        return BackAction::GoBack;
    return BackAction::Unhandled;
}

BackState App::currentBackState() const
{
    BackState s;
    if (!RootPage)
        return s;
    Platform::NavigationFrame *frame = RootPage->LeftFrame();
    s.pageType = frame->SourcePageType();
    if (Platform::Page *content = frame->Content()) {
        const QVariant canClose = content->property("CanClosePage");
        // A page without this property yields an invalid variant, which toBool would turn into
        // false; such a page counts as closable. A missing IsEditing, on the other hand, rightly
        // reads as false.
        s.canClosePage = canClose.isValid() ? canClose.toBool() : true;
        s.isEditing = content->property("IsEditing").toBool();
    }
    if (QObject *viewer = RootPage->IV())
        s.viewerOpen = viewer->property("IsOpen").toBool();
    s.fullScreen = m_window && m_window->visibility() == QWindow::FullScreen;
    s.splitViewLoaded = RootPage->IsSplitViewloaded();
    s.paneOpen = RootPage->SplitView()->IsSwipeablePaneOpen();
    s.canGoBack = frame->CanGoBack();
    return s;
}

// Needs RootPage, which handleBack has checked. The two viewer actions are chosen only when
// currentBackState found a viewer, so IV() is not tested again.
void App::applyBack(BackAction action)
{
    switch (action) {
    case BackAction::Unhandled:
    case BackAction::HandledOnly:
        break;
    case BackAction::HideViewer:
        QMetaObject::invokeMethod(RootPage->IV(), "Hide");
        break;
    case BackAction::ExitFullScreen:
        QMetaObject::invokeMethod(RootPage->IV(), "ExitFS");
        break;
    case BackAction::ClosePane:
        RootPage->SplitView()->CompletelyCloseSwipeablePane();
        break;
    case BackAction::GoBack:
        RootPage->LeftFrame()->GoBack();
        break;
    }
}

void App::handleBack(Platform::BackRequestedEventArgs &args, bool hardwareButton)
{
    if (!RootPage || args.Handled)
        return;
    const BackAction action = decideBack(currentBackState(), hardwareButton);
    // Handled stays false here, leaving the request to whoever raised it.
    if (action == BackAction::Unhandled)
        return;
    args.Handled = true;
    applyBack(action);
}

void App::OnBackRequested(Platform::BackRequestedEventArgs &args)
{
    handleBack(args, false);
}

void App::OnBackPressed(Platform::BackRequestedEventArgs &args)
{
    handleBack(args, true);
}

void App::OnNavigated(const Platform::NavigationEventArgs &args)
{
    Q_UNUSED(args);
    UpdateBackButtonVisibility();
}

// qFatal ends the process: a page that cannot be loaded is treated as a broken build, not as
// something to recover from.
void App::OnNavigationFailed(const QString &pageType)
{
    qFatal("Failed to load Page %s", qPrintable(pageType));
}

void App::OnSuspending()
{
    // Everything that must survive lives in the settings and the credential store.
}

void App::OnResuming() {}

} // namespace Veltora::Views
