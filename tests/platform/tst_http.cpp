/*
 * Runs the HTTP layer against real local sockets and checks replies, time-outs, retries, size
 * caps, redaction of secrets and shutdown. TinyServer covers cases that need the raw request bytes
 * or exact control of the socket, and the development server fixture covers faults set per path,
 * with a journal of the requests that arrived. Each call is a coroutine task: a test either waits
 * for it at once or keeps it, waits until the server has seen the request, and then changes the
 * clock, the owner or the server. Http's managers are shared by all tests in the process, so an
 * override of the picture time-out has to be undone.
 */
#include "DevServerFixture.h"
#include "NetworkThreads.h"
#include "platform/Clock.h"
#include "platform/Http.h"

#include <QBuffer>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace Veltora::Platform;
using namespace std::chrono_literals;

namespace {

// A one-purpose HTTP peer: reads a whole request, then answers, stays silent or hangs up.
class TinyServer : public QObject
{
public:
    // The mode is read when a request is complete, so a test may still change it after the client
    // has connected.
    enum class Mode { Answer, Silent, Drop, Trickle };

    TinyServer()
    {
        // Port 0 lets the system pick a free port, so runs side by side do not clash; url() reads
        // the chosen one back.
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, hence the loop.
            while (QTcpSocket *s = server.nextPendingConnection()) {
                // Taking over the sockets makes them children of this object, which is how
                // noTimeOutWaitsForTheServer finds them to cut them.
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { onData(s); });
            }
        });
    }

    QUrl url(const QString &pathAndQuery) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(pathAndQuery));
    }

    // Builds the whole reply in advance. A 304 ends with its header block, so it gets neither
    // content headers nor a body.
    void answer(int status, const QByteArray &body)
    {
        // This resets the mode, so a test that wants Drop or Trickle sets it after calling
        // answer().
        mode = Mode::Answer;
        const QByteArray reason = status == 200 ? "OK" : status == 304 ? "Not Modified" : status == 404 ? "Not Found" : "Status";
        reply = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\nConnection: close\r\n";
        if (status != 304)
            reply += "Content-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
        reply += "\r\n";
        if (status != 304)
            reply += body;
    }

    Mode mode = Mode::Answer;
    QByteArray reply;
    // Holds complete requests, headers and body together. An entry appears before the server
    // reacts, so tests wait on the size to know that a request has arrived.
    QList<QByteArray> requests;
    QTcpServer server;

private:
    // TCP may deliver a request in pieces, so bytes gather per socket until the blank line and the
    // announced body are both in. With the blank line's mark at offset 100 and a length of 8,
    // nothing happens before 112 bytes.
    void onData(QTcpSocket *s)
    {
        QByteArray &buf = buffers[s];
        buf += s->readAll();
        const int end = buf.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // A request without a Content-Length, such as a GET, counts as complete at the blank line.
        qsizetype length = 0;
        // Splitting at the line feed leaves a carriage return on each line; trimming the value
        // removes it before the number is read.
        for (const QByteArray &line : buf.left(end).split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        if (buf.size() < end + 4 + length)
            return;
        requests.append(buf);
        buf.clear();
        switch (mode) {
        case Mode::Answer:
            s->write(reply);
            // Closing this way still sends what was written, whereas the abort() of Drop cuts the
            // connection at once.
            s->disconnectFromHost();
            break;
        case Mode::Silent:
            break;
        case Mode::Drop:
            s->abort();
            break;
        case Mode::Trickle:
            trickle(s);
            break;
        }
    }
    // The reply a few bytes at a time, each part after the other.
    void trickle(QTcpSocket *s)
    {
        // The timer belongs to the socket, so it cannot fire for a connection that has been
        // deleted.
        auto *timer = new QTimer(s);
        timer->setInterval(trickleMs);
        // The position lives in the mutable lambda and carries over from tick to tick. The last
        // piece may be shorter, since mid() stops at the end of the reply.
        connect(timer, &QTimer::timeout, s, [this, s, timer, at = qsizetype(0)]() mutable {
            s->write(reply.mid(at, trickleBytes));
            at += trickleBytes;
            if (at >= reply.size()) {
                timer->stop();
                s->disconnectFromHost();
            }
        });
        timer->start();
    }
    QHash<QTcpSocket *, QByteArray> buffers;

public:
    int trickleMs = 200;
    // Must be above zero before Trickle is used: with zero the position never advances and the
    // reply never ends.
    qsizetype trickleBytes = 0;
};

