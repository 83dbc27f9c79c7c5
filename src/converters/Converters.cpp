/*
 * Converts QVariant values for display: booleans, numbers and Visibility into one another, and
 * text or data into widths, font sizes, colours and images. The converters keep no state of their
 * own; what they share is the helpers at the top and the measuring function that setMeasure()
 * replaces. They differ in how they meet a value of the wrong type. Some return a fallback or an
 * invalid QVariant, others throw ConverterError, so a caller has to know which one it is using.
 */
#include "converters/Converters.h"

#include "data/AppLogs.h"
#include "framework/WindowBounds.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIODevice>
#include <QImageReader>
#include <cctype>
#include <cmath>
#include <optional>
#include <limits>

namespace Veltora::Controls {

namespace {

const QString kOneWayOnly = QStringLiteral("Invalid call - one way only");

// Being marked noreturn, this lets a ConvertBack() consist of the call alone, without a return
// statement.
[[noreturn]] void oneWayOnly()
{
    throw ConverterError(ConverterError::Kind::InvalidOperation, kOneWayOnly);
}

[[noreturn]] void notImplemented()
{
    throw ConverterError(ConverterError::Kind::NotImplemented, QStringLiteral("The method or operation is not implemented."));
}

bool isType(const QVariant &v, QMetaType t)
{
    // The type must match exactly and nothing is converted, so an int 1 is not taken for a bool.
    return v.isValid() && v.metaType() == t;
}

bool isVisibility(const QVariant &v)
{
    return isType(v, QMetaType::fromType<Visibility>());
}

QVariant visibility(bool visible)
{
    return QVariant::fromValue(visible ? Visibility::Visible : Visibility::Collapsed);
}

// Reads "true"/"false" the way a boolean text is parsed: surrounding blanks
// ignored, letter case ignored.
std::optional<bool> parseBoolText(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

// Only a bool true or a text reading "true" inverts. " TRUE " does, while "yes" and the number 1
// do not, because other types are read through their text.
bool parameterInverts(const QVariant &parameter)
{
    if (!parameter.isValid() || parameter.isNull())
        return false;
    if (isType(parameter, QMetaType::fromType<bool>()))
        return parameter.toBool();
    return parseBoolText(parameter.toString()).value_or(false);
}

// The general conversion of a value to a boolean: numbers are true when not
// zero, texts must read as a boolean, nothing is false; anything else is refused.
bool toBoolean(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return false;
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return value.toLongLong() != 0 || value.toULongLong() != 0;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // NaN counts as true, like any other number that is not zero; 0.1 is true and -0.0 is
        // false.
        return std::isnan(d) || d != 0.0;
    }
    case QMetaType::QString: {
        if (auto b = parseBoolText(value.toString()))
            return *b;
        // A text holding a number is refused as well: "1" throws here although the int 1 is true.
        throw ConverterError(ConverterError::Kind::Format,
                             QStringLiteral("String was not recognized as a valid Boolean."));
    }
    default:
        break;
    }
    throw ConverterError(ConverterError::Kind::InvalidCast,
                         QStringLiteral("Invalid cast from '%1' to 'Boolean'.")
                             .arg(QString::fromLatin1(value.metaType().name())));
}

// The function-local static is built on first use, so it exists however early setMeasure() is
// called. It is returned by reference for both reading and replacing, and while it is empty the
// built-in measurement applies.
std::function<double(const QString &)> &measureRoutine()
{
    static std::function<double(const QString &)> fn;
    return fn;
}

int hexByte(const QString &s, int at, bool *ok)
{
    return s.mid(at, 2).toInt(ok, 16);
}

} // namespace

// --- BoolToVisibilityConverter

QVariant BoolToVisibilityConverter::Convert(const QVariant &value, QMetaType, const QVariant &parameter,
                                            const QString &) const
{
    // Anything but a bool counts as false. An int 1 therefore gives Collapsed, or Visible with an
    // inverting parameter.
    bool flag = isType(value, QMetaType::fromType<bool>()) && value.toBool();
    if (parameterInverts(parameter))
        flag = !flag;
    return visibility(flag);
}

QVariant BoolToVisibilityConverter::ConvertBack(const QVariant &value, QMetaType, const QVariant &parameter,
                                                const QString &) const
{
    if (!isVisibility(value))
        return QVariant();
    bool flag = value.value<Visibility>() == Visibility::Visible;
    // The same parameter undoes the inversion made in Convert(), so a bool comes back unchanged.
    if (parameterInverts(parameter))
        flag = !flag;
    return flag;
}

// --- VisibilityToBoolConverter

QVariant VisibilityToBoolConverter::Convert(const QVariant &value, QMetaType, const QVariant &,
                                            const QString &) const
{
    // A value of another type gives false here, not an error.
    return isVisibility(value) && value.value<Visibility>() == Visibility::Visible;
}

