#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <optional>

namespace Veltora::Data {

// Whole text files directly in one of the application's folders, addressed by
// file name only. A name with a path separator, "..", "." or a NUL is refused
// (reads give nothing, writes do nothing). Failures are never reported.
//
// Whatever else sits under such a name is never trusted: a read takes only a regular file
// that has no other name (not a link, a pipe or a device) and holds at most MaxReadBytes;
// a write puts a new file in place of the name's entry, so a link there is replaced and the
// file it pointed to is left alone.
class UserStorage
{
public:
    enum class Folder { Local, LocalCache, Temporary };

    // What a read takes in at most; a larger file is refused whole (and is not written).
    static constexpr qint64 MaxReadBytes = 16 * 1024 * 1024;

    static QCoro::Task<std::optional<QString>> ReadTextFromFile(QString fileName, Folder folder = Folder::Local);
    static QCoro::Task<> WriteText(QString fileName, QString content, Folder folder = Folder::Local);
    static QCoro::Task<> AppendLineToFile(QString fileName, QString line, Folder folder = Folder::Local);
    static QCoro::Task<> DeleteFileIfExists(QString fileName, Folder folder = Folder::Local);

    // The same operations done at once, for callers that cannot await
    // (any thread). Appends and writes are serialised within the process.
    static std::optional<QString> readTextSync(const QString &fileName, Folder folder = Folder::Local);
    static bool writeTextSync(const QString &fileName, const QString &content, Folder folder = Folder::Local);
    static bool appendLineSync(const QString &fileName, const QString &line, Folder folder = Folder::Local);
    static bool deleteFileSync(const QString &fileName, Folder folder = Folder::Local);

    // The same rules for a path the caller built inside one of the application's folders
    // (any thread; nothing for a refused or missing file, false when nothing was written).
    static std::optional<QByteArray> readFileAt(const QString &path, qint64 maxBytes = MaxReadBytes);
    static bool replaceFileAt(const QString &path, const QByteArray &bytes);

    // The full path of a file, or an empty text when the name is refused.
    static QString pathFor(const QString &fileName, Folder folder = Folder::Local);
    static bool isAcceptableFileName(const QString &fileName);
};

} // namespace Veltora::Data
