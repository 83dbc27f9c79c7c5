#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>

namespace Veltora {

// One file part of a multipart request.
struct DevServerFilePart
{
    QString name;         // part name, e.g. "file0"
    QString fileName;     // file name the client gave
    QByteArray contentType;
    QByteArray data;
};

// One request as the server saw it.
struct DevServerJournalEntry
{
    QString method;                              // "GET", "POST"
    QString path;                                // "/client/main/get_all.php"
    QString query;                               // raw query as sent, without "?"
    QList<QPair<QString, QString>> queryItems;   // decoded query pairs in order
    QList<QPair<QString, QString>> form;         // decoded form fields (or multipart text parts) in order
    QList<DevServerFilePart> files;              // multipart file parts in order
    QByteArray body;                             // raw body
    QByteArray contentType;
    int status = 0;                              // status answered (0 = connection dropped)

    QString formValue(const QString &name) const;   // null when absent
    QString queryValue(const QString &name) const;  // null when absent
    bool hasForm(const QString &name) const;
    bool hasQuery(const QString &name) const;
    QStringList formNames() const;
};

// One toast the server sent to a registered push channel.
struct DevServerPush
{
    QString uid;          // the addressee
    QString endpoint;     // the channel address it went to
    QByteArray payload;   // the toast's XML
    int status = 0;       // what the endpoint answered (0 = no answer)
};

// A misbehaviour for one path ("/client/main/get_all.php", "*" for every path, or a path
// ending in "/" for every path below it, e.g. "/images/").
// It applies to the next `times` requests of that path (-1 = until cleared).
// Status, NotJson, Body and Drop answer without running the script (no state change);
// WrongType, Delay and LostAnswer run it.
struct DevServerFault
{
    enum class Kind {
        Status,     // answer `status` with `body` (default empty)
        NotJson,    // 200 with a body that is not JSON
        WrongType,  // the normal JSON answer with every key `field` set to `value` (a JSON literal)
        Delay,      // the normal answer after `delayMs`, without blocking other requests
        Drop,       // close the connection without an answer
        Body,       // 200 with exactly `body`
        Stall,      // never answers; the connection stays open until the server stops (then it is cut)
        Huge,       // 200 with `size` bytes, the length announced or (announce false) not
        Truncate,   // 200 announcing twice the length of `body`, then `body` and a hang-up
        LostAnswer, // runs the script (its change stays), then closes the connection without an answer
    };
    Kind kind = Kind::Status;
    int status = 500;
    QByteArray body;
    QString field;
    QByteArray value;
    int delayMs = 0;
    qint64 size = 0;
    bool announce = true;
    int times = 1;

    static DevServerFault httpStatus(int status, QByteArray body = {}, int times = 1);
    static DevServerFault notJson(QByteArray body = "<html><body>Internal error</body></html>", int times = 1);
    static DevServerFault wrongType(QString field, QByteArray jsonValue = "{}", int times = 1);
    static DevServerFault delay(int ms, int times = 1);
    static DevServerFault drop(int times = 1);
    static DevServerFault rawBody(QByteArray body, int times = 1);
    static DevServerFault stall(int times = -1);
    static DevServerFault huge(qint64 size, bool announce = true, int times = 1);
    static DevServerFault truncate(QByteArray body, int times = 1);
    static DevServerFault lostAnswer(int times = 1);
};

// A sample account. The password and token are fixture data of the sample files.
struct DevServerAccount
{
    QString uid;
    QString login;
    QString email;
    QString name;       // display name
    QString password;   // what the login form takes
    QString token;      // what the login answers after "uid::"; the client sends it as its password
    bool moderator = false;

    QString authCode() const { return uid + QStringLiteral("::") + token; }
};

class DevServerPrivate;

// The stand-in for the site's server, bound to 127.0.0.1 only. The HTTP side runs on its own
// thread, so a delayed answer never blocks the caller's event loop; every method is thread-safe.
class DevServer : public QObject
{
    Q_OBJECT
public:
    using JournalEntry = DevServerJournalEntry;
    using Fault = DevServerFault;
    using TestAccount = DevServerAccount;
    using FilePart = DevServerFilePart;

    explicit DevServer(const QString &dataDir = QString(VELTORA_DEVSERVER_DATA_DIR), QObject *parent = nullptr);
    ~DevServer() override;

    quint16 listen(quint16 port = 0);  // 127.0.0.1 only; returns the port, 0 on failure
    quint16 port() const;
    QString baseUrl() const;           // "http://127.0.0.1:PORT"
    QString url(const QString &pathAndQuery) const;  // baseUrl() + pathAndQuery

    QList<JournalEntry> journal() const;
    QList<JournalEntry> journalFor(const QString &path) const;
    void clearJournal();

    // Toasts sent so far (and their answers); sendReplyToast sends one about the newest reply to
    // the user's comments to the user's registered channel, false when there is none.
    QList<DevServerPush> pushes() const;
    bool sendReplyToast(const QString &uid);

    void setFault(const QString &path, const Fault &fault);
    void clearFaults();

    void reset();  // state back to the sample data; journal and faults cleared
    void setLogging(bool on);  // one line per request on stdout, credentials masked
    bool dataLoaded() const;   // false when the sample data could not be read

    TestAccount customer() const;   // an ordinary user with comments, replies and favourites
    TestAccount moderator() const;  // may delete comments
    QList<TestAccount> accounts() const;

    // Sample-data facts tests rely on.
    int articleCount() const;
    static constexpr int feedPageSize = 20;   // articles a feed page holds
    QStringList articleIds() const;           // newest first, as the feed lists them
    QStringList commentIds(const QString &pid) const;  // in display order
    int unreadReplies(const QString &uid) const;
    QStringList favoriteIds(const QString &uid) const;

signals:
    void requestServed(const QString &method, const QString &path, int status);
    void pushSent(const QString &uid, int status);

private:
    std::unique_ptr<DevServerPrivate> d;
};

} // namespace Veltora

// Short names for tests.
using DevServer = Veltora::DevServer;
using DevServerFault = Veltora::DevServerFault;
using DevServerJournalEntry = Veltora::DevServerJournalEntry;
