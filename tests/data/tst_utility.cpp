/*
 * Checks the Utility helpers and the SimpleHelper navigation history against fixed inputs and
 * expected results. Several checks are tables: a function ending in _data adds the rows, and Qt
 * Test runs the function of the same base name once for each row, where QFETCH picks the columns
 * up by name. AppData, DeviceInfo and Launcher are steered through static test hooks, so whatever
 * a test sets there stays in force until it is cleared. The two small item classes and the make
 * helper exist for the tree searches, which need distinct types in a known order.
 */
#include "data/Utility.h"

#include "platform/AppData.h"
#include "platform/DeviceInfo.h"
#include "platform/Launcher.h"
#include "data/UserSettings.h"
#include "platform/Page.h"
#include "platform/NavigationFrame.h"

#include <QCoroTask>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace Veltora::Data;
using Veltora::Platform::AppData;
using Veltora::Platform::DeviceInfo;
using Veltora::Platform::Launcher;

// Q_OBJECT gives MarkA and MarkB a meta object each, which qobject_cast needs to tell them apart
// from one another and from a plain QQuickItem.
class MarkA : public QQuickItem
{
    Q_OBJECT
};
class MarkB : public QQuickItem
{
    Q_OBJECT
};

namespace {
// Lets a table row ask for a null QString, which a plain literal cannot express: "" turns into an
// empty string that is not null.
QString nul(const char *s)
{
    return qstrcmp(s, "<null>") == 0 ? QString() : QString::fromUtf8(s);
}

// Builds one node of the test tree. Siblings keep the order in which they are made, and the
// expected search results depend on that order.
template<class T>
T *make(QQuickItem *parent, const QString &name)
{
    auto *item = new T;
    item->setObjectName(name);
    // Two parents are set for two purposes: the parent item puts the node into the visual tree,
    // while the QObject parent owns it and deletes it. The root on the test's stack thus frees the
    // whole tree.
    item->setParentItem(parent);
    item->setParent(parent);
    return item;
}
} // namespace

class TestUtility : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void userPair_data();
    void userPair();
    void unixTimeStamps();
    void darkerColor_data();
    void darkerColor();
    void colorFromHex_data();
    void colorFromHex();
    void quietHours_data();
    void quietHours();
    void quietHoursFromSettings();
    void timeOfDaySettings_data();
    void timeOfDaySettings();
    void openUrl_data();
    void openUrl();
    void deviceIdIsHashed();
    void appVersion();
    void texts();
    void addresses_data();
    void addresses();
    void visualTreeSearches();
    void navigationHistory();

private:
    QTemporaryDir m_root;
};

void TestUtility::initTestCase()
{
    // A failed check in initTestCase stops the run before the first test, so nothing works on a
    // directory that could not be created.
    QVERIFY(m_root.isValid());
    AppData::setRootForTests(m_root.path());
}

void TestUtility::cleanupTestCase()
{
    // The hooks are static and outlive this object, while the temporary directory goes away with
    // it, so the root must not go on pointing there.
    Launcher::setHandlerForTests({});
    DeviceInfo::clearOverridesForTests();
    AppData::setRootForTests(QString());
}

void TestUtility::userPair_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("pass");

    QTest::newRow("id and token") << "123::a1b2c3" << "123" << "a1b2c3";
    // The id is the text before the first "::", but the second part needs exactly two non-empty
    // pieces. "1::2::3" has three, so the id is "1" and the other part is null.
    QTest::newRow("three pieces") << "1::2::3" << "1" << nul("<null>");
    // An id that is present but empty differs from a missing one: "::tok" gives "" and "plain"
    // gives null. After dropping the empty piece only "tok" is left, which is one piece too few
    // for the second part.
    QTest::newRow("leading separator") << "::tok" << "" << nul("<null>");
    QTest::newRow("doubled separator drops empty piece") << "7::::tok" << "7" << "tok";
    QTest::newRow("trailing separator") << "7::" << "7" << nul("<null>");
    QTest::newRow("no separator") << "plain" << nul("<null>") << nul("<null>");
    QTest::newRow("null") << nul("<null>") << nul("<null>") << nul("<null>");
    QTest::newRow("single colon is no separator") << "7:tok" << nul("<null>") << nul("<null>");
}

