// The article page's rules without a window: the layout on a width, the addresses it builds,
// which ids it accepts, and its saved reading position on disk.
#include "TestEnvironment.h"
#include "Views/ArticleDetail/ArticleDetail.h"
#include "Views/PageAddress.h"
#include "data/AppGlobals.h"
#include "framework/WindowBounds.h"
#include "platform/AppData.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace Veltora;
using Views::ArticleDetail;

// Pins the page's static rules (placement, state file path, saved record, clean-up of old states)
// and drives real ArticleDetail objects through navigatedTo and Page_SizeCanged, reading the
// outcome from their getters. Qt Test pairs a slot whose name ends in _data with the slot it is
// named after and runs the latter once per row. Around every row, init builds a new
// TestEnvironment and cleanup clears the signed-in user and the forced window bounds, so rows
// can't lean on each other. What a page depends on, the user or the bounds, is set before the page
// is constructed.
class tst_ArticleDetailRules : public QObject
{
    Q_OBJECT
    std::unique_ptr<Test::TestEnvironment> env;

    // Only the id and the text vary. The post id is fixed at 345 to match the article saved in
    // stateRoundTrip.
    static QSharedPointer<Data::CommentsSchema> comment(const QString &cid, const QString &text)
    {
        auto c = QSharedPointer<Data::CommentsSchema>::create();
        c->setComID(cid);
        c->setPostID(QStringLiteral("345"));
        c->setComContent(text);
        return c;
    }

private slots:
    // The addresses rows spell out this base address, so a change here has to be made there too.
    void init() { env = std::make_unique<Test::TestEnvironment>(QStringLiteral("http://127.0.0.1:9")); }
    void cleanup()
    {
        // The user and the bounds outlive a page. They are reset here and not at the end of the
        // tests that set them, because a failing QCOMPARE returns from its test at once.
        Data::AppGlobals::Current().setCurrentUser(std::nullopt);
        Controls::WindowBounds::setForTests(std::nullopt);
        env.reset();
    }

