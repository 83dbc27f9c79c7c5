#pragma once

// The reader's shared pieces, for its own source files only.

#include "JsonReader.h"

#include <QJsonObject>
#include <QMetaSequence>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <cstddef>
#include <optional>

namespace Veltora::Data::Json::Detail {

extern thread_local QString t_lastError;

// Room for one default value of a type: on the stack when it fits, else on the heap.
class Scratch
{
public:
    explicit Scratch(QMetaType type) : m_type(type), m_data(fits(type) ? type.construct(m_bytes) : type.create()) {}
    ~Scratch()
    {
        if (m_data == m_bytes)
            m_type.destruct(m_data);
        else
            m_type.destroy(m_data);
    }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;

    void *data() const { return m_data; }
    // Back to the default value (after the value was moved out).
    void reset()
    {
        m_type.destruct(m_data);
        m_type.construct(m_data);
    }

private:
    static bool fits(QMetaType type)
    {
        return type.sizeOf() <= qsizetype(sizeof(m_bytes)) && type.alignOf() <= qsizetype(alignof(std::max_align_t));
    }

    alignas(std::max_align_t) unsigned char m_bytes[192];
    QMetaType m_type;
    void *m_data;
};

void fail(QString *error, const QString &why);
// Puts "name: " before the reason (given and thread's last).
void prefixError(QString *error, const QString &name);

std::optional<ListOps> listOpsFor(QMetaType type);
bool sequenceOf(QMetaType type, QMetaSequence *out);
// The key for a property: the exact name wins, else the first key that matches ignoring case.
QJsonObject::const_iterator findKey(const QJsonObject &obj, const QString &name);
QString jsonTypeName(QJsonValue::Type type);
// Integers, floating point, bool and enumerations.
bool isPlainNumber(QMetaType type);
bool isSupportedForWrite(QMetaType type);
QVariant makeDifferent(QMetaType type, const void *value);

bool readSequence(QMetaType type, const QMetaSequence &seq, void *data, const QJsonValue &value, QString *error);
bool readOptionalList(QMetaType type, const ListOps &ops, void *data, const QJsonValue &value, QString *error);

// readValue; with inPlace the target is scratch (a failure may leave it partly filled),
// so nested records are filled where they are instead of through a copy.
bool readValueIn(QMetaType type, void *data, const QJsonValue &value, QString *error, bool inPlace);
// readValue for text, numbers, bool and enumerations, straight from their place in an object.
bool readPlainAt(QMetaType type, void *data, QJsonValueConstRef value, QString *error);

} // namespace Veltora::Data::Json::Detail