void TestUtility::userPair()
{
    QFETCH(QString, text);
    QFETCH(QString, id);
    QFETCH(QString, pass);
    const QString gotId = Utility::parseUserID(text);
    const QString gotPass = Utility::parseUserPass(text);
    // QString compares null and empty as equal, so QCOMPARE on the values alone would let "" pass
    // for null. The null state is therefore compared first.
    QCOMPARE(gotId.isNull(), id.isNull());
    QCOMPARE(gotId, id);
    QCOMPARE(gotPass.isNull(), pass.isNull());
    QCOMPARE(gotPass, pass);
}

void TestUtility::unixTimeStamps()
{
    const QDateTime epoch(QDate(1970, 1, 1), QTime(0, 0), QTimeZone::utc());
    // The result is in local time. Converting it to UTC before comparing keeps the test
    // independent of the zone of the machine it runs on.
    QCOMPARE(Utility::UnixTimeStampToDateTime(0).toUTC(), epoch);
    QCOMPARE(Utility::UnixTimeStampToDateTime(0).timeSpec(), Qt::LocalTime);
    QCOMPARE(Utility::UnixTimeStampToDateTime(1.5).toUTC(), epoch.addMSecs(1500));
    QCOMPARE(Utility::UnixTimeStampToDateTime(1700000000).toUTC(), epoch.addSecs(1700000000));
    QCOMPARE(Utility::UnixTimeStampToDateTime(-86400).toUTC(), epoch.addDays(-1));

    // The fields count as they stand: no zone conversion, truncation toward zero.
    QCOMPARE(Utility::DateTimeToUnixTimestamp(QDateTime(QDate(2000, 1, 1), QTime(0, 0), QTimeZone(3 * 3600))),
             qint64(946684800));
    // Midnight on 1 January 2000 gives 946684800 in every zone. Had the +3 hours of the case
    // before been converted, the result would be 10800 lower, 946674000.
    QCOMPARE(Utility::DateTimeToUnixTimestamp(QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::LocalTime)), qint64(946684800));
    QCOMPARE(Utility::DateTimeToUnixTimestamp(QDateTime(QDate(1970, 1, 1), QTime(0, 0, 1, 999), QTimeZone::utc())), qint64(1));
    // Half a second before the epoch is -0.5 and becomes 0, and the next case, -1.5, becomes -1.
    // Rounding down would give -1 and -2 instead.
    QCOMPARE(Utility::DateTimeToUnixTimestamp(QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 500), QTimeZone::utc())), qint64(0));
    QCOMPARE(Utility::DateTimeToUnixTimestamp(QDateTime(QDate(1969, 12, 31), QTime(23, 59, 58, 500), QTimeZone::utc())), qint64(-1));
}

void TestUtility::darkerColor_data()
{
    QTest::addColumn<QColor>("in");
    QTest::addColumn<QColor>("out");
    // Each channel is multiplied by 0.6 and the fraction is cut off: 255 gives 153 and 100 gives
    // 60. The alpha of 128 is replaced by 255.
    QTest::newRow("alpha never survives") << QColor(255, 100, 0, 128) << QColor(153, 60, 0, 255);
    // 1, 2 and 3 become 0.6, 1.2 and 1.8, cut to 0, 1 and 1. Rounding to nearest would give 1, 1
    // and 2.
    QTest::newRow("truncates") << QColor(1, 2, 3) << QColor(0, 1, 1);
    QTest::newRow("black") << QColor(0, 0, 0, 0) << QColor(0, 0, 0, 255);
    QTest::newRow("odd values") << QColor(0x0F, 0x33, 0xCC) << QColor(9, 30, 122);
}

void TestUtility::darkerColor()
{
    QFETCH(QColor, in);
    QFETCH(QColor, out);
    QCOMPARE(Utility::GetDarkerColor(in), out);
    QCOMPARE(Utility::GetDarkerColor(QBrush(in)).color(), out);
}

void TestUtility::colorFromHex_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("hex");
    // The eight digits are alpha, red, green, blue, so "80" in front is the alpha. The hex column
    // holds the form written back: upper case with one leading hash.
    QTest::newRow("half transparent red") << "#80FF0000" << QColor(255, 0, 0, 0x80) << "#80FF0000";
    QTest::newRow("light item") << "#FFE6E6E6" << QColor(0xE6, 0xE6, 0xE6) << "#FFE6E6E6";
    QTest::newRow("without hash") << "FF121212" << QColor(0x12, 0x12, 0x12) << "#FF121212";
    QTest::newRow("lower case, hashes anywhere") << "#ff#8a8a8a" << QColor(0x8A, 0x8A, 0x8A) << "#FF8A8A8A";
    QTest::newRow("too short") << "#FFF" << QColor() << "";
    QTest::newRow("not hex") << "#GGHHIIJJ" << QColor() << "";
    // The text has the required eight characters, so its length cannot reject it. Number parsers
    // commonly accept a leading plus, hence the separate row.
    QTest::newRow("sign is not a digit") << "+FFFFFFF" << QColor() << "";
}

