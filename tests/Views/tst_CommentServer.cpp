// What the article page sends to the comment scripts and the picture upload, and how it reads
// every answer; the edit form's text; the rules of attaching pictures.
#include "DevServerFixture.h"
#include "TestEnvironment.h"
#include "Views/ArticleDetail/ArticleTexts.h"
#include "Views/CommentEditText.h"
#include "Views/ArticleDetail/CommentServer.h"
#include "Views/ArticleDetail/PictureAttachments.h"
#include "platform/ConnectionStatus.h"

#include <QBuffer>
#include <QCoroTask>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace Veltora;
using Views::CommentServer;
using Views::PictureAttachments;
using Outcome = CommentServer::UploadOutcome;

// Sends real requests to a test server and compares both ends: what the server's journal recorded
// and what CommentServer made of the answer. Tests build fields for the server's own customer and
// article, set a fault if the row wants one, then wait for post or upload to finish. The fault has
// to be set before the request, and the server has to run before TestEnvironment takes its
// address. The remaining tests call the text, number and picture rules directly. The declaration
// here lets a fault be stored in a QVariant, and so in a table column.
Q_DECLARE_METATYPE(DevServerFault)

namespace {
// Encodes a real picture in memory. Another width gives other bytes, which lets uploadLayout tell
// its three files apart.
QByteArray png(int width, int height = 30)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A QImage made from a size starts with uninitialised pixels. Filling it makes equal sizes
    // give equal pictures.
    image.fill(Qt::darkGreen);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// The content is filler and not an image: adding pictures is tested on name, size and date alone.
// The fixed default date makes two items with the same name and size count as the same file.
PictureAttachments::Item item(const QString &name, int bytes, const QDateTime &date = QDateTime::fromSecsSinceEpoch(1000))
{
    PictureAttachments::Item p(new Data::PictureItem);
    p->Name = name;
    p->DisplayName = name.section(QLatin1Char('.'), 0, 0);
    p->Date = date;
    p->ImageStream = QByteArray(bytes, 'x');
    return p;
}
} // namespace

// The server and the environment live for one row only, so journal entries and faults never reach
// the next row. That is what allows tests to expect exactly one entry, or none.
class tst_CommentServer : public QObject
{
    Q_OBJECT

    std::unique_ptr<Test::DevServerFixture> site;
    // Holds the address of site, so it is created after it and released before it.
    std::unique_ptr<Test::TestEnvironment> env;

    // The server's token goes in as the password. formFields checks that the auth_code made from
    // this user equals the one the server works out itself.
    Data::CurrentUser customer() const
    {
        Data::CurrentUser user;
        user.ID = site->server().customer().uid;
        user.Password = site->server().customer().token;
        return user;
    }
    // Needs at least three articles on the server. formFields also needs this article to have a
    // comment, because it calls first() on the list of comment ids.
    QString somePid() const { return site->server().articleIds().at(2); }

private slots:
    void init()
    {
        site = std::make_unique<Test::DevServerFixture>();
        // When this check fails in init, Qt Test skips the test body, so the tests themselves
        // needn't ask whether the server is up.
        QVERIFY(site->ok());
        env = std::make_unique<Test::TestEnvironment>(site->base());
    }
    void cleanup()
    {
        env.reset();
        site.reset();
    }

