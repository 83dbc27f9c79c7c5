/*
 * Loads the stored "SetRep" flag into the switch on arrival; on each accepted move it stores the
 * flag, copies it into AppGlobals and updates the device registration. The switch is locked while
 * that call runs and is released in its callback. Leaving sends another update only if the stored
 * flag differs from m_shownValue.
 */
#include "NotificationsPage.h"

#include "data/AppGlobals.h"
#include "data/ShellServices.h"
#include "data/UserSettings.h"

#include <QPointer>

namespace Veltora::Views {

namespace {
const QString SetRepKey = QStringLiteral("SetRep");
}

NotificationsPage::NotificationsPage(QObject *parent)
    : Page(QStringLiteral("NotificationsPage"),
           QUrl(QStringLiteral("qrc:/Views/SettingsPages/NotificationsPage.qml")), parent)
{
}

bool NotificationsPage::storedSetRep()
{
    return Data::UserSettings::GetValue(SetRepKey, false).toBool();
}

void NotificationsPage::OnNavigatedTo(const Platform::NavigationEventArgs &args)
{
    Q_UNUSED(args);
    m_shownValue = storedSetRep();
    if (!Data::AppGlobals::Current().CurrentUser()) {
        m_enabled = false;
    } else {
        m_on = m_shownValue;
        m_enabled = true;
    }
    emit SwitchChanged();
}

void NotificationsPage::RepliesToggle_Toggled(bool on)
{
    if (!m_enabled)
        return;
    m_on = on;
    Data::UserSettings::AddOrUpdateValue(SetRepKey, on);
    Data::AppGlobals::Current().setSetRep(on);
    m_enabled = false;
    emit SwitchChanged();
    // The callback may run after the page is gone, so it holds a guarded pointer instead of this.
    QPointer<NotificationsPage> self(this);
    // The argument is the inverse of the flag: a stored true passes false.
    Data::ShellServices::UpdateRegisterDevice(!storedSetRep(), [self] {
        if (!self)
            return;
        // Read again, because the user may have signed out during the call.
        self->m_enabled = Data::AppGlobals::Current().CurrentUser().has_value();
        emit self->SwitchChanged();
    });
}

void NotificationsPage::OnNavigatingFrom(Platform::NavigatingCancelEventArgs &args)
{
    Q_UNUSED(args);
    // A visit alone changes nothing on the server.
    const bool stored = storedSetRep();
    if (stored == m_shownValue || !Data::AppGlobals::Current().CurrentUser())
        return;
    m_shownValue = stored;
    Data::ShellServices::UpdateRegisterDevice(!stored, {});
}

} // namespace Veltora::Views