void TestUtility::colorFromHex()
{
    QFETCH(QString, text);
    QFETCH(QColor, color);
    QFETCH(QString, hex);
    const QColor got = Utility::GetSolidColorBrushFromHex(text);
    QCOMPARE(got.isValid(), color.isValid());
    // An invalid colour has no hex form to compare, so the rows with an unreadable text end here.
    if (!color.isValid())
        return;
    QCOMPARE(got, color);
    QCOMPARE(Utility::ColorToHex(got), hex);
}

void TestUtility::quietHours_data()
{
    QTest::addColumn<QTime>("start");
    QTest::addColumn<QTime>("end");
    QTest::addColumn<QTime>("now");
    QTest::addColumn<bool>("quiet");

    const QTime s23(23, 0), e7(7, 0);
    // A start later than the end means the span runs over midnight: with 23:00 to 07:00, both
    // 23:30 and 00:00 are inside and 12:00 is outside.
    QTest::newRow("night, 23:30") << s23 << e7 << QTime(23, 30) << true;
    QTest::newRow("night, 06:59") << s23 << e7 << QTime(6, 59, 59) << true;
    // Times are compared by whole minutes and both bounds are outside the span. 23:00:45 counts as
    // 23:00, which equals the start, so it is not quiet yet.
    QTest::newRow("night, start minute") << s23 << e7 << QTime(23, 0, 45) << false;
    QTest::newRow("night, end minute") << s23 << e7 << QTime(7, 0) << false;
    QTest::newRow("night, noon") << s23 << e7 << QTime(12, 0) << false;
    QTest::newRow("night, midnight") << s23 << e7 << QTime(0, 0) << true;
    // Equal bounds mean the whole day, and here even the bound itself is quiet, unlike in the
    // other rows.
    QTest::newRow("all day") << QTime(8, 0) << QTime(8, 0) << QTime(8, 0) << true;
    QTest::newRow("day, inside") << QTime(9, 0) << QTime(17, 0) << QTime(12, 0) << true;
    QTest::newRow("day, start") << QTime(9, 0) << QTime(17, 0) << QTime(9, 0) << false;
    QTest::newRow("day, after") << QTime(9, 0) << QTime(17, 0) << QTime(17, 1) << false;
    // 09:00:59 and 09:00:01 both shrink to 09:00, so the bounds are equal and the all-day rule
    // applies at 03:00.
    QTest::newRow("seconds ignored in bounds") << QTime(9, 0, 59) << QTime(9, 0, 1) << QTime(3, 0) << true;
    QTest::newRow("missing bound") << QTime() << e7 << QTime(3, 0) << false;
}

void TestUtility::quietHours()
{
    QFETCH(QTime, start);
    QFETCH(QTime, end);
    QFETCH(QTime, now);
    QFETCH(bool, quiet);
    QCOMPARE(Utility::CheckSilent(now, start, end), quiet);
}

void TestUtility::quietHoursFromSettings()
{
    UserSettings::RemoveValue("IsSilentEnabled");
    // Equal start and end make the whole day quiet, so the outcome does not depend on the clock
    // time at which the test runs.
    UserSettings::AddOrUpdateValue("SilentStartTime", "08:00:00");
    UserSettings::AddOrUpdateValue("SilentEndTime", "08:00:00");
    QVERIFY(!Utility::CheckSilent()); // not enabled

    // Its value is not consulted: presence alone enables.
    UserSettings::AddOrUpdateValue("IsSilentEnabled", false);
    QVERIFY(Utility::CheckSilent());

    // With one bound gone there is no span, so the answer is false although the enabling key is
    // still there.
    UserSettings::RemoveValue("SilentEndTime");
    QVERIFY(!Utility::CheckSilent());
    UserSettings::RemoveValue("IsSilentEnabled");
    UserSettings::RemoveValue("SilentStartTime");
}