QVariant VisibilityToBoolConverter::ConvertBack(const QVariant &value, QMetaType, const QVariant &,
                                                const QString &) const
{
    if (!isType(value, QMetaType::fromType<bool>()))
        return QVariant();
    return visibility(value.toBool());
}

// --- InvertVisibilityConverter

QVariant InvertVisibilityConverter::Convert(const QVariant &value, QMetaType targetType, const QVariant &,
                                            const QString &) const
{
    // The target type is checked before the value, so a wrong target is reported first even when
    // the value is wrong too.
    if (targetType != QMetaType::fromType<Visibility>())
        throw ConverterError(ConverterError::Kind::InvalidOperation,
                             QStringLiteral("Converter can only convert to value of type Visibility."));
    if (!isVisibility(value))
        throw ConverterError(ConverterError::Kind::InvalidCast,
                             QStringLiteral("Specified cast is not valid."));
    return visibility(value.value<Visibility>() == Visibility::Collapsed);
}

QVariant InvertVisibilityConverter::ConvertBack(const QVariant &, QMetaType, const QVariant &,
                                                const QString &) const
{
    oneWayOnly();
}

// --- BoolNumToVisibilityConverter

QVariant BoolNumToVisibilityConverter::Convert(const QVariant &value, QMetaType, const QVariant &parameter,
                                               const QString &) const
{
    try {
        bool flag = false;
        if (isType(value, QMetaType::fromType<bool>()))
            flag = value.toBool();
        else if (isType(value, QMetaType::fromType<int>()))
            flag = value.toInt() != 0;
        else
            flag = toBoolean(value);
        // The mere presence of a parameter inverts here: false or "false" flips the result too,
        // unlike in parameterInverts().
        if (parameter.isValid() && !parameter.isNull())
            flag = !flag;
        return visibility(flag);
    } catch (const ConverterError &e) {
        // A text such as "abc" makes toBoolean() throw. The error is logged and the value handed
        // back unchanged, so the result is not always a Visibility.
        Data::AppLogs::WriteError(QStringLiteral("BoolNumToVisibilityConverter.Convert"), e.message());
        return value;
    }
}

QVariant BoolNumToVisibilityConverter::ConvertBack(const QVariant &, QMetaType, const QVariant &,
                                                   const QString &) const
{
    return QVariant();
}

// --- BoolToWidthConverter

QVariant BoolToWidthConverter::Convert(const QVariant &value, QMetaType, const QVariant &parameter,
                                       const QString &) const
{
    double result = 0.0;
    if (isType(value, QMetaType::fromType<bool>()) && value.toBool())
        result = std::numeric_limits<double>::quiet_NaN();
    // A text parameter that reads as a number replaces the result for both states: "120" gives 120
    // for true and for false. Any other text leaves NaN or 0 in place.
    if (isType(parameter, QMetaType::fromType<QString>())) {
        bool ok = false;
        const double d = parameter.toString().trimmed().toDouble(&ok);
        if (ok)
            result = d;
    }
    return result;
}

QVariant BoolToWidthConverter::ConvertBack(const QVariant &value, QMetaType, const QVariant &,
                                           const QString &) const
{
    if (!isType(value, QMetaType::fromType<double>()))
        return 0;
    // The NaN that Convert() returns for true compares unequal to 0, so it comes back as true.
    return value.toDouble() != 0.0;
}

// --- CounterToFontSizeConverter

QVariant CounterToFontSizeConverter::Convert(const QVariant &value, QMetaType, const QVariant &,
                                             const QString &) const
{
    if (!isType(value, QMetaType::fromType<int>()))
        return 15;
    // The size changes between two and three digits: 99 gives 15, 100 gives 11. Negative counts
    // stay at 15.
    return value.toInt() <= 99 ? 15.0 : 11.0;
}

QVariant CounterToFontSizeConverter::ConvertBack(const QVariant &, QMetaType, const QVariant &,
                                                 const QString &) const
{
    oneWayOnly();
}

// --- StringToSolidColorBrushConverter

QVariant StringToSolidColorBrushConverter::Convert(const QVariant &value, QMetaType, const QVariant &,
                                                   const QString &) const
{
    const QColor fallback(Qt::transparent);
    if (!isType(value, QMetaType::fromType<QString>()) || value.toString().isEmpty())
        return fallback;
    QString text = value.toString();
    // Every "#" is dropped and the next eight digits are read as alpha, red, green and blue.
    // "#80FF0000" gives alpha 128 and red 255, while "#FF0000" has no alpha, is too short and
    // gives the transparent fallback. Characters after the eighth are ignored.
    text.remove(QLatin1Char('#'));
    if (text.size() < 8)
        return fallback;
    // The digits are checked one by one because toInt() would also accept a sign or a leading
    // blank within a pair.
    for (int i = 0; i < 8; ++i) {
        if (!isxdigit(text.at(i).toLatin1()))
            return fallback;
    }
    bool ok = true;
    const int a = hexByte(text, 0, &ok);
    const int r = hexByte(text, 2, &ok);
    const int g = hexByte(text, 4, &ok);
    const int b = hexByte(text, 6, &ok);
    // QColor takes alpha last, whereas the text has it first.
    return QColor(r, g, b, a);
}