    void placement_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("narrow");
        QTest::addColumn<QString>("post");
        QTest::addColumn<QString>("comments");
        QTest::addColumn<Data::Thickness>("commentsMargin");
        QTest::newRow("phone") << 360.0 << true << "PostContainerPivot" << "CommentGridPivot" << Data::Thickness{0, 0, -12, 5};
        // This row and the next pin the boundary: narrow means strictly below 600, and 599.9 must
        // not be rounded up to it.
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
        // The post margin depends on narrow alone, so it has no column. It equals the comments
        // margin of the same layout with a last value of 0 in place of 5 or 3.
        const Data::Thickness postMargin = narrow ? Data::Thickness{0, 0, -12, 0} : Data::Thickness{12, 0, 0, 0};
        QCOMPARE(p.postMargin, postMargin);
    }

    void sizeChangesSwitchOnlyAcross600_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<bool>("narrowAfter");
        QTest::addColumn<int>("switches");
        QTest::newRow("700 to 500") << 700.0 << 500.0 << true << 1;
        QTest::newRow("500 to 550") << 500.0 << 550.0 << true << 0;
        // Reaching exactly 600 already counts as crossing, since 600 belongs to the wide layout.
        QTest::newRow("500 to 600") << 500.0 << 600.0 << false << 1;
        QTest::newRow("900 to 1400") << 900.0 << 1400.0 << false << 0;
    }
    void sizeChangesSwitchOnlyAcross600()
    {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(bool, narrowAfter);
        QFETCH(int, switches);
        // The bounds must be in place before the page is constructed: it takes its first layout
        // from them, which the check of narrowShown confirms before any size change.
        Controls::WindowBounds::setForTests(QRectF(0, 0, from, 700));
        ArticleDetail page;
        QCOMPARE(page.narrowShown(), from < 600);
        // The spy is attached after construction, so it counts only the signals caused by the
        // resize.
        QSignalSpy layout(&page, &ArticleDetail::LayoutChanged);
        page.Page_SizeCanged(to, 700);
        QCOMPARE(page.narrowShown(), narrowAfter);
        QCOMPARE(int(layout.count()), switches);
        // The width is taken over even when the layout stays: 500 to 550 gives no signal, yet
        // windowWidth must be 550.
        QCOMPARE(page.windowWidth(), to);
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("post");
        QTest::addColumn<QString>("comments");
        QTest::newRow("signed in") << "12" << "http://127.0.0.1:9/client/main/get_all.php?isuwp=1&postid=345&uid=12"
                                   << "http://127.0.0.1:9/client/main/get_comments.php?pid=345&uid=12";
        // Without a user the uid parameter is left out altogether, not sent with an empty value.
        QTest::newRow("signed out") << "" << "http://127.0.0.1:9/client/main/get_all.php?isuwp=1&postid=345"
                                    << "http://127.0.0.1:9/client/main/get_comments.php?pid=345";
    }
    void addresses()
    {
        QFETCH(QString, uid);
        QFETCH(QString, post);
        QFETCH(QString, comments);
        // The row with an empty uid sets no user at all, which is how the page sees a signed-out
        // reader.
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
        QCOMPARE(page.Model()->PostModel()->URL(), post);
        QCOMPARE(page.Model()->CommentsModel()->URL(), comments);
    }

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
        // An id becomes part of a file name and of a query, so text that could change a path or
        // add a parameter is refused whole, not trimmed to its digits.
        QTest::newRow("path") << "../../etc/passwd" << false;
        QTest::newRow("query") << "345&uid=1" << false;
        QTest::newRow("space") << " 345" << false;
        // These are digits to Unicode, and QChar::isDigit would accept them. The rule takes ASCII
        // digits only.
        QTest::newRow("arabic-indic digits") << QString::fromUtf8("٣٤٥") << false;
        QTest::newRow("too long") << QString(40, QLatin1Char('9')) << false;
    }
    void contentIds()
    {
        QFETCH(QString, id);
        QFETCH(bool, valid);
        QCOMPARE(Views::isContentId(id), valid);
        // A refused id gives an empty path, never one built from its text, so "../../etc/passwd"
        // can't lead out of the cache folder.
        QCOMPARE(ArticleDetail::stateFilePath(id).isEmpty(), !valid);
        if (valid)
            QCOMPARE(ArticleDetail::stateFilePath(id),
                     QDir(Platform::AppData::localCacheFolder()).filePath(QStringLiteral("post") + id));
    }

    void invalidIdLoadsNothingAndOffersRetry()
    {
        ArticleDetail page;
        Data::PostNavigation navigation;
        navigation.PostID = QStringLiteral("34/../5");
        QCoro::waitFor(page.navigatedTo({Platform::NavigationMode::New, QStringLiteral("ArticleDetail"), QVariant::fromValue(navigation)}));
        QVERIFY(page.ArticleFailed());
        QVERIFY(page.CommentsFailed());
        // Failure alone would prove little, as loads from the test address fail anyway. The empty
        // addresses show that the id was refused before a request was put together.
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
        // The fraction would expose an offset saved as a whole number.
        data.PostVerticalOffset = 240.5;
        data.CommentsVerticalOffset = 1200;
        data.PivotIndex = 1;
        data.IsPivot = true;
        const QByteArray text = data.toJson();
        // The record is compact JSON on a single line.
        QVERIFY(!text.contains('\n'));
        // The record's keys in its order.
        const QList<QByteArray> keys{"\"Post\":", "\"Comments\":", "\"PostVerticalOffset\":", "\"CommentsVerticalOffset\":",
                                     "\"PivotIndex\":", "\"IsPivot\":"};
        // Each search starts where the previous key was found, so a key out of order isn't found.
        // indexOf then returns -1, which is below at and fails the check with the key's name.
        qsizetype at = 0;
        for (const QByteArray &key : keys) {
            const qsizetype found = text.indexOf(key, at);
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
        const auto none = ArticleDetail::ArticleData::fromJson(empty.toJson());
        // An empty record is valid and reads back as an object with both halves missing. That
        // differs from a refused text, for which fromJson returns nothing.
        QVERIFY(none);
        QVERIFY(!none->Post);
        QVERIFY(!none->Comments);
    }

    void tamperedStatesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("text");
        // Most rows below damage one value of this text. The search strings must match it exactly:
        // replace leaves the text alone when it finds nothing, and the row would lose its defect.
        const QByteArray good = R"({"Post":null,"Comments":[],"PostVerticalOffset":0,"CommentsVerticalOffset":10,"PivotIndex":0,"IsPivot":false})";
        QTest::newRow("truncated") << good.left(good.size() / 2);
        QTest::newRow("not json") << QByteArray("post345");
        QTest::newRow("array root") << QByteArray("[]");
        QTest::newRow("post is text") << QByteArray(good).replace("\"Post\":null", "\"Post\":\"x\"");
        QTest::newRow("comment is a number") << QByteArray(good).replace("\"Comments\":[]", "\"Comments\":[5]");
        QTest::newRow("comment id is an object") << QByteArray(good).replace("\"Comments\":[]", "\"Comments\":[{\"ComID\":{}}]");
        QTest::newRow("negative offset") << QByteArray(good).replace("\"CommentsVerticalOffset\":10", "\"CommentsVerticalOffset\":-10");
        QTest::newRow("offset is text") << QByteArray(good).replace("\"PostVerticalOffset\":0", "\"PostVerticalOffset\":\"0\"");
        QTest::newRow("pivot out of range") << QByteArray(good).replace("\"PivotIndex\":0", "\"PivotIndex\":7");
        // Missing fields aren't filled with defaults. Both offsets and IsPivot are absent here,
        // and the record is refused.
        QTest::newRow("offsets missing") << QByteArray(R"({"Post":null,"Comments":null,"PivotIndex":0})");
    }
    void tamperedStatesAreRefused()
    {
        QFETCH(QByteArray, text);
        QVERIFY(!ArticleDetail::ArticleData::fromJson(text));
    }

    void staleStatesGoAtStartUp()
    {
        const QDir folder(Platform::AppData::localCacheFolder());
        // The folder may not exist yet, and opening a file for writing doesn't create its parents.
        QDir().mkpath(folder.path());
        const QStringList names{"post1", "post2", "postx", "other"};
        for (const QString &name : names) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("{}");
            // Closing first writes the content out, so no later flush can renew the modification
            // time. The file is then opened again because setFileTime works only on an open file.
            file.close();
            QVERIFY(file.open(QIODevice::ReadWrite));
            // All old but post2.
            if (name != QLatin1String("post2"))
                QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addDays(-8), QFileDevice::FileModificationTime));
        }
        ArticleDetail::removeStaleStates();
        QVERIFY(!QFile::exists(folder.filePath("post1")));
        // post2 has the right kind of name but was written just now, so its age spares it. The two
        // files checked next are eight days old and are spared by their names.
        QVERIFY(QFile::exists(folder.filePath("post2")));
        // Only saved states are ours to remove.
        QVERIFY(QFile::exists(folder.filePath("postx")));
        QVERIFY(QFile::exists(folder.filePath("other")));
    }
};

// QTEST_MAIN supplies the application object and runs the slots. The moc include after it is
// needed because a Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_ArticleDetailRules)
#include "tst_ArticleDetailRules.moc"
