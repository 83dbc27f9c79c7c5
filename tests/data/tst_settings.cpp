/*
 * Exercises the key-value settings, the text file storage and the font sizes derived from a
 * setting. Each test creates its own TestEnvironment before it touches settings or files, and
 * several count on finding them empty. Storage calls that return tasks are run to the end with
 * QCoro::waitFor, and the synchronous forms are used where no waiting is needed. FontHelper keeps
 * its results in static fields, so tests set those fields before constructing one.
 */
#include "TestEnvironment.h"
#include "data/FontHelper.h"
#include "data/UserSettings.h"
#include "data/UserStorage.h"
#include "platform/AppData.h"

#include <QtTest>

using namespace Veltora::Data;
using Veltora::Platform::AppData;
using Veltora::Test::TestEnvironment;

namespace {
// Lists every file below dir by path, so two listings can be compared to detect a file added or
// removed. Hidden files are included, or a stray dot file would go unnoticed. Contents are not
// compared.
QStringList filesUnder(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    // QDirIterator promises no order, so equal trees could otherwise give unequal lists.
    out.sort();
    return out;
}
} // namespace

class SettingsTest : public QObject
{
    Q_OBJECT
private slots:
    void getValueAbsent()
    {
        TestEnvironment env;
        // An absent key gives an invalid QVariant, or the caller's default when one is passed.
        QVERIFY(!UserSettings::GetValue("Theme").isValid());
        QVERIFY(!UserSettings::Contains("Theme"));
        QCOMPARE(UserSettings::GetValue("Theme", QString("Light")), QVariant(QString("Light")));
    }

