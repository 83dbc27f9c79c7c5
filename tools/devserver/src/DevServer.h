#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace Veltora {

// One request as the server saw it.
struct DevServerJournalEntry
{
    QString method;                          // "GET", "POST"
    QString path;                            // "/client/get_all.php"
    QString query;                           // raw query, without "?"
    QList<QPair<QString, QString>> query_items; // decoded query pairs in order
    QList<QPair<QString, QString>> form;     // decoded form (or multipart text) fields in order
    QByteArray body;                         // raw body
    QByteArray contentType;
    int status = 0;                          // status answered (0 = connection dropped)

    QString formValue(const QString &name) const;
    QString queryValue(const QString &name) const;
};

// A misbehaviour for one path ("/client/get_all.php"). Applies to the next `times` requests
// (-1 = every request until cleared).
struct DevServerFault
{
    enum class Kind {
        Status,       // answer `status` with `body` (default: empty)
        NotJson,      // 200 with a body that is not JSON (`body`, default "<html>oops</html>")
        WrongType,    // normal answer with field `field` replaced by `value` (a JSON literal, default "{}")
        Delay,        // normal answer after `delayMs`
        Drop,         // close the connection without an answer
        Body,         // 200 with exactly `body`
    };
    Kind kind = Kind::Status;
    int status = 500;
    QByteArray body;
    QString field;
    QByteArray value;
    int delayMs = 0;
    int times = 1;

    static DevServerFault httpStatus(int status, QByteArray body = {}, int times = 1);
    static DevServerFault notJson(QByteArray body = "<html>oops</html>", int times = 1);
    static DevServerFault wrongType(QString field, QByteArray jsonValue = "{}", int times = 1);
    static DevServerFault delay(int ms, int times = 1);
    static DevServerFault drop(int times = 1);
    static DevServerFault rawBody(QByteArray body, int times = 1);
};

struct DevServerAccount
{
    QString uid;
    QString name;
    QString password;  // fixture data from the sample files
    QString email;
    bool moderator = false;
};

class DevServerPrivate;

// The stand-in for the site's server, bound to 127.0.0.1 only. The HTTP server lives on its
// own thread so delayed answers never block the caller's event loop; every accessor is
// thread-safe.
class DevServer : public QObject
{
    Q_OBJECT
public:
    using JournalEntry = DevServerJournalEntry;
    using Fault = DevServerFault;
    using TestAccount = DevServerAccount;

    explicit DevServer(const QString &dataDir = QString(VELTORA_DEVSERVER_DATA_DIR), QObject *parent = nullptr);
    ~DevServer() override;

    quint16 listen(quint16 port = 0);  // returns the port, 0 on failure
    quint16 port() const;
    QString baseUrl() const;           // "http://127.0.0.1:PORT"

    QList<JournalEntry> journal() const;
    QList<JournalEntry> journalFor(const QString &path) const;
    void clearJournal();

    void setFault(const QString &path, const Fault &fault);
    void clearFaults();

    void reset();  // state back to the sample data, journal and faults cleared
    void setLogging(bool on);  // one line per request on stdout

    TestAccount customer() const;
    TestAccount moderator() const;
    QList<TestAccount> accounts() const;
    // The token a logged-in client holds: login answers it; auth_code = uid + "::" + token.
    QString tokenFor(const QString &uid) const;
    QString authCodeFor(const QString &uid) const;

    // Sample-data facts tests rely on.
    int articleCount() const;
    int pageSize() const;  // items per feed page

signals:
    void requestServed(const QString &method, const QString &path);

private:
    std::unique_ptr<DevServerPrivate> d;
};

} // namespace Veltora

// Short names for tests.
using DevServer = Veltora::DevServer;
using DevServerFault = Veltora::DevServerFault;
using DevServerJournalEntry = Veltora::DevServerJournalEntry;
