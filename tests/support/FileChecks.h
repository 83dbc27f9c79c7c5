#pragma once

// What a file under a name holds, and whether the name is a plain file of its own (no link,
// no second name): the checks of the suites on files the application writes.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace Veltora::Test {

inline QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool isOwnFile(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1;
}

} // namespace Veltora::Test
