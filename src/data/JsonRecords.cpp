// Records as a whole: which JSON key feeds which property, reading a record in one go
// and writing it back. What a record's meta-object says (names, types, how each
// property is read) is worked out once per record type and thread and kept.

#include "JsonDetail.h"
#include "JsonReader.h"

#include <QCborMap>
#include <QCborValue>
#include <QHash>
#include <QMetaProperty>
#include <QVarLengthArray>
#include <algorithm>
#include <cstddef>
#include <memory>

namespace Veltora::Data::Json {

using namespace Detail;

namespace {

enum class Kind {
    Plain,    // read from a default value of its type
    List,     // an optional list (Json::List<T>)
    Sequence, // a plain container (QList<T>)
    Current,  // a nested record (or a QVariant): read on top of the current value
};

struct Field
{
    QMetaProperty prop;
    QString name;
    QMetaType type;
    Kind kind = Kind::Plain;
    ListOps list{};
    QMetaSequence sequence;
    bool plainNumber = false; // integers, floating point, bool and enumerations
    bool plainValue = false; // those and text: read from their place in the object
    bool supported = true; // QObject records: pointers and the like are not part of one
    // For gadgets: the class that declares the property and its index there.
    const QMetaObject *enclosing = nullptr;
    int relative = -1;
};

// A distinct property name, in the order Qt keeps an object's keys in.
struct Name
{
    QCborValue key;
    QList<qsizetype> fields; // more than one when a class repeats a base's name
};

struct Plan
{
    QList<Field> fields;
    QList<Name> names;
    QHash<QString, qsizetype> nameIndex; // into names
    // No two names that are the same ignoring case: a key every field took exactly leaves
    // nothing for a case-blind match.
    bool namesDistinctIgnoringCase = true;
};

// The names as an object with every one of them holds its keys.
void orderNames(Plan &plan)
{
    QJsonObject all;
    for (const Field &f : plan.fields)
        all.insert(f.name, QJsonValue());
    for (auto it = all.constBegin(); it != all.constEnd(); ++it) {
        plan.nameIndex.insert(it.key(), plan.names.size());
        plan.names.append(Name{QCborValue(it.key()), {}});
    }
    for (qsizetype i = 0; i < plan.fields.size(); ++i)
        plan.names[plan.nameIndex.value(plan.fields[i].name)].fields.append(i);
}

Plan makePlan(const QMetaObject *mo, int first)
{
    Plan plan;
    QStringList lower;
    for (int i = first; i < mo->propertyCount(); ++i) {
        const QMetaProperty prop = mo->property(i);
        if (!prop.isWritable())
            continue;
        Field f;
        f.prop = prop;
        f.name = QString::fromLatin1(prop.name());
        f.type = prop.metaType();
        f.supported = isSupportedForWrite(f.type);
        f.enclosing = prop.enclosingMetaObject();
        f.relative = prop.relativePropertyIndex();
        f.plainNumber = isPlainNumber(f.type);
        f.plainValue = f.plainNumber || f.type.id() == QMetaType::QString;
        if ((f.type.flags() & QMetaType::IsGadget) || f.type.id() == QMetaType::QVariant) {
            f.kind = Kind::Current;
        } else if (auto ops = listOpsFor(f.type)) {
            f.kind = Kind::List;
            f.list = *ops;
        } else if (!(f.type.flags() & QMetaType::IsEnumeration) && f.type.id() >= QMetaType::User
                   && sequenceOf(f.type, &f.sequence)) {
            f.kind = Kind::Sequence;
        } else if (f.type.id() == QMetaType::QStringList && sequenceOf(f.type, &f.sequence)) {
            f.kind = Kind::Sequence;
        }
        const QString l = f.name.toLower();
        if (lower.contains(l))
            plan.namesDistinctIgnoringCase = false;
        lower << l;
        plan.fields.append(std::move(f));
    }
    orderNames(plan);
    return plan;
}

const Plan &planFor(const QMetaObject *mo, int first)
{
    thread_local QHash<const QMetaObject *, std::shared_ptr<const Plan>> plans;
    auto it = plans.constFind(mo);
    if (it == plans.constEnd())
        it = plans.insert(mo, std::make_shared<const Plan>(makePlan(mo, first)));
    return **it;
}

using KeyList = QVarLengthArray<QJsonObject::const_iterator, 32>;

// The key of each field, by the rule of findKey, looking ignoring case only when a key
// is left that no field took exactly.
//
// The object's keys come in Qt's order, the order of plan.names: walking both side by side
// matches the usual object with one comparison per key and no text made. A key out of
// step (one the record does not declare, or names the object lacks) is looked up by name.
KeyList keysFor(const Plan &plan, const QJsonObject &obj)
{
    KeyList keys(plan.fields.size());
    std::fill(keys.begin(), keys.end(), obj.constEnd());
    qsizetype exact = 0;
    const auto take = [&](qsizetype name, QJsonObject::const_iterator at) {
        for (const qsizetype f : plan.names[name].fields) {
            keys[f] = at;
            ++exact;
        }
    };
    const QCborMap map = QCborMap::fromJsonObject(obj); // shares the object's storage
    QJsonObject::const_iterator at = obj.constBegin();
    qsizetype next = 0;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it, ++at) {
        const QCborValue key = it.key();
        if (next < plan.names.size() && key == plan.names[next].key) {
            take(next++, at);
            continue;
        }
        const auto found = plan.nameIndex.constFind(key.toString());
        if (found == plan.nameIndex.constEnd())
            continue;
        take(*found, at);
        next = *found + 1;
    }
    if (exact == plan.fields.size() || (exact == obj.size() && plan.namesDistinctIgnoringCase))
        return keys;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (keys[i] == obj.constEnd())
            keys[i] = findKey(obj, plan.fields[i].name);
    }
    return keys;
}

