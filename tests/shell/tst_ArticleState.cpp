// The article's saved reading position in the real shell against the test server: a page left
// before (or after a failure of) one of its halves comes back whole, and the state file is the
// cache folder's own: what sits there in its place is neither read nor written.
#include "FileChecks.h"
#include "ArticlePage.h"
#include "ShellHarness.h"
#include "Views/ArticleDetail/ArticleDetail.h"
#include "data/UserStorage.h"
#include "framework/ListViewExtensions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <sys/stat.h>
#include <unistd.h>

using namespace Veltora;
using Test::ArticlePage;
using Views::ArticleDetail;

Q_DECLARE_METATYPE(DevServerFault)

namespace {
const QString articlePath = QStringLiteral("/client/main/get_all.php");
const QString commentsPath = QStringLiteral("/client/main/get_comments.php");

using Test::contentOf;
using Test::isOwnFile;
} // namespace

class tst_ArticleState : public QObject
{
    Q_OBJECT
    Test::ShellHarness shell;

    int requestsFor(const QString &path, const QString &key, const QString &value) const
    {
        int n = 0;
        for (const auto &e : shell.site->server().journalFor(path))
            if (e.queryValue(key) == value)
                ++n;
        return n;
    }
    bool commentsShown(ArticleDetail *page, int n) const
    {
        auto *comments = page ? page->Model()->CommentsModel()->Comments() : nullptr;
        return comments && comments->count() == n && Controls::ListViewExtensions::itemCount(page->commentsList()) == n;
    }
    bool retryShown() const
    {
        for (const char *name : {"ErrorArticle", "ErrorArticlePivot", "ErrorComments", "ErrorCommentsPivot"}) {
            QQuickItem *line = shell.findInWindow(QString::fromLatin1(name));
            if (line && line->isVisible())
                return true;
        }
        return false;
    }
    // Opens the feed's article at row as a tap on it does.
    void tapFeedArticle(int row) { shell.newsPage()->OnItemSelectionChanged(shell.feedArticle(row)); }
    // The article shown whole: its title in the post item and all its comments in the list.
    bool shownWhole(ArticleDetail *page, const QString &pid) const
    {
        Data::NewsSchema *shown = page ? page->Model()->PostModel()->SelectedItem() : nullptr;
        return shown && shown->PID() == pid && !shown->Title().isEmpty()
            && page->postItem()->property("PostTitle").toString() == shown->Title()
            && commentsShown(page, int(shell.site->server().commentIds(pid).size()));
    }
    // Another article, to leave forwards to.
    QString otherThan(const QString &pid) const
    {
        const QStringList ids = shell.site->server().articleIds();
        return ids.first() == pid ? ids.at(1) : ids.first();
    }

private slots:
    void initTestCase() { Test::ShellHarness::registerTypes(); }
    void init() { QVERIFY(shell.setUp()); }
    void cleanup() { shell.tearDown(); }

