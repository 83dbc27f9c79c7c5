/*
 * Converts between JSON and C++ values whose type is known only at run time, as a QMetaType.
 * Reading tries the plain types first (text, numbers, bool, enumerations), then Qt's value
 * classes, gadgets, registered optional lists and ordinary sequences; writing takes much the same
 * route back. Records and lists call readValueIn or writeValue again for what they contain, so
 * nesting follows the shape of the types. The shared state is the registry of list operations,
 * guarded by a lock, and a last error text per thread. Optional lists must be registered before a
 * value of their type is read or written.
 */
#include "JsonReader.h"
#include "JsonDetail.h"

#include <QDateTime>
#include <QHash>
#include <QJsonParseError>
#include <QLocale>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QMetaSequence>
#include <QObject>
#include <QReadWriteLock>
#include <QSequentialIterable>
#include <QUrl>
#include <QVariant>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace Veltora::Data::Json {

namespace Detail {

// Each thread has its own text, so parallel reads do not mix their errors. A successful read in
// this file does not clear it: it tells something only straight after a failure.
thread_local QString t_lastError;

void fail(QString *error, const QString &why)
{
    // The reason is kept even when the caller passed no error string, so lastError can still give
    // it.
    t_lastError = why;
    if (error)
        *error = why;
}

void prefixError(QString *error, const QString &name)
{
    // Needs a reason set by fail beforehand. Called once per level on the way out, it builds a
    // path: "expected text, got array" becomes "name: expected text, got array", and one level up
    // "item: name: expected text, got array".
    if (error)
        *error = name + QStringLiteral(": ") + *error;
    t_lastError = name + QStringLiteral(": ") + t_lastError;
}

} // namespace Detail

using namespace Detail;

namespace {

struct Registry
{
    // Reads take this lock shared, so threads can look up lists at the same time; only
    // registerListOps takes it exclusively.
    QReadWriteLock lock;
    QHash<int, ListOps> lists;
};

Registry &registry()
{
    // Made on first use, so it is ready even for a registration that runs during static
    // initialisation.
    static Registry r;
    return r;
}

} // namespace

