// The article page's rules without a window: the layout on a width, the addresses it builds,
// which ids it accepts, and its saved reading position on disk.
#include "FileChecks.h"
#include "TestEnvironment.h"
#include "Views/ArticleDetail/ArticleDetail.h"
#include "Views/PageAddress.h"
#include "data/AppGlobals.h"
#include "framework/WindowBounds.h"
#include "platform/AppData.h"
#include "data/UserStorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Veltora;
using Views::ArticleDetail;

// Most tests here work on article 345. The restore tests put a state file at stateFilePath(), come
// back to the page and read from its models which half was shown from the file and which was
// requested. A model's URL serves as the sign: empty means that half was never asked for.
class tst_ArticleDetailRules : public QObject
{
    Q_OBJECT
    std::unique_ptr<Test::TestEnvironment> env;

    // The article id defaults to 345; restoredHalves() passes others to make comments that belong
    // elsewhere.
    static QSharedPointer<Data::CommentsSchema> comment(const QString &cid, const QString &text,
                                                        const QString &pid = QStringLiteral("345"))
    {
        auto c = QSharedPointer<Data::CommentsSchema>::create();
        c->setComID(cid);
        c->setPostID(pid);
        c->setComContent(text);
        return c;
    }
    static QSharedPointer<Data::NewsSchema> article(const QString &pid)
    {
        auto a = QSharedPointer<Data::NewsSchema>::create();
        a->setPID(pid);
        a->setTitle(QStringLiteral("Сохранённая статья"));
        return a;
    }
    // Creates the folder first, since the cache folder need not exist yet. A short write counts as
    // a failure.
    static bool writeFile(const QString &path, const QByteArray &content)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
    }
    static QByteArray contentOf(const QString &path) { return Test::contentOf(path); }
    // Back to article 345 on a page without a window; nothing listens at the base address, so
    // whatever the page loads fails at once.
    static void comeBack(ArticleDetail &page)
    {
        Data::PostNavigation navigation;
        navigation.PostID = QStringLiteral("345");
        // Back is the navigation mode the restore tests rely on; the tests of fresh loads pass
        // New. The wait covers the whole navigation, so callers can check the models straight
        // away.
        QCoro::waitFor(page.navigatedTo({Platform::NavigationMode::Back, QStringLiteral("ArticleDetail"), QVariant::fromValue(navigation)}));
    }
    static QStringList shownCommentIds(ArticleDetail &page)
    {
        QStringList ids;
        for (const auto &c : page.Model()->CommentsModel()->CommentsList())
            ids << c->ComID();
        return ids;
    }