    void missingHalfLoadsOnReturn_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<DevServerFault>("fault");
        QTest::addColumn<bool>("articleAsked");
        QTest::addColumn<bool>("commentsAsked");
        QTest::newRow("left before the article came") << articlePath << DevServerFault::stall(1) << true << false;
        QTest::newRow("left after the article failed") << articlePath << DevServerFault::httpStatus(500) << true << false;
        QTest::newRow("left after the comments failed") << commentsPath << DevServerFault::httpStatus(500) << false << true;
        // The article shows once both have come: neither was saved.
        QTest::newRow("left before the comments came") << commentsPath << DevServerFault::stall(1) << true << true;
    }
    void missingHalfLoadsOnReturn()
    {
        QFETCH(QString, path);
        QFETCH(DevServerFault, fault);
        QFETCH(bool, articleAsked);
        QFETCH(bool, commentsAsked);
        QVERIFY(shell.start());
        const QString pid = shell.site->server().articleIds().at(2);
        const int n = int(shell.site->server().commentIds(pid).size());
        QVERIFY(n > 0);
        shell.site->server().setFault(path, fault);
        // As the feed opens it (an article met as a record comes back without a saved state).
        ArticlePage::open(pid);
        QTRY_VERIFY(ArticlePage::current() && ArticlePage::current()->pid() == pid);
        ArticleDetail *page = ArticlePage::current();
        // What came is there when the reader leaves.
        if (fault.kind != DevServerFault::Kind::Stall)
            QTRY_VERIFY_WITH_TIMEOUT(page->navigationDone() && retryShown(), Test::LoadTimeoutMs);
        else if (path == articlePath)
            QTRY_VERIFY_WITH_TIMEOUT(commentsShown(page, n), Test::LoadTimeoutMs);
        else
            QTRY_COMPARE_WITH_TIMEOUT(shell.site->server().journalFor(path).size(), 1, Test::LoadTimeoutMs);
        QCOMPARE(page->Model()->PostModel()->SelectedItem() != nullptr, !articleAsked);

        const QString other = otherThan(pid);
        ArticlePage::open(other);
        QVERIFY(ArticlePage::settled(other));
        QTRY_VERIFY(QFile::exists(ArticleDetail::stateFilePath(pid)));
        shell.site->server().clearFaults();
        shell.site->server().clearJournal();

        QVERIFY(Test::ShellHarness::frame()->GoBack());
        page = ArticlePage::settled(pid);
        QVERIFY(page);
        // Never a blank page: the half that was missing is asked for, the other comes from the state.
        QTRY_VERIFY_WITH_TIMEOUT(shownWhole(page, pid), Test::LoadTimeoutMs);
        QVERIFY(!retryShown());
        QCOMPARE(requestsFor(articlePath, QStringLiteral("postid"), pid), articleAsked ? 1 : 0);
        QCOMPARE(requestsFor(commentsPath, QStringLiteral("pid"), pid), commentsAsked ? 1 : 0);
    }

    // The state file's name holds something else than the page's own file when the reader
    // comes back: it is not read, and the article loads afresh.
    void returnReadsOnlyTheFoldersOwnState_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("link to a state elsewhere") << "link";
        QTest::newRow("link to /dev/zero") << "zero";
        QTest::newRow("state over the size cap") << "huge";
        QTest::newRow("comments of another article") << "foreign comments";
    }
    void returnReadsOnlyTheFoldersOwnState()
    {
        QFETCH(QString, planted);
        QVERIFY(shell.start());
        const QString pid = shell.site->server().articleIds().first();
        tapFeedArticle(0);
        ArticleDetail *page = ArticlePage::settled(pid);
        QVERIFY(page);
        // To the author's profile, as a tap on the author line does.
        QVERIFY(ArticlePage::clickWhenShown(shell, page->postItem(), QStringLiteral("User")));
        QTRY_COMPARE(Test::ShellHarness::frame()->SourcePageType(), QStringLiteral("UserProfile"));
        const QString path = ArticleDetail::stateFilePath(pid);
        QTRY_VERIFY(isOwnFile(path));
        const auto saved = ArticleDetail::ArticleData::fromJson(contentOf(path));
        QVERIFY(saved && saved->Post && saved->Comments);

        // What lies there now: a state that would show a title and comments not from the server.
        ArticleDetail::ArticleData forged = *saved;
        forged.Post->setTitle(QStringLiteral("Подложенная статья"));
        const QString another = otherThan(pid);
        if (planted == QLatin1String("foreign comments")) {
            forged.Post.reset();
            auto comment = QSharedPointer<Data::CommentsSchema>::create();
            comment->setComID(shell.site->server().commentIds(another).first());
            comment->setPostID(another);
            comment->setComContent(QStringLiteral("Комментарий к другой статье"));
            forged.Comments = Data::ItemList<Data::CommentsSchema>{comment};
        }
        const QByteArray text = forged.toJson();
        const QString elsewhere = QDir(shell.env->root()).filePath(QStringLiteral("elsewhere"));
        QFile::remove(path);
        const QByteArray name = QFile::encodeName(path);
        if (planted == QLatin1String("link")) {
            QFile out(elsewhere);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(text);
            out.close();
            QCOMPARE(::symlink(QFile::encodeName(elsewhere).constData(), name.constData()), 0);
        } else if (planted == QLatin1String("zero")) {
            QCOMPARE(::symlink("/dev/zero", name.constData()), 0);
        } else {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(text);
            // Blanks after the record: good JSON, only too large.
            if (planted == QLatin1String("huge"))
                out.write(QByteArray(int(Data::UserStorage::MaxReadBytes), ' '));
            out.close();
        }
        shell.site->server().clearJournal();

        QVERIFY(Test::ShellHarness::frame()->GoBack());
        page = ArticlePage::settled(pid);
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(shownWhole(page, pid), Test::LoadTimeoutMs);
        QCOMPARE(requestsFor(articlePath, QStringLiteral("postid"), pid), 1);
        QCOMPARE(requestsFor(commentsPath, QStringLiteral("pid"), pid), 1);
        QVERIFY(page->Model()->PostModel()->SelectedItem()->Title() != QStringLiteral("Подложенная статья"));
        for (const auto &c : page->Model()->CommentsModel()->CommentsList())
            QCOMPARE(c->PostID(), pid);
    }

    // Leaving forwards while the state's name is a link to a file elsewhere: that file stays
    // byte for byte, the name gets a state file of its own.
    void leavingWritesNothingElsewhere()
    {
        QVERIFY(shell.start());
        const QString pid = shell.site->server().articleIds().first();
        const QString path = ArticleDetail::stateFilePath(pid);
        const QString elsewhere = QDir(shell.env->root()).filePath(QStringLiteral("elsewhere"));
        const QByteArray before = "не для чужих глаз\n";
        {
            QFile out(elsewhere);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(before);
        }
        QDir().mkpath(QFileInfo(path).absolutePath());
        QCOMPARE(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(path).constData()), 0);
        tapFeedArticle(0);
        ArticleDetail *page = ArticlePage::settled(pid);
        QVERIFY(page);
        QVERIFY(ArticlePage::clickWhenShown(shell, page->postItem(), QStringLiteral("User")));
        QTRY_COMPARE(Test::ShellHarness::frame()->SourcePageType(), QStringLiteral("UserProfile"));
        QTRY_VERIFY(isOwnFile(path));
        QCOMPARE(contentOf(elsewhere), before);
        const auto saved = ArticleDetail::ArticleData::fromJson(contentOf(path));
        QVERIFY(saved && saved->Post);
        QCOMPARE(saved->Post->PID(), pid);
        // Back: the page's own state, nothing asked of the server.
        shell.site->server().clearJournal();
        QVERIFY(Test::ShellHarness::frame()->GoBack());
        page = ArticlePage::settled(pid);
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(shownWhole(page, pid), Test::LoadTimeoutMs);
        QCOMPARE(requestsFor(articlePath, QStringLiteral("postid"), pid), 0);
        QCOMPARE(contentOf(elsewhere), before);
    }
};

QTEST_MAIN(tst_ArticleState)
#include "tst_ArticleState.moc"
