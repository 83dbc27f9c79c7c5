#pragma once

// The one reader/writer between the server's JSON and our records.
//
// A record is a Q_GADGET (value type) or a QObject (view record) whose
// Q_PROPERTYs carry exactly the names of the JSON keys. Nothing is parsed by
// hand: the meta-object says which keys exist and what type each has.
//
// Reading rules:
//  - a key is matched to a property by its exact name, failing that ignoring
//    case; keys the record does not declare are ignored; key order is free;
//  - a missing key leaves the property at its default (whatever the record's
//    constructor set);
//  - QString: a JSON string, or a JSON number held as its decimal text; JSON
//    null leaves it null; any other JSON type fails the reading;
//  - int / qint64: a JSON number with an integral value in range, or a string
//    holding a decimal integer; null, "", "abc", 1.5, true fail the reading;
//  - bool: JSON true/false; double: any JSON number;
//  - a nested Q_GADGET: a JSON object (null leaves it at its default);
//  - QList<T>: a JSON array, in array order; null leaves it as it was; a null
//    element is skipped; an element of the wrong type fails the reading;
//  - Json::List<T> (= std::optional<QList<T>>): the same, but a missing key
//    or null gives "no list" (nullopt), which is not the same as an empty
//    list. Its element type must be declared once with VELTORA_JSON_LIST(T)
//    at namespace scope after T (see ServerRecords.h).
// Any failure makes the whole reading fail (std::nullopt / false).
//
// A gadget whose properties use MEMBER needs operator== (moc compares before
// writing); `bool operator==(const T &) const = default;` serves.
//
// Writing writes every property that can be read back (QObject's own
// objectName is left out): a null QString and an absent list are written as
// JSON null, so that reading the output gives the same record.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace Veltora::Data::Json {

template<class T>
using List = std::optional<QList<T>>;

// ---- type-erased core (works on any meta-object) ----

// Fills the gadget at `gadget` (of meta-object mo) from obj. On failure the
// gadget may be partly filled; error (if given) says which key failed.
bool readGadget(const QMetaObject *mo, void *gadget, const QJsonObject &obj, QString *error = nullptr);
QJsonObject writeGadget(const QMetaObject *mo, const void *gadget);

// Fills a QObject's properties (view records). Writes only properties that
// the JSON holds; on failure nothing is written to the object.
bool readInto(QObject *target, const QJsonObject &obj, QString *error = nullptr);
QJsonObject toJson(const QObject *source);

// Reads/writes a value of any supported meta-type (used for list elements).
bool readValue(QMetaType type, void *data, const QJsonValue &value, QString *error = nullptr);
QJsonValue writeValue(QMetaType type, const void *data);

// Parses text as a JSON object / array; nullopt when it is not one.
std::optional<QJsonObject> parseObject(const QByteArray &text, QString *error = nullptr);
std::optional<QJsonArray> parseArray(const QByteArray &text, QString *error = nullptr);

// Why the last failed read on this thread failed (key names, never values).
QString lastError();

// ---- registration of optional lists ----

struct ListOps
{
    QMetaType element;
    // Sets the optional list at `data` to nullopt.
    void (*setAbsent)(void *data);
    // Appends one element (of type `element`) to the optional list at
    // `data`, creating the list if absent.
    void (*append)(void *data, const void *element);
    // The same, moving the element out.
    void (*appendMove)(void *data, void *element);
    // Makes the list present and empty.
    void (*setEmpty)(void *data);
    // Makes room for n elements in a present list.
    void (*reserve)(void *data, qsizetype n);
    bool (*isPresent)(const void *data);
    qsizetype (*size)(const void *data);
    const void *(*at)(const void *data, qsizetype i);
};
void registerListOps(QMetaType optionalListType, const ListOps &ops);

template<class T>
bool registerList()
{
    using L = std::optional<QList<T>>;
    ListOps ops;
    ops.element = QMetaType::fromType<T>();
    ops.setAbsent = [](void *d) { static_cast<L *>(d)->reset(); };
    ops.append = [](void *d, const void *e) {
        L &l = *static_cast<L *>(d);
        if (!l)
            l.emplace();
        l->append(*static_cast<const T *>(e));
    };
    ops.appendMove = [](void *d, void *e) {
        L &l = *static_cast<L *>(d);
        if (!l)
            l.emplace();
        l->append(std::move(*static_cast<T *>(e)));
    };
    ops.setEmpty = [](void *d) { static_cast<L *>(d)->emplace(); };
    ops.reserve = [](void *d, qsizetype n) { (*static_cast<L *>(d))->reserve(n); };
    ops.isPresent = [](const void *d) { return static_cast<const L *>(d)->has_value(); };
    ops.size = [](const void *d) -> qsizetype {
        const L &l = *static_cast<const L *>(d);
        return l ? l->size() : 0;
    };
    ops.at = [](const void *d, qsizetype i) -> const void * { return &(**static_cast<const L *>(d))[i]; };
    registerListOps(QMetaType::fromType<L>(), ops);
    return true;
}

// ---- typed front end ----

template<class T>
constexpr bool isGadget = requires { T::staticMetaObject; } && !std::is_base_of_v<QObject, T>;

