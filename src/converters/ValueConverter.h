#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>
#include <stdexcept>

namespace Veltora::Controls {

// A refused conversion. The kind says what sort of refusal it is; the text
// is the one the converter gives.
class ConverterError : public std::runtime_error
{
public:
    enum class Kind { InvalidOperation, NotImplemented, InvalidCast, Format };
    ConverterError(Kind kind, const QString &message)
        : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message) {}
    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }

private:
    Kind m_kind;
    QString m_message;
};

// Base of the markup's value converters. Convert and ConvertBack throw
// ConverterError where the conversion is refused; the QML entry points turn
// that into a script error instead of letting it escape into the engine.
class ValueConverter : public QObject
{
    Q_OBJECT
public:
    explicit ValueConverter(QObject *parent = nullptr) : QObject(parent) {}

    virtual QVariant Convert(const QVariant &value, QMetaType targetType, const QVariant &parameter,
                             const QString &language) const = 0;
    virtual QVariant ConvertBack(const QVariant &value, QMetaType targetType, const QVariant &parameter,
                                 const QString &language) const = 0;

    // For bindings: the natural target type of the converter is assumed.
    Q_INVOKABLE QVariant convert(const QVariant &value, const QVariant &parameter = QVariant());
    Q_INVOKABLE QVariant convertBack(const QVariant &value, const QVariant &parameter = QVariant());

protected:
    virtual QMetaType defaultTargetType() const { return QMetaType(); }
    virtual QMetaType defaultSourceType() const { return QMetaType(); }

private:
    void report(const ConverterError &error);
};

// A converter whose bindings convert to one type.
template<typename Target>
class TypedValueConverter : public ValueConverter
{
public:
    using ValueConverter::ValueConverter;

protected:
    QMetaType defaultTargetType() const override { return QMetaType::fromType<Target>(); }
};

} // namespace Veltora::Controls
