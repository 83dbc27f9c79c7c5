/*
 * Making a FontHelper reads the stored FontSize and sets the two static sizes, which all users of
 * the class share.
 */
#include "FontHelper.h"

#include "UserSettings.h"

#include <QString>

namespace Veltora::Data {

FontHelper::FontHelper()
{
    const QVariant stored = UserSettings::GetValue(QStringLiteral("FontSize"));
    if (!stored.isValid())
        return;
    const QString size = stored.toString();
    double comment = 0;
    if (size == QLatin1String("small"))
        comment = 18.667;
    else if (size == QLatin1String("normal"))
        comment = 20.0;
    else if (size == QLatin1String("medium"))
        comment = 22.667;
    else if (size == QLatin1String("mediumlarge"))
        comment = 25.333;
    else if (size == QLatin1String("large"))
        comment = 32.0;
    else
        return;
    // Reached only for a known size name; a missing or unknown one leaves both values as they
    // were.
    CommentFontSize = comment;
    PostFontSize = 18.667;
}

} // namespace Veltora::Data
