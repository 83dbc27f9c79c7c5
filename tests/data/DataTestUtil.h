/*
 * Gives the data tests blocking calls, log inspection and ready-made records. The await overloads
 * turn a coroutine into a plain call, so a test can check its result on the next line. logText
 * reads the log file from the local folder, logEntries counts in that text, and clearLog removes
 * the same file. setOnline, signIn and signOut change state shared by the whole process, which
 * lasts until another call replaces it.
 */
#pragma once

// Small helpers shared by the data tests.

#include "data/AppGlobals.h"
#include "data/AppLogs.h"
#include "data/FontHelper.h"
#include "data/CommentsSchema.h"
#include "data/NewsSchema.h"
#include "platform/AppData.h"
#include "platform/ConnectionStatus.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSharedPointer>
#include <QString>

namespace Veltora::Test {

template<class T>
T await(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}

inline void await(QCoro::Task<> &&task)
{
    QCoro::waitFor(std::move(task));
}

inline QString logText()
{
    QFile f(QDir(Platform::AppData::localFolder()).filePath(Data::AppLogs::fileName()));
    // A log that can't be opened reads as a null string, so a test can compare with QString() to
    // say that nothing was logged.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// Entries written under a source ("GetBoth: ..." lines).
inline int logEntries(const QString &source)
{
    const QString text = logText();
    // The source is escaped because it may hold dots, and it must stand at the start of a line.
    // The match ends at the colon and space, so the newline before the next entry is still there
    // for the next match.
    const QRegularExpression re(QStringLiteral("(^|\\n)") + QRegularExpression::escape(source) + QStringLiteral(": "));
    int n = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

inline void clearLog()
{
    QFile::remove(QDir(Platform::AppData::localFolder()).filePath(Data::AppLogs::fileName()));
}

inline void setOnline(bool online)
{
    using Platform::ConnectivityLevel;
    // The outer optional is filled in both cases; offline is an empty inner one. Passing a bare
    // nullopt would empty the outer one instead.
    Platform::ConnectionStatus::setForTests(std::optional<std::optional<ConnectivityLevel>>(
        online ? std::optional<ConnectivityLevel>(ConnectivityLevel::InternetAccess) : std::nullopt));
}

inline QSharedPointer<Data::NewsSchema> news(const QString &pid, const QString &title = QString())
{
    auto n = QSharedPointer<Data::NewsSchema>::create();
    n->setPID(pid);
    // Only a null title gets the default; an empty one that isn't null is kept as given.
    n->setTitle(title.isNull() ? QStringLiteral("Статья ") + pid : title);
    return n;
}

inline QSharedPointer<Data::CommentsSchema> comment(const QString &cid)
{
    auto c = QSharedPointer<Data::CommentsSchema>::create();
    c->setComID(cid);
    c->setComContent(QStringLiteral("Комментарий ") + cid);
    return c;
}

inline void signIn(const QString &id, const QString &password, Data::UserType type = Data::UserType::Customer)
{
    Data::CurrentUser u;
    u.ID = id;
    u.Password = password;
    u.Name = QStringLiteral("Тест");
    u.UserType = type;
    Data::AppGlobals::Current().setCurrentUser(u);
}

inline void signOut()
{
    Data::AppGlobals::Current().setCurrentUser(std::nullopt);
}

} // namespace Veltora::Test