namespace Detail {

std::optional<ListOps> listOpsFor(QMetaType type)
{
    Registry &r = registry();
    QReadLocker lock(&r.lock);
    auto it = r.lists.constFind(type.id());
    if (it == r.lists.constEnd())
        return std::nullopt;
    // A copy is handed out, because the lock ends with this function while the caller goes on
    // using the operations, often with further lookups for nested lists.
    return *it;
}

// A plain sequential container (QList<T>, QStringList) as Qt's meta-type
// system sees it; false for anything else.
bool sequenceOf(QMetaType type, QMetaSequence *out)
{
    (void)type.id(); // makes Qt register the container's views
    if (!QMetaType::canView(type, QMetaType::fromType<QSequentialIterable>()))
        return false;
    // The container's operations are taken from a view of an empty throwaway value. They belong to
    // the type and not to this value, so they stay usable after the probe is gone.
    QVariant probe(type);
    QSequentialIterable it;
    if (!QMetaType::view(type, probe.data(), QMetaType::fromType<QSequentialIterable>(), &it))
        return false;
    *out = it.metaContainer();
    return true;
}

// The key for a property: the exact name wins, else the first key that
// matches ignoring case.
QJsonObject::const_iterator findKey(const QJsonObject &obj, const QString &name)
{
    auto exact = obj.constFind(name);
    if (exact != obj.constEnd())
        return exact;
    // Reached only without an exact match. Qt keeps the keys sorted, so for "uid" with the keys
    // "UID" and "Uid" the first one, "UID", is taken.
    for (auto it = obj.constBegin(); it != obj.constEnd(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it;
    }
    return obj.constEnd();
}

QString jsonTypeName(QJsonValue::Type type)
{
    switch (type) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("bool");
    case QJsonValue::Double: return QStringLiteral("number");
    case QJsonValue::String: return QStringLiteral("string");
    case QJsonValue::Array: return QStringLiteral("array");
    case QJsonValue::Object: return QStringLiteral("object");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("undefined");
}

// An integer from a JSON number with an integral value, or from a string
// holding a decimal integer. V: a QJsonValue or a QJsonValueConstRef.
template<class V>
bool readInteger(const V &v, qint64 min, qint64 max, qint64 *out)
{
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Lets 3.0 through as 3 but refuses 2.5: a fraction is an error and is not rounded.
        if (!std::isfinite(d) || d != std::trunc(d))
            return false;
        if (d < double(min) || d > double(max))
            return false;
        // Exact for values Qt kept as integers; the range check above guards
        // the rest.
        const qint64 i = v.toInteger(qint64(d));
        // Tested again on the integer itself, since the comparison above works on doubles, which
        // cannot hold every 64-bit limit exactly.
        if (i < min || i > max)
            return false;
        *out = i;
        return true;
    }
    // Text such as " 42 " gives 42. An empty text, "4.0" and "1e3" are refused, because the whole
    // trimmed text must be a decimal integer.
    if (v.isString()) {
        const QString s = v.toString().trimmed();
        if (s.isEmpty())
            return false;
        bool ok = false;
        const qint64 i = s.toLongLong(&ok, 10);
        if (!ok || i < min || i > max)
            return false;
        *out = i;
        return true;
    }
    return false;
}

template<class V>
bool readUnsigned(const V &v, quint64 max, quint64 *out)
{
    qint64 i = 0;
    // Goes through the signed reader with 0 as the lower limit, so negative numbers are refused
    // there and the cast below cannot change the value.
    if (!readInteger(v, 0, std::numeric_limits<qint64>::max(), &i) || quint64(i) > max)
        return false;
    *out = quint64(i);
    return true;
}

// Reads a whole number into a field of type I, within I's range (unsigned ones also within
// what a signed 64-bit number holds).
template<class I, class V>
bool readWhole(const V &v, void *data)
{
    // The limits come from the field's own type: 65535 fits a quint16 and 65536 fails instead of
    // being cut to 0. The field is written only after the check has passed.
    if constexpr (std::is_signed_v<I>) {
        qint64 i = 0;
        if (!readInteger(v, std::numeric_limits<I>::min(), std::numeric_limits<I>::max(), &i))
            return false;
        *static_cast<I *>(data) = I(i);
    } else {
        // readUnsigned works through a qint64, so for a quint64 field the limit is
        // 9223372036854775807.
        constexpr quint64 max =
            qMin(quint64(std::numeric_limits<I>::max()), quint64(std::numeric_limits<qint64>::max()));
        quint64 u = 0;
        if (!readUnsigned(v, max, &u))
            return false;
        *static_cast<I *>(data) = I(u);
    }
    return true;
}

void storeEnum(QMetaType type, void *data, qint64 value)
{
    // The enumeration's C++ type is not known here, only its size, so the value is narrowed to an
    // integer of that size and its bytes are copied. Writing 8 bytes into a smaller enumeration
    // would overwrite its neighbours.
    switch (type.sizeOf()) {
    case 1: { qint8 v = qint8(value); std::memcpy(data, &v, 1); break; }
    case 2: { qint16 v = qint16(value); std::memcpy(data, &v, 2); break; }
    case 8: { std::memcpy(data, &value, 8); break; }
    default: { qint32 v = qint32(value); std::memcpy(data, &v, 4); break; }
    }
}

qint64 loadEnum(QMetaType type, const void *data)
{
    // The counterpart of storeEnum with the same sizes, reading them as signed: a stored -1 comes
    // back as -1 from a field of any of these widths.
    switch (type.sizeOf()) {
    case 1: { qint8 v; std::memcpy(&v, data, 1); return v; }
    case 2: { qint16 v; std::memcpy(&v, data, 2); return v; }
    case 8: { qint64 v; std::memcpy(&v, data, 8); return v; }
    default: { qint32 v; std::memcpy(&v, data, 4); return v; }
    }
}

std::optional<QMetaEnum> metaEnumOf(QMetaType type)
{
    const QMetaObject *mo = type.metaObject();
    if (!mo)
        return std::nullopt;
    // The type name is qualified, as in "Scope::Color", while indexOfEnumerator wants the bare
    // "Color", so everything up to the last colon is cut off.
    QByteArray name = type.name();
    const int colon = name.lastIndexOf(':');
    if (colon >= 0)
        name = name.mid(colon + 1);
    const int index = mo->indexOfEnumerator(name.constData());
    // An enumeration that its class does not declare to the meta-object system has no key names;
    // readPlain then accepts only integers for it.
    if (index < 0)
        return std::nullopt;
    return mo->enumerator(index);
}

bool isPlainNumber(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        // Enumerations get their ids at run time and cannot be case labels, so the type's flags
        // decide.
        return (type.flags() & QMetaType::IsEnumeration) != 0;
    }
}

