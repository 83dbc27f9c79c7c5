/*
 * Tests BitmapCache against a local DevServer, whose journal tells how many downloads really took
 * place. A picture is kept as two files with one key: "L" holds it as downloaded, "M" a copy that
 * fits within 960 by 960 pixels. The tests request pictures, then change file ages, remove files
 * or set server faults, and check the returned address, the files and the number of downloads.
 * DiskWatch adds a check of the thread on which the cache touches the disk.
 */
#include "Controls/BitmapCache.h"
#include "Controls/BitmapTools.h"

#include "DevServer.h"
#include "TestEnvironment.h"
#include "platform/AppData.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QScopeGuard>
#include <QtTest>

#include <atomic>

using namespace Veltora::Controls;

namespace {

// A file that cannot be opened reads as empty, so a caller has to establish first that it exists.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Counts the cache's touches of the disk on the interface thread and off it.
struct DiskWatch
{
    // Atomic, because the observer runs on whichever thread touches the disk.
    struct Counts
    {
        std::atomic<int> interfaceThread{0};
        std::atomic<int> elsewhere{0};
    };
    // Shared with the observer, which keeps its own reference: a worker that is still in the
    // callback when the watch goes away has valid counters to write to.
    std::shared_ptr<Counts> counts = std::make_shared<Counts>();
    DiskWatch()
    {
        BitmapTools::setDiskObserverForTests([c = counts] {
            (QThread::currentThread() == QCoreApplication::instance()->thread() ? c->interfaceThread : c->elsewhere)++;
        });
    }
    ~DiskWatch() { BitmapTools::setDiskObserverForTests({}); }
};

// Moves the modification time back, which is what the cache judges freshness by; 25 hours become
// 90000 seconds. QVERIFY leaves only this helper, so after a failure the calling test is marked as
// failed but runs on.
void setAge(const QString &path, int hours)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-hours * 3600), QFileDevice::FileModificationTime));
}

} // namespace

class TestBitmapCache : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServer> server;
    // Declared after the server and built from its address, so it is also the first of the two to
    // be destroyed.
    std::unique_ptr<Veltora::Test::TestEnvironment> env;

    QUrl picture(const QString &name) const { return QUrl(server->url("/images/" + name)); }
    // Counts requests that reached the server, including those it answered with a fault.
    int gets(const QString &name) const { return int(server->journalFor("/images/" + name).size()); }
    // The path a file of class "M" or "L" must have, put together here so that tests can age,
    // remove or read it without asking for the picture.
    QString cached(const QUrl &uri, const char *prefix) const
    {
        return BitmapCache::EnsureCacheFolder() + "/" + prefix + "." + BitmapCache::BuildKey(uri);
    }
    // Blocks the test, but waitFor runs an event loop, so network events on this thread are still
    // handled.
    QUrl request(const QUrl &uri, int w, int h) { return QCoro::waitFor(BitmapCache::GetImageUriAsync(uri, w, h)); }

