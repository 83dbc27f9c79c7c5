#pragma once

#include <QDate>
#include <QObject>
#include <QStringList>

namespace Veltora::Controls {

// The rules of the date picker (qrc:/Controls/DatePicker/DatePicker.qml): three tumblers for
// day, month and year; a day past the end of the chosen month moves to its last day.
class DatePicker : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QDate Date READ Date WRITE setDate NOTIFY DateChanged)
    Q_PROPERTY(int DayIndex READ DayIndex NOTIFY DateChanged)
    Q_PROPERTY(int MonthIndex READ MonthIndex NOTIFY DateChanged)
    Q_PROPERTY(int YearIndex READ YearIndex NOTIFY DateChanged)
    Q_PROPERTY(int DaysInMonth READ DaysInMonth NOTIFY DateChanged)
    Q_PROPERTY(int MinYear READ MinYear CONSTANT)
    Q_PROPERTY(int YearCount READ YearCount CONSTANT)
    Q_PROPERTY(QStringList MonthNames READ MonthNames CONSTANT)
public:
    explicit DatePicker(QObject *parent = nullptr);

    QDate Date() const { return m_date; }
    // An invalid date is refused; a date outside the years offered is clamped to them.
    void setDate(const QDate &date);
    int DayIndex() const { return m_date.day() - 1; }
    int MonthIndex() const { return m_date.month() - 1; }
    int YearIndex() const { return m_date.year() - MinYear(); }
    int DaysInMonth() const { return m_date.daysInMonth(); }
    int MinYear() const { return 1900; }
    int YearCount() const;
    QStringList MonthNames() const;

    // A tumbler moved (indices from 0); raises moved when the date changed.
    Q_INVOKABLE void Choose(int dayIndex, int monthIndex, int yearIndex);
    // The date the three parts give, the day clamped to the month.
    static QDate compose(int day, int month, int year);

signals:
    void DateChanged();
    // Only changes made with the tumblers.
    void moved();

private:
    QDate m_date;
};

} // namespace Veltora::Controls
