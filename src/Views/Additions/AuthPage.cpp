#include "AuthPage.h"

#include "App.h"
#include "data/AppGlobals.h"
#include "data/AppLogs.h"
#include "data/JsonReader.h"
#include "data/ServerCalls.h"
#include "data/Utility.h"
#include "platform/AppData.h"
#include "platform/CredentialStore.h"
#include "platform/MessageDialog.h"
#include "platform/ServerAddress.h"

#include <QCoroSignal>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QUrl>

namespace Veltora::Views {

namespace {
const QString LoginPath = QStringLiteral("/client/main/login.php");
const QString LogSource = QStringLiteral("LogIn");
// Does not own the page and turns null by itself when the page is destroyed, so OpenForShell needs
// no reset at its end.
QPointer<AuthPage> s_current;

QCoro::Task<> showNetworkError()
{
    const Platform::MessageDialog dialog(
        QStringLiteral("Невозможно подключиться к Veltora. Ошибка при отправке запроса на сервер. Пожалуйста попробуйте еще раз"),
        QStringLiteral("Ошибка сети"));
    co_await dialog.ShowAsync();
}
} // namespace

AuthPage::AuthPage(QObject *parent) : QObject(parent) {}

// The pointer is already null if the dialog object went first. Deletion is deferred because the
// page may be destroyed while a handler of that dialog is still running.
AuthPage::~AuthPage()
{
    if (m_item)
        m_item->deleteLater();
}

AuthPage *AuthPage::current()
{
    return s_current;
}

bool AuthPage::notEmpty(const QString &text)
{
    if (text.isNull())
        return false;
    // Unicode white space, as the platform's pattern matches it (a no-break space too).
    static const QRegularExpression space(QStringLiteral("(\\s*)"), QRegularExpression::UseUnicodePropertiesOption);
    // Works on a copy, so the caller's text keeps its spaces: " a " leaves "a" and passes, while a
    // tab and two blanks leave nothing and fail.
    QString rest = text;
    rest.remove(space);
    return !rest.isEmpty();
}

// For example the password "p+1" becomes "p%2B1" here, and the form encoding then turns its
// percent sign into "%25". Dropping either pass would change what the script reads for such
// characters.
Platform::FormFields AuthPage::loginFields(const QString &user, const QString &password)
{
    // The script decodes twice: once as a form, once as a query value.
    return {{QStringLiteral("username"), QString::fromLatin1(QUrl::toPercentEncoding(user))},
            {QStringLiteral("password"), QString::fromLatin1(QUrl::toPercentEncoding(password))}};
}

std::optional<Data::CurrentUser> AuthPage::userFromResponse(const Data::LoginResponse &reply)
{
    const QString id = Data::Utility::parseUserID(reply.auth_code);
    const QString password = Data::Utility::parseUserPass(reply.auth_code);
    // Without the password part nobody could make an authorised call: not a sign-in.
    if (!reply.auth_code.contains(QStringLiteral("::")) || id.isEmpty() || password.isEmpty())
        return std::nullopt;
    // Filled only after both parts were found, so callers get a complete user or none.
    Data::CurrentUser user;
    user.ID = id;
    user.Password = password;
    user.Name = reply.name;
    user.Avatar = reply.avatar;
    // The match is exact and case-sensitive; every other type, an empty one included, becomes a
    // customer.
    user.UserType = reply.type == QLatin1String("moderator") ? Data::UserType::Moderator : Data::UserType::Customer;
    return user;
}

// Signals only when the verdict flips: typing "ab" into an empty box emits once, for the "a".
void AuthPage::txtUser_TextChanged(const QString &text)
{
    const bool ok = notEmpty(text);
    if (ok == m_userOk)
        return;
    m_userOk = ok;
    emit StateChanged();
}

void AuthPage::txtPassword_PasswordChanged(const QString &password)
{
    const bool ok = notEmpty(password);
    if (ok == m_passwordOk)
        return;
    m_passwordOk = ok;
    emit StateChanged();
}

void AuthPage::ContDial_SizeChanged(double height)
{
    // A height of 399 forces the scroll bar and 400 does not; resizing within one side of the
    // limit emits nothing.
    const bool always = height < 400;
    if (always == m_scrollAlways)
        return;
    m_scrollAlways = always;
    emit StateChanged();
}

// Both flags change before the single signal, so bindings never read a running attempt without its
// progress bar.
void AuthPage::setAttempting(bool on)
{
    m_attempting = on;
    m_progress = on;
    emit StateChanged();
}

void AuthPage::ContDial_PrimaryButtonClick(const QString &user, const QString &password)
{
    // One attempt at a time: the button is disabled while one runs.
    if (m_attempting)
        return;
    // The task is not awaited. SignIn runs up to its first wait before returning here, so
    // m_attempting is already set when a second press can arrive.
    SignIn(user, password);
}

void AuthPage::LostPasswordButton_Click()
{
    Data::Utility::OpenUrl(Platform::serverBase() + QStringLiteral("/wp-login.php?action=lostpassword"));
}

void AuthPage::RegButton_Click()
{
    Data::Utility::OpenUrl(Platform::serverBase() + QStringLiteral("/registration"));
}

void AuthPage::ContDial_Closed()
{
    // Closed by the user while an attempt runs: the attempt ends with it.
    if (m_attempting && !m_signedIn) {
        ++m_attempt;
        setAttempting(false);
    }
    emit Closed();
}

QCoro::Task<std::optional<Data::LoginResponse>> AuthPage::LogIn(QString u, QString p)
{
    QPointer<AuthPage> self(this);
    const quint64 attempt = m_attempt;
    const QString path = LoginPath;
    Platform::FormFields fields = loginFields(u, p);
    const QString source = LogSource;
    const auto reply = co_await Data::ServerCalls::postForm(path, std::move(fields), source);
    // The dialog went meanwhile (cancelled): its answer is nobody's, not even a message.
    if (!self || self->m_attempt != attempt)
        co_return std::nullopt;
    std::optional<Data::LoginResponse> read;
    if (reply && Data::ServerCalls::isAnswer(*reply)) {
        QString error;
        read = Data::Json::read<Data::LoginResponse>(reply->body, &error);
        if (!read)
            Data::AppLogs::WriteError(source, QStringLiteral("Unreadable answer: ") + error);
    } else if (reply) {
        Data::AppLogs::WriteError(source, QStringLiteral("Status %1").arg(reply->status));
    }
    if (!read) {
        co_await showNetworkError();
        co_return std::nullopt;
    }
    Data::LoginResponse answer;
    answer.auth_code = read->auth_code.isEmpty() ? QString(QLatin1String("")) : read->auth_code;
    answer.avatar = read->avatar.isEmpty() ? QString(QLatin1String("")) : read->avatar;
    answer.code = read->code;
    answer.name = read->name;
    answer.msg = read->msg;
    answer.type = read->type;
    co_return answer;
}

QCoro::Task<bool> AuthPage::SignIn(QString user, QString password)
{
    QPointer<AuthPage> self(this);
    const quint64 attempt = ++m_attempt;
    setAttempting(true);
    // Cancel and Escape stay live: closing the dialog ends the attempt, whatever it awaits.
    const auto cancelled = [&self, attempt] { return !self || self->m_attempt != attempt; };
    bool signedIn = false;
    bool passwordKept = true;
    if (notEmpty(user) && notEmpty(password)) {
        const auto reply = co_await LogIn(user, password);
        if (cancelled())
            co_return false;
        if (reply && reply->code != 0) {
            Platform::MessageDialog dialog(reply->msg, QStringLiteral("Ошибка авторизации"));
            dialog.Commands.append({QStringLiteral("Oк"), 0});
            co_await dialog.ShowAsync();
        } else if (reply) {
            if (const auto signedUser = userFromResponse(*reply)) {
                auto &store = Platform::CredentialStore::instance();
                const QString resource = Platform::CredentialStore::applicationResource();
                const QString id = signedUser->ID;
                const QString secret = signedUser->Password;
                // The password first: only a user whose password is kept is stored for the next start.
                passwordKept = co_await store.Add(resource, id, secret);
                if (cancelled()) {
                    if (passwordKept)
                        co_await store.Remove(resource, id);
                    co_return false;
                }
                Data::AppGlobals::Current().setCurrentUser(signedUser);
                // Without its password the record would restore a user who cannot do anything.
                Platform::AppData::roamingSettings().setValue(
                    QStringLiteral("HighPriority"),
                    passwordKept ? QString::fromUtf8(signedUser->toStoredJson()) : QString(QLatin1String("")));
                Platform::AppData::SignalDataChanged();
                signedIn = true;
            } else {
                Data::AppLogs::WriteError(LogSource, QStringLiteral("Answer without a password part"));
                co_await showNetworkError();
            }
        }
    }
    // (A message above may have outlived the dialog.)
    if (cancelled())
        co_return false;
    setAttempting(false);
    if (signedIn) {
        m_signedIn = true;
        closeFromCode();
        // The session works for this run; the user learns now that the next start asks again.
        if (!passwordKept)
            showPasswordNotKept();
    }
    co_return signedIn;
}

QString AuthPage::passwordNotKeptText()
{
    return QStringLiteral("Вход выполнен, но пароль не сохранён: после перезапуска нужно будет войти снова");
}

QCoro::Task<> AuthPage::showPasswordNotKept()
{
    Data::AppLogs::WriteError(LogSource, QStringLiteral("The credential store did not keep the password"));
    Platform::MessageDialog dialog(passwordNotKeptText(), QStringLiteral("Учетная запись"));
    dialog.Commands.append({QStringLiteral("OK"), 0});
    co_await dialog.ShowAsync();
}

// With a dialog, Closed arrives later through ContDial_Closed. Without one nothing would report
// the closing, so the signal is emitted here and a waiter is not left hanging.
void AuthPage::closeFromCode()
{
    if (m_item)
        QMetaObject::invokeMethod(m_item, "close");
    else
        emit Closed();
}

QCoro::Task<bool> AuthPage::ShowAsync(QQmlEngine *engine, QQuickItem *parentItem)
{
    QPointer<AuthPage> self(this);
    if (!engine || !parentItem)
        co_return false;
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Views/Additions/AuthPage.qml")));
    // The page and the parent are passed as initial properties, so bindings in the markup find
    // them from the first evaluation.
    QObject *made = component.isReady()
                        ? component.createWithInitialProperties({{QStringLiteral("page"), QVariant::fromValue<QObject *>(this)},
                                                                 {QStringLiteral("parent"), QVariant::fromValue<QObject *>(parentItem)}})
                        : nullptr;
    if (!made) {
        Data::AppLogs::WriteError(QStringLiteral("AuthPage"), component.errorString());
        co_return false;
    }
    // Keeps the QML engine's garbage collector from deleting the dialog; this class deletes it
    // instead.
    QQmlEngine::setObjectOwnership(made, QQmlEngine::CppOwnership);
    m_item = made;
    // Clears the result of an earlier showing, so a dialog that is merely dismissed returns false.
    m_signedIn = false;
    QMetaObject::invokeMethod(made, "open");
    co_await qCoro(this, &AuthPage::Closed);
    if (!self)
        co_return false;
    if (m_item)
        m_item->deleteLater();
    m_item = nullptr;
    co_return m_signedIn;
}

QCoro::Task<bool> AuthPage::OpenForShell()
{
    App *app = App::Current();
    QQuickWindow *window = app ? app->window() : nullptr;
    QQmlEngine *engine = window ? qmlEngine(window) : nullptr;
    if (!window || !engine)
        co_return false;
    // Lives in the coroutine's frame, so it survives the wait for the dialog and is destroyed when
    // this coroutine ends.
    AuthPage page;
    s_current = &page;
    QQuickItem *content = window->contentItem();
    const bool signedIn = co_await page.ShowAsync(engine, content);
    co_return signedIn;
}

} // namespace Veltora::Views
