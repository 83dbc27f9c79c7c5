/*
 * Declares a page that QML sees through read-only state and a few writable fields, backed by
 * cached members. Two argument-free signals refresh the bindings: StateChanged covers what is
 * shown and whether editing is on, EditChanged the values in the edit form. QML calls the void
 * invokables, while the work that waits is declared as coroutines that C++ code can await. A
 * change therefore has two steps, storing the member and then emitting the matching signal, and
 * until the second the view keeps the old value.
 */
#pragma once

#include "data/UserInfo.h"
#include "platform/BackNavigation.h"
#include "platform/Page.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QPointer>
#include <QStringList>
#include <optional>

namespace Veltora::Views {

// One user's profile, given the user's id; on one's own profile also editing and log-out.
class UserProfile : public Platform::Page
{
    Q_OBJECT
    Q_PROPERTY(bool IsEditing READ IsEditing NOTIFY StateChanged)
    Q_PROPERTY(bool PBVisible READ PBVisible NOTIFY StateChanged)
    Q_PROPERTY(bool ProfileContainerVisible READ ProfileContainerVisible NOTIFY StateChanged)
    Q_PROPERTY(bool NoProfileVisible READ NoProfileVisible NOTIFY StateChanged)
    Q_PROPERTY(bool ProfilePanelVisible READ ProfilePanelVisible NOTIFY StateChanged)
    Q_PROPERTY(bool ChangeProfilePanelVisible READ ChangeProfilePanelVisible NOTIFY StateChanged)
    Q_PROPERTY(bool OwnButtonsVisible READ OwnButtonsVisible NOTIFY StateChanged)
    Q_PROPERTY(bool SpFromVisible READ SpFromVisible NOTIFY StateChanged)
    Q_PROPERTY(bool SpBirthVisible READ SpBirthVisible NOTIFY StateChanged)
    Q_PROPERTY(bool SpAboutVisible READ SpAboutVisible NOTIFY StateChanged)
    Q_PROPERTY(QString LabelAbout READ LabelAbout NOTIFY StateChanged)
    Q_PROPERTY(QString NameUser READ NameUser WRITE setNameUser NOTIFY EditChanged)
    Q_PROPERTY(QString FromUser READ FromUser WRITE setFromUser NOTIFY EditChanged)
    Q_PROPERTY(QString AboutUser READ AboutUser WRITE setAboutUser NOTIFY EditChanged)
    Q_PROPERTY(QString PhoneModel READ PhoneModel NOTIFY EditChanged)
    Q_PROPERTY(QDate BirthUser READ BirthUser NOTIFY EditChanged)
    Q_PROPERTY(QStringList Phones READ Phones NOTIFY EditChanged)
    Q_PROPERTY(int DeviceSelectedIndex READ DeviceSelectedIndex NOTIFY EditChanged)
public:
    // The outcome of sending the edited profile.
    enum class SaveResult { Saved, Offline, Failed, BadAuth, NotSent };

    explicit UserProfile(QObject *parent = nullptr);
    ~UserProfile() override;

    // The getters compute nothing: code that alters a member behind one must emit its property's
    // NOTIFY signal itself.
    bool IsEditing() const { return _isEditing; }
    bool PBVisible() const { return m_pb; }
    bool ProfileContainerVisible() const { return m_container; }
    bool NoProfileVisible() const { return m_noProfile; }
    bool ProfilePanelVisible() const { return m_profilePanel; }
    bool ChangeProfilePanelVisible() const { return m_changePanel; }
    bool OwnButtonsVisible() const { return m_own; }
    bool SpFromVisible() const { return m_spFrom; }
    bool SpBirthVisible() const { return m_spBirth; }
    bool SpAboutVisible() const { return m_spAbout; }
    QString LabelAbout() const { return m_labelAbout; }
    QString NameUser() const { return m_nameUser; }
    void setNameUser(const QString &v);
    QString FromUser() const { return m_fromUser; }
    void setFromUser(const QString &v);
    QString AboutUser() const { return m_aboutUser; }
    void setAboutUser(const QString &v);
    QString PhoneModel() const { return m_phoneModel; }
    // This property has no WRITE, so QML cannot assign it; a move of the picker comes in through
    // BirthUser_DateChanged().
    QDate BirthUser() const { return m_birthUser; }
    // QML gets an empty list both for nullopt and for a list without entries; code that must tell
    // these apart has to read m_phones.
    QStringList Phones() const { return m_phones.value_or(QStringList()); }
    int DeviceSelectedIndex() const { return m_deviceIndex; }
    // Null when no user was set or the object has been destroyed since, so test it before use and
    // again after a co_await.
    Data::User *user() const { return _user; }
    QString uid() const { return _uid; }