bool isSupportedForWrite(QMetaType type)
{
    if (isPlainNumber(type))
        return true;
    switch (type.id()) {
    case QMetaType::QString:
    case QMetaType::QStringList:
    case QMetaType::QUrl:
    case QMetaType::QDateTime:
    case QMetaType::QJsonValue:
    case QMetaType::QJsonObject:
    case QMetaType::QJsonArray:
    case QMetaType::QVariant:
    case QMetaType::QVariantMap:
    case QMetaType::QVariantList:
        return true;
    default:
        break;
    }
    if (type.flags() & (QMetaType::IsGadget | QMetaType::IsEnumeration))
        return true;
    if (listOpsFor(type))
        return true;
    QMetaSequence seq;
    // Only the container is tested, not its element type: a list passes here whatever it holds.
    return sequenceOf(type, &seq);
}

bool readSequence(QMetaType type, const QMetaSequence &seq, void *data, const QJsonValue &value, QString *error)
{
    // The new list is built here and copied over the target at the end, so an item that fails
    // leaves the target unchanged.
    const Scratch fresh(type);
    // A null empties the list. An ordinary sequence has no absent state, unlike the lists that
    // readOptionalList handles.
    if (value.isNull()) {
        type.destruct(data);
        type.construct(data, fresh.data());
        return true;
    }
    if (!value.isArray()) {
        fail(error, QStringLiteral("expected an array, got %1").arg(jsonTypeName(value.type())));
        return false;
    }
    const QMetaType element = seq.valueMetaType();
    const QJsonArray array = value.toArray();
    std::optional<Scratch> slot;
    for (const QJsonValue &item : array) {
        // Null items are left out and not stored as defaults, so [1, null, 2] gives two elements.
        if (item.isNull())
            continue;
        // One slot serves all items and is made at the first one that needs it, so an empty array
        // constructs no element.
        if (!slot)
            slot.emplace(element);
        // The slot is scratch: a failure drops it, so it is filled in place.
        if (!readValueIn(element, slot->data(), item, error, true))
            return false;
        // The container takes the slot's value first; the reset afterwards keeps fields of one
        // item from showing up in the next.
        seq.addValueAtEnd(fresh.data(), slot->data());
        slot->reset();
    }
    // QMetaType offers no assignment, so the old value is destroyed and the new one constructed in
    // the same place. Nothing may return between these two steps.
    type.destruct(data);
    type.construct(data, fresh.data());
    return true;
}

