// The files the application keeps by name in its folders (plain text files, the list cache, the
// binary cache, the log): whatever else sits under such a name is never read, and never written
// through. A link is not followed, a pipe does not hold a read, a file larger than a list can be
// is refused.

#include "FileChecks.h"
#include "DataTestUtil.h"
#include "TestEnvironment.h"

#include "data/AppCache.h"
#include "data/BinaryCache.h"
#include "data/UserStorage.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Veltora;
using namespace Veltora::Data;

namespace {

// What a binary cache file holds: one text.
class Note : public IBinarySerializable
{
public:
    QString text;
    void Write(BinaryWriter &writer) const override { writer.writeString(text); }
    void Read(BinaryReader &reader) override { text = reader.readString(); }
};

QString localPath(const QString &name)
{
    return QDir(Platform::AppData::localFolder()).filePath(name);
}

using Test::contentOf;
using Test::isOwnFile;

} // namespace

class OwnFilesTest : public QObject
{
    Q_OBJECT

    // Where each kind of file lives, by the name a test plants something under.
    static QString targetOf(const QString &kind)
    {
        if (kind == QLatin1String("binary cache"))
            return localPath(QStringLiteral("CachedDataV2/note"));
        if (kind == QLatin1String("log"))
            return localPath(AppLogs::fileName());
        return localPath(QStringLiteral("maincache"));
    }
    // The file's text as the kind reads it; nothing when it read nothing.
    static std::optional<QByteArray> readAs(const QString &kind)
    {
        if (kind == QLatin1String("text file")) {
            const auto text = UserStorage::readTextSync(QStringLiteral("maincache"));
            return text ? std::optional(text->toUtf8()) : std::nullopt;
        }
        if (kind == QLatin1String("list cache")) {
            const auto text = Test::await(AppCache::getText(QStringLiteral("maincache")));
            return text && !text->isEmpty() ? std::optional(text->toUtf8()) : std::nullopt;
        }
        Note note;
        if (!CacheManager::TryDeserialize(note, CacheManager::DataType::CachedData, QStringLiteral("note")))
            return std::nullopt;
        return note.text.toUtf8();
    }
    static void writeAs(const QString &kind, const QString &text)
    {
        if (kind == QLatin1String("text file")) {
            UserStorage::writeTextSync(QStringLiteral("maincache"), text);
        } else if (kind == QLatin1String("list cache")) {
            Test::await(AppCache::putText(QStringLiteral("maincache"), text, true));
        } else if (kind == QLatin1String("binary cache")) {
            Note note;
            note.text = text;
            CacheManager::TrySerialize(note, CacheManager::DataType::CachedData, false, QStringLiteral("note"));
        } else {
            AppLogs::WriteInfo(QStringLiteral("Test"), text);
        }
    }
    // The bytes a kind keeps for a text, as a file of it holds them.
    static QByteArray stored(const QString &kind, const QByteArray &text)
    {
        if (kind != QLatin1String("binary cache"))
            return text;
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        BinaryWriter writer(&buffer);
        writer.writeString(QString::fromUtf8(text));
        return buffer.data();
    }