bool readField(const Field &f, void *data, const QJsonValue &value, QString *error)
{
    switch (f.kind) {
    case Kind::List: return readOptionalList(f.type, f.list, data, value, error);
    case Kind::Sequence: return readSequence(f.type, f.sequence, data, value, error);
    case Kind::Plain:
    case Kind::Current: break;
    }
    return readValueIn(f.type, data, value, error, false);
}

void gadgetCall(const Field &f, void *gadget, QMetaObject::Call call, void *value)
{
    int status = -1;
    int flags = 0;
    QVariant unused;
    void *argv[] = {value, &unused, &status, &flags};
    f.enclosing->d.static_metacall(reinterpret_cast<QObject *>(gadget), call, f.relative, argv);
}

// Writes value (of the field's type) into the gadget. A MEMBER property skips a write
// whose value compares equal, and QString compares null equal to "": where the two differ
// in what they say (null against "", absent list against empty), something else is written
// first so that the real value lands.
void writeField(const Field &f, void *gadget, void *value)
{
    if (f.plainNumber) {
        // Equal numbers are written alike: nothing to step around.
        gadgetCall(f, gadget, QMetaObject::WriteProperty, value);
        return;
    }
    if (f.type.id() == QMetaType::QString) {
        const QString &text = *static_cast<const QString *>(value);
        if (!text.isEmpty()) {
            gadgetCall(f, gadget, QMetaObject::WriteProperty, value);
            return;
        }
        QString current;
        gadgetCall(f, gadget, QMetaObject::ReadProperty, &current);
        if (current.isEmpty() && current.isNull() != text.isNull()) {
            QString other = QStringLiteral("\x01"); // anything not empty
            gadgetCall(f, gadget, QMetaObject::WriteProperty, &other);
        }
        gadgetCall(f, gadget, QMetaObject::WriteProperty, value);
        return;
    }
    const Scratch current(f.type);
    gadgetCall(f, gadget, QMetaObject::ReadProperty, current.data());
    if (f.type.equals(current.data(), value) && writeValue(f.type, current.data()) != writeValue(f.type, value)) {
        QVariant other = makeDifferent(f.type, value);
        if (other.isValid())
            gadgetCall(f, gadget, QMetaObject::WriteProperty, other.data());
    }
    gadgetCall(f, gadget, QMetaObject::WriteProperty, value);
}