bool readOptionalList(QMetaType type, const ListOps &ops, void *data, const QJsonValue &value, QString *error)
{
    // Null and [] stay distinct: null makes the list absent, while [] gives a present list without
    // items.
    if (value.isNull()) {
        ops.setAbsent(data);
        return true;
    }
    if (!value.isArray()) {
        fail(error, QStringLiteral("expected an array, got %1").arg(jsonTypeName(value.type())));
        return false;
    }
    // Fill a scratch list first so that a failure leaves the target alone.
    const QJsonArray array = value.toArray();
    const Scratch scratch(type);
    // The list must be present before the first append, and for an empty array this is also the
    // whole result.
    ops.setEmpty(scratch.data());
    std::optional<Scratch> slot;
    for (const QJsonValue &item : array) {
        if (item.isNull())
            continue;
        if (!slot)
            slot.emplace(ops.element);
        if (!readValueIn(ops.element, slot->data(), item, error, true))
            return false;
        ops.appendMove(scratch.data(), slot->data());
        // appendMove may leave the slot emptied by the move, so it is put back to a default value
        // before the next item is read into it.
        slot->reset();
    }
    type.destruct(data);
    type.construct(data, scratch.data());
    return true;
}

// A value of the same type that does not compare equal to *value, or an
// invalid QVariant when none can be made.
QVariant makeDifferent(QMetaType type, const void *value)
{
    if (type.id() == QMetaType::QString) {
        const QString &s = *static_cast<const QString *>(value);
        // The second text is used only when the value already equals the first, so the result
        // differs in either case.
        return QVariant(s == QStringLiteral("\x01") ? QStringLiteral("\x02") : QStringLiteral("\x01"));
    }
    if (auto ops = listOpsFor(type)) {
        QVariant v(type, value);
        // Flips the list's state: a present one becomes absent, and an absent one becomes present
        // and empty.
        if (ops->isPresent(value))
            ops->setAbsent(v.data());
        else
            ops->setEmpty(v.data());
        return v;
    }
    if (type.flags() & QMetaType::IsGadget) {
        QVariant v(type, value);
        const QMetaObject *mo = type.metaObject();
        // One changed property makes the whole record differ, so the loop stops at the first one
        // it can change; the rest keep their values. Numbers, bool and enumerations give an
        // invalid QVariant here and are passed over.
        for (int i = 0; i < mo->propertyCount(); ++i) {
            const QMetaProperty prop = mo->property(i);
            if (!prop.isWritable())
                continue;
            const QVariant current = prop.readOnGadget(v.constData());
            QVariant other = makeDifferent(prop.metaType(), current.constData());
            if (other.isValid()) {
                prop.writeOnGadget(v.data(), std::move(other));
                return v;
            }
        }
        return QVariant();
    }
    QMetaSequence seq;
    if (sequenceOf(type, &seq) && seq.canAddValueAtEnd()) {
        QVariant v(type, value);
        QVariant element(seq.valueMetaType());
        // One default element more is enough: a list of three becomes a list of four with the
        // first three unchanged.
        seq.addValueAtEnd(v.data(), element.constData());
        return v;
    }
    return QVariant();
}

// Not is kept apart from Failed so that the caller can go on to the other kinds of type; no error
// has been set in that case.
enum class Plain { Read, Failed, Not };

