#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QIODevice>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>

namespace Veltora::Data {

// Thrown by BinaryReader when the bytes end early or do not hold what is read.
class BinaryReadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Little-endian integers; texts as a 7-bit encoded UTF-8 byte count, then the bytes.
class BinaryWriter
{
public:
    explicit BinaryWriter(QIODevice *device) : m_device(device) {}
    void writeByte(quint8 v);
    void writeInt32(qint32 v);
    void writeInt64(qint64 v);
    void writeString(const QString &text);
    void write7BitEncodedInt(quint32 v);

private:
    void put(const char *data, qint64 size);
    QIODevice *m_device;
};

class BinaryReader
{
public:
    explicit BinaryReader(QIODevice *device) : m_device(device) {}
    quint8 readByte();
    qint32 readInt32();
    qint64 readInt64();
    QString readString();
    quint32 read7BitEncodedInt();

private:
    QByteArray take(qint64 size);
    QIODevice *m_device;
};

// An object that writes and reads itself.
class IBinarySerializable
{
public:
    virtual ~IBinarySerializable() = default;
    virtual void Write(BinaryWriter &writer) const = 0;
    virtual void Read(BinaryReader &reader) = 0;
};

// One that can also write a reduced form; CacheManager tests for this one.
class IBinarySerializableWithTrimSupport : public virtual IBinarySerializable
{
public:
    virtual void WriteTrimmed(BinaryWriter &writer) const = 0;
};

using StringDictionary = QList<QPair<QString, QString>>; // in enumeration order

class BinarySerializerExtensions
{
public:
    // The generic Write of an object tests for this one (not the one above); an object that
    // should be trimmed on both paths implements both.
    class IBinarySerializableWithTrimSupport : public virtual IBinarySerializable
    {
    public:
        virtual void WriteTrimmed(BinaryWriter &writer) const = 0;
    };

    static void WriteString(BinaryWriter &writer, const QString &text);
    static void WriteList(BinaryWriter &writer, const std::optional<QStringList> &list);
    static void WriteDictionary(BinaryWriter &writer, const std::optional<StringDictionary> &dictionary);
    static void Write(BinaryWriter &writer, const QDateTime &dateTime);
    static QStringList ReadList(BinaryReader &reader);
    static StringDictionary ReadDictionary(BinaryReader &reader);
    static QDateTime ReadDateTime(BinaryReader &reader);

    // A presence byte, then the object (trimmed when asked and supported).
    static void Write(BinaryWriter &writer, const IBinarySerializable *object, bool trim);

    template<class T>
    static std::unique_ptr<T> ReadGeneric(BinaryReader &reader)
    {
        if (reader.readByte() == 0)
            return nullptr;
        auto object = std::make_unique<T>();
        object->Read(reader);
        return object;
    }

    // At most maxCount objects, without presence bytes (no absent elements).
    template<class T>
    static void WriteList(BinaryWriter &writer, const std::optional<QList<T>> &list, int maxCount)
    {
        const int count = list ? std::min<int>(int(list->size()), maxCount) : 0;
        writer.writeInt32(std::max(count, 0));
        for (int i = 0; i < count; ++i)
            (*list)[i].Write(writer);
    }

    template<class T>
    static QList<T> ReadObjectList(BinaryReader &reader)
    {
        QList<T> out;
        const qint32 count = reader.readInt32();
        for (qint32 i = 0; i < count; ++i) {
            T item;
            item.Read(reader);
            out.append(std::move(item));
        }
        return out;
    }

    // 100-nanosecond ticks since 0001-01-01 of a wall-clock date and time.
    static qint64 ticksOf(const QDateTime &dateTime);
    static QDateTime fromTicks(qint64 ticks);
};

// Objects kept in files of the local folder: "CachedDataV2" for cached data, "CachedData"
// for state data, one file per identifier. Every failure is logged and gives false.
class CacheManager
{
public:
    enum class DataType { CachedData = 0, StateData = 1 };

    static void EnsureCacheFolderExists();
    // Throws std::invalid_argument("Unknown data type") for any other value.
    static QString GetFolderNameForDataType(DataType dataType);
    static QString GetFilePath(DataType dataType, const QString &fileId);

    static bool TrySerialize(const IBinarySerializable &obj, DataType dataType, bool trim, const QString &fileId);
    static bool TryDeserialize(IBinarySerializable &obj, DataType dataType, const QString &fileId);
    static QCoro::Task<bool> TrySerializeAsync(const IBinarySerializable &obj, DataType dataType, bool trim, QString fileId);
    static QCoro::Task<bool> TryDeserializeAsync(IBinarySerializable &obj, DataType dataType, QString fileId);
    static QString TrySerializeToString(const IBinarySerializable &obj);
    static bool TryDeserializeFromString(IBinarySerializable &obj, const QString &text);
    static bool TryDelete(DataType dataType, const QString &fileId);
    static bool IsCacheExists(DataType dataType, const QString &fileId);

    static QByteArray StringToAscii(const QString &text);
    static QString AsciiToString(const QByteArray &bytes);

private:
    // The full path inside the local folder; throws for an identifier that would leave its folder.
    static QString absolutePath(DataType dataType, const QString &fileId);
    static void writeObject(BinaryWriter &writer, const IBinarySerializable &obj, bool trim);
    static bool writeFile(const IBinarySerializable &obj, DataType dataType, bool trim, const QString &fileId);
    static void readFile(IBinarySerializable &obj, const QString &path, const QString &fileId);
};

} // namespace Veltora::Data