// The general way, through QVariant: for nested records and outsize values.
bool readFieldThroughVariant(const Field &f, void *gadget, const QJsonValue &value, QString *error)
{
    const QVariant before = f.prop.readOnGadget(gadget);
    QVariant read = before;
    if (!readField(f, read.data(), value, error))
        return false;
    const QMetaType type = f.type;
    if (type.equals(before.constData(), read.constData())
        && writeValue(type, before.constData()) != writeValue(type, read.constData())) {
        QVariant other = makeDifferent(type, read.constData());
        if (other.isValid())
            f.prop.writeOnGadget(gadget, other);
    }
    f.prop.writeOnGadget(gadget, read);
    return true;
}

} // namespace

bool readGadget(const QMetaObject *mo, void *gadget, const QJsonObject &obj, QString *error)
{
    if (!mo || !gadget) {
        fail(error, QStringLiteral("no record"));
        return false;
    }
    const Plan &plan = planFor(mo, 0);
    const KeyList keys = keysFor(plan, obj);
    for (qsizetype i = 0; i < plan.fields.size(); ++i) {
        if (keys[i] == obj.constEnd())
            continue;
        const Field &f = plan.fields[i];
        bool ok = false;
        if (f.kind != Kind::Current && f.enclosing->d.static_metacall) {
            const Scratch read(f.type);
            ok = f.plainValue ? readPlainAt(f.type, read.data(), *keys[i], error)
                              : readField(f, read.data(), keys[i].value(), error);
            if (ok)
                writeField(f, gadget, read.data());
        } else {
            ok = readFieldThroughVariant(f, gadget, keys[i].value(), error);
        }
        if (!ok) {
            prefixError(error, f.name);
            return false;
        }
    }
    return true;
}

QJsonObject writeGadget(const QMetaObject *mo, const void *gadget)
{
    QJsonObject out;
    if (!mo || !gadget)
        return out;
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty prop = mo->property(i);
        if (!prop.isReadable())
            continue;
        const QVariant v = prop.readOnGadget(gadget);
        out.insert(QString::fromLatin1(prop.name()), writeValue(prop.metaType(), v.constData()));
    }
    return out;
}

bool readInto(QObject *target, const QJsonObject &obj, QString *error)
{
    if (!target) {
        fail(error, QStringLiteral("no record"));
        return false;
    }
    const Plan &plan = planFor(target->metaObject(), QObject::staticMetaObject.propertyCount());
    const KeyList keys = keysFor(plan, obj);
    // Everything is read first and written only when the whole object read.
    QVarLengthArray<std::pair<const Field *, QVariant>, 32> staged;
    for (qsizetype i = 0; i < plan.fields.size(); ++i) {
        const Field &f = plan.fields[i];
        if (keys[i] == obj.constEnd() || !f.supported)
            continue;
        QVariant value = f.kind == Kind::Current ? f.prop.read(target) : QVariant(f.type);
        if (!readField(f, value.data(), keys[i].value(), error)) {
            prefixError(error, f.name);
            return false;
        }
        staged.append({&f, std::move(value)});
    }
    // View records have their own setters (set-if-different with one
    // notification): write once, no detour.
    for (const auto &[field, value] : staged)
        field->prop.write(target, value);
    return true;
}

QJsonObject toJson(const QObject *source)
{
    QJsonObject out;
    if (!source)
        return out;
    const QMetaObject *mo = source->metaObject();
    for (int i = QObject::staticMetaObject.propertyCount(); i < mo->propertyCount(); ++i) {
        const QMetaProperty prop = mo->property(i);
        if (!prop.isReadable() || !isSupportedForWrite(prop.metaType()))
            continue;
        const QVariant v = prop.read(source);
        out.insert(QString::fromLatin1(prop.name()), writeValue(prop.metaType(), v.constData()));
    }
    return out;
}

QJsonArray toJsonArray(const QList<const QObject *> &objects)
{
    QJsonArray out;
    for (const QObject *o : objects)
        out.append(o ? QJsonValue(toJson(o)) : QJsonValue(QJsonValue::Null));
    return out;
}

} // namespace Veltora::Data::Json