// Text, numbers, bool and enumerations (Not for any other type). V: a QJsonValue or a
// QJsonValueConstRef (a place in an object, read without making a QJsonValue).
template<class V>
Plain readPlain(QMetaType type, void *data, const V &value, QString *error)
{
    const auto wrongType = [&](const char *expected) {
        fail(error, QStringLiteral("expected %1, got %2").arg(QLatin1String(expected), jsonTypeName(value.type())));
        return Plain::Failed;
    };

    // Apart from text, these types refuse a JSON null: for a number or bool it is an error, not a
    // 0 or false. On Failed the target has not been written.
    switch (type.id()) {
    case QMetaType::QString: {
        QString &s = *static_cast<QString *>(data);
        if (value.isString()) {
            s = value.toString();
        } else if (value.isNull()) {
            s = QString();
        } else if (value.isDouble()) {
            const double d = value.toDouble();
            // The smallest qint64 serves as the mark for "not an integer". For 2.5 it comes back
            // and differs from d, so the text is "2.5"; for 5 the result is "5". When the number
            // really is that smallest value, the comparison with d tells it apart from the mark.
            const qint64 i = value.toInteger(std::numeric_limits<qint64>::min());
            if (i != std::numeric_limits<qint64>::min() || d == double(i))
                s = QString::number(i);
            else
                s = QString::number(d, 'g', QLocale::FloatingPointShortest);
        } else {
            return wrongType("text");
        }
        return Plain::Read;
    }
    case QMetaType::Int:
        if (!readWhole<qint32>(value, data))
            return wrongType("a 32-bit integer");
        return Plain::Read;
    case QMetaType::Short:
        if (!readWhole<qint16>(value, data))
            return wrongType("a 16-bit integer");
        return Plain::Read;
    case QMetaType::LongLong:
        if (!readWhole<qint64>(value, data))
            return wrongType("a 64-bit integer");
        return Plain::Read;
    case QMetaType::UInt:
        if (!readWhole<quint32>(value, data))
            return wrongType("an unsigned integer");
        return Plain::Read;
    case QMetaType::UShort:
        if (!readWhole<quint16>(value, data))
            return wrongType("an unsigned integer");
        return Plain::Read;
    case QMetaType::ULongLong:
        if (!readWhole<quint64>(value, data))
            return wrongType("an unsigned integer");
        return Plain::Read;
    case QMetaType::Bool:
        // Strict on purpose of type: 1, 0 and "true" are refused, as only a JSON true or false
        // counts.
        if (!value.isBool())
            return wrongType("true or false");
        *static_cast<bool *>(data) = value.toBool();
        return Plain::Read;
    case QMetaType::Double:
    case QMetaType::Float: {
        double d = 0;
        if (value.isDouble()) {
            // A number may also come as text, so " 2.5 " reads as 2.5. The parsing does not depend
            // on the user's locale and expects a decimal point.
            d = value.toDouble();
        } else if (value.isString()) {
            bool ok = false;
            d = value.toString().trimmed().toDouble(&ok);
            if (!ok)
                return wrongType("a number");
        } else {
            return wrongType("a number");
        }
        if (type.id() == QMetaType::Float)
            *static_cast<float *>(data) = float(d);
        else
            *static_cast<double *>(data) = d;
        return Plain::Read;
    }
    default:
        break;
    }

    if (type.flags() & QMetaType::IsEnumeration) {
        qint64 i = 0;
        // Integers are tried before names, also when they come as text, so "2" is stored as 2. The
        // number is not looked up among the enumeration's keys.
        if (readInteger(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), &i)) {
            storeEnum(type, data, i);
            return Plain::Read;
        }
        if (value.isString()) {
            if (auto me = metaEnumOf(type)) {
                bool ok = false;
                // The key must match exactly, including its case, unlike the property names that
                // findKey looks up.
                const int v = me->keyToValue(value.toString().toUtf8().constData(), &ok);
                if (ok) {
                    storeEnum(type, data, v);
                    return Plain::Read;
                }
            }
        }
        return wrongType("an enumeration value");
    }

    return Plain::Not;
}

bool readPlainAt(QMetaType type, void *data, QJsonValueConstRef value, QString *error)
{
    // Plain fields are done without making a QJsonValue; only the other types pay for that copy
    // and go through the general reader.
    switch (readPlain(type, data, value, error)) {
    case Plain::Read: return true;
    case Plain::Failed: return false;
    case Plain::Not: break;
    }
    return readValueIn(type, data, QJsonValue(value), error, false);
}

} // namespace Detail

QString lastError()
{
    return t_lastError;
}

void registerListOps(QMetaType optionalListType, const ListOps &ops)
{
    Registry &r = registry();
    QWriteLocker lock(&r.lock);
    // Registering a type again replaces its earlier operations. Without an entry, a type is not
    // treated as an optional list and falls through to the sequence test.
    r.lists.insert(optionalListType.id(), ops);
}

bool readValue(QMetaType type, void *data, const QJsonValue &value, QString *error)
{
    // The target belongs to the caller and is not scratch, so records are read through a copy and
    // survive a failure unchanged.
    return readValueIn(type, data, value, error, false);
}

