/*
 * Keeps one date between 1 January 1900 and the end of the current year, and maps the tumblers'
 * zero-based indices to it. Choose builds a date through compose and hands it to setDate, which
 * bounds the year and announces a change.
 */
#include "DatePicker.h"

#include <QLocale>
#include <algorithm>

namespace Veltora::Controls {

DatePicker::DatePicker(QObject *parent) : QObject(parent), m_date(QDate::currentDate()) {}

// Both end years count: in 2024 this gives 125.
int DatePicker::YearCount() const
{
    return QDate::currentDate().year() - MinYear() + 1;
}

QStringList DatePicker::MonthNames() const
{
    QStringList names;
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    for (int m = 1; m <= 12; ++m)
        names.append(russian.standaloneMonthName(m, QLocale::LongFormat));
    return names;
}

QDate DatePicker::compose(int day, int month, int year)
{
    const QDate first(year, month, 1);
    // An invalid date has 0 days in its month, which would give std::clamp an upper bound below
    // its lower one.
    if (!first.isValid())
        return {};
    return QDate(year, month, std::clamp(day, 1, first.daysInMonth()));
}

void DatePicker::setDate(const QDate &date)
{
    if (!date.isValid())
        return;
    const int lastYear = MinYear() + YearCount() - 1;
    QDate next = date;
    // Composing again refits the day to the new year: 29 February 1896 becomes 28 February 1900.
    if (date.year() < MinYear() || date.year() > lastYear)
        next = compose(date.day(), date.month(), std::clamp(date.year(), MinYear(), lastYear));
    if (next == m_date)
        return;
    m_date = next;
    emit DateChanged();
}

void DatePicker::Choose(int dayIndex, int monthIndex, int yearIndex)
{
    const QDate next = compose(dayIndex + 1, monthIndex + 1, MinYear() + yearIndex);
    if (!next.isValid() || next == m_date)
        return;
    setDate(next);
    emit moved();
}

} // namespace Veltora::Controls