private slots:
    // The server must be listening before its address is passed on. Tests count on starting with
    // nothing cached: failedFirstDownload expects an empty folder, and every row of knownFiles
    // expects the picture to be unknown.
    void init()
    {
        server = std::make_unique<DevServer>();
        QVERIFY(server->listen());
        env = std::make_unique<Veltora::Test::TestEnvironment>(server->baseUrl());
    }
    void cleanup()
    {
        env.reset();
        // Does nothing when a test has already let the server go, as downloadEndsWithItsRequesters
        // does.
        server.reset();
    }

    void sizeClass_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("500x300") << 500 << 300 << "M";
        // The limit is inclusive and holds for each side alone: 960 by 960 is still "M", while 961
        // on either side gives "L" however small the other is.
        QTest::newRow("960x960") << 960 << 960 << "M";
        QTest::newRow("961x10") << 961 << 10 << "L";
        QTest::newRow("10x961") << 10 << 961 << "L";
        QTest::newRow("32767 (unbounded)") << 32767 << 500 << "L";
    }
    void sizeClass()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(QString, prefix);
        const QUrl uri("http://example.org/a.jpg");
        // Three functions state the size class, and they must agree, or a request would look for a
        // file under a name it was not written to.
        QCOMPARE(BitmapCache::BuildFileName(uri, w, h), prefix + "." + BitmapCache::BuildKey(uri));
        QCOMPARE(BitmapCache::GetSizeLevel(QSizeF(w, h)), prefix == "M");
        QCOMPARE(BitmapCache::GetPrefixName(w, h), prefix);
    }

    void names()
    {
        const QUrl http("http://example.org:8080/pics/a.jpg?s=1#frag");
        const QUrl https("https://user@example.org/pics/a.jpg?s=1");
        QCOMPARE(BitmapCache::BuildKey(http), BitmapCache::BuildKey(https));
        QVERIFY(BitmapCache::BuildKey(http) != BitmapCache::BuildKey(QUrl("http://example.org/pics/a.jpg?s=2")));
        // Scheme, user, port and fragment are left out and the query stays, so the http and https
        // forms of an address share one file while s=1 and s=2 do not.
        QCOMPARE(BitmapCache::AddressText(http), QString("example.org/pics/a.jpg?s=1"));
        // The additive hash gives these two addresses one value; their files must still differ.
        const QUrl a("http://h/Ab");
        // Each character weighs 32 times the one before it. From "Ab" to "aa" the first letter
        // rises by 32 and the second falls by 1, which cancels out.
        const QUrl b("http://h/aa");
        QCOMPARE(BitmapCache::CreateHash64(a), BitmapCache::CreateHash64(b));
        QVERIFY(BitmapCache::BuildFileName(a, 1, 1) != BitmapCache::BuildFileName(b, 1, 1));
        // Unsigned decimal: no sign, digits only.
        QVERIFY(QRegularExpression("^L\\.\\d+$").match(BitmapCache::BuildFileName(a, 1920, 1920)).hasMatch());
    }

    void additiveHash_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("hash");
        // The length plus each byte shifted 5 bits further than the last: 3 + 97 + 98 * 32 + 99 *
        // 1024 = 104612.
        QTest::newRow("abc") << "abc" << qint64(104612);
        QTest::newRow("empty") << "" << qint64(0);
        // The thirteenth byte is shifted by (12 * 5) mod 56 = 4 bits.
        QTest::newRow("thirteenth byte") << QString(12, QChar(0)) + QChar(1) << qint64(13 + (1 << 4));
    }
    void additiveHash()
    {
        QFETCH(QString, text);
        QTEST(BitmapCache::CreateHash64(text), "hash");
    }

    void bothClassesShareOneProduction()
    {
        const QUrl uri = picture("photo-1-3000x1000.jpg");
        const int before = BitmapCache::productionsStarted();
        // Neither task is awaited before both are started, so the second request meets the first
        // one's production under way and has to join it.
        auto m = BitmapCache::GetImageUriAsync(uri, 500, 300);
        auto l = BitmapCache::GetImageUriAsync(uri, 1200, 800);
        const QUrl mUri = QCoro::waitFor(m);
        const QUrl lUri = QCoro::waitFor(l);
        QCOMPARE(BitmapCache::productionsStarted() - before, 1);
        QCOMPARE(gets("photo-1-3000x1000.jpg"), 1);
        QVERIFY(mUri.isLocalFile() && lUri.isLocalFile());
        QCOMPARE(QFileInfo(mUri.toLocalFile()).fileName(), "M." + BitmapCache::BuildKey(uri));
        // The longer side is brought to 960: 960 / 3000 = 0.32, and 1000 * 0.32 = 320. The "L"
        // file keeps the full 3000 by 1000, though only 1200 by 800 was asked for.
        QCOMPARE(QImageReader(mUri.toLocalFile()).size(), QSize(960, 320));
        QCOMPARE(QImageReader(lUri.toLocalFile()).size(), QSize(3000, 1000));
        // In the per-user cache folder of the application.
        QVERIFY(mUri.toLocalFile().startsWith(Veltora::Platform::AppData::localCacheFolder() + "/ImageCache/"));

        // Later requests find fresh files and download nothing.
        QCOMPARE(request(uri, 500, 300), mUri);
        QCOMPARE(gets("photo-1-3000x1000.jpg"), 1);
    }

    // A stalled download ends once every requester that named itself has gone; one
    // request without a requester, or one requester still there, keeps it going.
    void downloadEndsWithItsRequesters_data()
    {
        QTest::addColumn<int>("requesters");
        QTest::addColumn<bool>("anonymousToo");
        QTest::addColumn<int>("destroyed");
        QTest::addColumn<bool>("ends");
        QTest::newRow("the one requester goes") << 1 << false << 1 << true;
        QTest::newRow("both requesters go") << 2 << false << 2 << true;
        QTest::newRow("one of two goes") << 2 << false << 1 << false;
        QTest::newRow("a request without a requester") << 1 << true << 1 << false;
    }
    void downloadEndsWithItsRequesters()
    {
        QFETCH(int, requesters);
        QFETCH(bool, anonymousToo);
        QFETCH(int, destroyed);
        QFETCH(bool, ends);
        // The stalled answer keeps the download open, so that only the loss of its requesters can
        // end it.
        server->setFault(QStringLiteral("/images/"), DevServerFault::stall());
        const QUrl uri = picture("photo-2-1200x800.jpg");
        std::vector<std::unique_ptr<QObject>> owners;
        std::vector<QCoro::Task<QUrl>> waits;
        for (int i = 0; i < requesters; ++i) {
            owners.push_back(std::make_unique<QObject>());
            waits.push_back(BitmapCache::GetImageUriAsync(uri, 500, 300, owners.back().get()));
        }
        if (anonymousToo)
            waits.push_back(BitmapCache::GetImageUriAsync(uri, 500, 300));
        // The download must have reached the server before a requester goes; otherwise the test
        // could pass without a running download. The count is 1 even with several requests, as
        // they share it.
        QTRY_COMPARE(gets("photo-2-1200x800.jpg"), 1);
        for (int i = 0; i < destroyed; ++i)
            owners[i].reset();
        if (ends) {
            QTRY_VERIFY(std::all_of(waits.begin(), waits.end(), [](const auto &t) { return t.isReady(); }));
            // An abandoned request still completes, with an empty address, so nobody waiting on it
            // hangs.
            for (auto &t : waits)
                QCOMPARE(QCoro::waitFor(std::move(t)), QUrl());
            // The next request starts afresh.
            server->clearFaults();
            QVERIFY(request(uri, 500, 300).isLocalFile());
        } else {
            // Gives a wrongly ended download the chance to show itself before the check that all
            // requests are still waiting.
            QCoreApplication::processEvents();
            QVERIFY(std::none_of(waits.begin(), waits.end(), [](const auto &t) { return t.isReady(); }));
            // The server lets go: everything ends.
            server.reset();
            QTRY_VERIFY(std::all_of(waits.begin(), waits.end(), [](const auto &t) { return t.isReady(); }));
        }
    }

    void freshness_data()
    {
        QTest::addColumn<int>("ageHours");
        QTest::addColumn<int>("downloads");
        // The rows lie on both sides of a limit of one day. The count includes the first download,
        // so 1 means no renewal and 2 means one.
        QTest::newRow("23 hours: served as it is") << 23 << 1;
        QTest::newRow("25 hours: renewed") << 25 << 2;
    }
    void freshness()
    {
        QFETCH(int, ageHours);
        const QUrl uri = picture("photo-2-1200x900.png");
        QVERIFY(request(uri, 1200, 900).isValid());
        // Both files are aged, so that neither class still has a fresh one.
        setAge(cached(uri, "L"), ageHours);
        setAge(cached(uri, "M"), ageHours);
        QVERIFY(request(uri, 1200, 900).isValid());
        QTEST(gets("photo-2-1200x900.png"), "downloads");
    }

    void freshDownloadMissingScaledCopy()
    {
        const QUrl uri = picture("photo-4-2000x1000.jpg");
        QVERIFY(request(uri, 100, 100).isValid());
        // The "L" file stays and is fresh, so the missing copy can be made from it: 960 / 2000 =
        // 0.48 gives 960 by 480.
        QVERIFY(QFile::remove(cached(uri, "M")));
        const QUrl again = request(uri, 100, 100);
        QCOMPARE(QImageReader(again.toLocalFile()).size(), QSize(960, 480));
        QCOMPARE(gets("photo-4-2000x1000.jpg"), 1); // only the scaling ran
    }

    void staleFilesKeptWhenRenewalFails()
    {
        const QUrl uri = picture("photo-5-1000x1000.jpg");
        QVERIFY(request(uri, 2000, 2000).isValid());
        const QByteArray oldL = readAll(cached(uri, "L"));
        setAge(cached(uri, "L"), 30);
        setAge(cached(uri, "M"), 30);
        server->setFault("/images/photo-5-1000x1000.jpg", DevServerFault::httpStatus(503, "<html>busy</html>", -1));
        // Offline or failing: the old pictures still show in both classes.
        const QUrl l = request(uri, 2000, 2000);
        QCOMPARE(readAll(l.toLocalFile()), oldL);
        QVERIFY(request(uri, 500, 500).isValid());
        // One successful download, then one failed attempt for each of the two later requests: a
        // failed renewal does not make the old files count as fresh.
        QCOMPARE(gets("photo-5-1000x1000.jpg"), 3);
    }

    void failedFirstDownload()
    {
        const QUrl uri = picture("photo-6-800x600.jpg");
        // An HTML text in place of the picture must not end up in the cache as one, and neither
        // may the answer for a missing picture.
        server->setFault("/images/photo-6-800x600.jpg", DevServerFault::notJson("<html>no</html>"));
        QCOMPARE(request(uri, 1200, 1200), QUrl());
        QCOMPARE(request(QUrl(server->url("/images/missing.jpg")), 100, 100), QUrl());
        // Nothing but the cache's own files: no temporaries left behind.
        QCOMPARE(QDir(BitmapCache::EnsureCacheFolder()).entryList(QDir::Files), QStringList());
    }

    void crashLeftOverDoesNotBlock()
    {
        const QUrl uri = picture("photo-7-640x480.jpg");
        const QString l = cached(uri, "L");
        // One leftover has a fixed suffix, the other six mixed characters, the form QSaveFile
        // gives its temporary files.
        for (const QString &leftover : {l + ".tmp", l + ".Ab12Cd"}) {
            QFile f(leftover);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("partial");
        }
        QCOMPARE(request(uri, 1200, 1200), QUrl::fromLocalFile(l));
        // The size can only be read from a complete picture, so the leftover text has not found
        // its way into the file.
        QCOMPARE(QImageReader(l).size(), QSize(640, 480));
    }

    void gifAndFittingPicturesAreCopied_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("animated gif") << "anim.gif";
        QTest::newRow("fits 960") << "photo-8-640x480.png";
    }
    void gifAndFittingPicturesAreCopied()
    {
        QFETCH(QString, name);
        const QUrl uri = picture(name);
        const QUrl m = request(uri, 300, 300);
        QVERIFY(m.isValid());
        // Equal bytes show that the copy was not encoded again, which could cost a GIF its
        // animation. The PNG of 640 by 480 already fits, so there is nothing to scale.
        QCOMPARE(readAll(m.toLocalFile()), readAll(cached(uri, "L")));
    }

    // Whatever a request needs from the disk (looking at the files, downloading into them,
    // scaling) happens on other threads: the interface thread never waits on the disk.
    void diskWorkStaysOffTheInterfaceThread_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("a picture new to the cache") << "";
        QTest::newRow("fresh files from before") << "fresh";
        QTest::newRow("stale files renewed") << "stale";
        QTest::newRow("the scaled copy gone") << "no copy";
    }
    void diskWorkStaysOffTheInterfaceThread()
    {
        QFETCH(QString, before);
        const QUrl uri = picture("photo-10-1200x800.jpg");
        // The first row starts with an empty cache; the others need a finished request before
        // their files can be aged or removed.
        if (!before.isEmpty()) {
            QVERIFY(request(uri, 300, 200).isLocalFile());
            if (before == "stale") {
                setAge(cached(uri, "L"), 30);
                setAge(cached(uri, "M"), 30);
            } else if (before == "no copy") {
                QVERIFY(QFile::remove(cached(uri, "M")));
            }
        }
        // Set up after the preparation, so that only the two requests below are counted.
        const DiskWatch watch;
        const QUrl m = request(uri, 300, 200);
        const QUrl l = request(uri, 1200, 800);
        QCOMPARE(QImageReader(m.toLocalFile()).size(), QSize(960, 640));
        QCOMPARE(QImageReader(l.toLocalFile()).size(), QSize(1200, 800));
        QCOMPARE(watch.counts->interfaceThread.load(), 0);
        // Without this the zero above would also hold if the observer were not called at all.
        QVERIFY(watch.counts->elsewhere.load() > 0);
    }

    // What a request answered is known without a look at the disk while it is fresh, and forgotten
    // once the cache is cleared, the files grow old or a reader found them gone.
    void knownFiles_data()
    {
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("known");
        QTest::newRow("answered") << "" << true;
        QTest::newRow("cache cleared") << "clear" << false;
        QTest::newRow("grown old") << "old" << false;
        QTest::newRow("forgotten") << "forget" << false;
        QTest::newRow("download failed") << "fail" << false;
    }
    void knownFiles()
    {
        QFETCH(QString, after);
        QFETCH(bool, known);
        const QUrl uri = picture("photo-20-1200x800.jpg");
        QCOMPARE(BitmapCache::KnownImageUri(uri, 300, 200), QUrl());
        if (after == "fail")
            server->setFault("/images/photo-20-1200x800.jpg", DevServerFault::httpStatus(503, "busy", -1));
        // One request for each class, 1200 by 1000 being "L", since both answers have to be
        // remembered and forgotten together. In the failing row both come back empty.
        const QUrl m = request(uri, 300, 200);
        const QUrl l = request(uri, 1200, 1000);
        // The duration outlives the test object's server and environment, and a failed check
        // returns early; the guard puts the old value back in either case.
        const auto restore = qScopeGuard([d = BitmapCache::CacheDuration()] { BitmapCache::setCacheDuration(d); });
        // With a duration of minus one minute even a file written just now is too old, so the test
        // need not wait or touch the files.
        if (after == "clear")
            QCoro::waitFor(BitmapCache::ClearCacheAsync());
        else if (after == "old")
            BitmapCache::setCacheDuration(std::chrono::milliseconds(-60000));
        else if (after == "forget")
            BitmapCache::ForgetKnownImage(uri);
        const DiskWatch watch;
        QCOMPARE(BitmapCache::KnownImageUri(uri, 300, 200), known ? m : QUrl());
        QCOMPARE(BitmapCache::KnownImageUri(uri, 1200, 1000), known ? l : QUrl());
        // KnownImageUri answers directly on the calling thread, so a look at the disk would be
        // counted here.
        QCOMPARE(watch.counts->interfaceThread.load(), 0);
    }

    void clearCache()
    {
        const QUrl uri = picture("photo-9-1000x500.jpg");
        QVERIFY(request(uri, 100, 100).isValid());
        QCoro::waitFor(BitmapCache::ClearCacheAsync(std::chrono::hours(24)));
        // A single request for a small picture leaves both the "L" and the "M" file. Neither is 24
        // hours old, so clearing with that age spares them, while the call without an age removes
        // them.
        QCOMPARE(QDir(BitmapCache::EnsureCacheFolder()).entryList(QDir::Files).size(), 2); // just created
        QCoro::waitFor(BitmapCache::ClearCacheAsync());
        QCOMPARE(QDir(BitmapCache::EnsureCacheFolder()).entryList(QDir::Files).size(), 0);
    }
};

// Runs with a QCoreApplication only, so no display is needed. The moc file is included below
// because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestBitmapCache)
#include "tst_BitmapCache.moc"
