#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

namespace Veltora::Data {

// Whole text files directly in one of the application's folders, addressed by
// file name only. A name with a path separator, "..", "." or a NUL is refused
// (reads give nothing, writes do nothing). Failures are never reported.
class UserStorage
{
public:
    enum class Folder { Local, LocalCache, Temporary };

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

    // The full path of a file, or an empty text when the name is refused.
    static QString pathFor(const QString &fileName, Folder folder = Folder::Local);
    static bool isAcceptableFileName(const QString &fileName);
};

} // namespace Veltora::Data
