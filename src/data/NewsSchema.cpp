/*
 * Computes the display values of an article on each read, leaving the stored texts as they came.
 */
#include "NewsSchema.h"

#include "FontHelper.h"
#include "ShellServices.h"

#include <limits>

namespace Veltora::Data {

NewsSchema::NewsSchema(QObject *parent) : BindableSchemaBase(parent) {}

NewsSchema::~NewsSchema() = default;

QString NewsSchema::Date() const
{
    if (m_Date.isEmpty())
        return QString(QLatin1String(""));
    // remove() edits in place, so it works on a copy and m_Date keeps its label.
    QString text = m_Date;
    return text.remove(QStringLiteral("Опубликовано "));
}

double NewsSchema::PostFontSize() const
{
    return FontHelper::PostFontSize;
}

QString NewsSchema::SubTitle() const
{
    if (m_Cats.isEmpty())
        return QString(QLatin1String(""));
    QString text = m_Cats;
    return text.remove(QStringLiteral("Категории: "));
}

double NewsSchema::ImageHeight() const
{
    const double w = ShellServices::WindowWidth();
    if (w >= 600)
        return std::numeric_limits<double>::quiet_NaN();
    // 0.0625 is 1/16: a window 400 wide gives a height of 225.
    return w * 9 * 0.0625;
}

} // namespace Veltora::Data