// Reads a gadget from an object. CommentResponse-like records without a
// default constructor provide `static T jsonDefault()`.
template<class T>
T makeDefault()
{
    if constexpr (requires { T::jsonDefault(); })
        return T::jsonDefault();
    else
        return T();
}

template<class T>
std::optional<T> fromJson(const QJsonObject &obj, QString *error = nullptr)
{
    T value = makeDefault<T>();
    if (!readGadget(&T::staticMetaObject, &value, obj, error))
        return std::nullopt;
    return value;
}

template<class T>
std::optional<T> read(const QByteArray &text, QString *error = nullptr)
{
    auto obj = parseObject(text, error);
    if (!obj)
        return std::nullopt;
    return fromJson<T>(*obj, error);
}

template<class T>
std::optional<QList<T>> fromJsonArray(const QJsonArray &array, QString *error = nullptr)
{
    QList<T> out;
    out.reserve(array.size());
    for (const QJsonValue &v : array) {
        if (v.isNull())
            continue;
        if (!v.isObject()) {
            if (error)
                *error = QStringLiteral("array element is not an object");
            return std::nullopt;
        }
        auto item = fromJson<T>(v.toObject(), error);
        if (!item)
            return std::nullopt;
        out.append(std::move(*item));
    }
    return out;
}

template<class T>
std::optional<QList<T>> readList(const QByteArray &text, QString *error = nullptr)
{
    auto array = parseArray(text, error);
    if (!array)
        return std::nullopt;
    return fromJsonArray<T>(*array, error);
}

template<class T>
    requires isGadget<T>
QJsonObject toJson(const T &value)
{
    return writeGadget(&T::staticMetaObject, &value);
}

template<class T>
    requires isGadget<T>
QJsonArray toJsonArray(const QList<T> &values)
{
    QJsonArray out;
    for (const T &v : values)
        out.append(toJson(v));
    return out;
}

// For view records (QObject pointers); a null pointer is written as null.
QJsonArray toJsonArray(const QList<const QObject *> &objects);

template<class T>
    requires std::is_base_of_v<QObject, T>
QJsonArray toJsonArray(const QList<T *> &objects)
{
    QList<const QObject *> plain;
    plain.reserve(objects.size());
    for (T *o : objects)
        plain.append(o);
    return toJsonArray(plain);
}

// A JSON array of view records: one new T (made by `make`) per object, filled
// by readInto; null elements are skipped. The caller owns the records. On
// failure every record made is deleted and nullopt is returned.
template<class T>
    requires std::is_base_of_v<QObject, T>
std::optional<QList<T *>> objectsFromJsonArray(const QJsonArray &array, QString *error = nullptr,
                                               const std::function<T *()> &make = {})
{
    QList<T *> out;
    const auto dropAll = [&out] {
        qDeleteAll(out);
        out.clear();
    };
    for (const QJsonValue &v : array) {
        if (v.isNull())
            continue;
        if (!v.isObject()) {
            if (error)
                *error = QStringLiteral("array element is not an object");
            dropAll();
            return std::nullopt;
        }
        T *item = make ? make() : new T();
        out.append(item);
        if (!readInto(item, v.toObject(), error)) {
            dropAll();
            return std::nullopt;
        }
    }
    return out;
}

template<class T>
    requires std::is_base_of_v<QObject, T>
std::optional<QList<T *>> readObjects(const QByteArray &text, QString *error = nullptr,
                                      const std::function<T *()> &make = {})
{
    auto array = parseArray(text, error);
    if (!array)
        return std::nullopt;
    return objectsFromJsonArray<T>(*array, error, make);
}

template<class T>
    requires isGadget<T>
QByteArray write(const T &value, QJsonDocument::JsonFormat format = QJsonDocument::Compact)
{
    return QJsonDocument(toJson(value)).toJson(format);
}

QByteArray write(const QObject *value, QJsonDocument::JsonFormat format = QJsonDocument::Compact);
template<class T>
    requires std::is_base_of_v<QObject, T>
QByteArray writeObjects(const QList<T *> &objects, QJsonDocument::JsonFormat format = QJsonDocument::Compact)
{
    return QJsonDocument(toJsonArray(objects)).toJson(format);
}
QByteArray write(const QJsonArray &array, QJsonDocument::JsonFormat format = QJsonDocument::Compact);

template<class T>
    requires isGadget<T>
QByteArray writeList(const QList<T> &values, QJsonDocument::JsonFormat format = QJsonDocument::Compact)
{
    return write(toJsonArray(values), format);
}

} // namespace Veltora::Data::Json

// Declares Json::List<T> readable; put it at global scope after T's declaration.
#define VELTORA_JSON_LIST_CAT2(a, b) a##b
#define VELTORA_JSON_LIST_CAT(a, b) VELTORA_JSON_LIST_CAT2(a, b)
#define VELTORA_JSON_LIST(T) \
    [[maybe_unused]] static const bool VELTORA_JSON_LIST_CAT(veltoraJsonListRegistered_, __COUNTER__) = \
        ::Veltora::Data::Json::registerList<T>();
