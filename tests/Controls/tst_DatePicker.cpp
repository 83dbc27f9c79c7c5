// The date picker's rules: a day past the month's end moves to its last day, years stay in range.
#include "Controls/DatePicker/DatePicker.h"
#include "Controls/ShellControlsQmlTypes.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <QSignalSpy>
#include <QTest>

using Veltora::Controls::DatePicker;

// Tests the rules twice: through the markup with its tumblers, and directly on the C++ object.
// Tumbler positions count from zero, so the tests convert between them and calendar dates. The
// moved signal stands for a change by the user and must stay silent for a date set by code.
class tst_DatePicker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Veltora::Controls::registerShellControlsQmlTypes(); }

    // The markup: a tumbler moved by the user reports the picked date; a date set from outside does not.
    void markup()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Veltora 1.0\nDatePicker { width: 300; height: 120;"
                          " property var got: null; onPicked: (value) => got = value }",
                          QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        root->setProperty("date", QDate(1990, 7, 14));
        // The rules object is found as a child of the markup's root, so this reads the very object
        // that the tumblers work on.
        auto *rules = root->findChild<DatePicker *>();
        QVERIFY(rules);
        QCOMPARE(rules->Date(), QDate(1990, 7, 14));
        // The handler has not run yet: setting the date from outside must reach the rules without
        // emitting picked.
        QVERIFY(!root->property("got").isValid() || root->property("got").isNull());
        auto *month = root->findChild<QQuickItem *>(QStringLiteral("MonthTumbler"));
        QVERIFY(month);
        // July is the seventh month, so its index is 6.
        QCOMPARE(month->property("currentIndex").toInt(), 6);
        month->setProperty("currentIndex", 1);
        // Setting the index alone is not a choice by the user; calling choose hands the tumbler
        // positions to the rules. Index 1 is February, and day 14 exists there, so only the month
        // changes.
        QMetaObject::invokeMethod(root.get(), "choose");
        QCOMPARE(rules->Date(), QDate(1990, 2, 14));
        QCOMPARE(root->property("got").toDate(), QDate(1990, 2, 14));
    }

    void choose_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("year");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("plain") << QDate(1990, 7, 14) << 2 << 1 << 1991 << QDate(1991, 1, 2);
        // February 1990 has 28 days, so 31 is lowered to 28 and the month is kept, not carried
        // over into March.
        QTest::newRow("31 January to February") << QDate(1990, 1, 31) << 31 << 2 << 1990 << QDate(1990, 2, 28);
        QTest::newRow("leap year") << QDate(1990, 1, 31) << 31 << 2 << 2000 << QDate(2000, 2, 29);
        QTest::newRow("29 February to a common year") << QDate(2000, 2, 29) << 29 << 2 << 2001 << QDate(2001, 2, 28);
        QTest::newRow("30 to April") << QDate(1990, 1, 31) << 31 << 4 << 1990 << QDate(1990, 4, 30);
    }
    void choose()
    {
        QFETCH(QDate, start);
        QFETCH(int, day);
        QFETCH(int, month);
        QFETCH(int, year);
        QFETCH(QDate, expected);
        DatePicker picker;
        picker.setDate(start);
        QSignalSpy user(&picker, &DatePicker::moved);
        // Turns the calendar parts into tumbler positions: 2 January 1991 becomes 1, 0 and 1991
        // less the first year.
        picker.Choose(day - 1, month - 1, year - picker.MinYear());
        QCOMPARE(picker.Date(), expected);
        QCOMPARE(user.size(), 1);
        // The number of days follows the resulting month: after 31 January to February 1990 it is
        // 28, and the day index is 27.
        QCOMPARE(picker.DaysInMonth(), expected.daysInMonth());
        QCOMPARE(picker.DayIndex(), expected.day() - 1);
        // The same parts again change nothing.
        picker.Choose(picker.DayIndex(), picker.MonthIndex(), picker.YearIndex());
        // The count stays at 1, so a choice that gives the same date emits nothing. Without this,
        // tumblers that settle after an update would report a change again.
        QCOMPARE(user.size(), 1);
    }

    void setDate_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QDate>("expected");
        const QDate today = QDate::currentDate();
        QTest::newRow("in range") << QDate(1985, 2, 2) << QDate(1985, 2, 2);
        // Only the year is raised to the first one offered; month and day stay as they were.
        QTest::newRow("before the first year") << QDate(1850, 3, 4) << QDate(1900, 3, 4);
        // A new picker starts at the current date, and an invalid date leaves it there.
        QTest::newRow("invalid is refused") << QDate() << today;
    }
    void setDate()
    {
        QFETCH(QDate, date);
        QFETCH(QDate, expected);
        DatePicker picker;
        QSignalSpy user(&picker, &DatePicker::moved);
        picker.setDate(date);
        QCOMPARE(picker.Date(), expected);
        QCOMPARE(user.size(), 0); // only the tumblers count as the user's change
        QCOMPARE(picker.MonthNames().size(), 12);
    }
};

QTEST_MAIN(tst_DatePicker)
#include "tst_DatePicker.moc"