bool Detail::readValueIn(QMetaType type, void *data, const QJsonValue &value, QString *error, bool inPlace)
{
    const auto wrongType = [&](const char *expected) {
        fail(error, QStringLiteral("expected %1, got %2").arg(QLatin1String(expected), jsonTypeName(value.type())));
        return false;
    };

    switch (readPlain(type, data, value, error)) {
    case Plain::Read: return true;
    case Plain::Failed: return false;
    case Plain::Not: break;
    }

    switch (type.id()) {
    case QMetaType::QUrl:
        if (value.isNull()) {
            *static_cast<QUrl *>(data) = QUrl();
            return true;
        }
        if (!value.isString())
            return wrongType("an address");
        *static_cast<QUrl *>(data) = QUrl(value.toString());
        return true;
    case QMetaType::QDateTime:
        if (value.isNull()) {
            *static_cast<QDateTime *>(data) = QDateTime();
            return true;
        }
        // Only the JSON type is checked here. Text that is not an ISO date gives an invalid
        // QDateTime and the read still succeeds.
        if (!value.isString())
            return wrongType("a date");
        *static_cast<QDateTime *>(data) = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        return true;
    case QMetaType::QJsonValue:
        *static_cast<QJsonValue *>(data) = value;
        return true;
    case QMetaType::QJsonObject:
        // A null is let through, and toObject then gives an empty object; the array case below
        // works the same way.
        if (!value.isObject() && !value.isNull())
            return wrongType("an object");
        *static_cast<QJsonObject *>(data) = value.toObject();
        return true;
    case QMetaType::QJsonArray:
        if (!value.isArray() && !value.isNull())
            return wrongType("an array");
        *static_cast<QJsonArray *>(data) = value.toArray();
        return true;
    case QMetaType::QVariant:
        *static_cast<QVariant *>(data) = value.toVariant();
        return true;
    default:
        break;
    }

    if (type.flags() & QMetaType::IsGadget) {
        // A null leaves the record with the values it had, whereas null text and null lists
        // overwrite their target.
        if (value.isNull())
            return true;
        if (!value.isObject())
            return wrongType("an object");
        // The caller throws the scratch target away on failure, so the copy made below would be
        // wasted work at each nesting level.
        if (inPlace)
            return readGadget(type.metaObject(), data, value.toObject(), error);
        // Read into a copy so that a failure leaves the target alone.
        QVariant copy(type, data);
        // The copy starts from the target's present values, not from defaults, so what the object
        // does not set is kept.
        if (!readGadget(type.metaObject(), copy.data(), value.toObject(), error))
            return false;
        type.destruct(data);
        type.construct(data, copy.constData());
        return true;
    }

    // Registered lists come before the sequence test, because only their operations can tell an
    // absent list from an empty one.
    if (auto ops = listOpsFor(type))
        return readOptionalList(type, *ops, data, value, error);

    QMetaSequence seq;
    if (sequenceOf(type, &seq))
        return readSequence(type, seq, data, value, error);

    fail(error, QStringLiteral("type %1 cannot be read").arg(QLatin1String(type.name())));
    return false;
}