void TestUtility::timeOfDaySettings_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QTime>("time");
    QTest::newRow("time") << QVariant(QTime(23, 15)) << QTime(23, 15);
    QTest::newRow("span text") << QVariant("07:30:00") << QTime(7, 30);
    QTest::newRow("short text") << QVariant("7:05") << QTime(7, 5);
    // The fraction after the seconds is dropped, not rounded: 07:30:10.5 becomes 07:30:10.
    QTest::newRow("span with fraction") << QVariant("07:30:10.5000000") << QTime(7, 30, 10);
    // A plain number counts seconds since midnight: 5 * 3600 + 60 = 18060 gives 05:01.
    QTest::newRow("seconds") << QVariant(3600 * 5 + 60) << QTime(5, 1);
    QTest::newRow("word") << QVariant("soon") << QTime();
    QTest::newRow("bad minutes") << QVariant("07:75") << QTime();
    QTest::newRow("absent") << QVariant() << QTime();
}

void TestUtility::timeOfDaySettings()
{
    QFETCH(QVariant, value);
    QFETCH(QTime, time);
    QCOMPARE(Utility::timeOfDayFromSetting(value), time);
}

void TestUtility::openUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("opened"); // empty: nothing is launched

    QTest::newRow("no scheme") << "example.com/page?id=1" << "http://example.com/page?id=1";
    QTest::newRow("https in capitals") << "HTTPS://Example.com/A" << "HTTPS://Example.com/A";
    QTest::newRow("http") << "http://site.ru/?comment=5" << "http://site.ru/?comment=5";
    QTest::newRow("blank") << "   " << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("null") << QString() << "";
    QTest::newRow("other scheme gets http in front") << "ftp://host/x" << "http://ftp://host/x";
    QTest::newRow("unparsable after prefix") << "javascript:alert(1)" << "";
}

void TestUtility::openUrl()
{
    QFETCH(QString, url);
    QFETCH(QString, opened);
    QList<QUrl> launched;
    Launcher::setHandlerForTests([&](const QUrl &u) {
        launched.append(u);
        return true;
    });
    // OpenUrl is a coroutine. waitFor runs it to its end, so the list is complete when the checks
    // below read it.
    QCoro::waitFor(Utility::OpenUrl(url));
    // The handler refers to the local list, and a failing check returns from the function at once.
    // Resetting the handler before the checks keeps it from outliving that list.
    Launcher::setHandlerForTests({});
    if (opened.isEmpty()) {
        // value(0) gives a default QUrl on an empty list, where first() would not be allowed, so
        // the message can be built in either case.
        QVERIFY2(launched.isEmpty(), qPrintable(launched.value(0).toString()));
    } else {
        QCOMPARE(launched.size(), 1);
        QCOMPARE(launched.first(), QUrl(opened));
        QVERIFY(launched.first().scheme() == "http" || launched.first().scheme() == "https");
    }
}

void TestUtility::deviceIdIsHashed()
{
    DeviceInfo::Overrides o;
    o.machineId = QByteArray("0123456789abcdef0123456789abcdef\n");
    DeviceInfo::setOverridesForTests(o);
    const QString id = Utility::getDeviceId();
    QCOMPARE(id.size(), 64);
    QVERIFY(QRegularExpression("^[0-9A-F]{64}$").match(id).hasMatch());
    // The id is in upper case, so the raw machine id is looked for in upper case too. This would
    // catch an id that was only reformatted and not hashed.
    QVERIFY(!id.contains("0123456789ABCDEF"));
    QCOMPARE(Utility::getDeviceId(), id); // stable

    o.machineId = QByteArray("0123456789abcdef0123456789abcdef");
    DeviceInfo::setOverridesForTests(o);
    QCOMPARE(Utility::getDeviceId(), id); // the file's line end does not count

    o.machineId = QByteArray("fedcba9876543210fedcba9876543210");
    DeviceInfo::setOverridesForTests(o);
    QVERIFY(Utility::getDeviceId() != id);

    // Without a machine id the result is empty rather than the hash of nothing, which would be the
    // same on all such devices.
    o.machineId = QByteArray();
    DeviceInfo::setOverridesForTests(o);
    QVERIFY(Utility::getDeviceId().isEmpty());
    DeviceInfo::clearOverridesForTests();
}

void TestUtility::appVersion()
{
    const QString v = Utility::GetAppVersion();
    // Three dots mean a version of four parts, which begins with the version that DeviceInfo
    // reports.
    QCOMPARE(v.count('.'), 3);
    QVERIFY(v.startsWith(DeviceInfo::appVersion()));
}

