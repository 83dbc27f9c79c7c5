/*
 * Turns objects into bytes and back, and keeps those bytes in files of the local folder or in a
 * text. The writer and reader move single values over a QIODevice, the extensions build lists,
 * dictionaries, dates and optional objects from them, and CacheManager passes a whole object
 * through a memory buffer. The format holds no field names or type tags, so an object's Read must
 * ask for the same values in the same order as its Write gave them. The lower layers report
 * failure by throwing; the Try methods catch std::exception, log it and return a failure value.
 */
#include "BinaryCache.h"

#include "AppLogs.h"
#include "UserStorage.h"
#include "platform/AppData.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <algorithm>

namespace Veltora::Data {

// ---- writer and reader ----

void BinaryWriter::put(const char *data, qint64 size)
{
    // A short write counts as a failure too, so a caller that gets past this line knows that the
    // device took all the bytes.
    if (m_device->write(data, size) != size)
        throw std::runtime_error("write failed");
}

void BinaryWriter::writeByte(quint8 v)
{
    const char c = char(v);
    put(&c, 1);
}

// The byte order is fixed, whatever the machine: 1 is stored as 01 00 00 00. readInt32 relies on
// it.
void BinaryWriter::writeInt32(qint32 v)
{
    char bytes[4];
    qToLittleEndian(v, bytes);
    put(bytes, 4);
}

void BinaryWriter::writeInt64(qint64 v)
{
    char bytes[8];
    qToLittleEndian(v, bytes);
    put(bytes, 8);
}

// Seven bits per byte, lowest group first; the high bit says that another byte follows. 300
// (0x12C) gives 0xAC, then 0x02. Values below 128 take one byte.
void BinaryWriter::write7BitEncodedInt(quint32 v)
{
    while (v >= 0x80) {
        writeByte(quint8(v | 0x80));
        v >>= 7;
    }
    writeByte(quint8(v));
}

void BinaryWriter::writeString(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // The count is in UTF-8 bytes, not in characters: a text of one "é" is stored as 2 and two
    // bytes.
    write7BitEncodedInt(quint32(utf8.size()));
    put(utf8.constData(), utf8.size());
}

// All or nothing: QIODevice::read may return fewer bytes at the end of the data, and the size
// check turns that into a BinaryReadError, so the read methods never decode a partial value.
QByteArray BinaryReader::take(qint64 size)
{
    if (size < 0)
        throw BinaryReadError("negative length");
    QByteArray out = m_device->read(size);
    if (out.size() != size)
        throw BinaryReadError("unexpected end of data");
    return out;
}

quint8 BinaryReader::readByte()
{
    return quint8(take(1).at(0));
}

qint32 BinaryReader::readInt32()
{
    // The array returned by take lives until the end of the full expression, so the pointer into
    // it is still valid while the value is decoded.
    return qFromLittleEndian<qint32>(take(4).constData());
}

qint64 BinaryReader::readInt64()
{
    return qFromLittleEndian<qint64>(take(8).constData());
}

quint32 BinaryReader::read7BitEncodedInt()
{
    quint32 value = 0;
    // Shifts 0, 7, 14, 21 and 28 allow five bytes, enough for 32 bits. If the fifth still has its
    // high bit set, the loop ends and the length is refused. 0xAC 0x02 gives 44 + (2 << 7) = 300.
    for (int shift = 0; shift < 35; shift += 7) {
        const quint8 b = readByte();
        value |= quint32(b & 0x7F) << shift;
        if (!(b & 0x80))
            return value;
    }
    throw BinaryReadError("bad 7-bit encoded length");
}

QString BinaryReader::readString()
{
    const quint32 size = read7BitEncodedInt();
    // A length beyond what is left cannot be real; refuse before allocating it.
    if (qint64(size) > m_device->bytesAvailable() && !m_device->isSequential())
        throw BinaryReadError("text longer than the data");
    return QString::fromUtf8(take(qint64(size)));
}

// ---- encodings ----

void BinarySerializerExtensions::WriteString(BinaryWriter &writer, const QString &text)
{
    writer.writeString(text.isNull() ? QStringLiteral("") : text);
}

// An absent list is written as count 0, just like an empty one, so ReadList gives back an empty
// list for both.
void BinarySerializerExtensions::WriteList(BinaryWriter &writer, const std::optional<QStringList> &list)
{
    writer.writeInt32(list ? qint32(list->size()) : 0);
    if (list) {
        for (const QString &s : *list)
            writer.writeString(s);
    }
}

// Pairs go out in list order, each key before its value. Keys must be unique, because
// ReadDictionary refuses a repeated one.
void BinarySerializerExtensions::WriteDictionary(BinaryWriter &writer, const std::optional<StringDictionary> &dictionary)
{
    writer.writeInt32(dictionary ? qint32(dictionary->size()) : 0);
    if (dictionary) {
        for (const auto &[key, value] : *dictionary) {
            writer.writeString(key);
            writer.writeString(value);
        }
    }
}

qint64 BinarySerializerExtensions::ticksOf(const QDateTime &dateTime)
{
    // The wall-clock reading, whatever the time zone (as the ticks of an unspecified kind).
    const QDateTime wall(dateTime.date(), dateTime.time(), Qt::UTC);
    constexpr qint64 ticksAtUnixEpoch = 621355968000000000LL;
    // One millisecond is 10000 ticks of 100 ns. A reading of 1970-01-01 00:00:00.001 gives
    // 621355968000010000.
    return wall.toMSecsSinceEpoch() * 10000 + ticksAtUnixEpoch;
}

// Reverses ticksOf: the UTC value serves only to split the count into date and time, which are
// then labelled local without conversion. A time stored as 12:00 therefore reads as 12:00 in
// another zone as well. Ticks below a millisecond are dropped by the division.
QDateTime BinarySerializerExtensions::fromTicks(qint64 ticks)
{
    constexpr qint64 ticksAtUnixEpoch = 621355968000000000LL;
    const qint64 ms = (ticks - ticksAtUnixEpoch) / 10000;
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    return QDateTime(utc.date(), utc.time(), Qt::LocalTime);
}

void BinarySerializerExtensions::Write(BinaryWriter &writer, const QDateTime &dateTime)
{
    writer.writeInt64(ticksOf(dateTime));
}

QStringList BinarySerializerExtensions::ReadList(BinaryReader &reader)
{
    QStringList out;
    const qint32 count = reader.readInt32();
    // A zero or negative count gives an empty list. A count larger than the data ends in a
    // BinaryReadError, since each text needs at least its length byte.
    for (qint32 i = 0; i < count; ++i)
        out.append(reader.readString());
    return out;
}

StringDictionary BinarySerializerExtensions::ReadDictionary(BinaryReader &reader)
{
    StringDictionary out;
    const qint32 count = reader.readInt32();
    for (qint32 i = 0; i < count; ++i) {
        const QString key = reader.readString();
        const QString value = reader.readString();
        // Linear search, because the dictionary is a list of pairs that keeps its order; the cost
        // grows with the square of the count.
        if (std::any_of(out.cbegin(), out.cend(), [&key](const auto &p) { return p.first == key; }))
            throw BinaryReadError("repeated key in dictionary");
        out.append({key, value});
    }
    return out;
}

QDateTime BinarySerializerExtensions::ReadDateTime(BinaryReader &reader)
{
    return fromTicks(reader.readInt64());
}

// The leading byte lets ReadGeneric tell an absent object (0, nothing follows) from a present one
// (1, then its data). It does not record whether the trimmed form was written, so the object's
// Read has to cope with either.
void BinarySerializerExtensions::Write(BinaryWriter &writer, const IBinarySerializable *object, bool trim)
{
    if (!object) {
        writer.writeByte(0);
        return;
    }
    writer.writeByte(1);
    const auto *trimmable = dynamic_cast<const BinarySerializerExtensions::IBinarySerializableWithTrimSupport *>(object);
    if (trim && trimmable)
        trimmable->WriteTrimmed(writer);
    else
        object->Write(writer);
}

// ---- cache manager ----

namespace {
const char *kCacheFolder = "CachedDataV2";
const char *kStateFolder = "CachedData";

// Keeps an identifier to a single name inside its folder. The test for ".." is on the whole text,
// so "a..b" is refused too, and "." is refused because it names the folder itself.
bool isSafeId(const QString &id)
{
    return !id.isEmpty() && !id.contains(u'/') && !id.contains(u'\\') && !id.contains(QLatin1String(".."))
        && !id.contains(QChar(0)) && id != QLatin1String(".");
}

void logFailure(const char *source, const std::exception &e)
{
    AppLogs::WriteError(QString::fromLatin1(source), e);
}
} // namespace

void CacheManager::EnsureCacheFolderExists()
{
    QDir local(Platform::AppData::localFolder());
    local.mkpath(QString::fromLatin1(kCacheFolder));
    local.mkpath(QString::fromLatin1(kStateFolder));
}

QString CacheManager::GetFolderNameForDataType(DataType dataType)
{
    switch (dataType) {
    case DataType::CachedData:
        return QString::fromLatin1(kCacheFolder);
    case DataType::StateData:
        return QString::fromLatin1(kStateFolder);
    }
    throw std::invalid_argument("Unknown data type");
}

// Builds the path relative to the local folder and does not check the identifier; absolutePath
// does that before it calls this.
QString CacheManager::GetFilePath(DataType dataType, const QString &fileId)
{
    return GetFolderNameForDataType(dataType) + u'/' + fileId;
}

// Throws before it touches the disk when the identifier is refused, so callers run it inside their
// try block. Even a mere existence test creates the two folders through this call.
QString CacheManager::absolutePath(DataType dataType, const QString &fileId)
{
    if (!isSafeId(fileId))
        throw std::invalid_argument("File identifier must not leave its folder");
    // The folders are made on first use (the root may change between tests).
    EnsureCacheFolderExists();
    return QDir(Platform::AppData::localFolder()).filePath(GetFilePath(dataType, fileId));
}

void CacheManager::writeObject(BinaryWriter &writer, const IBinarySerializable &obj, bool trim)
{
    // The unqualified name means the namespace's interface here, not the one nested in
    // BinarySerializerExtensions. An object that implements only the nested one is written in
    // full.
    const auto *trimmable = dynamic_cast<const IBinarySerializableWithTrimSupport *>(&obj);
    if (trim && trimmable)
        trimmable->WriteTrimmed(writer);
    else
        obj.Write(writer);
}

// Fills obj in place. When Read throws midway, obj may hold a mix of old and new values, so a
// caller that gets false should not use it.
void CacheManager::readFile(IBinarySerializable &obj, const QString &path, const QString &fileId)
{
    // Only the name's own file, of a size a cache file can have.
    std::optional<QByteArray> bytes = UserStorage::readFileAt(path);
    if (!bytes)
        throw std::runtime_error("The system cannot find the file specified: " + fileId.toStdString());
    // QBuffer works on this array without copying it, so bytes must outlive buffer; the order of
    // declaration ensures that.
    QBuffer buffer(&*bytes);
    buffer.open(QIODevice::ReadOnly);
    BinaryReader reader(&buffer);
    obj.Read(reader);
}

// Returns true or throws. The object is serialised completely in memory first, so an exception
// from its Write leaves the stored file untouched.
bool CacheManager::writeFile(const IBinarySerializable &obj, DataType dataType, bool trim, const QString &fileId)
{
    const QString path = absolutePath(dataType, fileId);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    BinaryWriter writer(&buffer);
    writeObject(writer, obj, trim);
    // Written aside and renamed into place: a failed write leaves the earlier file whole, and
    // a link under the name is replaced, not written through.
    if (!UserStorage::replaceFileAt(path, buffer.data()))
        throw std::runtime_error("could not write " + fileId.toStdString());
    return true;
}

bool CacheManager::TrySerialize(const IBinarySerializable &obj, DataType dataType, bool trim, const QString &fileId)
{
    try {
        return writeFile(obj, dataType, trim, fileId);
    } catch (const std::exception &e) {
        logFailure("CacheManager.TrySerialize failed.", e);
        return false;
    }
}

bool CacheManager::TryDeserialize(IBinarySerializable &obj, DataType dataType, const QString &fileId)
{
    try {
        const QString path = absolutePath(dataType, fileId);
        // A missing file is an ordinary miss here: false without a log entry, unlike in
        // TryDeserializeAsync.
        if (!QFile::exists(path))
            return false;
        readFile(obj, path, fileId);
        return true;
    } catch (const std::exception &e) {
        logFailure("CacheManager.TryDeserialize failed.", e);
        return false;
    }
}

// Nothing in the body is awaited, and a QCoro task starts at once, so the write is finished by the
// time the caller receives the task. It blocks the calling thread just as TrySerialize does.
QCoro::Task<bool> CacheManager::TrySerializeAsync(const IBinarySerializable &obj, DataType dataType, bool trim, QString fileId)
{
    try {
        co_return writeFile(obj, dataType, trim, fileId);
    } catch (const std::exception &e) {
        logFailure("CacheManager.TrySerializeAsync failed.", e);
        co_return false;
    }
}

QCoro::Task<bool> CacheManager::TryDeserializeAsync(IBinarySerializable &obj, DataType dataType, QString fileId)
{
    try {
        // Opened directly: a missing file is a failure here.
        readFile(obj, absolutePath(dataType, fileId), fileId);
        co_return true;
    } catch (const std::exception &e) {
        logFailure("CacheManager.TryDeserializeAsync failed.", e);
        co_return false;
    }
}

// Always writes the full form, then maps each byte to one character so that binary data fits in a
// QString. TryDeserializeFromString reverses both steps.
QString CacheManager::TrySerializeToString(const IBinarySerializable &obj)
{
    try {
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        BinaryWriter writer(&buffer);
        obj.Write(writer);
        return AsciiToString(buffer.data());
    } catch (const std::exception &e) {
        logFailure("TrySerializeToString.TryDeserialize failed.", e);
        return QStringLiteral("");
    }
}

bool CacheManager::TryDeserializeFromString(IBinarySerializable &obj, const QString &text)
{
    try {
        QByteArray bytes = StringToAscii(text);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        BinaryReader reader(&buffer);
        obj.Read(reader);
        return true;
    } catch (const std::exception &e) {
        logFailure("TrySerializeToString.TryDeserialize failed.", e);
        return false;
    }
}

bool CacheManager::TryDelete(DataType dataType, const QString &fileId)
{
    try {
        const QString path = absolutePath(dataType, fileId);
        if (!QFile::exists(path))
            return false;
        // A file that exists but cannot be removed is thrown, and so logged; a file that is not
        // there gives a silent false above.
        if (!QFile::remove(path))
            throw std::runtime_error("could not delete " + fileId.toStdString());
        return true;
    } catch (const std::exception &e) {
        logFailure("CacheManager.TryDelete failed.", e);
        return false;
    }
}

bool CacheManager::IsCacheExists(DataType dataType, const QString &fileId)
{
    try {
        return QFile::exists(absolutePath(dataType, fileId));
    } catch (const std::exception &e) {
        logFailure("CacheManager.IsCacheExists failed.", e);
        return false;
    }
}

// One byte per character, for codes 0 to 255; a higher one such as U+20AC becomes '?'. Text made
// by AsciiToString stays within that range and comes back unchanged.
QByteArray CacheManager::StringToAscii(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text)
        out.append(c.unicode() > 255 ? '?' : char(c.unicode()));
    return out;
}

QString CacheManager::AsciiToString(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char b : bytes)
        out.append(QChar(uchar(b)));
    return out;
}

} // namespace Veltora::Data