    // The fields in order, the text exactly as typed, encoded once.
    void formFields_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("replyto");
        QTest::addColumn<QStringList>("names");
        const QString auth = QStringLiteral("auth_code");
        QTest::newRow("new comment") << "add" << "" << QStringList{auth, "pid", "comment", "device"};
        // The word "first" is only a marker. Qt Test fills the table before init runs, when site
        // is still null, so the real comment id is looked up inside the test.
        QTest::newRow("reply") << "add" << "first" << QStringList{auth, "pid", "comment", "parent_cid", "device"};
        QTest::newRow("edit") << "edit" << "" << QStringList{auth, "cid", "comment"};
        QTest::newRow("rate") << "rate" << "" << QStringList{auth, "cid", "action"};
        QTest::newRow("delete") << "del" << "" << QStringList{auth, "cid"};
    }
    void formFields()
    {
        QFETCH(QString, script);
        QFETCH(QString, replyto);
        QFETCH(QStringList, names);
        // Each odd part catches one encoding mistake: a bare & or = would split the field, a bare
        // + would arrive as a space, %20 would turn into a space if decoded twice, and the line
        // break must stay \r\n.
        const QString text = QStringLiteral("Привет & до свидания = 2+2\r\nвторая строка %20");
        const QString pid = somePid();
        const QString cid = site->server().commentIds(pid).first();
        Platform::FormFields fields;
        QString path;
        if (script == QLatin1String("add")) {
            // With an empty parent id the parent_cid field is left out, as the names of the "new
            // comment" row require.
            fields = CommentServer::newCommentFields(customer(), pid, text, replyto.isEmpty() ? QString() : cid,
                                                     QStringLiteral("Desktop"));
            path = CommentServer::AddPath;
        } else if (script == QLatin1String("edit")) {
            fields = CommentServer::editFields(customer(), cid, text);
            path = CommentServer::EditPath;
        } else if (script == QLatin1String("rate")) {
            fields = CommentServer::rateFields(customer(), cid, QStringLiteral("subtract"));
            path = CommentServer::RatePath;
        } else {
            fields = CommentServer::deleteFields(customer(), cid);
            path = CommentServer::DeletePath;
        }
        // The answer is ignored on purpose: this test is about what reached the server, which the
        // journal tells.
        QCoro::waitFor(CommentServer::post(path, fields, QStringLiteral("Test")));
        const auto log = site->server().journalFor(path);
        QCOMPARE(log.size(), 1);
        // Lists are compared element by element, so this checks the order of the fields as well as
        // their presence.
        QCOMPARE(log.first().formNames(), names);
        QCOMPARE(log.first().formValue(QStringLiteral("auth_code")), site->server().customer().authCode());
        if (names.contains(QStringLiteral("comment")))
            QCOMPARE(log.first().formValue(QStringLiteral("comment")), text);
        if (names.contains(QStringLiteral("parent_cid")))
            QCOMPARE(log.first().formValue(QStringLiteral("parent_cid")), cid);
        if (script == QLatin1String("add"))
            QCOMPARE(log.first().formValue(QStringLiteral("pid")), pid);
        else
            QCOMPARE(log.first().formValue(QStringLiteral("cid")), cid);
    }

    // Every answer of a comment script and what the page is told.
    void answers_data()
    {
        QTest::addColumn<bool>("fault");
        QTest::addColumn<DevServerFault>("how");
        // True when a readable record came back, even one that refuses. The server's code 4 counts
        // as received, while a failure on the way has false and code -1.
        QTest::addColumn<bool>("received");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("msg");
        QTest::newRow("accepted") << false << DevServerFault{} << true << 0 << QString();
        QTest::newRow("refused by the server")
            << true << DevServerFault::rawBody("{\"auth_code\":\"\",\"cid\":\"\",\"code\":4,\"msg\":\"Статья не найдена\"}")
            << true << 4 << QStringLiteral("Статья не найдена");
        QTest::newRow("status 500") << true << DevServerFault::httpStatus(500) << false << -1 << Views::ArticleTexts::ConnectErrorText;
        // The body alone would read as success. The status is judged first, so a 404 is a
        // connection error whatever its body says.
        QTest::newRow("status 404") << true << DevServerFault::httpStatus(404, "{\"code\":0}") << false << -1 << Views::ArticleTexts::ConnectErrorText;
        QTest::newRow("not JSON") << true << DevServerFault::notJson() << false << -1 << Views::ArticleTexts::ReadErrorText;
        QTest::newRow("JSON without the record") << true << DevServerFault::rawBody("[1,2]") << false << -1 << Views::ArticleTexts::ReadErrorText;
        QTest::newRow("no reply") << true << DevServerFault::drop(-1) << false << -1 << Views::ArticleTexts::ReadErrorText;
        // A 304 isn't treated as an HTTP error like 404 or 500. It gets as far as reading the
        // body, finds none, and so ends with the read error text.
        QTest::newRow("304 without a body") << true << DevServerFault::httpStatus(304) << false << -1 << Views::ArticleTexts::ReadErrorText;
    }
    void answers()
    {
        QFETCH(bool, fault);
        QFETCH(DevServerFault, how);
        QFETCH(bool, received);
        QFETCH(int, code);
        QFETCH(QString, msg);
        // The accepted row leaves the server as it is. Its DevServerFault{} only fills the column.
        if (fault)
            site->server().setFault(CommentServer::AddPath, how);
        const auto fields = CommentServer::newCommentFields(customer(), somePid(), QStringLiteral("текст"), QString(), QStringLiteral("Desktop"));
        const auto answer = QCoro::waitFor(CommentServer::post(CommentServer::AddPath, fields, QStringLiteral("Test")));
        QCOMPARE(answer.received, received);
        QCOMPARE(answer.response.code, code);
        // Both parts are needed: code 0 counts only in an answer that was really received.
        QCOMPARE(answer.succeeded(), code == 0 && received);
        // An accepted comment must bring back its new id. Otherwise the page gets a text to show,
        // either the server's own or one of the client's.
        if (code == 0)
            QVERIFY(!answer.response.cid.isEmpty());
        else
            QCOMPARE(answer.response.msg, msg);
    }

    void offlineSendsNothing()
    {
        // The outer optional holds the forced state and the inner one, left empty, means no
        // connection. std::in_place is needed because a plain nullopt would empty the outer
        // optional instead.
        Platform::ConnectionStatus::setForTests(
            std::optional<std::optional<Platform::ConnectivityLevel>>(std::in_place, std::nullopt));
        const auto fields = CommentServer::deleteFields(customer(), QStringLiteral("5"));
        const auto answer = QCoro::waitFor(CommentServer::post(CommentServer::DeletePath, fields, QStringLiteral("Test")));
        QVERIFY(!answer.received);
        QCOMPARE(answer.response.msg, Views::ArticleTexts::ReadErrorText);
        // The server is running and would have recorded a request, so an empty journal proves that
        // none was sent.
        QVERIFY(site->server().journal().isEmpty());
        // upload makes its own check of the connection, and reports Failed through its outcome
        // instead of a message.
        const auto up = QCoro::waitFor(CommentServer::upload({{png(10), QStringLiteral("a.png")}}, customer().ID));
        QCOMPARE(up.outcome, Outcome::Failed);
        QVERIFY(site->server().journal().isEmpty());
    }

    void failureMessage()
    {
        // The client's own texts end in ", ": the joined text has two spaces there.
        QCOMPARE(CommentServer::failureMessage(Views::ArticleTexts::ReadErrorText),
                 QStringLiteral("Ошибка: Невозможно обработать ответ с сервера,  пожалуйста попробуйте еще раз"));
    }

    // The multipart layout as the server sees it, the names made safe, progress as it goes.
    void uploadLayout()
    {
        // The first name carries quotes and a line break, which unfiltered would end the file name
        // and start a header line of its own. The second has a folder and a base name without a
        // single Latin letter or digit.
        QList<CommentServer::Picture> pictures{{png(21), QStringLiteral("Фото \"1\"\r\nX-Evil: 1.PNG")},
                                               {png(22), QStringLiteral("/home/u/кот.jpeg")},
                                               {png(23), QStringLiteral("my_pic-2.gif")}};
        QList<QPair<qint64, qint64>> reports;
        const auto result = QCoro::waitFor(CommentServer::upload(pictures, customer().ID, [&](qint64 sent, qint64 total) {
            reports.append({sent, total});
        }));
        QCOMPARE(result.outcome, Outcome::Uploaded);
        QCOMPARE(result.urls.size(), 3);
        const auto log = site->server().journalFor(CommentServer::UploadPath);
        // All the pictures travel in one request, not one request each.
        QCOMPARE(log.size(), 1);
        QVERIFY(log.first().contentType.startsWith("multipart/form-data"));
        QCOMPARE(log.first().files.size(), 3);
        QStringList partNames, fileNames;
        for (const auto &f : log.first().files) {
            partNames << f.name;
            fileNames << f.fileName;
        }
        QCOMPARE(partNames, (QStringList{"file0", "file1", "file2"}));
        // The first name loses its Cyrillic, spaces, quotes, colon and line break, leaving
        // 1X-Evil1, and keeps its extension. The second is cut to its last path part, where
        // nothing usable is left before .jpeg, so it becomes "picture" plus its index, counted
        // from zero. The third passes unchanged.
        QCOMPARE(fileNames, (QStringList{"1X-Evil1.PNG", "picture1.jpeg", "my_pic-2.gif"}));
        QCOMPARE(log.first().formNames(), QStringList{"userid"});
        QCOMPARE(log.first().formValue(QStringLiteral("userid")), customer().ID);
        // The userid part comes after the files.
        const QByteArray body = log.first().body;
        QVERIFY(body.indexOf("name=\"userid\"") > body.lastIndexOf("name=\"file2\""));
        // The bytes must arrive as they were given, without being encoded again. The pictures
        // differ in width, so swapped parts would show here.
        QCOMPARE(log.first().files.at(1).data, pictures.at(1).data);
        QVERIFY(!reports.isEmpty());
        // The last report must say that everything was sent, or a progress bar would stop short of
        // its end.
        QCOMPARE(reports.last().first, reports.last().second);
    }

    void uploadAnswers_data()
    {
        QTest::addColumn<DevServerFault>("how");
        QTest::addColumn<Outcome>("outcome");
        QTest::newRow("error") << DevServerFault::rawBody("error") << Outcome::ErrorAnswer;
        // ErrorAnswer is kept for a body that is exactly "error". A longer text starting with that
        // word is just an answer that can't be read.
        QTest::newRow("error inside a longer answer") << DevServerFault::rawBody("error: disk full") << Outcome::Failed;
        QTest::newRow("status 500") << DevServerFault::httpStatus(500) << Outcome::Failed;
        QTest::newRow("status 304") << DevServerFault::httpStatus(304) << Outcome::Failed;
        QTest::newRow("no reply") << DevServerFault::drop(-1) << Outcome::Failed;
        // The number of addresses must equal the number of pictures sent. With one for two there
        // is no telling which picture is missing, so the whole answer fails.
        QTest::newRow("one address for two pictures")
            << DevServerFault::rawBody("{\"images\":[{\"url\":\"http://127.0.0.1/uploads/1.png\"}]}") << Outcome::Failed;
        QTest::newRow("no list") << DevServerFault::rawBody("{\"pictures\":[]}") << Outcome::Failed;
        // The count is right here, but one empty address spoils the answer. The good address
        // beside it is dropped as well, as the check for empty urls shows.
        QTest::newRow("an empty address")
            << DevServerFault::rawBody("{\"images\":[{\"url\":\"http://127.0.0.1/uploads/1.png\"},{\"url\":\"\"}]}") << Outcome::Failed;
        QTest::newRow("two addresses")
            << DevServerFault::rawBody("{\"images\":[{\"url\":\"http://h/1.png\"},{\"url\":\"http://h/2.png\"}]}") << Outcome::Uploaded;
    }
    void uploadAnswers()
    {
        QFETCH(DevServerFault, how);
        QFETCH(Outcome, outcome);
        site->server().setFault(CommentServer::UploadPath, how);
        // Every row sends two pictures, so only answers with two addresses can succeed.
        const auto result = QCoro::waitFor(
            CommentServer::upload({{png(10), QStringLiteral("a.png")}, {png(11), QStringLiteral("b.png")}}, customer().ID));
        QCOMPARE(result.outcome, outcome);
        if (outcome == Outcome::Uploaded)
            QCOMPARE(result.urls, (QStringList{"http://h/1.png", "http://h/2.png"}));
        else
            QVERIFY(result.urls.isEmpty());
    }

    void multipartFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain") << "IMG_0001.jpg" << "IMG_0001.jpg";
        // Cyrillic letters and spaces are removed, not replaced, which leaves "2" before the
        // extension.
        QTest::newRow("Cyrillic and spaces") << "мой кот 2.png" << "2.png";
        QTest::newRow("only Cyrillic") << "фото.gif" << "picture4.gif";
        QTest::newRow("quotes and line breaks") << "a\"b\r\nc.jpeg" << "abc.jpeg";
        // Only the part after the last slash is used. Filtering the whole path would leave "etc"
        // in the name.
        QTest::newRow("folders") << "../../etc/passwd.png" << "passwd.png";
        // What stands before the last dot is itself just dots. That counts as no name, so the
        // fallback takes its place and the extension stays.
        QTest::newRow("dots only") << "...png" << "picture4.png";
        QTest::newRow("no extension") << "scan" << "scan";
        // The extension is filtered like the name, so a quote can't get through there either.
        QTest::newRow("odd extension") << "x.jp\"g" << "x.jpg";
        QTest::newRow("empty") << "" << "picture4";
    }
    void multipartFileName()
    {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        // The 4 is the picture's index, used only in the fallback name. It keeps several pictures
        // with unusable names apart within one upload.
        QCOMPARE(CommentServer::multipartFileName(name, 4), safe);
    }

    void progressLength_data()
    {
        QTest::addColumn<qint64>("sent");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("length");  // -1: unchanged
        // Without a positive total there is no share to work out and 0 would be a division by
        // zero. The function returns no value, which differs from a length of 0.
        QTest::newRow("total not known") << qint64(500) << qint64(0) << 800.0 << -1.0;
        QTest::newRow("total unknown (-1)") << qint64(500) << qint64(-1) << 800.0 << -1.0;
        QTest::newRow("nothing sent") << qint64(0) << qint64(1000) << 800.0 << 0.0;
        QTest::newRow("half") << qint64(500) << qint64(1000) << 800.0 << 400.0;
        // 999 * 100 / 1000 is 99.9, cut to 99 per cent, and 99 per cent of 800 is 792. The line
        // reaches its full length only when everything has been sent.
        QTest::newRow("whole per cent only") << qint64(999) << qint64(1000) << 800.0 << 792.0;
        // 1 * 100 / 3 is cut to 33 per cent. The width counts as 599, of which 33 per cent is
        // 197.67, cut to 197.
        QTest::newRow("width truncated") << qint64(1) << qint64(3) << 599.9 << 197.0;
        QTest::newRow("all") << qint64(1000) << qint64(1000) << 1024.5 << 1024.0;
    }
    void progressLength()
    {
        QFETCH(qint64, sent);
        QFETCH(qint64, total);
        QFETCH(double, width);
        QFETCH(double, length);
        const auto value = CommentServer::progressLength(sent, total, width);
        // The negative length stands for "no value", so this case must be split off before the
        // optional is dereferenced.
        if (length < 0)
            QVERIFY(!value);
        else
            QCOMPARE(*value, length);
    }

    void withAddresses()
    {
        // Each address is preceded by a space and \r\n, the first one too, so an address never
        // runs into the words before it. Nothing follows the last one.
        QCOMPARE(CommentServer::withAddresses(QStringLiteral("abc"), {QStringLiteral("http://a/1.png"), QStringLiteral("http://a/2.png")}),
                 QStringLiteral("abc \r\nhttp://a/1.png \r\nhttp://a/2.png"));
        // With no addresses the text comes back unchanged, without a trailing break.
        QCOMPARE(CommentServer::withAddresses(QStringLiteral("abc"), {}), QStringLiteral("abc"));
    }

    void positiveNumbers_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("positive");
        QTest::newRow("digits") << "42" << true;
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("negative") << "-3" << false;
        // The whole text has to be a number. Digits at the start aren't enough, since the rest
        // would add a parameter to a query.
        QTest::newRow("query") << "42&x=1" << false;
        QTest::newRow("not a number") << "abc" << false;
    }
    void positiveNumbers()
    {
        QFETCH(QString, id);
        QFETCH(bool, positive);
        QCOMPARE(CommentServer::isPositiveNumber(id), positive);
    }

    void editText_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QStringList>("attached");
        QTest::addColumn<QString>("text");
        // The <br /> and the line feed after it make one break together: line feeds in the HTML
        // source don't count on their own.
        QTest::newRow("paragraph with breaks") << "<p>Первый &amp; смелый<br />\nвторая строка</p>" << QStringList{}
                                               << "Первый & смелый\nвторая строка";
        // Tags have to be removed before entities are decoded. The other way round, the typed <b>
        // would become a tag and vanish from the text.
        QTest::newRow("escaped markup stays text") << "<p>&lt;b&gt;жирный&lt;/b&gt;</p>" << QStringList{} << "<b>жирный</b>";
        // A single pass turns &amp;lt; into &lt; and stops. A second pass would give < and change
        // what the writer had typed.
        QTest::newRow("entities decoded once") << "<p>&amp;lt; и &amp;amp;</p>" << QStringList{} << "&lt; и &amp;";
        // The address replaces the link's words, so "тут" is gone, and the &amp; inside the
        // address is decoded too.
        QTest::newRow("link as its address") << "<p>см. <a href=\"http://site/?p=1&amp;x=2\">тут</a>.</p>" << QStringList{}
                                             << "см. http://site/?p=1&x=2.";
        // With no href there is no address to put in, so the words are kept.
        QTest::newRow("link without address") << "<p><a name=\"x\">якорь</a></p>" << QStringList{} << "якорь";
        // The spaces around the picture give way to the line breaks, so neither line has a stray
        // space at its edge.
        QTest::newRow("picture on its own line") << "<p>Смотрите <img src=\"http://h/u/1.jpg\" alt=\"\"> вот</p>" << QStringList{}
                                                 << "Смотрите\nhttp://h/u/1.jpg\nвот";
        // The link's address wins and the small picture inside it is dropped. Keeping both would
        // show the picture twice after the edit.
        QTest::newRow("linked picture") << "<p><a href='http://h/big.jpg'><img src='http://h/small.jpg'></a></p>" << QStringList{}
                                        << "http://h/big.jpg";
        // Paragraphs are parted by one empty line. The line feed between the two tags doesn't add
        // a third break.
        QTest::newRow("paragraphs") << "<p>раз</p>\n<p>два</p>" << QStringList{} << "раз\n\nдва";
        QTest::newRow("other tags removed") << "<div class=\"q\"><b>Жир</b> <i>курсив</i><!-- c --></div>" << QStringList{}
                                            << "Жир курсив";
        // The space left at the end of the paragraph is removed before the addresses follow, each
        // on its own line.
        QTest::newRow("attached pictures follow") << "<p>Смотрите </p>" << QStringList{"http://h/uploads/1.png", "http://h/uploads/2.png"}
                                                  << "Смотрите\nhttp://h/uploads/1.png\nhttp://h/uploads/2.png";
        // An attached address that the text already contains isn't appended again, so repeated
        // edits don't multiply it.
        QTest::newRow("attached picture already shown") << "<p>a<br><img src=\"http://h/1.png\"></p>" << QStringList{"http://h/1.png"}
                                                        << "a\nhttp://h/1.png";
        QTest::newRow("plain text") << "просто текст" << QStringList{} << "просто текст";
        QTest::newRow("empty") << "" << QStringList{} << "";
    }
    void editText()
    {
        QFETCH(QString, html);
        QFETCH(QStringList, attached);
        QFETCH(QString, text);
        QCOMPARE(Views::CommentEditText::fromHtml(html, attached), text);
    }

    // Picking: nine at most, a file picked again is skipped.
    void addPictures_data()
    {
        QTest::addColumn<int>("attached");
        QTest::addColumn<int>("picked");
        QTest::addColumn<int>("added");
        QTest::addColumn<bool>("limit");
        // Room is nine less what is attached: 9 - 0 takes nine of the twelve, and in the third row
        // 9 - 8 takes one of three.
        QTest::newRow("twelve into none") << 0 << 12 << 9 << true;
        // Filling up to exactly nine isn't reaching the limit. The flag is set only when a picture
        // had to be left out.
        QTest::newRow("two into seven") << 7 << 2 << 2 << false;
        QTest::newRow("three into eight") << 8 << 3 << 1 << true;
        QTest::newRow("one into nine") << 9 << 1 << 0 << true;
        QTest::newRow("none") << 3 << 0 << 0 << false;
    }
    void addPictures()
    {
        QFETCH(int, attached);
        QFETCH(int, picked);
        QFETCH(int, added);
        QFETCH(bool, limit);
        QList<PictureAttachments::Item> have, pick;
        // The attached and the picked items differ in both name and size, so none is skipped as a
        // duplicate and only the limit decides.
        for (int i = 0; i < attached; ++i)
            have << item(QStringLiteral("a%1.jpg").arg(i), 100 + i);
        for (int i = 0; i < picked; ++i)
            pick << item(QStringLiteral("p%1.jpg").arg(i), 200 + i);
        const auto result = PictureAttachments::add(have, pick);
        QCOMPARE(result.added.size(), added);
        QCOMPARE(result.limitReached, limit);
        // The first pictures picked are the ones taken, in the order of picking.
        for (int i = 0; i < added; ++i)
            QCOMPARE(result.added.at(i), pick.at(i));
    }

    void duplicates_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<qint64>("date");
        QTest::addColumn<bool>("skipped");
        // Name, size and date must all match for a file to count as picked again. Each of the
        // following rows changes just one of them, and the picture is added.
        QTest::newRow("same file") << "a.jpg" << 100 << qint64(1000) << true;
        QTest::newRow("other size") << "a.jpg" << 101 << qint64(1000) << false;
        QTest::newRow("other date") << "a.jpg" << 100 << qint64(1001) << false;
        QTest::newRow("other name") << "b.jpg" << 100 << qint64(1000) << false;
    }
    void duplicates()
    {
        QFETCH(QString, name);
        QFETCH(int, bytes);
        QFETCH(qint64, date);
        QFETCH(bool, skipped);
        const QList<PictureAttachments::Item> have{item(QStringLiteral("a.jpg"), 100)};
        // The duplicate is skipped silently and the next picture still comes.
        const auto result = PictureAttachments::add(have, {item(name, bytes, QDateTime::fromSecsSinceEpoch(date)), item(QStringLiteral("c.jpg"), 5)});
        // c.jpg is new in every row, so one picture is added even when the first is skipped. A
        // skipped duplicate doesn't set the limit flag.
        QCOMPARE(result.added.size(), skipped ? 1 : 2);
        QVERIFY(!result.limitReached);
    }

    void loadPicture_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QSize>("thumb");
        // Thumbnails are 100 wide and keep the proportions: 400 by 100 is divided by four and
        // gives 100 by 25.
        QTest::newRow("wide picture") << png(400, 100) << true << QSize(100, 25);
        // A picture narrower than 100 is enlarged to that width, so 40 by 20 becomes 100 by 50.
        QTest::newRow("small picture") << png(40, 20) << true << QSize(100, 50);
        QTest::newRow("not a picture") << QByteArray("just words") << false << QSize();
        QTest::newRow("empty file") << QByteArray() << false << QSize();
    }
    void loadPicture()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, loaded);
        QFETCH(QSize, thumb);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Мой кот.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Closing writes the buffered bytes to disk before load opens the same path.
        file.close();
        const auto picture = QCoro::waitFor(PictureAttachments::load(path));
        QCOMPARE(bool(picture), loaded);
        // A file that can't be decoded gives an empty result, with no fields to look at.
        if (!loaded)
            return;
        // The stream keeps the file's own bytes, which are what an upload would send. Only the
        // thumbnail is a newly encoded picture.
        QCOMPARE(picture->ImageStream, content);
        QCOMPARE(picture->Name, QStringLiteral("Мой кот.png"));
        QCOMPARE(picture->DisplayName, QStringLiteral("Мой кот"));
        QVERIFY(picture->Date.isValid());
        QCOMPARE(QImage::fromData(picture->ThumbStream).size(), thumb);
    }

    // A file that can't be opened gives the same empty result as one that isn't a picture, so a
    // caller has a single case to handle.
    void loadMissingFile()
    {
        QVERIFY(!QCoro::waitFor(PictureAttachments::load(QStringLiteral("/nonexistent/a.png"))));
    }
};

// The application object made here provides the event loop that QCoro::waitFor runs while a
// request or a file load is under way.
QTEST_MAIN(tst_CommentServer)
#include "tst_CommentServer.moc"
