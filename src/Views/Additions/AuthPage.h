#pragma once

#include "data/CurrentUser.h"
#include "data/ServerRecords.h"
#include "platform/FormEncoder.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <optional>

class QQmlEngine;
class QQuickItem;

namespace Veltora::Views {

// The sign-in dialog: the code part of qrc:/Views/Additions/AuthPage.qml. The markup hands the
// password over only when the primary button is pressed; it is never kept here.
class AuthPage : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool IsPrimaryButtonEnabled READ IsPrimaryButtonEnabled NOTIFY StateChanged)
    Q_PROPERTY(bool ProgressBarVisible READ ProgressBarVisible NOTIFY StateChanged)
    Q_PROPERTY(bool VerticalScrollBarAlwaysVisible READ VerticalScrollBarAlwaysVisible NOTIFY StateChanged)
public:
    explicit AuthPage(QObject *parent = nullptr);
    ~AuthPage() override;

    // Not null and still not empty once every white space is removed.
    static bool notEmpty(const QString &text);
    // The fields of the login form: each value URL-encoded once here, the form encoding applies on top.
    static Platform::FormFields loginFields(const QString &user, const QString &password);
    // The signed-in user of a successful answer; none when its auth_code holds no password part.
    static std::optional<Data::CurrentUser> userFromResponse(const Data::LoginResponse &reply);

    bool IsPrimaryButtonEnabled() const { return m_userOk && m_passwordOk && !m_attempting; }
    bool ProgressBarVisible() const { return m_progress; }
    bool VerticalScrollBarAlwaysVisible() const { return m_scrollAlways; }
    bool isOpen() const { return m_item != nullptr; }
    // The markup's dialog while it is shown.
    QObject *item() const { return m_item; }

    Q_INVOKABLE void txtUser_TextChanged(const QString &text);
    Q_INVOKABLE void txtPassword_PasswordChanged(const QString &password);
    Q_INVOKABLE void ContDial_SizeChanged(double height);
    Q_INVOKABLE void ContDial_PrimaryButtonClick(const QString &user, const QString &password);
    Q_INVOKABLE void LostPasswordButton_Click();
    Q_INVOKABLE void RegButton_Click();
    // The markup's dialog closed (by its secondary button, Escape, or by SignIn's close).
    Q_INVOKABLE void ContDial_Closed();

    // The login request; no reply (after the network dialog) on any failure.
    QCoro::Task<std::optional<Data::LoginResponse>> LogIn(QString u, QString p);
    // One sign-in attempt; true when a user was signed in (the dialog is then closed). Closing
    // the dialog meanwhile ends it: nothing is stored and nobody is signed in.
    QCoro::Task<bool> SignIn(QString user, QString password);
    // Said once after a sign-in whose password the credential store did not keep.
    static QString passwordNotKeptText();

    // Shows the dialog over the window's content and completes when it closes: true when it
    // closed itself after a successful sign-in.
    QCoro::Task<bool> ShowAsync(QQmlEngine *engine, QQuickItem *parentItem);

    // The main page's opener: a new dialog over the application's window each time.
    static QCoro::Task<bool> OpenForShell();
    // The dialog shown now by OpenForShell, or null (tests).
    static AuthPage *current();

signals:
    void StateChanged();
    void Closed();

private:
    void setAttempting(bool on);
    void closeFromCode();
    // Detached: the dialog may be gone by the time it is answered.
    static QCoro::Task<> showPasswordNotKept();

    bool m_userOk = false;
    bool m_passwordOk = false;
    bool m_attempting = false;
    bool m_progress = false;
    bool m_scrollAlways = false;
    bool m_signedIn = false;
    // Counts attempts; closing the dialog during one moves it on, which ends that attempt.
    quint64 m_attempt = 0;
    QPointer<QObject> m_item;
};

} // namespace Veltora::Views