    // Own profile: somebody is signed in and it is that user's id.
    static bool isOwnProfile(const QString &uid);
    // The picker's date for a stored birthday: that date, else today.
    static QDate birthDateFor(const QString &birthday, const QDate &today);
    // What "birth" carries: the picked date when the picker was moved, else the stored text.
    static QString birthText(const QString &birthday, const QDate &picked, bool touched);

    void OnNavigatedTo(const Platform::NavigationEventArgs &args) override;
    void OnNavigatedFrom(const Platform::NavigationEventArgs &args) override;

    Q_INVOKABLE void ChangeInfo();
    Q_INVOKABLE void SaveInfo();
    Q_INVOKABLE void LogOut();
    Q_INVOKABLE void ChoosePicture() {}
    // The phone list's selection moved to index (-1: none).
    Q_INVOKABLE void Device_SelectionChanged(int index);
    // The date picker was moved by the user.
    Q_INVOKABLE void BirthUser_DateChanged(const QDate &date);

    // These member coroutines use this after suspending, and the page may be destroyed in the
    // meantime; code after a co_await must make sure the page still exists before touching a
    // member.
    QCoro::Task<> showProfile();
    QCoro::Task<> enterEditMode();
    QCoro::Task<> saveInfo();
    QCoro::Task<> logOut();
    // Static, so no page pointer is held while it waits. The optional keeps "no list" apart from
    // "an empty list".
    static QCoro::Task<std::optional<QStringList>> GetPhones();
    QCoro::Task<SaveResult> SendProfileInfo();
    // The arguments come by non-const reference, so what the handler changes in them is seen by
    // the code that raised the request.
    void OnBackRequested(Platform::BackRequestedEventArgs &args);

signals:
    // One emission re-evaluates the bindings of all the properties tied to it, so set the related
    // members first and emit once; otherwise the view can briefly show a mixed state.
    void StateChanged();
    void EditChanged();

private:
    QCoro::Task<> loadUser();
    void applyLoaded();

    QString _uid;
    // Does not own the user: it turns null by itself when the object is deleted.
    QPointer<Data::User> _user;
    bool _isEditing = false;
    int m_editRun = 0;  // which entering of edit mode the phone list belongs to
    bool m_saving = false;
    std::optional<QStringList> m_phones;
    bool m_pb = false;
    bool m_container = false;
    bool m_noProfile = false;
    // Starts true while m_changePanel and _isEditing start false, so a new page begins in its
    // viewing state.
    bool m_profilePanel = true;
    bool m_changePanel = false;
    bool m_own = false;
    bool m_spFrom = false;
    bool m_spBirth = false;
    bool m_spAbout = false;
    QString m_labelAbout;
    QString m_nameUser;
    QString m_fromUser;
    QString m_aboutUser;
    QString m_phoneModel;
    QDate m_birthUser;
    // The date alone cannot show whether it was picked: a profile without a birthday has today in
    // the picker. With this flag false, birthText() keeps the stored text instead of sending
    // today.
    bool m_birthTouched = false;
    // -1 means no selection, as in Device_SelectionChanged().
    int m_deviceIndex = -1;
    QMetaObject::Connection m_back;
};

} // namespace Veltora::Views
