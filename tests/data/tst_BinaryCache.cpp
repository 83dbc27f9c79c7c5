// The binary object cache: encodings byte for byte, files in their two folders, the text
// form, and failures (logged, false).

#include "DataTestUtil.h"
#include "TestEnvironment.h"

#include "data/BinaryCache.h"

#include <QBuffer>
#include <QtTest>

using namespace Veltora;
using namespace Veltora::Data;

namespace {

// A record that serialises itself: a title, a list, a dictionary, a time and raw bytes.
struct Profile : IBinarySerializableWithTrimSupport, BinarySerializerExtensions::IBinarySerializableWithTrimSupport
{
    QString title;
    QStringList tags;
    StringDictionary extra;
    QDateTime when;
    qint32 number = 0;

    // The format has no field names or marks, so this order is the format. Read must take the same
    // fields in the same order.
    void Write(BinaryWriter &w) const override
    {
        BinarySerializerExtensions::WriteString(w, title);
        BinarySerializerExtensions::WriteList(w, tags);
        BinarySerializerExtensions::WriteDictionary(w, extra);
        BinarySerializerExtensions::Write(w, when);
        w.writeInt32(number);
    }
    // Trimming goes through a reduced copy and the normal Write, so the layout stays the same and
    // Read needs no second form. The title and time are kept; the lists are written as empty and
    // the number as 0.
    void WriteTrimmed(BinaryWriter &w) const override
    {
        Profile reduced;
        reduced.title = title;
        reduced.when = when;
        reduced.Write(w);
    }
    // Replaces every field, so a record can be read into an object that already holds values.
    void Read(BinaryReader &r) override
    {
        title = r.readString();
        tags = BinarySerializerExtensions::ReadList(r);
        extra = BinarySerializerExtensions::ReadDictionary(r);
        when = BinarySerializerExtensions::ReadDateTime(r);
        number = r.readInt32();
    }
};

// A record that only trims on the generic path.
struct Plain : IBinarySerializable
{
    qint32 value = 0;
    // Always four bytes with no header, which the size sums in the tests below rely on.
    void Write(BinaryWriter &w) const override { w.writeInt32(value); }
    void Read(BinaryReader &r) override { value = r.readInt32(); }
};

Profile sample()
{
    Profile p;
    p.title = QStringLiteral("Профиль");
    p.tags = {QStringLiteral("a"), QStringLiteral("бв")};
    p.extra = {{QStringLiteral("k"), QStringLiteral("v")}, {QStringLiteral("ключ"), QStringLiteral("значение")}};
    // The 250 milliseconds check that the time survives with more than whole seconds.
    p.when = QDateTime(QDate(2026, 12, 27), QTime(14, 5, 9, 250), Qt::LocalTime);
    p.number = -7;
    return p;
}

// Runs a piece of writing code against a memory buffer and returns what arrived there. The bytes
// are copied while the writer is still alive, so it must pass them on at once and not hold them
// back until it's destroyed.
template<class F>
QByteArray bytesOf(F write)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    BinaryWriter w(&buffer);
    write(w);
    return buffer.data();
}

} // namespace

// Lets the enum serve as a column type in the path table. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(Veltora::Data::CacheManager::DataType)

class BinaryCacheTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env = std::make_unique<Test::TestEnvironment>();
        // Several tests count log entries or expect none, so each starts from an empty log.
        Test::clearLog();
    }
    void cleanup() { m_env.reset(); }

    void encodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("expected");
        // An absent list is written as a count of 0, four bytes, the same as an empty one. The
        // difference is lost on reading.
        QTest::newRow("absent list") << bytesOf([](BinaryWriter &w) { BinarySerializerExtensions::WriteList(w, std::nullopt); })
                                     << QByteArray::fromHex("00000000");
        // The pieces join to 01000000 02 6162: the count 1 as a little-endian int32, the length 2,
        // then "ab".
        QTest::newRow("list [ab]") << bytesOf([](BinaryWriter &w) { BinarySerializerExtensions::WriteList(w, QStringList{"ab"}); })
                                   << QByteArray::fromHex("010000000" "2" "6162");
        // Lengths are written seven bits at a time, lowest first, with the high bit set while more
        // follow. 200 is 1 * 128 + 72, so the bytes are 72 + 128 = c8 and then 01. Only this
        // prefix is compared.
        QTest::newRow("200 characters") << bytesOf([](BinaryWriter &w) { w.writeString(QString(200, u'x')); }).left(2)
                                        << QByteArray::fromHex("c801");
        QTest::newRow("absent text") << bytesOf([](BinaryWriter &w) { BinarySerializerExtensions::WriteString(w, QString()); })
                                     << QByteArray::fromHex("00");
        // One character but two bytes in UTF-8, so the prefix is 2: it counts bytes, not
        // characters.
        QTest::newRow("utf-8 byte count") << bytesOf([](BinaryWriter &w) { w.writeString(QStringLiteral("я")); })
                                          << QByteArray::fromHex("02d18f");
        QTest::newRow("int32 little-endian") << bytesOf([](BinaryWriter &w) { w.writeInt32(-2); }) << QByteArray::fromHex("feffffff");
        QTest::newRow("absent object") << bytesOf([](BinaryWriter &w) { BinarySerializerExtensions::Write(w, nullptr, false); })
                                       << QByteArray::fromHex("00");
        // The count 1, then the key and the value, each with its own length byte.
        QTest::newRow("dictionary") << bytesOf([](BinaryWriter &w) {
            BinarySerializerExtensions::WriteDictionary(w, StringDictionary{{"a", "b"}});
        }) << QByteArray::fromHex("01000000" "0161" "0162");
        // Ticks are 100 ns steps counted from 1 January of year 1: 719162 days of 864000000000
        // ticks give the number at the end. The local clock time is written without conversion to
        // UTC; otherwise these bytes would change with the time zone of the machine.
        QTest::newRow("epoch ticks") << bytesOf([](BinaryWriter &w) {
            BinarySerializerExtensions::Write(w, QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime));
        }) << QByteArray::fromHex("0080b5f7f57f9f08"); // 621355968000000000
    }

    void encodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, expected);
        // Compared as hex text so that a failure shows readable bytes.
        QCOMPARE(bytes.toHex(), expected.toHex());
    }

    void objectListsAreCapped_data()
    {
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("written");
        QTest::newRow("max 3 of 5") << 3 << 3;
        // A maximum above the size changes nothing: all five are written, and the count in the
        // file is 5, not 10.
        QTest::newRow("max 10 of 5") << 10 << 5;
        QTest::newRow("max 0") << 0 << 0;
    }

    void objectListsAreCapped()
    {
        QFETCH(int, maximum);
        QFETCH(int, written);
        QList<Plain> five;
        for (int i = 1; i <= 5; ++i) {
            Plain p;
            p.value = i;
            five.append(p);
        }
        QByteArray bytes = bytesOf([&](BinaryWriter &w) { BinarySerializerExtensions::WriteList(w, std::optional(five), maximum); });
        // A four-byte count plus four bytes per record: with a maximum of 3 that is 4 + 4 * 3 =
        // 16. The stored count must be the capped one, or reading would run past the end.
        QCOMPARE(bytes.size(), 4 + 4 * written);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        BinaryReader r(&buffer);
        const auto back = BinarySerializerExtensions::ReadObjectList<Plain>(r);
        QCOMPARE(back.size(), written);
        // The records hold 1 to 5 in order, so this shows that the cap keeps the first ones and
        // drops the tail.
        for (int i = 0; i < written; ++i)
            QCOMPARE(back.at(i).value, i + 1);
    }

    void negativeCountReadsEmpty()
    {
        // The count is -1, followed by the string "a". A negative count must give an empty list
        // and consume only its own four bytes.
        QByteArray bytes = QByteArray::fromHex("ffffffff" "0161");
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        BinaryReader r(&buffer);
        QVERIFY(BinarySerializerExtensions::ReadList(r).isEmpty());
        QCOMPARE(r.readString(), QStringLiteral("a")); // nothing more was read
    }

    void presenceByte()
    {
        Plain p;
        p.value = 9;
        QByteArray bytes = bytesOf([&](BinaryWriter &w) {
            BinarySerializerExtensions::Write(w, &p, false);
            BinarySerializerExtensions::Write(w, nullptr, false);
        });
        // 01 says an object follows, 09000000 is its value, and the final 00 stands for the absent
        // object, with nothing after it.
        QCOMPARE(bytes.toHex(), QByteArray("010900000000"));
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        BinaryReader r(&buffer);
        auto first = BinarySerializerExtensions::ReadGeneric<Plain>(r);
        QVERIFY(first);
        QCOMPARE(first->value, 9);
        // The zero byte gives back no object, which isn't the same as a default Plain with value
        // 0.
        QVERIFY(!BinarySerializerExtensions::ReadGeneric<Plain>(r));
    }

    void paths_data()
    {
        QTest::addColumn<CacheManager::DataType>("type");
        QTest::addColumn<QString>("path");
        QTest::newRow("state data") << CacheManager::DataType::StateData << "CachedData/x";
        QTest::newRow("cached data") << CacheManager::DataType::CachedData << "CachedDataV2/x";
    }

    void paths()
    {
        QFETCH(CacheManager::DataType, type);
        QFETCH(QString, path);
        QCOMPARE(CacheManager::GetFilePath(type, QStringLiteral("x")), path);
    }

    void unknownDataType()
    {
        // The cast makes a value that has no folder. It must throw, since falling back to some
        // folder would mix the two kinds of data.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, CacheManager::GetFolderNameForDataType(CacheManager::DataType(7)));
    }

    void fileRoundTrip()
    {
        const Profile p = sample();
        QVERIFY(CacheManager::TrySerialize(p, CacheManager::DataType::CachedData, false, QStringLiteral("profile")));
        QVERIFY(QFile::exists(QDir(Platform::AppData::localFolder()).filePath(QStringLiteral("CachedDataV2/profile"))));
        QVERIFY(CacheManager::IsCacheExists(CacheManager::DataType::CachedData, QStringLiteral("profile")));
        // The same identifier in the other folder is a different entry, so the file just written
        // doesn't count there.
        QVERIFY(!CacheManager::IsCacheExists(CacheManager::DataType::StateData, QStringLiteral("profile")));
        Profile back;
        QVERIFY(CacheManager::TryDeserialize(back, CacheManager::DataType::CachedData, QStringLiteral("profile")));
        QCOMPARE(back.title, p.title);
        QCOMPARE(back.tags, p.tags);
        QCOMPARE(back.extra, p.extra);
        QCOMPARE(back.when, p.when);
        QCOMPARE(back.number, -7);
        QVERIFY(CacheManager::TryDelete(CacheManager::DataType::CachedData, QStringLiteral("profile")));
        // The second delete finds nothing and says false. The empty log below shows that this
        // isn't treated as an error.
        QVERIFY(!CacheManager::TryDelete(CacheManager::DataType::CachedData, QStringLiteral("profile")));
        QCOMPARE(Test::logText(), QString());
    }

    void trimmedWrite()
    {
        const Profile p = sample();
        // The third argument asks for the trimmed form, so the tags and the number of the sample
        // don't reach the file.
        QVERIFY(Test::await(CacheManager::TrySerializeAsync(p, CacheManager::DataType::StateData, true, QStringLiteral("t"))));
        Profile back;
        QVERIFY(Test::await(CacheManager::TryDeserializeAsync(back, CacheManager::DataType::StateData, QStringLiteral("t"))));
        QCOMPARE(back.title, p.title);
        QVERIFY(back.tags.isEmpty());
        QCOMPARE(back.number, 0);
    }

    // The two forms differ for a missing file: the plain one returns false silently, while the
    // async one returns false and logs one entry. Callers can't tell the cases apart by the
    // result.
    void missingFiles()
    {
        Profile back;
        QVERIFY(!CacheManager::TryDeserialize(back, CacheManager::DataType::CachedData, QStringLiteral("none")));
        QCOMPARE(Test::logEntries(QStringLiteral("CacheManager.TryDeserialize failed.")), 0);
        QVERIFY(!Test::await(CacheManager::TryDeserializeAsync(back, CacheManager::DataType::CachedData, QStringLiteral("none"))));
        QCOMPARE(Test::logEntries(QStringLiteral("CacheManager.TryDeserializeAsync failed.")), 1);
    }

    void truncatedFileFails()
    {
        QVERIFY(CacheManager::TrySerialize(sample(), CacheManager::DataType::CachedData, false, QStringLiteral("p")));
        const QString path = QDir(Platform::AppData::localFolder()).filePath(QStringLiteral("CachedDataV2/p"));
        QFile f(path);
        // ReadWrite keeps the content; opening with WriteOnly alone would empty the file before it
        // could be shortened.
        QVERIFY(f.open(QIODevice::ReadWrite));
        // The record ends with a four-byte number. Three bytes less leave one byte of it, so
        // everything before it still reads and the failure comes at the very last field.
        f.resize(f.size() - 3);
        f.close();
        Profile back;
        QVERIFY(!CacheManager::TryDeserialize(back, CacheManager::DataType::CachedData, QStringLiteral("p")));
        QCOMPARE(Test::logEntries(QStringLiteral("CacheManager.TryDeserialize failed.")), 1);
    }

    void repeatedDictionaryKeyFails()
    {
        Profile p = sample();
        // Both pairs are handed to the writer with the same key. The refusal is expected on
        // reading, where it's logged under the source name checked below.
        p.extra = {{"a", "1"}, {"a", "2"}};
        const QString text = CacheManager::TrySerializeToString(p);
        Profile back;
        QVERIFY(!CacheManager::TryDeserializeFromString(back, text));
        QCOMPARE(Test::logEntries(QStringLiteral("TrySerializeToString.TryDeserialize failed.")), 1);
    }

    void identifiersStayInTheirFolder_data()
    {
        QTest::addColumn<QString>("id");
        // This identifier would climb out of the cache folder into the local folder itself, where
        // the log is among the files.
        QTest::newRow("parent") << "../AppLogs.txt";
        QTest::newRow("separator") << "a/b";
        QTest::newRow("empty") << "";
    }

    void identifiersStayInTheirFolder()
    {
        QFETCH(QString, id);
        QVERIFY(!CacheManager::TrySerialize(sample(), CacheManager::DataType::CachedData, false, id));
        // Not even a temporary file may appear, so the identifier has to be refused before
        // anything is opened.
        QVERIFY(!QFile::exists(QDir(Platform::AppData::localFolder()).filePath(QStringLiteral("AppLogs.txt.tmp"))));
        QVERIFY(!CacheManager::IsCacheExists(CacheManager::DataType::CachedData, id));
        // One entry although two calls were made: the failed write is logged under this source,
        // and the existence check adds nothing to it.
        QCOMPARE(Test::logEntries(QStringLiteral("CacheManager.TrySerialize failed.")), 1);
    }

    void textFormKeepsEveryByte()
    {
        Plain p;
        // The value is stored as c1 a0 80 ff, lowest byte first. All four are above 7f, the range
        // that an ASCII or UTF-8 conversion would damage.
        p.value = qint32(0xFF80A0C1u);
        const QString text = CacheManager::TrySerializeToString(p);
        // One character per byte, so four bytes give a text of four characters.
        QCOMPARE(text.size(), 4);
        QCOMPARE(CacheManager::StringToAscii(text).toHex(), QByteArray("c1a080ff"));
        Plain back;
        QVERIFY(CacheManager::TryDeserializeFromString(back, text));
        QCOMPARE(back.value, p.value);
        // A character that doesn't fit into one byte becomes a question mark; the result still has
        // one byte per character.
        QCOMPARE(CacheManager::StringToAscii(QStringLiteral("aЖ")), QByteArray("a?"));
    }

private:
    std::unique_ptr<Test::TestEnvironment> m_env;
};

QTEST_MAIN(BinaryCacheTest)
#include "tst_BinaryCache.moc"
