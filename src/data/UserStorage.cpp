#include "UserStorage.h"

#include "platform/AppData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QTemporaryFile>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Veltora::Data {

using Platform::AppData;

namespace {

// Appends and replacements of one process never interleave.
QMutex g_writeMutex;

QString folderPath(UserStorage::Folder folder)
{
    switch (folder) {
    case UserStorage::Folder::LocalCache:
        return AppData::localCacheFolder();
    case UserStorage::Folder::Temporary:
        return AppData::temporaryFolder();
    // Local shares the return below the switch, which also serves a value outside the enum.
    case UserStorage::Folder::Local:
        break;
    }
    return AppData::localFolder();
}

// Opens the name's own entry, never what a link there points to; O_NONBLOCK keeps a pipe
// planted under the name from holding the open. -1 when it is not a regular file with this
// one name.
int openOwnFile(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

std::optional<QByteArray> UserStorage::readFileAt(const QString &path, qint64 maxBytes)
{
    if (path.isEmpty())
        return std::nullopt;
    const int fd = openOwnFile(path, O_RDONLY);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size > maxBytes) {
        ::close(fd);
        return std::nullopt;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    // One byte more than allowed tells a file that grew after the check.
    const QByteArray data = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError || data.size() > maxBytes)
        return std::nullopt;
    return data;
}

bool UserStorage::replaceFileAt(const QString &path, const QByteArray &bytes)
{
    if (path.isEmpty() || bytes.size() > MaxReadBytes)
        return false;
    const QFileInfo target(path);
    if (!QDir().mkpath(target.absolutePath()))
        return false;
    // Written aside and renamed over the name: a reader never sees half a file, and the
    // rename replaces whatever entry had the name (a link is not followed).
    QTemporaryFile file(target.absolutePath() + QLatin1Char('/') + target.fileName() + QStringLiteral(".XXXXXX"));
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0)
        return false;
    file.close();
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return false;
    file.setAutoRemove(false);
    return true;
}

// The ".." test is a plain substring search, so "a..b" is refused as well.
bool UserStorage::isAcceptableFileName(const QString &fileName)
{
    if (fileName.isEmpty() || fileName == QLatin1String("."))
        return false;
    // A name never leaves the folder.
    return !fileName.contains(QLatin1Char('/')) && !fileName.contains(QLatin1Char('\\'))
        && !fileName.contains(QLatin1String("..")) && !fileName.contains(QChar(0));
}

QString UserStorage::pathFor(const QString &fileName, Folder folder)
{
    if (!isAcceptableFileName(fileName))
        return {};
    return folderPath(folder) + QLatin1Char('/') + fileName;
}

std::optional<QString> UserStorage::readTextSync(const QString &fileName, Folder folder)
{
    const std::optional<QByteArray> data = readFileAt(pathFor(fileName, folder));
    if (!data)
        return std::nullopt;
    return QString::fromUtf8(*data);
}

bool UserStorage::writeTextSync(const QString &fileName, const QString &content, Folder folder)
{
    const QString path = pathFor(fileName, folder);
    if (path.isEmpty())
        return false;
    QMutexLocker lock(&g_writeMutex);
    return replaceFileAt(path, content.toUtf8());
}

bool UserStorage::appendLineSync(const QString &fileName, const QString &line, Folder folder)
{
    const QString path = pathFor(fileName, folder);
    if (path.isEmpty())
        return false;
    const QByteArray data = (line + QStringLiteral("\r\n")).toUtf8();
    QMutexLocker lock(&g_writeMutex);
    // Appended only to the name's own file: a link there would carry the lines elsewhere.
    const int fd = openOwnFile(path, O_WRONLY | O_APPEND | O_CREAT);
    if (fd < 0)
        return false;
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    // One write per line: with O_APPEND another process's lines stay whole too.
    const bool ok = file.write(data) == data.size();
    file.close();
    return ok && file.error() == QFileDevice::NoError;
}

bool UserStorage::deleteFileSync(const QString &fileName, Folder folder)
{
    const QString path = pathFor(fileName, folder);
    if (path.isEmpty())
        return false;
    QMutexLocker lock(&g_writeMutex);
    // False also when there was no such file.
    return QFile::remove(path);
}

QCoro::Task<std::optional<QString>> UserStorage::ReadTextFromFile(QString fileName, Folder folder)
{
    // Nothing is awaited, so the file work runs on the calling thread and blocks it.
    co_return readTextSync(fileName, folder);
}

QCoro::Task<> UserStorage::WriteText(QString fileName, QString content, Folder folder)
{
    writeTextSync(fileName, content, folder);
    co_return;
}

QCoro::Task<> UserStorage::AppendLineToFile(QString fileName, QString line, Folder folder)
{
    appendLineSync(fileName, line, folder);
    co_return;
}

QCoro::Task<> UserStorage::DeleteFileIfExists(QString fileName, Folder folder)
{
    deleteFileSync(fileName, folder);
    co_return;
}

} // namespace Veltora::Data