QByteArray bodyOf(const QByteArray &request)
{
    return request.mid(request.indexOf("\r\n\r\n") + 4);
}

// Puts a hand-driven clock in place for one test. The destructor body runs before the member is
// destroyed, so the global pointer is cleared while the clock still exists. Tests declare it
// first, so that it outlives their server and task.
struct ClockScope
{
    ManualClock clock;
    ClockScope() { MonotonicClock::setInstance(&clock); }
    ~ClockScope() { MonotonicClock::setInstance(nullptr); }
};

} // namespace

// Qt Test runs the slots in the order declared. The last one ends all calls for the process, so a
// new test that needs the network goes above it.
class HttpTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Veltora::Test::settleNetworkThreadsAtExit(); }

    // Every row is a completed exchange, so transportOk() holds even for 404 and 500; only isOk()
    // tells the rows apart.
    void statusAndBody_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::newRow("200") << 200 << QByteArray("1") << true;
        QTest::newRow("200 cyrillic") << 200 << QByteArray("Ошибка") << true;
        QTest::newRow("304 empty") << 304 << QByteArray() << true;
        QTest::newRow("404") << 404 << QByteArray("missing") << false;
        QTest::newRow("500") << 500 << QByteArray("oops") << false;
    }
    void statusAndBody()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        TinyServer server;
        server.answer(status, body);
        const HttpResponse r = QCoro::waitFor(Http::get(server.url("/client/main/get_all.php?isuwp=1&postid=5")));
        QCOMPARE(r.status, status);
        QCOMPARE(r.body, body);
        QVERIFY(r.transportOk());
        QCOMPARE(r.isOk(), ok);
        QVERIFY(!r.timedOut);
        QCOMPARE(server.requests.size(), 1);
        QVERIFY(server.requests[0].startsWith("GET /client/main/get_all.php?isuwp=1&postid=5 HTTP/1.1\r\n"));
    }

    void postFormSendsFieldsInOrder()
    {
        TinyServer server;
        server.answer(200, "1");
        const FormFields fields{{"pid", "10"}, {"content", "a+b & c"}, {"auth_code", "3::x"}};
        const HttpResponse r = QCoro::waitFor(Http::postForm(server.url("/client/main/add_comment.php"), fields));
        QCOMPARE(r.text(), QString("1"));
        QCOMPARE(server.requests.size(), 1);
        const QByteArray req = server.requests[0];
        QVERIFY(req.startsWith("POST /client/main/add_comment.php HTTP/1.1\r\n"));
        QVERIFY(req.toLower().contains("\r\ncontent-type: application/x-www-form-urlencoded\r\n"));
        // Only the hand-over is checked here: the bytes sent must be those encodeForm() gives,
        // whose own rules have their own test.
        QCOMPARE(bodyOf(req), encodeForm(fields));
    }

    void timeOutAbortsTheRequest()
    {
        ClockScope scope;
        TinyServer server;
        server.mode = TinyServer::Mode::Silent;
        auto task = Http::get(server.url("/client/main/get_list.php?auth_code=9::sekret&offset=0"), 30s);
        // The clock moves only once the request is at the server, so the time-out strikes a call
        // that is under way.
        QTRY_COMPARE(server.requests.size(), 1);
        // The limit of 30 s is 30000 ms: at 29999 the call must still be open, and one more
        // millisecond ends it. No real time is spent waiting.
        scope.clock.advance(29999);
        // Lets an expiry that came too early take effect, so that the check below would notice it.
        QCoreApplication::processEvents();
        QVERIFY(!task.isReady());
        scope.clock.advance(1);
        const HttpResponse r = QCoro::waitFor(std::move(task));
        QVERIFY(r.timedOut);
        QCOMPARE(r.status, 0);
        QCOMPARE(r.error, QNetworkReply::TimeoutError);
        QVERIFY(!r.transportOk());
        QVERIFY(!r.errorText.contains("sekret"));
    }

    void noTimeOutWaitsForTheServer()
    {
        ClockScope scope;
        TinyServer server;
        server.mode = TinyServer::Mode::Silent;
        auto task = Http::get(server.url("/slow"));
        QTRY_COMPARE(server.requests.size(), 1);
        // Ten minutes pass on the clock with no limit given, and the call must still be open.
        scope.clock.advance(10 * 60 * 1000);
        QCoreApplication::processEvents();
        QVERIFY(!task.isReady());
        // The network stack retries a request whose connection closed: drop that too.
        server.mode = TinyServer::Mode::Drop;
        const auto sockets = server.findChildren<QTcpSocket *>();
        for (QTcpSocket *s : sockets)
            s->abort();
        const HttpResponse r = QCoro::waitFor(std::move(task));
        QVERIFY(!r.timedOut);
        QVERIFY(!r.transportOk());
    }

    void failuresNeverCarrySecrets_data()
    {
        QTest::addColumn<int>("how"); // 0 dropped, 1 refused, 2 status 404
        QTest::newRow("dropped") << 0;
        QTest::newRow("refused") << 1;
        QTest::newRow("404") << 2;
    }
    void failuresNeverCarrySecrets()
    {
        QFETCH(int, how);
        TinyServer server;
        server.mode = how == 0 ? TinyServer::Mode::Drop : TinyServer::Mode::Answer;
        server.answer(404, "no");
        // answer() has just set the mode to Answer, so the dropped case sets its own again.
        if (how == 0)
            server.mode = TinyServer::Mode::Drop;
        // The address is built before the server may close, because a closed server no longer
        // reports its port.
        QUrl url = server.url("/client/main/login.php?uid=4&upass=topsecret1&auth_code=4::topsecret1&password=topsecret1");
        if (how == 1)
            server.server.close();
        const HttpResponse r = QCoro::waitFor(Http::get(url));
        QVERIFY(r.error != QNetworkReply::NoError);
        QVERIFY(!r.errorText.isEmpty());
        QVERIFY2(!r.errorText.contains("topsecret1"), qPrintable(r.errorText));
        // A 404 is an error to the network stack and not ok, but it is still a reply, so it alone
        // counts as transported.
        QCOMPARE(r.transportOk(), how == 2);
        QVERIFY(!r.isOk());
    }

    void multipartReportsProgress()
    {
        TinyServer server;
        server.answer(200, "{\"url\":\"x\"}");
        const MultipartBody body = encodeMultipart({{"file", "a.jpg", "image/jpeg", QByteArray(4096, 'x')}});
        qint64 lastSent = -1, lastTotal = -1;
        int calls = 0;
        const HttpResponse r = QCoro::waitFor(Http::postMultipart(server.url("/client/main/upload.php"), body, {},
                                                                  [&](qint64 sent, qint64 total) {
                                                                      ++calls;
                                                                      // Only reports with a positive total are kept, so
                                                                      // one with an unknown or zero total cannot overwrite
                                                                      // the figures compared below.
                                                                      if (total > 0) {
                                                                          lastSent = sent;
                                                                          lastTotal = total;
                                                                      }
                                                                  }));
        QCOMPARE(r.status, 200);
        QVERIFY(calls > 0);
        // The total covers the whole body, so boundary lines and part headers push it above the
        // 4096 bytes of the file.
        QVERIFY(lastTotal > 4096);
        QCOMPARE(lastSent, lastTotal);
        QVERIFY(server.requests[0].toLower().contains("content-type: multipart/form-data"));
        QCOMPARE(bodyOf(server.requests[0]), body.data);
    }

    // The server read the request and acted on it, then the connection closed before the
    // answer: the network stack would send it again on a new connection. Every POST goes out
    // once, on a fresh connection and on one kept from an earlier call alike.
    void postsGoOutOnceWhenTheAnswerIsLost_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("multipart");
        QTest::addColumn<bool>("keptConnection");
        // Four calls, each with and without an earlier one, give eight rows, named like "login,
        // kept connection".
        for (const bool kept : {false, true}) {
            const char *how = kept ? ", kept connection" : "";
            QTest::addRow("comment%s", how) << "/client/main/add_comment.php" << false << kept;
            QTest::addRow("login%s", how) << "/client/main/login.php" << false << kept;
            QTest::addRow("profile%s", how) << "/client/main/set_userinfo.php" << false << kept;
            QTest::addRow("upload%s", how) << "/client/main/upload.php" << true << kept;
        }
    }
    void postsGoOutOnceWhenTheAnswerIsLost()
    {
        QFETCH(QString, path);
        QFETCH(bool, multipart);
        QFETCH(bool, keptConnection);
        Veltora::Test::DevServerFixture site(false);
        QVERIFY(site.ok());
        if (keptConnection)
            QCOMPARE(QCoro::waitFor(Http::postForm(QUrl(site.url("/client/main/get_globals.php")), {{"type", "phones"}})).status, 200);
        // Every attempt is lost the same way: a second one would show in the journal.
        site->setFault(path, DevServerFault::lostAnswer(-1));
        const QUrl url(site.url(path));
        HttpResponse r;
        if (multipart) {
            QImage image(20, 20, QImage::Format_RGB32);
            image.fill(Qt::red);
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            r = QCoro::waitFor(Http::postMultipart(url, encodeMultipart({{"file0", "a.png", "image/png", png},
                                                                         {"userid", QString(), {}, "1001"}})));
        } else {
            r = QCoro::waitFor(Http::postForm(url, {{"auth_code", "1001::topsecret1"}, {"comment", "один раз"}}));
        }
        // The journal is the real proof: the client sees a failure either way, but a resend would
        // leave a second entry for the path.
        QCOMPARE(site->journalFor(path).size(), 1);
        QCOMPARE(r.status, 0);
        QVERIFY(!r.transportOk());
        QVERIFY(!r.failureText().isEmpty());
        QVERIFY2(!r.errorText.contains("topsecret1"), qPrintable(r.errorText));
        // The manager goes on: the next call is answered.
        site->clearFaults();
        QCOMPARE(QCoro::waitFor(Http::postForm(QUrl(site.url("/client/main/get_globals.php")), {{"type", "phones"}})).status, 200);
    }

    // The rows fix where a secret value starts and ends, as well as which keys count; text around
    // it must come out unchanged.
    void redact_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("nothing secret") << "GetBoth: status 500" << "GetBoth: status 500";
        QTest::newRow("query") << "http://h/a.php?uid=4&auth_code=4::abc&x=1" << "http://h/a.php?uid=4&auth_code=***&x=1";
        // The escaped colons belong to the value, so the whole of "4%3A%3Aabc" is masked.
        QTest::newRow("encoded auth code") << "auth_code=4%3A%3Aabc" << "auth_code=***";
        QTest::newRow("form body") << "uid=4&upass=p%2Bq&type=both" << "uid=4&upass=***&type=both";
        // A semicolon ends a value just as an ampersand does, and "pass" is a key of its own.
        QTest::newRow("password and pass") << "username=u&password=p1;pass=p2" << "username=u&password=***;pass=***";
        QTest::newRow("upper case") << "?AUTH_CODE=1::2" << "?AUTH_CODE=***";
        // A plain value ends at white space, so "token=abc def" keeps " def".
        QTest::newRow("token") << "token=abc def" << "token=*** def";
        QTest::newRow("colon form") << "upass: secret here" << "upass: *** here";
        // The escaped quote does not end the JSON string. Stopping there would leave the tail of
        // the secret, "b", in the output.
        QTest::newRow("json") << "{\"auth_code\":\"4::a\\\"b\",\"name\":\"x\"}" << "{\"auth_code\":\"***\",\"name\":\"x\"}";
        QTest::newRow("json password") << "{\"Password\": \"pw\", \"ID\":\"4\"}" << "{\"Password\": \"***\", \"ID\":\"4\"}";
        QTest::newRow("user info") << "http://user:pw@h/x" << "http://user:***@h/x";
        // Keys match as whole words: "bypass" ends with "pass" and "passage" starts with it, yet
        // neither is masked.
        QTest::newRow("not a key: bypass") << "bypass=1" << "bypass=1";
        QTest::newRow("not a key: passage") << "passage=1" << "passage=1";
        QTest::newRow("two in a row") << "a?upass=1&upass=2" << "a?upass=***&upass=***";
        // An empty value has nothing to hide and gets no stars.
        QTest::newRow("empty value") << "upass=&x=1" << "upass=&x=1";
    }
    void redact()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(Http::redact(in), out);
    }

    // The URL overload must mask both places a secret can sit, the user info and the query, while
    // harmless parameters stay readable.
    void redactUrl()
    {
        const QUrl url("http://u:pw@127.0.0.1:1/client/main/get_all_userinfo.php?isuwp=1&upass=zz9");
        const QString r = Http::redact(url);
        QVERIFY(!r.contains("zz9"));
        QVERIFY(!r.contains("pw"));
        QVERIFY(r.contains("isuwp=1"));
    }

    // A status other than 0 means a reply came, so even a 500 with an error text gives no failure
    // text. With status 0, a time-out takes priority over the transport's own words, and "No
    // reply" fills in when there are none.
    void failureText_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("timedOut");
        QTest::addColumn<QString>("errorText");
        QTest::addColumn<QString>("expected");
        QTest::newRow("reply") << 200 << false << QString() << QString();
        QTest::newRow("refused reply") << 500 << false << QString("Server error") << QString();
        QTest::newRow("time-out") << 0 << true << QString("Operation canceled") << QString("Time-out");
        QTest::newRow("transport text") << 0 << false << QString("Connection refused") << QString("Connection refused");
        QTest::newRow("no text") << 0 << false << QString() << QString("No reply");
    }
    void failureText()
    {
        QFETCH(int, status);
        QFETCH(bool, timedOut);
        QFETCH(QString, errorText);
        QFETCH(QString, expected);
        HttpResponse r;
        r.status = status;
        r.timedOut = timedOut;
        r.errorText = errorText;
        QCOMPARE(r.failureText(), expected);
        // The two must agree for every row: the failure text is empty exactly when the transport
        // worked.
        QCOMPARE(r.failureText().isEmpty(), r.transportOk());
    }

    void oneManager() { QCOMPARE(Http::manager(), Http::manager()); }

    // Separate managers mean separate connection pools, which stalledPicturesHoldNoDataCall
    // depends on.
    void picturesHaveTheirOwnConnections()
    {
        QCOMPARE(Http::pictureManager(), Http::pictureManager());
        QVERIFY(Http::pictureManager() != Http::manager());
    }

    void getsCarryNoCacheHeaders()
    {
        TinyServer server;
        server.answer(200, "[]");
        const HttpResponse r = QCoro::waitFor(Http::get(server.url("/client/main/get_all.php?offset=0")));
        QCOMPARE(r.status, 200);
        const QByteArray picture = QCoro::waitFor(Http::getPicture(server.url("/images/1.png"))).body;
        QCOMPARE(picture, QByteArray("[]"));
        QCOMPARE(server.requests.size(), 2);
        // The const view keeps the loop from detaching the list. The leading line break in the
        // searches ties each match to the start of a header line.
        for (const QByteArray &request : std::as_const(server.requests)) {
            const QByteArray lower = request.toLower();
            QVERIFY2(!lower.contains("\r\ncache-control:"), request.constData());
            QVERIFY2(!lower.contains("\r\npragma:"), request.constData());
        }
    }

    // Past its cap a body ends the request as a transport failure, announced or not.
    void bodiesAreCapped_data()
    {
        QTest::addColumn<bool>("picture");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("announce");
        QTest::addColumn<bool>("arrives");
        // The 15 MB and 20 MB rows are fixed sizes: lowering the data cap below 15 MB or the
        // picture cap below 20 MB makes them fail. The other rows follow the constants and go over
        // by a single byte.
        const qint64 mb = 1024 * 1024;
        QTest::newRow("data under the cap") << false << 15 * mb << true << true;
        QTest::newRow("data past the cap, announced") << false << Http::DataBodyLimit + 1 << true << false;
        QTest::newRow("data past the cap, not announced") << false << Http::DataBodyLimit + 1 << false << false;
        QTest::newRow("picture past the data cap") << true << 20 * mb << false << true;
        QTest::newRow("picture past its cap, announced") << true << Http::PictureBodyLimit + 1 << true << false;
        QTest::newRow("picture past its cap, not announced") << true << Http::PictureBodyLimit + 1 << false << false;
    }
    void bodiesAreCapped()
    {
        QFETCH(bool, picture);
        QFETCH(qint64, size);
        QFETCH(bool, announce);
        QFETCH(bool, arrives);
        Veltora::Test::DevServerFixture site(false);
        QVERIFY(site.ok());
        const QString path = picture ? QStringLiteral("/images/big.jpg") : QStringLiteral("/client/main/get_all.php");
        site->setFault(path, DevServerFault::huge(size, announce));
        const QUrl url(site.url(path + QStringLiteral("?auth_code=4::secret9")));
        const HttpResponse r = QCoro::waitFor(picture ? Http::getPicture(url) : Http::get(url));
        QCOMPARE(r.transportOk(), arrives);
        // In these rows a transport failure has one cause, so the flag must be the exact opposite
        // of transportOk().
        QCOMPARE(r.tooLarge, !arrives);
        if (arrives) {
            QCOMPARE(r.status, 200);
            QCOMPARE(r.body.size(), size);
        } else {
            // A reply past the cap hands over nothing, neither its status nor the part already
            // read, so a caller cannot take a cut body for a whole one.
            QCOMPARE(r.status, 0);
            QVERIFY(r.body.isEmpty());
            QCOMPARE(r.failureText(), QStringLiteral("Reply too large"));
            QVERIFY(!r.errorText.contains("secret9"));
        }
    }

    void connectionLostMidBodyIsNoReply()
    {
        Veltora::Test::DevServerFixture site(false);
        QVERIFY(site.ok());
        site->setFault(QStringLiteral("/client/main/get_all.php"), DevServerFault::truncate("[{\"id\":\"1\"}"));
        const HttpResponse r = QCoro::waitFor(Http::get(QUrl(site.url("/client/main/get_all.php"))));
        QCOMPARE(r.status, 0);
        QVERIFY(!r.transportOk());
        // The fragment that did arrive is withheld, since a caller could otherwise try to parse
        // half a list.
        QVERIFY(r.body.isEmpty());
        QVERIFY(!r.failureText().isEmpty());
        QVERIFY(!r.timedOut);
    }

    // No byte for the inactivity time-out ends a picture; a slow one that keeps moving does not.
    void picturesEndWhenTheyStall()
    {
        Http::setPictureInactivityTimeoutForTests(300ms);
        Veltora::Test::DevServerFixture site(false);
        QVERIFY(site.ok());
        site->setFault(QStringLiteral("/images/"), DevServerFault::stall());
        const HttpResponse r = QCoro::waitFor(Http::getPicture(QUrl(site.url("/images/avatars/0.png"))));
        // The override is undone before the reply is checked, because a failed check returns from
        // the test at once and would leave the short limit to later tests.
        Http::setPictureInactivityTimeoutForTests({});
        QVERIFY(r.timedOut);
        QCOMPARE(r.failureText(), QStringLiteral("Time-out"));
    }
    void slowPicturesGoOn()
    {
        Http::setPictureInactivityTimeoutForTests(1500ms);
        TinyServer server;
        server.answer(200, QByteArray(60, 'p'));
        server.mode = TinyServer::Mode::Trickle;
        server.trickleMs = 150;
        // The reply is 144 bytes, so each part has 144 / 15 + 1 = 10 bytes and 15 parts are
        // needed. At 150 ms apart they take about 2250 ms, past the 1500 ms limit, while each
        // pause stays far below it.
        server.trickleBytes = server.reply.size() / 15 + 1; // longer in all than the time-out
        const HttpResponse r = QCoro::waitFor(Http::getPicture(server.url("/images/slow.png")));
        Http::setPictureInactivityTimeoutForTests({});
        QVERIFY2(r.transportOk(), qPrintable(r.failureText()));
        QCOMPARE(r.body, QByteArray(60, 'p'));
    }

    void pictureEndsWithItsOwner()
    {
        Veltora::Test::DevServerFixture site(false);
        QVERIFY(site.ok());
        site->setFault(QStringLiteral("/images/"), DevServerFault::stall());
        auto *owner = new QObject;
        auto task = Http::getPicture(QUrl(site.url("/images/avatars/0.png")), owner);
        // Waiting for the journal entry makes sure the owner goes while its request is under way,
        // not before it was sent.
        QTRY_COMPARE(site->journalFor(QStringLiteral("/images/avatars/0.png")).size(), 1);
        QVERIFY(!task.isReady());
        delete owner;
        const HttpResponse r = QCoro::waitFor(std::move(task));
        QVERIFY(!r.transportOk());
        // Losing the owner ends the call as a failure, but it must not be reported as a time-out.
        QVERIFY(!r.timedOut);
    }

    // Stalled pictures, more than the connections Qt opens to one host, hold no data call.
    void stalledPicturesHoldNoDataCall()
    {
        // Held by pointer so that the server can be stopped in the middle of the test, while the
        // picture tasks still exist.
        auto site = std::make_unique<Veltora::Test::DevServerFixture>(false);
        QVERIFY(site->ok());
        site->server().setFault(QStringLiteral("/images/"), DevServerFault::stall());
        std::vector<QCoro::Task<HttpResponse>> pictures;
        for (int i = 0; i < 8; ++i)
            pictures.push_back(Http::getPicture(QUrl(site->url(QStringLiteral("/images/p%1.png").arg(i)))));
        // Eight pictures are asked for but only six are awaited: Qt opens at most six connections
        // to a host, so the other two may still be queued.
        QTRY_VERIFY(site->server().journal().size() >= 6);
        const HttpResponse feed = QCoro::waitFor(Http::get(QUrl(site->url("/client/main/get_all.php?offset=0"))));
        QCOMPARE(feed.status, 200);
        const HttpResponse form = QCoro::waitFor(Http::postForm(QUrl(site->url("/client/main/process_favorites.php")), {}));
        QCOMPARE(form.status, 200);
        // A server that stops cuts its stalled connections: the pictures end.
        site.reset();
        QTRY_VERIFY(std::all_of(pictures.begin(), pictures.end(), [](const auto &t) { return t.isReady(); }));
    }

    // Last, since it ends the calls for the rest of the process: what is still running as the
    // application goes ends as cancelled, and its awaiters run on, instead of waiting for ever;
    // later calls end at once.
    void callsEndWhenTheApplicationGoes()
    {
        Veltora::Test::DevServerFixture site(false);
        QVERIFY(site.ok());
        site->setFault(QStringLiteral("/images/"), DevServerFault::stall());
        site->setFault(QStringLiteral("/client/"), DevServerFault::stall());
        auto picture = Http::getPicture(QUrl(site.url("/images/avatars/0.png")));
        auto data = Http::get(QUrl(site.url("/client/main/get_all.php?offset=0")));
        // Both requests must be at the server first, so that endAll() meets running calls and the
        // count of 2 can be compared again at the end.
        QTRY_COMPARE(site->journal().size(), 2);
        Http::endAll();
        // There is no wait here: endAll() must have finished both tasks by the time it returns.
        QVERIFY(picture.isReady());
        QVERIFY(data.isReady());
        for (const HttpResponse &r : {QCoro::waitFor(std::move(picture)), QCoro::waitFor(std::move(data))}) {
            QVERIFY(!r.transportOk());
            QCOMPARE(r.error, QNetworkReply::OperationCanceledError);
        }
        const HttpResponse later = QCoro::waitFor(Http::get(QUrl(site.url("/client/main/get_all.php?offset=0"))));
        QCOMPARE(later.error, QNetworkReply::OperationCanceledError);
        // The count has not moved, so the later call was refused before it reached the server.
        QCOMPARE(site->journal().size(), 2);
    }
};

// No GUI application is needed, since QImage can be filled and saved without one.
QTEST_GUILESS_MAIN(HttpTest)
#include "tst_http.moc"
