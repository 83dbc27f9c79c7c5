/*
 * Checks the log: how an entry is laid out, that entries are appended whole and in order from one
 * or more threads, and that passwords and auth codes are masked before they reach the file. The
 * format functions take time and locale as arguments, so their output is compared exactly. The
 * writing functions use the current time, so the file is read back through UserStorage and matched
 * against a pattern. That pattern expects slashes and colons, which is why the default locale is
 * pinned to C around each slot.
 */
#include "TestEnvironment.h"
#include "data/AppLogs.h"
#include "data/UserStorage.h"

#include <QRegularExpression>
#include <QtTest>
#include <stdexcept>
#include <thread>

using namespace Veltora::Data;

namespace {
// When no text comes back, an empty string takes its place, so a check on the content fails with a
// message rather than reading an empty optional.
QString logText()
{
    return UserStorage::readTextSync(AppLogs::fileName()).value_or(QString());
}

const QString Stamp = QStringLiteral("\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d");
} // namespace

class AppLogsTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { QLocale::setDefault(QLocale::c()); }
    // The default goes back to the system locale, not to a remembered earlier one.
    void cleanup() { QLocale::setDefault(QLocale::system()); }

    // The order year, month, day, with two digits each, is the same in every row; just the
    // separators follow the locale. Finnish also changes the time separator, so date and time
    // separators must be looked up separately.
    void timestampUsesTheCultureSeparators_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("stamp");
        QTest::newRow("invariant") << QLocale::c() << "17/01/31 14:05:09";
        QTest::newRow("russian") << QLocale(QLocale::Russian, QLocale::Russia) << "17.01.31 14:05:09";
        QTest::newRow("german") << QLocale(QLocale::German, QLocale::Germany) << "17.01.31 14:05:09";
        QTest::newRow("english us") << QLocale(QLocale::English, QLocale::UnitedStates) << "17/01/31 14:05:09";
        QTest::newRow("swedish") << QLocale(QLocale::Swedish, QLocale::Sweden) << "17-01-31 14:05:09";
        QTest::newRow("finnish time") << QLocale(QLocale::Finnish, QLocale::Finland) << "17.01.31 14.05.09";
    }
    void timestampUsesTheCultureSeparators()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, stamp);
        const QDateTime t(QDate(2017, 1, 31), QTime(14, 5, 9));
        // Position 11 of the stamp is the time separator: eight date characters, a space and two
        // hour digits come before it. The midnight check below uses it to expect "00.00.01" for
        // Finnish and "00:00:01" for the others.
        QCOMPARE(AppLogs::formatTimestamp(t, locale), stamp);
        // Midnight stays 24-hour "00", never "12".
        QVERIFY(AppLogs::formatTimestamp(QDateTime(QDate(2017, 1, 31), QTime(0, 0, 1)), locale).endsWith(
            QStringLiteral("00") + stamp.mid(11, 1) + "00" + stamp.mid(11, 1) + "01"));
    }

    void entryFormat()
    {
        const QDateTime t(QDate(2017, 1, 31), QTime(14, 5, 9));
        // A formatted entry ends with one line break. The empty line seen between entries in the
        // file is added when the entry is written, not here.
        QCOMPARE(AppLogs::formatEntry(t, QLocale::c(), "GetBoth", "No network connection", "Error"),
                 QString("17/01/31 14:05:09 Error\r\nGetBoth: No network connection\r\n"));
    }

    void twoEntriesInOrderWithAnEmptyLineBetween()
    {
        Veltora::Test::TestEnvironment env;
        AppLogs::WriteLog("GetBoth", "No network connection", "Error");
        AppLogs::WriteError("StartFavorite", QString::fromUtf8("Ошибка сети"));
        // The pattern is anchored at both ends, so it covers the whole file: text before the first
        // entry or between the two would fail. The Cyrillic message also shows that the encoding
        // survives writing and reading.
        const QRegularExpression whole("^" + Stamp + " Error\r\nGetBoth: No network connection\r\n\r\n" + Stamp
                                       + " Error\r\nStartFavorite: " + QString::fromUtf8("Ошибка сети") + "\r\n\r\n$");
        QVERIFY2(whole.match(logText()).hasMatch(), qPrintable(logText()));
    }

    void messageTypes()
    {
        Veltora::Test::TestEnvironment env;
        AppLogs::WriteInfo("a", "1");
        AppLogs::WriteWarning("b", "2");
        // The overload for exceptions puts the type name before the message, so "broken" is logged
        // as "std::runtime_error: broken".
        AppLogs::WriteError("c", std::runtime_error("broken"));
        const QString text = logText();
        QVERIFY(QRegularExpression(Stamp + " Info\r\na: 1\r\n\r\n").match(text).hasMatch());
        QVERIFY(QRegularExpression(Stamp + " Warning\r\nb: 2\r\n\r\n").match(text).hasMatch());
        QVERIFY2(text.contains("Error\r\nc: std::runtime_error: broken\r\n\r\n"), qPrintable(text));
    }

    // Each message carries its thread number twice and its own index, so mixed, lost and repeated
    // entries can be told apart afterwards.
    void concurrentAppendsLoseNothing()
    {
        Veltora::Test::TestEnvironment env;
        constexpr int Threads = 8;
        constexpr int PerThread = 50;
        std::vector<std::thread> threads;
        for (int t = 0; t < Threads; ++t) {
            // The thread number is captured by value, because the loop variable changes while the
            // thread is running.
            threads.emplace_back([t] {
                for (int i = 0; i < PerThread; ++i)
                    AppLogs::WriteError(QString("T%1").arg(t), QString("entry %1 %2").arg(t).arg(i));
            });
        }
        for (auto &th : threads)
            th.join();
        const QString text = logText();
        const QRegularExpression entry(Stamp + " Error\r\nT(\\d+): entry (\\d+) (\\d+)\r\n\r\n");
        int count = 0;
        QSet<QString> seen;
        int consumed = 0;
        for (auto it = entry.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            // globalMatch() skips text that does not match, so damaged entries would go unnoticed
            // without this check that each match starts where the last one ended.
            QCOMPARE(m.capturedStart(), consumed); // entries follow each other whole
            consumed = m.capturedEnd();
            QCOMPARE(m.captured(1), m.captured(2));
            seen.insert(m.captured(2) + '/' + m.captured(3));
            ++count;
        }
        // This catches leftovers after the last match, which the loop cannot see.
        QCOMPARE(consumed, text.size());
        QCOMPARE(count, Threads * PerThread);
        // The count alone could reach 400 with one entry lost and another written twice; the set
        // of distinct entries rules that out.
        QCOMPARE(seen.size(), Threads * PerThread);
    }

    void secretsNeverReachTheFile_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("message");
        QTest::newRow("auth_code in an address")
            << "GetBoth" << "Error transferring http://h/client/main/get_all_userinfo.php?isuwp=1&auth_code=5::s3cr3t - server replied: Not Found";
        QTest::newRow("upass in a form") << "SendProfileInfo" << "uid=5&upass=s3cr3t&type=both";
        QTest::newRow("password in text") << "LogIn" << "password=s3cr3t rejected";
        QTest::newRow("json reply") << "LogIn" << "{\"auth_code\":\"5::s3cr3t\",\"code\":0}";
        // Here the secret is in the source and not in the message, so both parts of an entry have
        // to be masked.
        QTest::newRow("secret in the source") << "GET /x?upass=s3cr3t" << "failed";
    }
    void secretsNeverReachTheFile()
    {
        QFETCH(QString, source);
        QFETCH(QString, message);
        Veltora::Test::TestEnvironment env;
        // The same text goes through three ways of writing, as a message, with an explicit type
        // and inside an exception, because each of them must mask it.
        AppLogs::WriteError(source, message);
        AppLogs::WriteLog(source, message, "Error");
        AppLogs::WriteError(source, std::runtime_error(message.toStdString()));
        const QString text = logText();
        // Without this, a file with nothing in it would pass the next check.
        QVERIFY(!text.isEmpty());
        QVERIFY2(!text.contains("s3cr3t"), qPrintable(text));
        // The mark shows that the secret was replaced and that the text was not just dropped.
        QVERIFY(text.contains("***"));
    }

    void clearDeletesTheFile()
    {
        Veltora::Test::TestEnvironment env;
        AppLogs::Clear(); // nothing there: no failure
        AppLogs::WriteError("a", "b");
        QVERIFY(QFile::exists(AppData_path()));
        AppLogs::Clear();
        QVERIFY(!QFile::exists(AppData_path()));
        // Writing after a clear must create the file again, so the log may not rely on it still
        // being there.
        AppLogs::WriteError("a", "c");
        QVERIFY(logText().endsWith("a: c\r\n\r\n"));
    }

private:
    static QString AppData_path() { return UserStorage::pathFor(AppLogs::fileName()); }
};

QTEST_GUILESS_MAIN(AppLogsTest)
#include "tst_applogs.moc"
