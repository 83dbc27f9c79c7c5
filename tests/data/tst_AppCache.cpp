// The JSON list cache: memory and file, round trip, broken files, unsafe keys, and the
// lists that belong to one user.

#include "DataTestUtil.h"
#include "TestEnvironment.h"

#include "data/AppCache.h"
#include "data/UserStorage.h"

#include <QFile>
#include <QtTest>

using namespace Veltora;
using namespace Veltora::Data;

// Each test starts with an empty memory cache and its own environment. Calling clearMemoryForTests
// in the middle of a test stands for a restart: whatever can still be read after it must have come
// from a file.
class AppCacheTest : public QObject
{
    Q_OBJECT

private:
    static QString filePath(const QString &name) { return QDir(Platform::AppData::localFolder()).filePath(name); }

    // Puts raw bytes where the cache looks for a list of that name, without going through the
    // cache, so its memory doesn't learn of them.
    static void writeFile(const QString &name, const QByteArray &content)
    {
        QFile f(filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // The first record carries a photo, a nested value, and the second has quotes, an ampersand
    // and markup, which JSON must escape and restore. Fields not set here stay at their defaults.
    static ItemList<NewsSchema> sample()
    {
        auto a = Test::news(QStringLiteral("1"), QStringLiteral("Первая"));
        a->setDate(QStringLiteral("Опубликовано 27.12"));
        a->setCats(QStringLiteral("Категории: Новости"));
        a->setInFavs(QStringLiteral("0"));
        Photo p;
        p.url = QStringLiteral("u.jpg");
        p.width = 10;
        p.height = 20;
        p.turl = QStringLiteral("t.jpg");
        a->setPhotos({p});
        auto b = Test::news(QStringLiteral("2"), QStringLiteral("Вторая"));
        b->setContent(QStringLiteral("<p>\"кавычки\" & знаки</p>"));
        return {a, b};
    }

private slots:
    void init()
    {
        m_env = std::make_unique<Test::TestEnvironment>();
        AppCache::clearMemoryForTests();
    }
    // The user and the cached lists are static state that outlives the environment object, so both
    // are dropped here or the next test would see them. The environment goes last, after
    // everything that may rely on it.
    void cleanup()
    {
        Test::signOut();
        AppCache::clearMemoryForTests();
        m_env.reset();
    }

    void roundTrip_data()
    {
        QTest::addColumn<bool>("useFile");
        QTest::newRow("memory and file") << true;
        QTest::newRow("memory only") << false;
    }

    void roundTrip()
    {
        QFETCH(bool, useFile);
        const auto stored = sample();
        Test::await(AppCache::AddItemsAsync<NewsSchema>(QStringLiteral("maincache"), stored, useFile));
        // For a list that isn't tied to a user the file name is the key itself. The memory-only
        // row must leave no file at all.
        QCOMPARE(QFile::exists(filePath(QStringLiteral("maincache"))), useFile);

        // In the memory-only row there is no file, so this first read shows that memory alone can
        // serve the list.
        auto read = Test::await(AppCache::GetItemsAsync<NewsSchema>(QStringLiteral("maincache")));
        QVERIFY(read);
        QCOMPARE(read->size(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(read->at(i)->PID(), stored.at(i)->PID());
            QCOMPARE(read->at(i)->Title(), stored.at(i)->Title());
            QCOMPARE(read->at(i)->Content(), stored.at(i)->Content());
            QCOMPARE(read->at(i)->Date(), stored.at(i)->Date());
            QCOMPARE(read->at(i)->Cats(), stored.at(i)->Cats());
            QCOMPARE(read->at(i)->Photos(), stored.at(i)->Photos());
        }

        // After a restart only the file is left.
        AppCache::clearMemoryForTests();
        read = Test::await(AppCache::GetItemsAsync<NewsSchema>(QStringLiteral("maincache")));
        // With memory cleared, the result depends on the file alone: a list if one was written, no
        // value otherwise.
        QCOMPARE(read.has_value(), useFile);
        if (useFile)
            QCOMPARE(read->at(1)->Title(), QStringLiteral("Вторая"));
    }

    void commentsRoundTrip()
    {
        auto c = Test::comment(QStringLiteral("9"));
        // Only the number is set. The text "-3" checked below is derived from it, so it has to
        // come out right after the number is read back.
        c->setCR(-3);
        c->setComLevel(2);
        c->setStatus(QStringLiteral("unread"));
        c->setComParent(QStringLiteral("4"));
        Test::await(AppCache::AddItemsAsync<CommentsSchema>(QStringLiteral("commentscache"), {c}, true));
        AppCache::clearMemoryForTests();
        const auto read = Test::await(AppCache::GetItemsAsync<CommentsSchema>(QStringLiteral("commentscache")));
        QVERIFY(read && read->size() == 1);
        QCOMPARE(read->first()->CR(), -3);
        QCOMPARE(read->first()->ComRating(), QStringLiteral("-3"));
        QCOMPARE(read->first()->ComLevel(), 2);
        QCOMPARE(read->first()->Status(), QStringLiteral("unread"));
        QCOMPARE(read->first()->ComParent(), QStringLiteral("4"));
        QCOMPARE(read->first()->ComContent(), c->ComContent());
    }

    void brokenFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        // One valid record, written by the same serialiser the cache tests use elsewhere. Half of
        // its bytes lack the closing bracket, so the text is no longer valid JSON.
        const QByteArray good = Json::write(Json::toJsonArray(QList<const QObject *>{sample().first().data()}));
        QTest::newRow("truncated") << good.left(good.size() / 2);
        QTest::newRow("not json") << QByteArray("<html>");
        QTest::newRow("object, not array") << QByteArray(R"({"PID":"1"})");
        QTest::newRow("array of numbers") << QByteArray("[1,2]");
        // The JSON itself is well formed; only the type is wrong, an object where PID needs text.
        // One such property makes the whole list unreadable.
        QTest::newRow("wrong-typed property") << QByteArray(R"([{"PID":{"x":1}}])");
        QTest::newRow("empty file") << QByteArray();
    }

    void brokenFiles()
    {
        QFETCH(QByteArray, content);
        writeFile(QStringLiteral("maincache"), content);
        // A broken file gives no value, which differs from an empty list: the caller can tell that
        // there is nothing to show from the cache.
        QVERIFY(!Test::await(AppCache::GetItemsAsync<NewsSchema>(QStringLiteral("maincache"))));
    }

    void missingFileIsRememberedAsNothing()
    {
        // This read finds no file, and the cache remembers that answer under the key. It's what
        // makes the second read below miss the file written in between.
        QVERIFY(!Test::await(AppCache::GetItemsAsync<NewsSchema>(QStringLiteral("maincache"))));
        writeFile(QStringLiteral("maincache"), Json::write(Json::toJsonArray(QList<const QObject *>{sample().first().data()})));
        // Read once per process: the file that appeared meanwhile is not seen.
        QVERIFY(!Test::await(AppCache::GetItemsAsync<NewsSchema>(QStringLiteral("maincache"))));
        // Forgetting the remembered miss is enough for the same file to be found.
        AppCache::clearMemoryForTests();
        QVERIFY(Test::await(AppCache::GetItemsAsync<NewsSchema>(QStringLiteral("maincache"))));
    }

    void keysThatCannotBeStored_data()
    {
        QTest::addColumn<QString>("key");
        // Null and empty are separate rows because QString tells them apart; both must be refused.
        QTest::newRow("null") << QString();
        QTest::newRow("empty") << QStringLiteral("");
        QTest::newRow("parent folder") << QStringLiteral("../escape");
        QTest::newRow("dots") << QStringLiteral("..");
        QTest::newRow("separator") << QStringLiteral("sub/list");
        QTest::newRow("backslash") << QStringLiteral("sub\\list");
        QTest::newRow("absolute") << QStringLiteral("/tmp/list");
    }

    void keysThatCannotBeStored()
    {
        QFETCH(QString, key);
        // An empty storage name is the sign that a key can't be used. The add below must then
        // neither fail loudly nor keep the list, not even in memory, so the read finds nothing.
        QVERIFY(AppCache::storageName(key).isEmpty());
        Test::await(AppCache::AddItemsAsync<NewsSchema>(key, sample(), true));
        QVERIFY(!Test::await(AppCache::GetItemsAsync<NewsSchema>(key)));
        // The "../escape" row would land above the local folder and the "sub/list" row in a new
        // folder inside it, so both places are checked.
        const QDir root(m_env->root());
        QVERIFY(!QFile::exists(root.filePath(QStringLiteral("escape"))));
        QVERIFY(!QFile::exists(QDir(Platform::AppData::localFolder()).filePath(QStringLiteral("sub"))));
    }

    void writeReplacesTheWholeFile()
    {
        Test::await(AppCache::AddItemsAsync<NewsSchema>(QStringLiteral("maincache"), sample(), true));
        // The second list is shorter than the first. Reading back one record, "x", shows that the
        // old two were replaced and not appended to or partly overwritten.
        Test::await(AppCache::AddItemsAsync<NewsSchema>(QStringLiteral("maincache"), {Test::news(QStringLiteral("x"))}, true));
        AppCache::clearMemoryForTests();
        const auto read = Test::await(AppCache::GetItemsAsync<NewsSchema>(QStringLiteral("maincache")));
        QVERIFY(read && read->size() == 1);
        QCOMPARE(read->first()->PID(), QStringLiteral("x"));
        // Nothing is left beside the list (the write goes through a temporary file).
        const QStringList files = QDir(Platform::AppData::localFolder()).entryList(QDir::Files);
        // filter() matches any name that contains the key, so a leftover such as "maincache" with
        // a suffix would show up here as a second entry.
        QCOMPARE(files.filter(QStringLiteral("maincache")), QStringList{QStringLiteral("maincache")});
    }

    void userListsBelongToTheUser()
    {
        const QString key = QStringLiteral("favoritescache");
        // Nobody signed in: not kept at all.
        Test::await(AppCache::AddItemsAsync<NewsSchema>(key, sample(), true));
        QVERIFY(!Test::await(AppCache::GetItemsAsync<NewsSchema>(key)));

        Test::signIn(QStringLiteral("1001"), QStringLiteral("t1"));
        Test::await(AppCache::AddItemsAsync<NewsSchema>(key, sample(), true));
        QVERIFY(Test::await(AppCache::GetItemsAsync<NewsSchema>(key)));

        // Another user sees nothing of it, in this process or after a restart.
        Test::signIn(QStringLiteral("1002"), QStringLiteral("t2"));
        // The same key is asked for while user 1001's list is still in memory, so memory has to
        // keep users apart as well as files do.
        QVERIFY(!Test::await(AppCache::GetItemsAsync<NewsSchema>(key)));
        AppCache::clearMemoryForTests();
        QVERIFY(!Test::await(AppCache::GetItemsAsync<NewsSchema>(key)));
        Test::signOut();
        QVERIFY(!Test::await(AppCache::GetItemsAsync<NewsSchema>(key)));

        Test::signIn(QStringLiteral("1001"), QStringLiteral("t1"));
        // Memory was cleared while 1002 was signed in, so this list can only come from the file
        // written for 1001.
        QVERIFY(Test::await(AppCache::GetItemsAsync<NewsSchema>(key)));
        // The user's list is stored under some other name than the bare key; a file with that name
        // would be common to all users.
        QVERIFY(!QFile::exists(filePath(key)));
        // The public lists are shared.
        QCOMPARE(AppCache::storageName(QStringLiteral("maincache")), QStringLiteral("maincache"));
    }

private:
    // Rebuilt for each test and each data row, so files from one run aren't seen by the next.
    std::unique_ptr<Test::TestEnvironment> m_env;
};

QTEST_MAIN(AppCacheTest)
#include "tst_AppCache.moc"
