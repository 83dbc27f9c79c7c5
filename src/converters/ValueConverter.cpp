/*
 * Gives QML two entry points that run a converter with its default types and turn a ConverterError
 * into a script error, with an invalid QVariant as the result.
 */
#include "converters/ValueConverter.h"

#include <QDebug>
#include <QJSEngine>
#include <QQmlEngine>

namespace Veltora::Controls {

QVariant ValueConverter::convert(const QVariant &value, const QVariant &parameter)
{
    try {
        return Convert(value, defaultTargetType(), parameter, QString());
    } catch (const ConverterError &e) {
        report(e);
        return QVariant();
    }
}

QVariant ValueConverter::convertBack(const QVariant &value, const QVariant &parameter)
{
    try {
        return ConvertBack(value, defaultSourceType(), parameter, QString());
    } catch (const ConverterError &e) {
        report(e);
        return QVariant();
    }
}

void ValueConverter::report(const ConverterError &error)
{
    // The engine is null for a converter that no QML engine knows, such as one created by plain
    // C++ code; the refusal is then logged instead.
    if (QJSEngine *engine = qjsEngine(this))
        engine->throwError(error.message());
    else
        qWarning().noquote() << metaObject()->className() << error.message();
}

} // namespace Veltora::Controls
