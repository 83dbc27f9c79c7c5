#pragma once

#include "platform/Activation.h"
#include "platform/BackNavigation.h"
#include "platform/Page.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>

#include <QQmlEngine>
#include <QQuickWindow>

namespace Veltora::Views {

class MainPage;

// What the back request does, in the order of the checks.
enum class BackAction { Unhandled = 0, HandledOnly, HideViewer, ExitFullScreen, ClosePane, GoBack };

struct BackState
{
    QString pageType;           // the content frame's page
    bool canClosePage = true;   // the settings page's flag
    bool isEditing = false;     // the profile page's flag
    bool viewerOpen = false;
    bool fullScreen = false;
    bool splitViewLoaded = false;
    bool paneOpen = false;
    bool canGoBack = false;
};

// The application object: restores the stored user, the device facts and the theme, builds the
// shell on launch or on activation by a toast, and handles the back request in one place.
class App : public QObject
{
    Q_OBJECT
public:
    // With an engine the shell is shown in a window; without one it runs headless (tests).
    explicit App(QQmlEngine *engine = nullptr, QObject *parent = nullptr);
    ~App() override;

    static App *Current() { return s_current; }

    static inline MainPage *RootPage = nullptr;
    static inline bool FromToast = false;

    // Restores the signed-in user (the password from the credential store); the constructor's
    // work that must wait for the store.
    QCoro::Task<> RestoreSignedInUser();
    // The whole start: restore, then launch or activation.
    QCoro::Task<> Start(Platform::ActivatedEventArgs args);
    // Said at a start whose stored user's password could not be read (the start is signed out).
    static QString passwordUnreadableText();

    QCoro::Task<> OnLaunched();
    void OnActivated(const Platform::ActivatedEventArgs &args);
    void InitializeApp();
    void RegisterBackgroundTask();
    static void UpdateBackButtonVisibility();
    void OnBackRequested(Platform::BackRequestedEventArgs &args);
    void OnBackPressed(Platform::BackRequestedEventArgs &args);

    static BackAction decideBack(const BackState &state, bool hardwareButton);
    BackState currentBackState() const;

    QQuickWindow *window() const { return m_window; }
    bool isInitialized() const { return _isInitialized; }

    // Opening the push channel belongs to the notifications; they install themselves here.
    static void setPushChannelOpener(std::function<QCoro::Task<>()> opener);
    static void setPushChannelCloser(std::function<QCoro::Task<>()> closer);
    static QCoro::Task<> OpenPushChannel();
    static QCoro::Task<> ClosePushChannel();

signals:
    void ShellBuilt();

private:
    void BuildShell();
    void OnNavigated(const Platform::NavigationEventArgs &args);
    void OnNavigationFailed(const QString &pageType);
    void OnSuspending();
    void OnResuming();
    void activateWindow();
    void applyBack(BackAction action);
    // The window's back request and the hardware button; only the button leaves full screen.
    void handleBack(Platform::BackRequestedEventArgs &args, bool hardwareButton);
    // Once the shell shows: the notice of an unreadable password, with the sign-in offered.
    QCoro::Task<> TellPasswordUnreadable();

    static inline App *s_current = nullptr;
    QPointer<QQmlEngine> m_engine;
    QPointer<QQuickWindow> m_window;
    bool _isInitialized = false;
    bool m_restored = false;
    bool m_passwordUnreadable = false;
};

} // namespace Veltora::Views