private slots:
    // Runs before every data row, not just every test, so no two rows share an environment object.
    void init() { env = std::make_unique<Test::TestEnvironment>(QStringLiteral("http://127.0.0.1:9")); }
    void cleanup()
    {
        // The user and the window bounds are static state that outlives a page. Clearing them here
        // also covers a test that stopped at a failed check.
        Data::AppGlobals::Current().setCurrentUser(std::nullopt);
        Controls::WindowBounds::setForTests(std::nullopt);
        env.reset();
    }

    // 599.9 and 600 stand on the two sides of the limit: 600 itself is already wide, and the width
    // is not rounded before it is compared.
    void placement_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("narrow");
        QTest::addColumn<QString>("post");
        QTest::addColumn<QString>("comments");
        QTest::addColumn<Data::Thickness>("commentsMargin");
        QTest::newRow("phone") << 360.0 << true << "PostContainerPivot" << "CommentGridPivot" << Data::Thickness{0, 0, -12, 5};
        QTest::newRow("just below") << 599.9 << true << "PostContainerPivot" << "CommentGridPivot" << Data::Thickness{0, 0, -12, 5};
        QTest::newRow("exactly 600") << 600.0 << false << "PostContainer" << "CommentGrid" << Data::Thickness{12, 0, 0, 3};
        QTest::newRow("desktop") << 1400.0 << false << "PostContainer" << "CommentGrid" << Data::Thickness{12, 0, 0, 3};
    }
    void placement()
    {
        QFETCH(double, width);
        QFETCH(bool, narrow);
        QFETCH(QString, post);
        QFETCH(QString, comments);
        QFETCH(Data::Thickness, commentsMargin);
        const auto p = ArticleDetail::placementFor(width);
        QCOMPARE(p.narrow, narrow);
        QCOMPARE(p.postContainer, post);
        QCOMPARE(p.commentsContainer, comments);
        QCOMPARE(p.commentsMargin, commentsMargin);
        // Follows from narrow alone, so it is computed here and not given a column. It differs
        // from the comments' margin only in the last number: 0 against 5 when narrow, 0 against 3
        // when wide.
        const Data::Thickness postMargin = narrow ? Data::Thickness{0, 0, -12, 0} : Data::Thickness{12, 0, 0, 0};
        QCOMPARE(p.postMargin, postMargin);
    }

    // The count follows the side of 600 and not the distance: 500 to 600 is one switch, while 900
    // to 1400 is none.
    void sizeChangesSwitchOnlyAcross600_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<bool>("narrowAfter");
        QTest::addColumn<int>("switches");
        QTest::newRow("700 to 500") << 700.0 << 500.0 << true << 1;
        QTest::newRow("500 to 550") << 500.0 << 550.0 << true << 0;
        QTest::newRow("500 to 600") << 500.0 << 600.0 << false << 1;
        QTest::newRow("900 to 1400") << 900.0 << 1400.0 << false << 0;
    }
    void sizeChangesSwitchOnlyAcross600()
    {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(bool, narrowAfter);
        QFETCH(int, switches);
        // Set before the page exists, because the page takes its first layout from these bounds:
        // 700 starts wide, 500 narrow.
        Controls::WindowBounds::setForTests(QRectF(0, 0, from, 700));
        ArticleDetail page;
        QCOMPARE(page.narrowShown(), from < 600);
        // Attached after construction, so only changes caused by the resize below are counted.
        QSignalSpy layout(&page, &ArticleDetail::LayoutChanged);
        page.Page_SizeCanged(to, 700);
        QCOMPARE(page.narrowShown(), narrowAfter);
        QCOMPARE(int(layout.count()), switches);
        // The width is kept even when the layout is not switched: 500 to 550 gives no signal but
        // still reports 550.
        QCOMPARE(page.windowWidth(), to);
    }

    // When signed out the uid parameter is left out altogether, not sent empty. The two addresses
    // also name the article differently, postid in one and pid in the other.
    void addresses_data()
    {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("post");
        QTest::addColumn<QString>("comments");
        QTest::newRow("signed in") << "12" << "http://127.0.0.1:9/client/main/get_all.php?isuwp=1&postid=345&uid=12"
                                   << "http://127.0.0.1:9/client/main/get_comments.php?pid=345&uid=12";
        QTest::newRow("signed out") << "" << "http://127.0.0.1:9/client/main/get_all.php?isuwp=1&postid=345"
                                    << "http://127.0.0.1:9/client/main/get_comments.php?pid=345";
    }
    void addresses()
    {
        QFETCH(QString, uid);
        QFETCH(QString, post);
        QFETCH(QString, comments);
        // The signed-out row relies on cleanup() having left no user behind.
        if (!uid.isEmpty()) {
            Data::CurrentUser user;
            user.ID = uid;
            Data::AppGlobals::Current().setCurrentUser(user);
        }
        ArticleDetail page;
        Data::PostNavigation navigation;
        navigation.PostID = QStringLiteral("345");
        // Nothing listens at the base address: the loads fail at once, the addresses stay.
        QCoro::waitFor(page.navigatedTo({Platform::NavigationMode::New, QStringLiteral("ArticleDetail"), QVariant::fromValue(navigation)}));
        // The address outlives the failed load, which is what lets this test read it without a
        // server.
        QCOMPARE(page.Model()->PostModel()->URL(), post);
        QCOMPARE(page.Model()->CommentsModel()->URL(), comments);
    }

    // An id is a run of ASCII digits of limited length with no leading zero. The Arabic-Indic row
    // matters because those characters count as digits in Unicode, so a check built on
    // QChar::isDigit() would let them through.
    void contentIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "345" << true;
        QTest::newRow("one digit") << "7" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("leading zero") << "0345" << false;
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("negative") << "-5" << false;
        QTest::newRow("path") << "../../etc/passwd" << false;
        QTest::newRow("query") << "345&uid=1" << false;
        QTest::newRow("space") << " 345" << false;
        QTest::newRow("arabic-indic digits") << QString::fromUtf8("٣٤٥") << false;
        QTest::newRow("too long") << QString(40, QLatin1Char('9')) << false;
    }
    void contentIds()
    {
        QFETCH(QString, id);
        QFETCH(bool, valid);
        QCOMPARE(Views::isContentId(id), valid);
        // A refused id gives an empty path, so "../../etc/passwd" never becomes part of a file
        // name, while "345" gives post345 in the cache folder.
        QCOMPARE(ArticleDetail::stateFilePath(id).isEmpty(), !valid);
        if (valid)
            QCOMPARE(ArticleDetail::stateFilePath(id),
                     QDir(Platform::AppData::localCacheFolder()).filePath(QStringLiteral("post") + id));
    }

    // Both halves must report failure although no request was made; otherwise the page would stay
    // empty with nothing to retry.
    void invalidIdLoadsNothingAndOffersRetry()
    {
        ArticleDetail page;
        Data::PostNavigation navigation;
        navigation.PostID = QStringLiteral("34/../5");
        QCoro::waitFor(page.navigatedTo({Platform::NavigationMode::New, QStringLiteral("ArticleDetail"), QVariant::fromValue(navigation)}));
        QVERIFY(page.ArticleFailed());
        QVERIFY(page.CommentsFailed());
        // Empty addresses show that the id was refused before anything was built from it.
        QVERIFY(page.Model()->PostModel()->URL().isEmpty());
        QVERIFY(page.Model()->CommentsModel()->URL().isEmpty());
    }

    void stateRoundTrip()
    {
        ArticleDetail::ArticleData data;
        data.Post = QSharedPointer<Data::NewsSchema>::create();
        data.Post->setPID(QStringLiteral("345"));
        data.Post->setTitle(QStringLiteral("Вышло обновление"));
        data.Post->setInFavs(QStringLiteral("1"));
        data.Comments = Data::ItemList<Data::CommentsSchema>{comment("7", "Первый"), comment("8", "Второй")};
        // A fraction, so storing offsets as whole numbers would be noticed.
        data.PostVerticalOffset = 240.5;
        data.CommentsVerticalOffset = 1200;
        data.PivotIndex = 1;
        data.IsPivot = true;
        const QByteArray text = data.toJson();
        // The whole record is a single line.
        QVERIFY(!text.contains('\n'));
        // The record's keys in its order.
        const QList<QByteArray> keys{"\"Post\":", "\"Comments\":", "\"PostVerticalOffset\":", "\"CommentsVerticalOffset\":",
                                     "\"PivotIndex\":", "\"IsPivot\":"};
        qsizetype at = 0;
        for (const QByteArray &key : keys) {
            const qsizetype found = text.indexOf(key, at);
            // indexOf() returns -1 for a missing key, which is below at, so this one check catches
            // both a key that is absent and one that comes too early.
            QVERIFY2(found >= at, key.constData());
            at = found;
        }
        const auto back = ArticleDetail::ArticleData::fromJson(text);
        QVERIFY(back);
        QCOMPARE(back->Post->PID(), QStringLiteral("345"));
        QCOMPARE(back->Post->Title(), QStringLiteral("Вышло обновление"));
        QCOMPARE(back->Post->InFavs(), QStringLiteral("1"));
        QCOMPARE(back->Comments->size(), 2);
        QCOMPARE(back->Comments->at(1)->ComContent(), QStringLiteral("Второй"));
        QCOMPARE(back->PostVerticalOffset, 240.5);
        QCOMPARE(back->CommentsVerticalOffset, 1200.0);
        QCOMPARE(back->PivotIndex, 1);
        QVERIFY(back->IsPivot);

        // Nulls restore only the other half.
        ArticleDetail::ArticleData empty;
        // A record with both halves null is still a valid one. The outer optional tells a readable
        // state from a refused one, and the pointers inside tell which halves it holds.
        const auto none = ArticleDetail::ArticleData::fromJson(empty.toJson());
        QVERIFY(none);
        QVERIFY(!none->Post);
        QVERIFY(!none->Comments);
    }

    void tamperedStatesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("text");
        // The pattern the other rows spoil, mostly in one place each, so a refusal can be traced
        // to that place. Each row edits a copy, since replace() changes the array it is called on.
        const QByteArray good = R"({"Post":null,"Comments":[],"PostVerticalOffset":0,"CommentsVerticalOffset":10,"PivotIndex":0,"IsPivot":false})";
        QTest::newRow("truncated") << good.left(good.size() / 2);
        QTest::newRow("not json") << QByteArray("post345");
        QTest::newRow("array root") << QByteArray("[]");
        QTest::newRow("post is text") << QByteArray(good).replace("\"Post\":null", "\"Post\":\"x\"");
        QTest::newRow("comment is a number") << QByteArray(good).replace("\"Comments\":[]", "\"Comments\":[5]");
        // Valid JSON with a list of objects, as it should be; only the type of one field inside a
        // comment is wrong.
        QTest::newRow("comment id is an object") << QByteArray(good).replace("\"Comments\":[]", "\"Comments\":[{\"ComID\":{}}]");
        QTest::newRow("negative offset") << QByteArray(good).replace("\"CommentsVerticalOffset\":10", "\"CommentsVerticalOffset\":-10");
        QTest::newRow("offset is text") << QByteArray(good).replace("\"PostVerticalOffset\":0", "\"PostVerticalOffset\":\"0\"");
        // An index must be in range as well as a number; stateRoundTrip() shows that 1 is
        // accepted.
        QTest::newRow("pivot out of range") << QByteArray(good).replace("\"PivotIndex\":0", "\"PivotIndex\":7");
        // Missing numbers are not read as 0. IsPivot is absent here as well.
        QTest::newRow("offsets missing") << QByteArray(R"({"Post":null,"Comments":null,"PivotIndex":0})");
    }
    void tamperedStatesAreRefused()
    {
        QFETCH(QByteArray, text);
        QVERIFY(!ArticleDetail::ArticleData::fromJson(text));
    }

    // A half the state does not hold (it had not arrived, or had failed, when the page was
    // left) is loaded again; a state with anything of another article is not used at all.
    void restoredHalves_data()
    {
        QTest::addColumn<bool>("withPost");
        QTest::addColumn<QStringList>("commentArticles"); // the article of each saved comment; empty: none saved
        QTest::addColumn<bool>("restored");
        // One saved half is enough: the two comments are shown and only the article is requested.
        QTest::newRow("article not saved") << false << QStringList{"345", "345"} << true;
        QTest::newRow("comments not saved") << true << QStringList() << true;
        QTest::newRow("both saved") << true << QStringList{"345"} << true;
        QTest::newRow("nothing saved") << false << QStringList() << false;
        QTest::newRow("comments of another article") << false << QStringList{"999"} << false;
        // A single foreign comment discards the whole state, including the article and the comment
        // that do belong to 345.
        QTest::newRow("one comment of another article") << true << QStringList{"345", "999"} << false;
        // An empty article id does not count as a match, so a comment that names no article is
        // treated like a foreign one.
        QTest::newRow("a comment of no article") << false << QStringList{""} << false;
    }
    void restoredHalves()
    {
        QFETCH(bool, withPost);
        QFETCH(QStringList, commentArticles);
        QFETCH(bool, restored);
        ArticleDetail::ArticleData data;
        if (withPost)
            data.Post = article(QStringLiteral("345"));
        if (!commentArticles.isEmpty()) {
            Data::ItemList<Data::CommentsSchema> comments;
            // The comments get the ids 7, 8 and so on, in the order of the row.
            for (int i = 0; i < commentArticles.size(); ++i)
                comments << comment(QString::number(7 + i), QStringLiteral("Текст"), commentArticles.at(i));
            data.Comments = comments;
        }
        // The file has to be in place before the page navigates, as that is when it is read.
        QVERIFY(writeFile(ArticleDetail::stateFilePath(QStringLiteral("345")), data.toJson()));
        ArticleDetail page;
        comeBack(page);
        QVERIFY(page.navigationDone());
        // What the page should show, not what the file holds. For "one comment of another article"
        // the file has an article and two comments, but restored is false, so both values are
        // false and both halves must be requested.
        const bool postSaved = restored && withPost;
        const bool commentsSaved = restored && !commentArticles.isEmpty();
        // A saved half is shown and not asked for; a missing one is asked for and, failing here,
        // offers its retry line. Never a page with neither.
        QCOMPARE(page.Model()->PostModel()->SelectedItem() != nullptr, postSaved);
        // An empty address proves the saved article was shown without a request. Checking only the
        // shown item would miss a needless reload.
        QCOMPARE(page.Model()->PostModel()->URL().isEmpty(), postSaved);
        // The dead base address turns every request into a failure, so a half that was asked for
        // must end up failed, and a restored one must not.
        QCOMPARE(page.ArticleFailed(), !postSaved);
        QCOMPARE(page.Model()->CommentsModel()->URL().isEmpty(), commentsSaved);
        QCOMPARE(page.CommentsFailed(), !commentsSaved);
        QCOMPARE(shownCommentIds(page).size(), commentsSaved ? commentArticles.size() : 0);
    }

    // The state file is the cache folder's own: what a link there points to is neither read
    // nor written, and a state is read only up to the size a state can have.
    void stateFileIsTheFoldersOwn_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("link to a state elsewhere") << "symbolic link";
        // A hard link looks like an ordinary file and is not a symbolic link; only its link count
        // gives it away, so it needs a row of its own.
        QTest::newRow("hard link to a state elsewhere") << "hard link";
        // Reading /dev/zero never reaches an end, and opening a pipe to read normally blocks until
        // someone writes. A page that simply opened these would hang here, not fail.
        QTest::newRow("link to /dev/zero") << "zero";
        QTest::newRow("pipe") << "pipe";
        // The good state followed by MaxReadBytes spaces. JSON allows trailing spaces, so the size
        // is the only reason to refuse it.
        QTest::newRow("state over the size cap") << "huge";
    }
    void stateFileIsTheFoldersOwn()
    {
        QFETCH(QString, planted);
        // A good state of article 345 with a comment the page must not show.
        ArticleDetail::ArticleData data;
        data.Post = article(QStringLiteral("345"));
        data.Comments = Data::ItemList<Data::CommentsSchema>{comment("7", "Подложенный")};
        // Valid on purpose: if the page did follow a link, the state would be accepted and comment
        // 7 would appear.
        const QByteArray state = data.toJson();
        const QString elsewhere = QDir(env->root()).filePath(QStringLiteral("elsewhere"));
        QVERIFY(writeFile(elsewhere, state));
        const QString path = ArticleDetail::stateFilePath(QStringLiteral("345"));
        // The links and the pipe are made by system calls that do not create folders, so the
        // folder has to be there first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        // The system calls take the name as bytes in the file system's encoding, not as a QString.
        const QByteArray name = QFile::encodeName(path);
        if (planted == QLatin1String("symbolic link"))
            QCOMPARE(::symlink(QFile::encodeName(elsewhere).constData(), name.constData()), 0);
        else if (planted == QLatin1String("hard link"))
            QCOMPARE(::link(QFile::encodeName(elsewhere).constData(), name.constData()), 0);
        else if (planted == QLatin1String("zero"))
            QCOMPARE(::symlink("/dev/zero", name.constData()), 0);
        else if (planted == QLatin1String("pipe"))
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        else
            QVERIFY(writeFile(path, state + QByteArray(int(Data::UserStorage::MaxReadBytes), ' ')));

        // Coming back reads nothing: the article loads afresh.
        {
            // The page lives only inside this block, so it is gone before the state is written
            // below.
            ArticleDetail page;
            comeBack(page);
            QVERIFY(page.navigationDone());
            // An address here means the article was requested and not taken from the planted file.
            QVERIFY(!page.Model()->PostModel()->URL().isEmpty());
            QVERIFY(!shownCommentIds(page).contains(QStringLiteral("7")));
        }
        // Leaving forwards writes a file of the folder's own in place of what was there.
        QCoro::waitFor(ArticleDetail::writeState(path, "{}"));
        // Writing into the existing file would change this one too, through the symbolic link as
        // well as the hard link. Its content stays the same only if the entry in the folder is
        // replaced.
        QCOMPARE(contentOf(elsewhere), state);
        struct stat info {};
        // lstat() describes the entry itself. stat() would follow a symbolic link and report a
        // regular file even if the link were still there.
        QCOMPARE(::lstat(name.constData(), &info), 0);
        QVERIFY(S_ISREG(info.st_mode));
        QCOMPARE(contentOf(path), QByteArray("{}"));
    }

    void staleStatesGoAtStartUp()
    {
        const QDir folder(Platform::AppData::localCacheFolder());
        QDir().mkpath(folder.path());
        // Two names of saved states and two that are not: "postx" has the prefix but no id after
        // it, and "other" has neither.
        const QStringList names{"post1", "post2", "postx", "other"};
        for (const QString &name : names) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("{}");
            file.close();
            // Opened a second time because setFileTime() needs an open file. The first close() has
            // already written the content out, so no later write moves the time forward again.
            QVERIFY(file.open(QIODevice::ReadWrite));
            // All old but post2.
            if (name != QLatin1String("post2"))
                QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addDays(-8), QFileDevice::FileModificationTime));
        }
        ArticleDetail::removeStaleStates();
        QVERIFY(!QFile::exists(folder.filePath("post1")));
        // Just written, so its age keeps it, while post1 with the same kind of name is eight days
        // old and goes.
        QVERIFY(QFile::exists(folder.filePath("post2")));
        // Only saved states are ours to remove.
        QVERIFY(QFile::exists(folder.filePath("postx")));
        // As old as post1, so it is the name that keeps it.
        QVERIFY(QFile::exists(folder.filePath("other")));
    }
};

QTEST_MAIN(tst_ArticleDetailRules)
#include "tst_ArticleDetailRules.moc"
