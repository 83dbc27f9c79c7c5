/*
 * Reads, replaces, appends to and deletes text files that sit directly in an application folder.
 * The Task methods are thin wrappers over the Sync ones, and those that change a file drop the
 * bool result. Each Sync method first asks pathFor, whose empty answer for a refused name stops it
 * before the disk is touched. Changes then take g_writeMutex, while reads take no lock.
 */
#include "UserStorage.h"

#include "platform/AppData.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>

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

} // namespace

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
    const QString path = pathFor(fileName, folder);
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = file.readAll();
    // readAll() hands back what it got even when reading broke off, so without this check a
    // partial text would pass for the whole one.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return QString::fromUtf8(data);
}

bool UserStorage::writeTextSync(const QString &fileName, const QString &content, Folder folder)
{
    const QString path = pathFor(fileName, folder);
    if (path.isEmpty())
        return false;
    // The mutex is not recursive: code that holds it must not call another method that changes
    // files.
    QMutexLocker lock(&g_writeMutex);
    // Written beside and moved over, so a reader never sees half a file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(content.toUtf8());
    // commit() also fails when an earlier write failed and then leaves the old file in place,
    // which is why the result of write() is not tested.
    return file.commit();
}

bool UserStorage::appendLineSync(const QString &fileName, const QString &line, Folder folder)
{
    const QString path = pathFor(fileName, folder);
    if (path.isEmpty())
        return false;
    const QByteArray data = (line + QStringLiteral("\r\n")).toUtf8();
    QMutexLocker lock(&g_writeMutex);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    // One write per line: with O_APPEND another process's lines stay whole too.
    const bool ok = file.write(data) == data.size();
    file.close();
    // close() flushes what is still buffered, so the error state is looked at after it.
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
