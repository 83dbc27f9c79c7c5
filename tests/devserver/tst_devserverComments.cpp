// The comment scripts and the picture upload of the test server give every answer the
// client handles; the requests go through the client's own transport.
#include "DevServer.h"
#include "DevServerFixture.h"
#include "platform/Http.h"

#include <QBuffer>
#include <QCoroTask>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QTest>

using namespace Veltora;
using Fields = Platform::FormFields;

namespace {
// Encodes a single-colour image in memory. The height stays 40, so the width is the one property
// that tells pictures apart. The upload tests give each picture its own width and read it back
// after the download.
QByteArray picture(int width, const char *format)
{
    QImage image(width, 40, QImage::Format_RGB32);
    image.fill(Qt::darkMagenta);
    QByteArray data;
    // The buffer writes straight into data through the pointer, so data has to be declared first
    // and outlive it.
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return data;
}
} // namespace

// Qt Test calls init() and cleanup() around every test function and every data row, so each row
// talks to a freshly created server. Votes, edits and deletions from one row can't change the
// result of another, and the ids below are valid for the current row only.
class TestDevServerComments : public QObject
{
    Q_OBJECT

    std::unique_ptr<Test::DevServerFixture> site;
    // The article the tests write to; init() fills it before anything else is requested.
    QString pid;
    QString othersCid;  // a comment of the article written by neither sample account
    QString ownCid;     // a comment of the article written by the customer

    // waitFor() runs an event loop until the coroutine finishes, so the test slots can stay
    // ordinary void functions and read the reply at once.
    Platform::HttpResponse post(const QString &path, const Fields &fields)
    {
        return QCoro::waitFor(Platform::Http::postForm(QUrl(site->url(path)), fields));
    }
    // A body that isn't a JSON object yields an empty object rather than an error, so callers have
    // to check the values they read from it.
    QJsonObject postJson(const QString &path, const Fields &fields)
    {
        return QJsonDocument::fromJson(post(path, fields).body).object();
    }
    // Fetches the list anew on each call, so it shows the server's present state. An unparsable
    // reply looks the same as an article without comments. The id goes into the query as it
    // stands, so it must need no escaping.
    QJsonArray comments(const QString &article)
    {
        const auto reply = QCoro::waitFor(Platform::Http::get(QUrl(site->url(QStringLiteral("/client/main/get_comments.php?pid=") + article))));
        return QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("comments")).toArray();
    }
    // Returns an empty object when the article has no such comment; the deletion check in codes()
    // relies on that.
    QJsonObject commentById(const QString &article, const QString &cid)
    {
        for (const QJsonValue &v : comments(article))
            if (v.toObject().value(QStringLiteral("cid")).toString() == cid)
                return v.toObject();
        return {};
    }
    // Posts a top-level comment, as no parent_cid is sent, and returns its id. A refusal leaves no
    // cid in the reply and so gives an empty string, which init() tests for.
    QString add(const DevServerAccount &who, const QString &text)
    {
        return postJson(QStringLiteral("/client/main/add_comment.php"),
                        {{QStringLiteral("auth_code"), who.authCode()}, {QStringLiteral("pid"), pid},
                         {QStringLiteral("comment"), text}, {QStringLiteral("device"), QStringLiteral("Desktop")}})
            .value(QStringLiteral("cid"))
            .toString();
    }
    using Parts = QList<Platform::MultipartPart>;
    // kind "mixed" sends the same parts as multipart/mixed.
    Platform::HttpResponse upload(const Parts &parts, const QString &kind = QString())
    {
        Platform::MultipartBody body = Platform::encodeMultipart(parts);
        // Only the content type header changes; the encoded parts stay byte for byte the same. A
        // refusal can therefore be put down to the multipart type alone.
        if (kind == QLatin1String("mixed"))
            body.contentType.replace("form-data", "mixed");
        return QCoro::waitFor(Platform::Http::postMultipart(QUrl(site->url(QStringLiteral("/client/main/upload.php"))), body));
    }
    // Index 0 gives the field file0 with the file name p0.png. The name ends in .png whatever the
    // data holds, so JPEG data and plain text are sent under it too.
    static void appendFile(Parts *parts, int index, const QByteArray &data)
    {
        parts->append({QStringLiteral("file%1").arg(index), QStringLiteral("p%1.png").arg(index), QByteArray(), data});
    }
    static void appendUser(Parts *parts, const QString &uid)
    {
        parts->append({QStringLiteral("userid"), QString(), QByteArray(), uid.toUtf8()});
    }