QJsonValue writeValue(QMetaType type, const void *data)
{
    switch (type.id()) {
    case QMetaType::QString: {
        const QString &s = *static_cast<const QString *>(data);
        // A null text stays null (Qt would write "").
        return s.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(s);
    }
    case QMetaType::Int: return *static_cast<const qint32 *>(data);
    case QMetaType::Short: return *static_cast<const qint16 *>(data);
    case QMetaType::UShort: return *static_cast<const quint16 *>(data);
    // QJsonValue has no unsigned form; a qint64 holds every quint32, so 4294967295 is written
    // unchanged.
    case QMetaType::UInt: return qint64(*static_cast<const quint32 *>(data));
    case QMetaType::LongLong: return *static_cast<const qint64 *>(data);
    case QMetaType::ULongLong: return qint64(*static_cast<const quint64 *>(data));
    case QMetaType::Bool: return *static_cast<const bool *>(data);
    case QMetaType::Double: return *static_cast<const double *>(data);
    case QMetaType::Float: return double(*static_cast<const float *>(data));
    case QMetaType::QUrl: {
        const QUrl &u = *static_cast<const QUrl *>(data);
        // An empty address is written as null, which readValueIn turns back into an empty QUrl.
        return u.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(u.toString());
    }
    case QMetaType::QDateTime: {
        const QDateTime &d = *static_cast<const QDateTime *>(data);
        // Uses the same ISO format with milliseconds that reading expects; an invalid date becomes
        // null and is read back as invalid.
        return d.isValid() ? QJsonValue(d.toString(Qt::ISODateWithMs)) : QJsonValue(QJsonValue::Null);
    }
    case QMetaType::QJsonValue: return *static_cast<const QJsonValue *>(data);
    case QMetaType::QJsonObject: return *static_cast<const QJsonObject *>(data);
    case QMetaType::QJsonArray: return *static_cast<const QJsonArray *>(data);
    case QMetaType::QVariant: return QJsonValue::fromVariant(*static_cast<const QVariant *>(data));
    default: break;
    }

    // Written as its number, even when it was read from a key name; reading accepts both.
    if (type.flags() & QMetaType::IsEnumeration)
        return loadEnum(type, data);

    if (type.flags() & QMetaType::IsGadget)
        return writeGadget(type.metaObject(), data);

    if (auto ops = listOpsFor(type)) {
        // An absent list becomes null and an empty one [], the same distinction that
        // readOptionalList makes.
        if (!ops->isPresent(data))
            return QJsonValue::Null;
        QJsonArray out;
        const qsizetype n = ops->size(data);
        for (qsizetype i = 0; i < n; ++i)
            out.append(writeValue(ops->element, ops->at(data, i)));
        return out;
    }

    QMetaSequence seq;
    if (sequenceOf(type, &seq)) {
        QJsonArray out;
        const QMetaType element = seq.valueMetaType();
        const qsizetype n = seq.size(data);
        for (qsizetype i = 0; i < n; ++i) {
            QVariant slot(element);
            // The sequence interface copies an element out and gives no pointer to it, so each one
            // needs a slot of its own type before it can be written.
            seq.valueAtIndex(data, i, slot.data());
            out.append(writeValue(element, slot.constData()));
        }
        return out;
    }

    // Types without a case above are left to Qt's own conversion through QVariant.
    return QJsonValue::fromVariant(QVariant(type, data));
}

std::optional<QJsonObject> parseObject(const QByteArray &text, QString *error)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &err);
    if (err.error != QJsonParseError::NoError) {
        fail(error, err.errorString());
        return std::nullopt;
    }
    // Valid JSON of another shape is a failure too: [1] parses without an error but is refused
    // here. Empty text already fails in the parser above.
    if (!doc.isObject()) {
        fail(error, QStringLiteral("not a JSON object"));
        return std::nullopt;
    }
    return doc.object();
}

std::optional<QJsonArray> parseArray(const QByteArray &text, QString *error)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &err);
    if (err.error != QJsonParseError::NoError) {
        fail(error, err.errorString());
        return std::nullopt;
    }
    // The mirror of parseObject: an object at the top level, even {}, is refused.
    if (!doc.isArray()) {
        fail(error, QStringLiteral("not a JSON array"));
        return std::nullopt;
    }
    return doc.array();
}

QByteArray write(const QObject *value, QJsonDocument::JsonFormat format)
{
    // The object's properties are first gathered into JSON by toJson; the format only decides
    // between compact and indented text.
    return QJsonDocument(toJson(value)).toJson(format);
}

QByteArray write(const QJsonArray &array, QJsonDocument::JsonFormat format)
{
    return QJsonDocument(array).toJson(format);
}

} // namespace Veltora::Data::Json