    void valuesComeBackWithTheirType_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("switch") << "IsPushEnabled" << QVariant(true);
        QTest::newRow("theme") << "Theme" << QVariant(QString("Dark"));
        // The leading zeros show that text stays text: stored as a number, this would come back as
        // 12.
        QTest::newRow("user id text") << "UserID" << QVariant(QString("0012"));
        QTest::newRow("font size") << "FontSize" << QVariant(QString("large"));
        QTest::newRow("quiet hours start") << "SilentStartTime" << QVariant(QTime(22, 0));
        QTest::newRow("integer") << "Count" << QVariant(7);
    }
    void valuesComeBackWithTheirType()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        TestEnvironment env;
        QVERIFY(UserSettings::AddOrUpdateValue(key, value));
        QVERIFY(UserSettings::Contains(key));
        const QVariant back = UserSettings::GetValue(key);
        // The type is compared separately because QVariant treats numbers of different types as
        // equal: an integer 7 that came back as the double 7.0 would pass the value check alone.
        QCOMPARE(back.typeId(), value.typeId());
        QCOMPARE(back, value);
        QCOMPARE(UserSettings::GetValue(key, QVariant(123)), value); // a default never hides a stored value
    }

    // Settings hold values, not objects: every call hands over a fresh copy, so
    // "the very object already stored" never happens. Adding, replacing and
    // storing an equal value again all write and give true.
    void addOrUpdateAlwaysWrites()
    {
        TestEnvironment env;
        QVERIFY(UserSettings::AddOrUpdateValue("Theme", QString("Dark")));   // absent: added
        QVERIFY(UserSettings::AddOrUpdateValue("Theme", QString("Dark")));   // equal: written again
        QVERIFY(UserSettings::AddOrUpdateValue("Theme", QString("Light")));  // replaced
        QCOMPARE(UserSettings::GetValue("Theme"), QVariant(QString("Light")));
        QVERIFY(UserSettings::AddOrUpdateValue("Theme", true)); // another type replaces too
        // The old value's type does not restrict the new one: text gives way to a bool under the
        // same key.
        QCOMPARE(UserSettings::GetValue("Theme").typeId(), int(QMetaType::Bool));
    }

    void removeValue()
    {
        TestEnvironment env;
        UserSettings::RemoveValue("UserID"); // absent: nothing happens
        QVERIFY(!UserSettings::Contains("UserID"));
        UserSettings::AddOrUpdateValue("UserID", QString("5"));
        UserSettings::AddOrUpdateValue("Theme", QString("Dark"));
        UserSettings::RemoveValue("UserID");
        QVERIFY(!UserSettings::Contains("UserID"));
        QVERIFY(UserSettings::Contains("Theme"));
        // Saving must keep the remaining values; only the removed key is gone.
        UserSettings::Save();
        QVERIFY(UserSettings::Contains("Theme"));
    }

    // UserSettings is a front for the local settings: what it writes is visible there under the
    // same key, and nothing reaches the roaming ones.
    void settingsAreTheLocalOnes()
    {
        TestEnvironment env;
        UserSettings::AddOrUpdateValue("UserID", QString("5"));
        QCOMPARE(AppData::localSettings().value("UserID"), QVariant(QString("5")));
        QVERIFY(!AppData::roamingSettings().contains("UserID"));
    }

    void readEmptyNameTouchesNothing()
    {
        TestEnvironment env;
        // Taken after the environment is set up, so any difference later comes from the reads.
        const QStringList before = QDir(env.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // Null and empty names are both tried; each gives nullopt and must not create anything.
        QCOMPARE(QCoro::waitFor(UserStorage::ReadTextFromFile(QString())), std::optional<QString>());
        QCOMPARE(QCoro::waitFor(UserStorage::ReadTextFromFile("")), std::optional<QString>());
        QCOMPARE(QDir(env.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }

    void writeReadReplaceDelete()
    {
        TestEnvironment env;
        // A missing file gives nullopt, which keeps it distinct from a file holding empty text.
        QCOMPARE(QCoro::waitFor(UserStorage::ReadTextFromFile("maincache")), std::optional<QString>());
        QCoro::waitFor(UserStorage::WriteText("maincache", QString::fromUtf8("[{\"Title\":\"Новости\"}] long text")));
        // The second text is shorter on purpose: if writing did not truncate the file, the tail of
        // the first would remain after it.
        QCoro::waitFor(UserStorage::WriteText("maincache", QString::fromUtf8("[короче]")));
        QCOMPARE(QCoro::waitFor(UserStorage::ReadTextFromFile("maincache")), std::optional<QString>(QString::fromUtf8("[короче]")));
        QFile raw(UserStorage::pathFor("maincache"));
        QVERIFY(raw.open(QIODevice::ReadOnly));
        // Compares raw bytes, because reading back through UserStorage would hide a wrong encoding
        // used both ways. Six Cyrillic letters at two bytes each plus two brackets make 14 bytes;
        // a byte-order mark would add three.
        QCOMPARE(raw.readAll(), QString::fromUtf8("[короче]").toUtf8()); // UTF-8, no byte-order mark
        // Closed before the deletion, since Windows normally refuses to delete a file that is
        // still open.
        raw.close();
        QCoro::waitFor(UserStorage::DeleteFileIfExists("maincache"));
        QVERIFY(!QFile::exists(UserStorage::pathFor("maincache")));
        QCoro::waitFor(UserStorage::DeleteFileIfExists("maincache")); // missing: nothing happens
        QCOMPARE(QCoro::waitFor(UserStorage::ReadTextFromFile("maincache")), std::optional<QString>());
    }

    void appendAddsALineEnd()
    {
        TestEnvironment env;
        QCoro::waitFor(UserStorage::AppendLineToFile("lines.txt", "one"));
        QCoro::waitFor(UserStorage::AppendLineToFile("lines.txt", ""));
        QCoro::waitFor(UserStorage::AppendLineToFile("lines.txt", "two"));
        // The first append creates the file, and each call adds its text and then CR LF, even for
        // an empty line. That makes 5 + 2 + 5 = 12 characters.
        QCOMPARE(UserStorage::readTextSync("lines.txt"), std::optional<QString>("one\r\n\r\ntwo\r\n"));
    }

    void foldersAreKeptApart()
    {
        TestEnvironment env;
        UserStorage::writeTextSync("post12", "{}", UserStorage::Folder::LocalCache);
        // The added slash matters: without it, a sibling folder whose name merely starts the same
        // way would pass.
        QVERIFY(UserStorage::pathFor("post12", UserStorage::Folder::LocalCache).startsWith(AppData::localCacheFolder() + '/'));
        QVERIFY(QFile::exists(AppData::localCacheFolder() + "/post12"));
        // The default folder is a different one, so the same name is not found there.
        QCOMPARE(UserStorage::readTextSync("post12"), std::optional<QString>());
        QCOMPARE(UserStorage::readTextSync("post12", UserStorage::Folder::LocalCache), std::optional<QString>("{}"));
    }

    // Names that must be refused because they contain a separator, name a directory, or hold a
    // NUL. The backslash counts as well, being a separator on Windows.
    void namesNeverLeaveTheFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent") << "../outside.txt";
        QTest::newRow("two up") << "../../outside.txt";
        QTest::newRow("dot dot") << "..";
        QTest::newRow("dot") << ".";
        QTest::newRow("sub folder") << "sub/file.txt";
        QTest::newRow("absolute") << "/etc/passwd";
        QTest::newRow("backslash") << "..\\outside.txt";
        // Joined from pieces because a plain literal would end at the NUL, leaving just "a", an
        // ordinary name.
        QTest::newRow("nul") << QString("a") + QChar(0) + "b";
    }
    void namesNeverLeaveTheFolder()
    {
        QFETCH(QString, name);
        TestEnvironment env;
        const QString local = AppData::localFolder();
        // Placed in the parent of the local folder, exactly where "../outside.txt" would lead, so
        // an escaping write or delete would hit a real file.
        QFile outside(QFileInfo(local).absolutePath() + "/outside.txt");
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.write("keep");
        outside.close();
        // Listed after the bait file is written, so that file belongs to the expected state.
        const QStringList before = filesUnder(env.root());

        QVERIFY(!UserStorage::isAcceptableFileName(name));
        // A refused name behaves like a missing file on reading, and the write, append and delete
        // below finish quietly without throwing.
        QCOMPARE(QCoro::waitFor(UserStorage::ReadTextFromFile(name)), std::optional<QString>());
        QCoro::waitFor(UserStorage::WriteText(name, "x"));
        QCoro::waitFor(UserStorage::AppendLineToFile(name, "x"));
        QCoro::waitFor(UserStorage::DeleteFileIfExists(name));
        // The listing catches files created or deleted; the content check after it catches an
        // overwrite or append, which leaves the listing unchanged.
        QCOMPARE(filesUnder(env.root()), before);
        QVERIFY(outside.open(QIODevice::ReadOnly));
        QCOMPARE(outside.readAll(), QByteArray("keep"));
    }

    void ordinaryNamesAreAccepted_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("log") << "AppLogs.txt";
        QTest::newRow("cache key") << "maincache";
        // A leading dot alone is allowed, so the check cannot simply refuse names that start like
        // ".." does.
        QTest::newRow("leading dot") << ".hidden";
        QTest::newRow("cyrillic") << QString::fromUtf8("кэш");
    }
    void ordinaryNamesAreAccepted()
    {
        QFETCH(QString, name);
        TestEnvironment env;
        QVERIFY(UserStorage::writeTextSync(name, "v"));
        QCOMPARE(UserStorage::readTextSync(name), std::optional<QString>("v"));
    }

    // Each known setting gives its own comment size but the same post size, 18.667. A 0.0 means
    // the field was left as the test set it.
    void fontSizes_data()
    {
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<double>("comment");
        QTest::addColumn<double>("post");
        QTest::newRow("absent") << QVariant() << 0.0 << 0.0;
        QTest::newRow("small") << QVariant("small") << 18.667 << 18.667;
        QTest::newRow("normal") << QVariant("normal") << 20.0 << 18.667;
        QTest::newRow("medium") << QVariant("medium") << 22.667 << 18.667;
        QTest::newRow("mediumlarge") << QVariant("mediumlarge") << 25.333 << 18.667;
        QTest::newRow("large") << QVariant("large") << 32.0 << 18.667;
        // Matching is case-sensitive, so "Large" counts as unknown.
        QTest::newRow("other case") << QVariant("Large") << 0.0 << 0.0;
        QTest::newRow("unknown") << QVariant("huge") << 0.0 << 0.0;
        QTest::newRow("not text") << QVariant(3) << 0.0 << 0.0;
    }
    void fontSizes()
    {
        QFETCH(QVariant, setting);
        QFETCH(double, comment);
        QFETCH(double, post);
        TestEnvironment env;
        // The fields are static and would otherwise keep the sizes from the previous row, hiding a
        // setting that had no effect.
        FontHelper::CommentFontSize = 0;
        FontHelper::PostFontSize = 0;
        // The "absent" row carries an invalid QVariant, and skipping the store keeps the key truly
        // missing.
        if (setting.isValid())
            UserSettings::AddOrUpdateValue("FontSize", setting);
        // Constructing the helper is what reads the setting and fills the static fields, so it
        // must come after the setting is stored.
        FontHelper helper;
        QCOMPARE(FontHelper::CommentFontSize, comment);
        QCOMPARE(FontHelper::PostFontSize, post);
    }

    // Completes fontSizes, which starts from 0 and so cannot tell "left alone" from "reset to 0".
    // Starting from 25.333 and 18.667 can.
    void fontSizesUnchangedByAnUnknownSetting()
    {
        TestEnvironment env;
        FontHelper::CommentFontSize = 25.333;
        FontHelper::PostFontSize = 18.667;
        UserSettings::AddOrUpdateValue("FontSize", QString("LARGE"));
        FontHelper helper;
        QCOMPARE(FontHelper::CommentFontSize, 25.333);
        QCOMPARE(FontHelper::PostFontSize, 18.667);
    }
};

// Creates a QCoreApplication without any GUI, which is enough for the event loop that
// QCoro::waitFor runs.
QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