void TestUtility::texts()
{
    QCOMPARE(Utility::Truncate("  abc  ", 10, true), QStringLiteral("abc"));
    // The limit counts the kept text only, so the dots come on top: a limit of 3 gives six
    // characters. A text of exactly the limit is not cut and gets no dots.
    QCOMPARE(Utility::Truncate("abcdef", 3, true), QStringLiteral("abc..."));
    QCOMPARE(Utility::Truncate("abcdef", 3, false), QStringLiteral("abc"));
    QCOMPARE(Utility::Truncate("abc", 3, true), QStringLiteral("abc"));
    // A null text comes back as empty but not null. The comparison after it cannot show this,
    // because QString treats both as equal.
    QVERIFY(!Utility::Truncate(QString(), 3, true).isNull());
    QCOMPARE(Utility::Truncate(QString(), 3, true), QStringLiteral(""));

    QVERIFY(Utility::EqualNoCase("Привет", "пРИВЕТ"));
    // A null text equals nothing, not even another null.
    QVERIFY(!Utility::EqualNoCase(QString(), QString()));
    QVERIFY(!Utility::EqualNoCase("a", QString()));
    QVERIFY(!Utility::EqualNoCase("a", "b"));

    QCOMPARE(Utility::findImageSource("<img alt=\"photo\" src=\"http://x/1.jpg\">"), QStringLiteral("http://x/1.jpg"));
    // An image whose alt text begins with "QR:" is passed over, although its source is well
    // formed.
    QVERIFY(Utility::findImageSource("<img alt=\"QR: code\" src=\"http://x/qr.png\">").isNull());
    QCOMPARE(Utility::findImageSource("<img src=\'http://x/2.jpg\'>"), QStringLiteral("http://x/2.jpg"));
    QVERIFY(Utility::findImageSource("<img src=http://x/3.jpg>").isNull());
    QVERIFY(Utility::findImageSource("<img src=\"http://x/unclosed").isNull());

    const QList<double> widths{1.0, 2.0, 3.0, 4.0};
    // The end index is exclusive: from 1 to 3 takes the items at 1 and 2. An end beyond the list
    // is cut to its size, and a start behind the end gives an empty list.
    QCOMPARE(Utility::Sublist(widths, 1, 3), (QList<double>{2.0, 3.0}));
    QCOMPARE(Utility::Sublist(widths, 3, 1), QList<double>());
    QCOMPARE(Utility::Sublist(widths, 2, 99), (QList<double>{3.0, 4.0}));
}

void TestUtility::addresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("convert"); // 0 none, 1 relative, 2 absolute
    QTest::addColumn<int>("str");
    QTest::newRow("empty") << "" << 0 << 0;
    QTest::newRow("http any case") << "HtTp://site.ru/a" << 2 << 2;
    QTest::newRow("rooted path") << "/Assets/a.png" << 1 << 1;
    QTest::newRow("dotted path") << "./a.png" << 1 << 1;
    // The two conversions differ in the last two rows: ConvertToUri takes a bare relative path and
    // refuses ms-appx, while StrToUri does the reverse.
    QTest::newRow("bare relative") << "images/a.png" << 1 << 0;
    QTest::newRow("ms-appx") << "ms-appx:///Assets/a.png" << 0 << 2;
}

void TestUtility::addresses()
{
    QFETCH(QString, text);
    QFETCH(int, convert);
    QFETCH(int, str);
    const auto kind = [](const std::optional<QUrl> &u) { return !u ? 0 : u->isRelative() ? 1 : 2; };
    QCOMPARE(kind(Utility::ConvertToUri(text)), convert);
    QCOMPARE(kind(Utility::StrToUri(text)), str);
}

