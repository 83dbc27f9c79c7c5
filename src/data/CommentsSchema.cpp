/*
 * Works out the comment values that depend on more than the record itself: the signed-in user, the
 * theme setting and the shared font size. They are computed at each read, so a view sees a change
 * only after a notify signal.
 */
#include "CommentsSchema.h"

#include "AppGlobals.h"
#include "FontHelper.h"
#include "ShellServices.h"
#include "UserSettings.h"

namespace Veltora::Data {

CommentsSchema::CommentsSchema(QObject *parent) : BindableSchemaBase(parent) {}

CommentsSchema::~CommentsSchema() = default;

QString CommentsSchema::ComRating() const
{
    // 5 gives "+5", 0 gives "0" and -2 gives "-2".
    m_ComRating = m_CR >= 1 ? QStringLiteral("+") + QString::number(m_CR) : QString::number(m_CR);
    return m_ComRating;
}

double CommentsSchema::ComFontSize() const
{
    return FontHelper::CommentFontSize;
}

QString CommentsSchema::BackColor() const
{
    QString theme;
    if (UserSettings::Contains(QStringLiteral("Theme")))
        theme = UserSettings::GetValue(QStringLiteral("Theme")).toString();
    else
        theme = ShellServices::RequestedThemeIsDark() ? QStringLiteral("Dark") : QStringLiteral("Light");
    // Any stored theme other than exactly "Light" gets the dark colours.
    const bool light = theme == QLatin1String("Light");
    if (m_Status == QLatin1String("unread"))
        return light ? QStringLiteral("#FF8A8A8A") : QStringLiteral("#FF121212");
    return light ? QStringLiteral("#FFE6E6E6") : QStringLiteral("#FF1F1F1F");
}

void CommentsSchema::setComCanEdit(int v)
{
    if (SetProperty(m_ComCanEdit, v, "ComCanEdit"))
        emit caneditVisChanged();
    // A sign-in or sign-out changes what a comment already shown offers.
    if (v != 0 && !m_watchingUser) {
        m_watchingUser = true;
        connect(&AppGlobals::Current(), &AppGlobals::CurrentUserChanged, this, &CommentsSchema::caneditVisChanged);
    }
}

Visibility CommentsSchema::caneditVis() const
{
    const auto &user = AppGlobals::Current().CurrentUser();
    // Without a user ID nobody may edit, so a blank ID never matches a comment whose author is
    // blank too.
    const bool mayEdit = user && !user->ID.isEmpty()
                         && (user->ID == m_UserID || user->UserType == UserType::Moderator);
    return visibleIf(m_ComCanEdit != 0 && m_ComLevel <= 18 && mayEdit);
}

Visibility CommentsSchema::canDelete() const
{
    const auto &user = AppGlobals::Current().CurrentUser();
    return visibleIf(user && user->UserType == UserType::Moderator);
}

} // namespace Veltora::Data
