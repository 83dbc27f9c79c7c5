/*
 * Loads a user's profile, shows it, and lets the signed-in user edit and save their own.
 * Navigation stores the id and starts showProfile, which fetches through loadUser and publishes
 * through applyLoaded. An edit runs from enterEditMode to saveInfo, and a confirmed save fetches
 * the user again. These coroutines are started without being awaited, so the page may be gone or
 * changed when they resume. They therefore recheck a QPointer to the page, while _isEditing,
 * m_saving and m_editRun settle which of them may still switch panels.
 */
#include "UserProfile.h"

#include "App.h"
#include "MainPage.h"
#include "data/AppGlobals.h"
#include "data/AppLogs.h"
#include "data/JsonReader.h"
#include "data/ServerCalls.h"
#include "platform/MessageDialog.h"
#include "platform/NavigationFrame.h"

namespace Veltora::Views {

namespace {
// Used for both reading and writing, so a picked date reads back as the same day.
const QString BirthFormat = QStringLiteral("dd.MM.yyyy");

// The text is taken by value because the coroutine can outlast the caller's string.
QCoro::Task<> showMessage(QString text)
{
    Platform::MessageDialog dialog(text);
    dialog.Commands.append({QStringLiteral("OK"), 0});
    co_await dialog.ShowAsync();
}
} // namespace

UserProfile::UserProfile(QObject *parent)
    : Page(QStringLiteral("UserProfile"), QUrl(QStringLiteral("qrc:/Views/UserProfile.qml")), parent)
{
}

UserProfile::~UserProfile()
{
    disconnect(m_back);
}

void UserProfile::setNameUser(const QString &v)
{
    // An equal value emits nothing, so a field writing back what it was just given sets off no
    // further update.
    if (m_nameUser == v)
        return;
    m_nameUser = v;
    emit EditChanged();
}

void UserProfile::setFromUser(const QString &v)
{
    if (m_fromUser == v)
        return;
    m_fromUser = v;
    emit EditChanged();
}

void UserProfile::setAboutUser(const QString &v)
{
    if (m_aboutUser == v)
        return;
    m_aboutUser = v;
    emit EditChanged();
}

bool UserProfile::isOwnProfile(const QString &uid)
{
    // Without the check for an empty ID, a user who has none would count as the owner of an empty
    // uid.
    const auto &user = Data::AppGlobals::Current().CurrentUser();
    return user && !user->ID.isEmpty() && user->ID == uid;
}

QDate UserProfile::birthDateFor(const QString &birthday, const QDate &today)
{
    if (birthday.isEmpty())
        return today;
    // "05.03.1990" gives 5 March 1990; "1990-03-05" does not fit the format and gives today.
    const QDate parsed = QDate::fromString(birthday, BirthFormat);
    return parsed.isValid() ? parsed : today;
}

QString UserProfile::birthText(const QString &birthday, const QDate &picked, bool touched)
{
    // An untouched picker shows today for an empty birthday: that is no answer of the user's.
    if (!touched || !picked.isValid())
        return birthday;
    return picked.toString(BirthFormat);
}

void UserProfile::OnNavigatedTo(const Platform::NavigationEventArgs &args)
{
    // Dropping the earlier connection first keeps a repeated navigation from connecting twice,
    // which would run the back handler twice for one press.
    disconnect(m_back);
    m_back = connect(&Platform::SystemNavigationManager::instance(), &Platform::SystemNavigationManager::BackRequested,
                     this, &UserProfile::OnBackRequested);
    if (args.Parameter.typeId() != QMetaType::QString)
        return;
    _uid = args.Parameter.toString();
    if (_uid.isEmpty())
        return;
    showProfile();
}

void UserProfile::OnNavigatedFrom(const Platform::NavigationEventArgs &args)
{
    Q_UNUSED(args);
    disconnect(m_back);
}

void UserProfile::applyLoaded()
{
    if (_user && _user->IsLoaded()) {
        m_own = isOwnProfile(_uid);
        m_labelAbout = m_own ? QStringLiteral("О ceбe") : QStringLiteral("О пользователе");
        m_spAbout = !_user->About().isEmpty();
        m_spFrom = !_user->From().isEmpty();
        m_spBirth = !_user->Birthday().isEmpty();
        m_noProfile = false;
    } else {
        m_noProfile = true;
    }
    // Set after a failed load too, so the context follows the current user object and not the one
    // it replaced.
    setDataContext(_user);
}

QCoro::Task<> UserProfile::loadUser()
{
    QPointer<UserProfile> self(this);
    if (_user)
        _user->deleteLater();
    _user = new Data::User(_uid, this);
    QPointer<Data::User> loading = _user;
    co_await loading->GetUserDetails();
    // Another load may have replaced _user during the wait; only the latest one may fill the page.
    if (!self || loading != _user)
        co_return;
    applyLoaded();
}

QCoro::Task<> UserProfile::showProfile()
{
    QPointer<UserProfile> self(this);
    m_container = false;
    emit StateChanged();
    co_await loadUser();
    if (!self)
        co_return;
    m_container = true;
    emit StateChanged();
}

void UserProfile::ChangeInfo()
{
    enterEditMode();
}

QCoro::Task<> UserProfile::enterEditMode()
{
    if (_isEditing || !_user || !m_own)
        co_return;
    QPointer<UserProfile> self(this);
    // Set before the wait, so a second call during the phone request returns at the check above.
    _isEditing = true;
    // Say this run is 1: back raises the counter to 2 and a new edit to 3. The late answer of run
    // 1 then finds _isEditing true again, and only the number tells it apart.
    const int run = ++m_editRun;
    m_pb = true;
    emit StateChanged();
    auto phones = co_await GetPhones();
    // Only the answer of this edit fills the form: back may have ended it meanwhile, and an edit
    // started since then has its own answer coming (the form it fills may have been typed into).
    if (!self || run != m_editRun || !_isEditing || !_user)
        co_return;
    // A failed request leaves this empty and the form still opens, with the stored phone model
    // kept.
    m_phones = std::move(phones);
    m_profilePanel = false;
    m_changePanel = true;
    m_nameUser = _user->DisplayName();
    m_fromUser = _user->From();
    m_birthUser = birthDateFor(_user->Birthday(), QDate::currentDate());
    m_birthTouched = false;
    m_aboutUser = _user->About();
    m_phoneModel = _user->PhoneModel();
    m_deviceIndex = -1;
    if (m_phones && !m_phones->isEmpty())
        m_deviceIndex = int(m_phones->indexOf(m_phoneModel));
    m_pb = false;
    emit EditChanged();
    emit StateChanged();
}

// Returns nullopt when there is no usable answer, and an empty list when the answer was read but
// reports no success or holds no phones.
QCoro::Task<std::optional<QStringList>> UserProfile::GetPhones()
{
    const QString source = QStringLiteral("GetPhones");
    if (!Data::ServerCalls::checkConnection(source))
        co_return std::nullopt;
    const QString path = QStringLiteral("/client/main/get_globals.php");
    Platform::FormFields fields{{QStringLiteral("type"), QStringLiteral("phones")}};
    const auto reply = co_await Data::ServerCalls::postForm(path, std::move(fields), source);
    if (!reply || !Data::ServerCalls::isAnswer(*reply))
        co_return std::nullopt;
    QString error;
    const auto read = Data::Json::read<Data::PhonesObject>(reply->body, &error);
    if (!read) {
        Data::AppLogs::WriteError(source, error);
        co_return std::nullopt;
    }
    QStringList names;
    if (read->phones && read->success == 1)
        for (const auto &phone : *read->phones)
            names.append(phone.name);
    co_return names;
}

void UserProfile::Device_SelectionChanged(int index)
{
    // With three phones, indexes 0 to 2 are taken; -1 and 3 are ignored, so clearing the selection
    // does not erase the model.
    if (!m_phones || index < 0 || index >= m_phones->size())
        return;
    m_deviceIndex = index;
    m_phoneModel = m_phones->at(index);
    emit EditChanged();
}

void UserProfile::BirthUser_DateChanged(const QDate &date)
{
    if (!date.isValid())
        return;
    m_birthUser = date;
    // From now on birthText sends the picked date instead of the stored text.
    m_birthTouched = true;
    emit EditChanged();
}

void UserProfile::SaveInfo()
{
    saveInfo();
}

QCoro::Task<UserProfile::SaveResult> UserProfile::SendProfileInfo()
{
    const QString source = QStringLiteral("SendProfileInfo");
    const auto user = Data::AppGlobals::Current().CurrentUser();
    if (!Data::ServerCalls::checkConnection(source))
        co_return SaveResult::Offline;
    if (!user)
        co_return SaveResult::NotSent;
    const QString birthday = _user ? _user->Birthday() : QString();
    // Filled before the request is awaited, so it carries the form as it stood at the call.
    Platform::FormFields fields{
        {QStringLiteral("auth_code"), user->authCode()},
        {QStringLiteral("name"), m_nameUser},
        {QStringLiteral("from"), m_fromUser},
        {QStringLiteral("birth"), birthText(birthday, m_birthUser, m_birthTouched)},
        {QStringLiteral("about"), m_aboutUser},
        {QStringLiteral("phone"), m_phoneModel},
        {QStringLiteral("type"), QStringLiteral("profile")},
    };
    const QString path = QStringLiteral("/client/main/set_userinfo.php");
    const auto reply = co_await Data::ServerCalls::postForm(path, std::move(fields), source);
    if (!reply)
        co_return SaveResult::Failed;
    if (!Data::ServerCalls::isAnswer(*reply))
        co_return SaveResult::Failed;
    // The answer is plain text; trimming lets "1" followed by a line break still count as saved.
    const QString body = reply->text().trimmed();
    if (body == QLatin1String("1"))
        co_return SaveResult::Saved;
    if (body == QLatin1String("badauth"))
        co_return SaveResult::BadAuth;
    Data::AppLogs::WriteError(source, QStringLiteral("Unexpected answer"));
    co_return SaveResult::Failed;
}

QCoro::Task<> UserProfile::saveInfo()
{
    if (!_isEditing || m_saving)
        co_return;
    QPointer<UserProfile> self(this);
    if (m_nameUser.isEmpty()) {
        co_await showMessage(QStringLiteral("Поле Имя/Ник не может быть пустым"));
        co_return;
    }
    // Set before the first signal and the wait, so a second save returns early and back leaves the
    // panels alone.
    m_saving = true;
    m_changePanel = false;
    m_profilePanel = false;
    m_pb = true;
    emit StateChanged();
    const SaveResult result = co_await SendProfileInfo();
    if (!self)
        co_return;
    if (result != SaveResult::Saved) {
        // Everything typed stays: the edit panel comes back as it was.
        m_saving = false;
        m_pb = false;
        m_changePanel = true;
        emit StateChanged();
        QString text;
        switch (result) {
        case SaveResult::Offline:
            text = QStringLiteral("Нет подключения к интернету");
            break;
        case SaveResult::BadAuth:
            text = QStringLiteral("Не правильная пара логин/пароль");
            break;
        // Failed and NotSent share this text.
        default:
            text = QStringLiteral("Не удалось выполнить запрос, попробуйте еще раз");
            break;
        }
        co_await showMessage(text);
        co_return;
    }
    _isEditing = false;
    // The panel shows what the server now holds, not the values typed into the form.
    co_await loadUser();
    if (!self)
        co_return;
    m_saving = false;
    m_pb = false;
    m_profilePanel = true;
    emit StateChanged();
}

void UserProfile::OnBackRequested(Platform::BackRequestedEventArgs &args)
{
    if (!_isEditing)
        return;
    // Marked before the check for a save, so a press during one is consumed but changes nothing.
    args.Handled = true;
    // A save under way cannot be called back; it ends editing itself.
    if (m_saving)
        return;
    // The typed values stay in their fields; the next edit overwrites them from _user.
    _isEditing = false;
    ++m_editRun;
    m_pb = false;
    m_profilePanel = true;
    m_changePanel = false;
    emit StateChanged();
}

void UserProfile::LogOut()
{
    logOut();
}

QCoro::Task<> UserProfile::logOut()
{
    QPointer<MainPage> shell(App::RootPage);
    if (!shell)
        co_return;
    co_await shell->LogOut();
    // Logging out may take the shell down. Nothing after the wait touches this page, so only the
    // shell is checked.
    if (!shell)
        co_return;
    Platform::NavigationFrame *frame = shell->LeftFrame();
    if (frame->CanGoBack())
        frame->GoBack();
    else
        shell->MenuItemClicked(0);
}

} // namespace Veltora::Views