void TestUtility::visualTreeSearches()
{
    //   root
    //   ├─ plain "p"
    //   │   └─ MarkB "deep"
    //   ├─ MarkA "first"
    //   │   └─ MarkB "insideA"
    //   └─ MarkA "last"
    QQuickItem root;
    auto *plain = make<QQuickItem>(&root, "p");
    auto *deep = make<MarkB>(plain, "deep");
    auto *first = make<MarkA>(&root, "first");
    auto *insideA = make<MarkB>(first, "insideA");
    auto *last = make<MarkA>(&root, "last");

    // Despite their names, FindChildOfType returns the first match and FindFirstChildOfType the
    // last one. The two MarkA nodes directly under the root tell them apart.
    QCOMPARE(Utility::FindChildOfType<MarkA>(&root), first);
    QCOMPARE(Utility::FindFirstChildOfType<MarkA>(&root), last);
    QCOMPARE(Utility::FindVisualChild<MarkB>(&root), deep);
    QCOMPARE(Utility::FindChildOfType<MarkB>(&root), deep);
    QCOMPARE(Utility::FindChild<MarkA>(&root, "last"), last);
    // An empty name matches any item of the type, so the first MarkA is returned.
    QCOMPARE(Utility::FindChild<MarkA>(&root, QString()), first);
    // A MarkA that does not match is not searched further.
    QCOMPARE(Utility::FindChild<MarkB>(&root, "insideA"), insideA);
    QVERIFY(!Utility::FindChild<MarkA>(&root, "nobody"));
    // The start item itself is not a candidate here: "first" is a MarkA but has none below it.
    // FindVisualElement, further down, does test the start item.
    QVERIFY(!Utility::FindVisualChild<MarkA>(first));

    QVERIFY(!Utility::FindChildOfType<MarkA>(first));
    QVERIFY(!Utility::FindVisualChild<MarkA>(nullptr));
    QCOMPARE(Utility::FindVisualElement<MarkA>(first), first);
    QCOMPARE(Utility::FindVisualElement<QQuickItem>(&root), &root);
    QVERIFY(!Utility::FindVisualElement<MarkA>(nullptr));
    QCOMPARE(Utility::GetFirstVisibleIndex(&root), -1);
    // There is no result to compare; the call only has to return when given null.
    Utility::ClearImage(nullptr);
}

void TestUtility::navigationHistory()
{
    using Veltora::Platform::NavigationFrame;
    using Veltora::Platform::Page;
    for (const char *name : {"LeftPage", "RightPage", "OtherPage"}) {
        const QString type = QString::fromLatin1(name);
        // The factory may run long after this loop step, so the lambda keeps its own copy of the
        // type name.
        NavigationFrame::registerPageType(type, [type] { return new Page(type); });
    }
    NavigationFrame left, right;
    QVERIFY(left.Navigate("LeftPage"));
    QVERIFY(right.Navigate("RightPage"));

    SimpleHelper h;
    // The frame is not passed in directly: the helper picks the one of the two whose current page
    // has the given type name.
    h.AddNavigation("LeftPage", &left, &right, false);
    QCOMPARE(h.CurrentFrameType, FrameType::Left);
    QCOMPARE(h.CurrentFrame.data(), &left);
    QVERIFY(!h.PreviousNavigate);

    h.AddNavigation("RightPage", &left, &right, false);
    QCOMPARE(h.CurrentFrameType, FrameType::Right);
    QCOMPARE(h.PreviousNavigate->NavType, QStringLiteral("LeftPage"));

    // With true as the last argument the call adds no entry, so the history keeps its two.
    h.AddNavigation("Ignored", &left, &right, true);
    QCOMPARE(h.Navigation.size(), 2);

    // A page shown in neither frame keeps the frame it had.
    h.AddNavigation("OtherPage", &left, &right, false);
    QCOMPARE(h.CurrentFrame.data(), &right);
    QCOMPARE(h.CurrentType, QStringLiteral("OtherPage"));
    QCOMPARE(h.Navigation.size(), 3);

    h.RemovePreviousNavigation(); // drops "RightPage"
    QCOMPARE(h.Navigation.size(), 2);
    QCOMPARE(h.CurrentNavigate->NavType, QStringLiteral("OtherPage"));
    QCOMPARE(h.PreviousNavigate->NavType, QStringLiteral("LeftPage"));

    // Dropping "OtherPage" makes the remaining entry current again, and type and frame are
    // restored from it: "LeftPage" in the left frame.
    h.RemoveCurrentNavigation();
    QCOMPARE(h.Navigation.size(), 1);
    QCOMPARE(h.CurrentType, QStringLiteral("LeftPage"));
    QCOMPARE(h.CurrentFrameType, FrameType::Left);
    QVERIFY(!h.PreviousNavigate);

    h.RemoveCurrentNavigation();
    QVERIFY(h.Navigation.isEmpty());
    QVERIFY(!h.CurrentNavigate);
    h.RemoveCurrentNavigation(); // nothing left: no change, no crash
    // Current hands out the same shared object at each call, separate from the local helper used
    // above.
    QCOMPARE(&SimpleHelper::Current(), &SimpleHelper::Current());
}

// Supplies main with an application object. The generated moc file follows because classes with
// Q_OBJECT are defined in this source file itself.
QTEST_MAIN(TestUtility)
#include "tst_utility.moc"