QVariant StringToSolidColorBrushConverter::ConvertBack(const QVariant &, QMetaType, const QVariant &,
                                                       const QString &) const
{
    notImplemented();
}

// --- StreamToImageSourceConverter

QVariant StreamToImageSourceConverter::Convert(const QVariant &value, QMetaType, const QVariant &,
                                               const QString &) const
{
    QImage image;
    QIODevice *device = nullptr;
    // Declared outside the branch because device may point to it until the reader has finished.
    QBuffer buffer;
    if (isType(value, QMetaType::fromType<QByteArray>())) {
        buffer.setData(value.toByteArray());
        buffer.open(QIODevice::ReadOnly);
        device = &buffer;
    } else if (value.canConvert<QObject *>()) {
        auto *d = qobject_cast<QIODevice *>(value.value<QObject *>());
        // A sequential device such as a socket cannot seek, so it is passed over and the result is
        // a null image with no log entry.
        if (d && !d->isSequential())
            device = d;
    }
    if (!device)
        return image;
    QImageReader reader(device);
    // The picture stays as stored; orientation data in the file is not applied.
    reader.setAutoTransform(false);
    if (!reader.read(&image)) {
        Data::AppLogs::WriteError(QStringLiteral("ThumbnailConverter.Convert"), reader.errorString());
        // Returns a fresh null image, so nothing a failed read may have left in image gets out.
        return QImage();
    }
    return image;
}

QVariant StreamToImageSourceConverter::ConvertBack(const QVariant &, QMetaType, const QVariant &,
                                                   const QString &) const
{
    notImplemented();
}

// --- ThumbnailConverter

QVariant ThumbnailConverter::Convert(const QVariant &value, QMetaType, const QVariant &,
                                     const QString &) const
{
    // The width is read at each conversion, so a reference made before the window was resized
    // keeps the old decode width.
    const double windowWidth = WindowBounds::current().width();
    if (!value.isValid() || value.isNull() || value.toString().isEmpty())
        return value;
    const QString text = value.toString();
    QUrl url;
    // A text starting with "/" has no scheme and would fail the check for relative addresses
    // below, so it is taken as it is. "img.jpg" does fail that check: it is logged and returned
    // unchanged.
    if (text.startsWith(QLatin1Char('/'))) {
        url = QUrl(text, QUrl::StrictMode);
    } else {
        url = QUrl(text, QUrl::StrictMode);
        if (!url.isValid() || url.isRelative()) {
            Data::AppLogs::WriteError(QStringLiteral("ThumbnailConverter.Convert"),
                                      QStringLiteral("Invalid URI: The format of the URI could not be determined."));
            return value;
        }
    }
    BitmapImageRef ref;
    ref.UriSource = url;
    // Rounds to the nearest pixel, so 1279.6 becomes 1280.
    ref.DecodePixelWidth = int(std::lround(windowWidth));
    ref.PhysicalPixels = true;
    return QVariant::fromValue(ref);
}

QVariant ThumbnailConverter::ConvertBack(const QVariant &, QMetaType, const QVariant &, const QString &) const
{
    notImplemented();
}

// --- TextToActualWidhtConverter

QVariant TextToActualWidhtConverter::Convert(const QVariant &value, QMetaType, const QVariant &,
                                             const QString &) const
{
    if (!value.isValid() || value.isNull())
        return 0.0;
    const QString text = value.toString();
    // A function set through setMeasure() takes the place of the font metrics entirely.
    if (measureRoutine())
        return measureRoutine()(text);
    // Measures with the application's default font, so the result fits a control only if it uses
    // that font.
    return QFontMetricsF(QGuiApplication::font()).horizontalAdvance(text);
}

QVariant TextToActualWidhtConverter::ConvertBack(const QVariant &, QMetaType, const QVariant &,
                                                 const QString &) const
{
    oneWayOnly();
}

void TextToActualWidhtConverter::setMeasure(std::function<double(const QString &)> measure)
{
    // The function is shared by all instances and applies from the next Convert(). Passing an
    // empty one brings back the font measurement.
    measureRoutine() = std::move(measure);
}

} // namespace Veltora::Controls