private slots:
    // If a check fails here, Qt Test skips the test function, so the tests can take the ids for
    // granted.
    void init()
    {
        site = std::make_unique<Test::DevServerFixture>();
        QVERIFY(site->ok());
        const auto customer = site->server().customer();
        const auto moderator = site->server().moderator();
        // codes() takes its foreign parent from index 3 of the same list, so the server must offer
        // at least four articles.
        pid = site->server().articleIds().at(1);
        // The comment must belong to neither account: the customer may not rate an own comment
        // (code 2), and "edit, someone else's" needs an author other than the customer.
        for (const QJsonValue &v : comments(pid)) {
            const QString uid = v.toObject().value(QStringLiteral("uid")).toString();
            if (uid != customer.uid && uid != moderator.uid) {
                othersCid = v.toObject().value(QStringLiteral("cid")).toString();
                break;
            }
        }
        QVERIFY(!othersCid.isEmpty());
        ownCid = add(customer, QStringLiteral("мой комментарий"));
        QVERIFY(!ownCid.isEmpty());
    }
    void cleanup() { site.reset(); }

    // Every code of the four scripts; only code 0 changes anything.
    void codes_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("who");      // customer, moderator, stranger (a bad token)
        QTest::addColumn<QString>("target");   // others, own, missing, foreign-parent
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("action");
        // A number has to be read together with its script: 3 means an empty text for add and
        // edit, but a repeated vote for rate, as secondVoteIsRefused() shows.
        QTest::addColumn<int>("code");

        // The characters &, = and + have a meaning of their own in form encoding, and the Cyrillic
        // letters need UTF-8. The text comes back whole only if both sides encode and decode it
        // properly.
        const QString t = QStringLiteral("текст & = + ещё");
        QTest::newRow("add") << "add" << "customer" << "" << t << "" << 0;
        QTest::newRow("add reply") << "add" << "customer" << "others" << t << "" << 0;
        QTest::newRow("add, bad token") << "add" << "stranger" << "" << t << "" << 1;
        // Text made only of spaces and line breaks counts as empty.
        QTest::newRow("add, empty text") << "add" << "customer" << "" << " \r\n " << "" << 3;
        QTest::newRow("add, unknown article") << "add" << "customer" << "missing-article" << t << "" << 4;
        QTest::newRow("add, unknown parent") << "add" << "customer" << "missing" << t << "" << 5;
        QTest::newRow("add, parent of another article") << "add" << "customer" << "foreign-parent" << t << "" << 5;
        QTest::newRow("edit own") << "edit" << "customer" << "own" << t << "" << 0;
        QTest::newRow("edit, moderator") << "edit" << "moderator" << "others" << t << "" << 0;
        QTest::newRow("edit, bad token") << "edit" << "stranger" << "own" << t << "" << 1;
        QTest::newRow("edit, empty text") << "edit" << "customer" << "own" << "" << "" << 3;
        QTest::newRow("edit, missing") << "edit" << "customer" << "missing" << t << "" << 4;
        QTest::newRow("edit, someone else's") << "edit" << "customer" << "others" << t << "" << 6;
        QTest::newRow("rate up") << "rate" << "customer" << "others" << "" << "add" << 0;
        QTest::newRow("rate down") << "rate" << "customer" << "others" << "" << "subtract" << 0;
        QTest::newRow("rate, bad token") << "rate" << "stranger" << "others" << "" << "add" << 1;
        QTest::newRow("rate own") << "rate" << "customer" << "own" << "" << "add" << 2;
        QTest::newRow("rate, missing") << "rate" << "customer" << "missing" << "" << "add" << 4;
        QTest::newRow("rate, unknown action") << "rate" << "customer" << "others" << "" << "plus" << 7;
        QTest::newRow("delete, moderator") << "del" << "moderator" << "others" << "" << "" << 0;
        QTest::newRow("delete, bad token") << "del" << "stranger" << "others" << "" << "" << 1;
        // Authors may edit their own comments but not delete them; the same comment gives 0 in
        // "edit own" and 6 here.
        QTest::newRow("delete, customer") << "del" << "customer" << "own" << "" << "" << 6;
        QTest::newRow("delete, missing") << "del" << "moderator" << "missing" << "" << "" << 4;
    }
    void codes()
    {
        QFETCH(QString, script);
        QFETCH(QString, who);
        QFETCH(QString, target);
        QFETCH(QString, text);
        QFETCH(QString, action);
        QFETCH(int, code);

        // The bad token keeps the customer's real uid and spoils only the rest, so an unknown user
        // can't be the reason for the refusal.
        const QString auth = who == QLatin1String("customer")    ? site->server().customer().authCode()
                             : who == QLatin1String("moderator") ? site->server().moderator().authCode()
                                                                 : site->server().customer().uid + QStringLiteral("::nope");
        QString cid;
        // An empty target and "missing-article" match no branch and leave cid empty, which makes
        // an add top-level. "foreign-parent" picks a comment that does exist, but under another
        // article, so code 5 there is about the article and not about a missing id.
        if (target == QLatin1String("others"))
            cid = othersCid;
        else if (target == QLatin1String("own"))
            cid = ownCid;
        else if (target == QLatin1String("missing"))
            cid = QStringLiteral("999999");
        else if (target == QLatin1String("foreign-parent"))
            cid = site->server().commentIds(site->server().articleIds().at(3)).first();
        const QString article = target == QLatin1String("missing-article") ? QStringLiteral("987654") : pid;

        Fields fields{{QStringLiteral("auth_code"), auth}};
        if (script == QLatin1String("add")) {
            fields.append({QStringLiteral("pid"), article});
            fields.append({QStringLiteral("comment"), text});
            // Leaving the field out is what asks for a top-level comment; the server then reports
            // cparent as "0".
            if (!cid.isEmpty())
                fields.append({QStringLiteral("parent_cid"), cid});
            fields.append({QStringLiteral("device"), QStringLiteral("Desktop")});
        } else {
            fields.append({QStringLiteral("cid"), cid});
            if (script == QLatin1String("edit"))
                fields.append({QStringLiteral("comment"), text});
            if (script == QLatin1String("rate"))
                fields.append({QStringLiteral("action"), action});
        }
        // Has to be taken before the request, since it is the reference for showing that a refusal
        // changed nothing.
        const QJsonArray before = comments(pid);
        const Platform::HttpResponse reply = post(QStringLiteral("/client/main/%1_comment.php").arg(script), fields);
        // Refusals also arrive with status 200; the outcome is carried by the code in the body.
        QCOMPARE(reply.status, 200);
        const QJsonObject r = QJsonDocument::fromJson(reply.body).object();
        // toInt() gives 0 for a missing or non-numeric value, which would pass for success, so the
        // type is checked first.
        QVERIFY(r.value(QStringLiteral("code")).isDouble());
        QCOMPARE(r.value(QStringLiteral("code")).toInt(), code);
        if (code != 0) {
            QVERIFY(!r.value(QStringLiteral("msg")).toString().isEmpty());
            QCOMPARE(comments(pid), before);
            return;
        }
        // What a success changed, as the client reloads it.
        if (script == QLatin1String("add")) {
            // The id of a new comment is known only from the reply; the other scripts are checked
            // with the cid that was sent.
            const QJsonObject c = commentById(pid, r.value(QStringLiteral("cid")).toString());
            // The text is stored as HTML: & becomes &amp; and the line is wrapped in a paragraph,
            // while = and + stay as typed.
            QCOMPARE(c.value(QStringLiteral("ccontent")).toString(), QStringLiteral("<p>текст &amp; = + ещё</p>"));
            QCOMPARE(c.value(QStringLiteral("cparent")).toString(), cid.isEmpty() ? QStringLiteral("0") : cid);
        } else if (script == QLatin1String("edit")) {
            QCOMPARE(commentById(pid, cid).value(QStringLiteral("ccontent")).toString(), QStringLiteral("<p>текст &amp; = + ещё</p>"));
        } else if (script == QLatin1String("rate")) {
            QCOMPARE(r.value(QStringLiteral("cid")).toString(), cid);
        } else {
            QVERIFY(commentById(pid, cid).isEmpty());
        }
    }

    // Needs the fresh server from init(), where the customer has not voted yet, and a comment by
    // someone else, as an own one would give code 2.
    void secondVoteIsRefused()
    {
        const Fields fields{{QStringLiteral("auth_code"), site->server().customer().authCode()},
                            {QStringLiteral("cid"), othersCid}, {QStringLiteral("action"), QStringLiteral("add")}};
        QCOMPARE(postJson(QStringLiteral("/client/main/rate_comment.php"), fields).value(QStringLiteral("code")).toInt(), 0);
        const QJsonObject again = postJson(QStringLiteral("/client/main/rate_comment.php"), fields);
        QCOMPARE(again.value(QStringLiteral("code")).toInt(), 3);
        QCOMPARE(again.value(QStringLiteral("msg")).toString(), QStringLiteral("Вы уже голосовали за этот комментарий"));
    }

    // Each refused row departs from a valid upload in one respect: the multipart type, the user
    // id, the user part, the file data or the number of files.
    void upload_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("files");
        QTest::addColumn<bool>("ok");
        QTest::newRow("form data, two pictures") << "form-data" << 2 << true;
        QTest::newRow("form data, nine pictures") << "form-data" << 9 << true;
        QTest::newRow("multipart/mixed") << "mixed" << 1 << false;
        QTest::newRow("unknown user") << "stranger" << 1 << false;
        QTest::newRow("no user part") << "no-user" << 1 << false;
        QTest::newRow("not a picture") << "text" << 1 << false;
        QTest::newRow("no file") << "form-data" << 0 << false;
    }
    // Qt Test runs this overload because it is a slot without parameters; the helper of the same
    // name takes the parts and sends them.
    void upload()
    {
        QFETCH(QString, kind);
        QFETCH(int, files);
        QFETCH(bool, ok);
        Parts multi;
        // Nine files get the widths 30 to 38, with PNG at even and JPEG at odd indexes. Different
        // widths let the loop at the end notice swapped pictures as well as lost ones.
        for (int i = 0; i < files; ++i)
            appendFile(&multi, i, kind == QLatin1String("text") ? QByteArray("plain words") : picture(30 + i, i % 2 ? "jpeg" : "png"));
        if (kind != QLatin1String("no-user"))
            appendUser(&multi, kind == QLatin1String("stranger") ? QStringLiteral("424242") : site->server().customer().uid);
        const Platform::HttpResponse reply = upload(multi, kind);
        QCOMPARE(reply.status, 200);
        if (!ok) {
            QCOMPARE(reply.body, QByteArray("error"));
            // The server is new for this row, so one journal entry means the request reached the
            // script and was sent just once.
            QVERIFY(site->server().journalFor(QStringLiteral("/client/main/upload.php")).size() == 1);
            return;
        }
        const QJsonArray images = QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("images")).toArray();
        QCOMPARE(images.size(), files);
        for (int i = 0; i < files; ++i) {
            // The url is requested as it is, without site->url(), so the server has to return
            // absolute addresses.
            const QString url = images.at(i).toObject().value(QStringLiteral("url")).toString();
            const auto pic = QCoro::waitFor(Platform::Http::get(QUrl(url)));
            // Data that can't be decoded gives a null image of width 0, so a broken download fails
            // here too.
            QCOMPARE(QImage::fromData(pic.body).width(), 30 + i);
        }
    }

    // An edit names the pictures the comment keeps; the others go.
    void editKeepsOnlyTheNamedPictures()
    {
        Parts multi;
        appendFile(&multi, 0, picture(31, "png"));
        appendFile(&multi, 1, picture(32, "png"));
        appendUser(&multi, site->server().customer().uid);
        const QJsonArray images = QJsonDocument::fromJson(upload(multi).body).object().value(QStringLiteral("images")).toArray();
        QCOMPARE(images.size(), 2);
        const QString first = images.at(0).toObject().value(QStringLiteral("url")).toString();
        const QString second = images.at(1).toObject().value(QStringLiteral("url")).toString();
        // The picture addresses are sent as lines of the comment text, and the server turns them
        // into attachments.
        const QString cid = add(site->server().customer(), QStringLiteral("два \r\n") + first + QStringLiteral(" \r\n") + second);
        QCOMPARE(commentById(pid, cid).value(QStringLiteral("attachments")).toArray().size(), 2);

        const QJsonObject r = postJson(QStringLiteral("/client/main/edit_comment.php"),
                                       {{QStringLiteral("auth_code"), site->server().customer().authCode()},
                                        {QStringLiteral("cid"), cid}, {QStringLiteral("comment"), QStringLiteral("один\n") + second}});
        QCOMPARE(r.value(QStringLiteral("code")).toInt(), 0);
        const QJsonObject edited = commentById(pid, cid);
        const QJsonArray kept = edited.value(QStringLiteral("attachments")).toArray();
        QCOMPARE(kept.size(), 1);
        // The second picture is the one kept, so a server that merely cut the list to its first
        // entry would fail.
        QCOMPARE(kept.first().toObject().value(QStringLiteral("url")).toString(), second);
        // Neither the address nor the line break before it may remain in the visible text.
        QCOMPARE(edited.value(QStringLiteral("ccontent")).toString(), QStringLiteral("<p>один</p>"));
    }
};

// Runs on QCoreApplication, so no display is needed; QImage works without a GUI application.
QTEST_GUILESS_MAIN(TestDevServerComments)
#include "tst_devserverComments.moc"