    // A file outside the application's folders.
    QString outside(const QByteArray &content) const
    {
        const QString path = QDir(m_env->root()).filePath(QStringLiteral("elsewhere.txt"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(content);
        return path;
    }
    static bool plant(const QString &how, const QString &at, const QString &target)
    {
        QDir().mkpath(QFileInfo(at).absolutePath());
        QFile::remove(at);
        const QByteArray name = QFile::encodeName(at);
        if (how == QLatin1String("symbolic link"))
            return ::symlink(QFile::encodeName(target).constData(), name.constData()) == 0;
        if (how == QLatin1String("hard link"))
            return ::link(QFile::encodeName(target).constData(), name.constData()) == 0;
        if (how == QLatin1String("link to /dev/zero"))
            return ::symlink("/dev/zero", name.constData()) == 0;
        if (how == QLatin1String("pipe"))
            return ::mkfifo(name.constData(), 0600) == 0;
        return false;
    }

private slots:
    void init()
    {
        m_env = std::make_unique<Test::TestEnvironment>();
        AppCache::clearMemoryForTests();
    }
    void cleanup()
    {
        AppCache::clearMemoryForTests();
        m_env.reset();
    }

    void writesReplaceWhatIsUnderTheName_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("how");
        for (const QString kind : {"text file", "list cache", "binary cache", "log"})
            for (const QString how : {"symbolic link", "hard link"})
                QTest::newRow(qPrintable(kind + QStringLiteral(", ") + how)) << kind << how;
    }
    void writesReplaceWhatIsUnderTheName()
    {
        QFETCH(QString, kind);
        QFETCH(QString, how);
        const QByteArray before = "someone else's file\n";
        const QString elsewhere = outside(before);
        const QString target = targetOf(kind);
        QVERIFY(plant(how, target, elsewhere));
        writeAs(kind, QStringLiteral("[{\"Title\":\"Новости\"}]"));
        // The file elsewhere stays byte for byte.
        QCOMPARE(contentOf(elsewhere), before);
        if (kind == QLatin1String("log"))
            return; // a line that cannot go to the log's own file is dropped
        // The name now holds a file of its own with what was written.
        QVERIFY(isOwnFile(target));
        QCOMPARE(contentOf(target), stored(kind, QByteArrayLiteral("[{\"Title\":\"Новости\"}]")));
        // And writing again keeps it so (no leftovers beside it).
        writeAs(kind, QStringLiteral("[]"));
        QCOMPARE(contentOf(target), stored(kind, "[]"));
        const QFileInfo info(target);
        QCOMPARE(QDir(info.absolutePath()).entryList({info.fileName() + QStringLiteral(".*")}, QDir::AllEntries | QDir::Hidden | QDir::System),
                 QStringList());
    }

    void logAppendsToItsOwnFile()
    {
        AppLogs::WriteInfo(QStringLiteral("First"), QStringLiteral("one"));
        AppLogs::WriteInfo(QStringLiteral("Second"), QStringLiteral("two"));
        QCOMPARE(Test::logEntries(QStringLiteral("First")), 1);
        QCOMPARE(Test::logEntries(QStringLiteral("Second")), 1);
        QVERIFY(isOwnFile(targetOf(QStringLiteral("log"))));
    }

    void readsTakeOnlyTheirOwnFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("how");
        for (const QString kind : {"text file", "list cache", "binary cache"})
            for (const QString how : {"symbolic link", "hard link", "link to /dev/zero", "pipe"})
                QTest::newRow(qPrintable(kind + QStringLiteral(", ") + how)) << kind << how;
    }
    void readsTakeOnlyTheirOwnFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, how);
        const QByteArray content = stored(kind, "[{\"Title\":\"чужое\"}]");
        const QString elsewhere = outside(content);
        QVERIFY(plant(how, targetOf(kind), elsewhere));
        // Refused at once: a pipe with no writer and an endless device hold nothing up.
        QCOMPARE(readAs(kind), std::optional<QByteArray>());
        QCOMPARE(contentOf(elsewhere), content);
    }

    void readsStopAtTheSizeCap_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("read");
        for (const QString kind : {"text file", "list cache", "binary cache"}) {
            QTest::newRow(qPrintable(kind + QStringLiteral(", at the cap"))) << kind << UserStorage::MaxReadBytes << true;
            QTest::newRow(qPrintable(kind + QStringLiteral(", over it"))) << kind << UserStorage::MaxReadBytes + 1 << false;
        }
    }
    void readsStopAtTheSizeCap()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, size);
        QFETCH(bool, read);
        // A good list followed by blanks up to the size: only its size is wrong.
        QByteArray content = stored(kind, "[]");
        if (kind == QLatin1String("binary cache"))
            content = stored(kind, QByteArray(int(size) - 5, ' ')); // length prefix of 4 bytes, then the text
        const QString target = targetOf(kind);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.write(QByteArray(int(size - content.size()), ' '));
        file.close();
        QCOMPARE(QFileInfo(target).size(), size);
        QCOMPARE(readAs(kind).has_value(), read);
        // What could never be read back is not written either.
        QCOMPARE(UserStorage::replaceFileAt(localPath(QStringLiteral("big")), QByteArray(int(size), ' ')), read);
    }

private:
    std::unique_ptr<Test::TestEnvironment> m_env;
};

QTEST_MAIN(OwnFilesTest)
#include "tst_OwnFiles.moc"
