#pragma once

#include "converters/ValueConverter.h"
#include "data/ViewTypes.h"

#include <QColor>
#include <QImage>
#include <QUrl>
#include <functional>

namespace Veltora::Controls {

using Veltora::Data::Visibility;

// bool -> Visible/Collapsed; a parameter that reads as true inverts.
class BoolToVisibilityConverter : public TypedValueConverter<Visibility>
{
    Q_OBJECT
public:
    using TypedValueConverter::TypedValueConverter;
    QVariant Convert(const QVariant &value, QMetaType targetType, const QVariant &parameter,
                     const QString &language) const override;
    QVariant ConvertBack(const QVariant &value, QMetaType targetType, const QVariant &parameter,
                         const QString &language) const override;
};

class VisibilityToBoolConverter : public TypedValueConverter<bool>
{
    Q_OBJECT
public:
    using TypedValueConverter::TypedValueConverter;
    QVariant Convert(const QVariant &value, QMetaType targetType, const QVariant &parameter,
                     const QString &language) const override;
    QVariant ConvertBack(const QVariant &value, QMetaType targetType, const QVariant &parameter,
                         const QString &language) const override;
};

class InvertVisibilityConverter : public TypedValueConverter<Visibility>
{
    Q_OBJECT
public:
    using TypedValueConverter::TypedValueConverter;
    QVariant Convert(const QVariant &value, QMetaType targetType, const QVariant &parameter,
                     const QString &language) const override;
    QVariant ConvertBack(const QVariant &value, QMetaType targetType, const QVariant &parameter,
                         const QString &language) const override;
};

// bool, a 32-bit integer (non-zero) or anything convertible to a boolean.
class BoolNumToVisibilityConverter : public TypedValueConverter<Visibility>
{
    Q_OBJECT
public:
    using TypedValueConverter::TypedValueConverter;
    QVariant Convert(const QVariant &value, QMetaType targetType, const QVariant &parameter,
                     const QString &language) const override;
    QVariant ConvertBack(const QVariant &value, QMetaType targetType, const QVariant &parameter,
                         const QString &language) const override;
};

// Width for a flag: 0, NaN (automatic) for true, or the number in the parameter.
class BoolToWidthConverter : public TypedValueConverter<double>
{
    Q_OBJECT
public:
    using TypedValueConverter::TypedValueConverter;
    QVariant Convert(const QVariant &value, QMetaType targetType, const QVariant &parameter,
                     const QString &language) const override;
    QVariant ConvertBack(const QVariant &value, QMetaType targetType, const QVariant &parameter,
                         const QString &language) const override;
};

// A smaller font once a counter needs three digits.
class CounterToFontSizeConverter : public TypedValueConverter<double>
{
    Q_OBJECT
public:
    using TypedValueConverter::TypedValueConverter;
    QVariant Convert(const QVariant &value, QMetaType targetType, const QVariant &parameter,
                     const QString &language) const override;
    QVariant ConvertBack(const QVariant &value, QMetaType targetType, const QVariant &parameter,
                         const QString &language) const override;
};

// "#AARRGGBB" -> a solid colour (the brush); transparent when unreadable.
class StringToSolidColorBrushConverter : public TypedValueConverter<QColor>
{
    Q_OBJECT
public:
    using TypedValueConverter::TypedValueConverter;
    QVariant Convert(const QVariant &value, QMetaType targetType, const QVariant &parameter,
                     const QString &language) const override;
    QVariant ConvertBack(const QVariant &value, QMetaType targetType, const QVariant &parameter,
                         const QString &language) const override;
};

// A seekable device (QIODevice*) or raw bytes -> the decoded picture.
class StreamToImageSourceConverter : public TypedValueConverter<QImage>
{
    Q_OBJECT
public:
    using TypedValueConverter::TypedValueConverter;
    QVariant Convert(const QVariant &value, QMetaType targetType, const QVariant &parameter,
                     const QString &language) const override;
    QVariant ConvertBack(const QVariant &value, QMetaType targetType, const QVariant &parameter,
                         const QString &language) const override;
};

// What a bitmap image is asked to load: an address decoded at a pixel width.
struct BitmapImageRef
{
    Q_GADGET
    Q_PROPERTY(QUrl UriSource MEMBER UriSource)
    Q_PROPERTY(int DecodePixelWidth MEMBER DecodePixelWidth)
    Q_PROPERTY(bool PhysicalPixels MEMBER PhysicalPixels)
public:
    QUrl UriSource;
    int DecodePixelWidth = 0;
    bool PhysicalPixels = true;
    bool operator==(const BitmapImageRef &o) const
    {
        return UriSource == o.UriSource && DecodePixelWidth == o.DecodePixelWidth
            && PhysicalPixels == o.PhysicalPixels;
    }
};

// A picture address -> a bitmap reference decoded at the window's width.
class ThumbnailConverter : public ValueConverter
{
    Q_OBJECT
public:
    using ValueConverter::ValueConverter;
    QVariant Convert(const QVariant &value, QMetaType targetType, const QVariant &parameter,
                     const QString &language) const override;
    QVariant ConvertBack(const QVariant &value, QMetaType targetType, const QVariant &parameter,
                         const QString &language) const override;
};

// The width a text needs in the application's font.
class TextToActualWidhtConverter : public TypedValueConverter<double>
{
    Q_OBJECT
public:
    using TypedValueConverter::TypedValueConverter;
    QVariant Convert(const QVariant &value, QMetaType targetType, const QVariant &parameter,
                     const QString &language) const override;
    QVariant ConvertBack(const QVariant &value, QMetaType targetType, const QVariant &parameter,
                         const QString &language) const override;

    // The measuring routine; the shell may install its own. Empty restores
    // the default (font metrics of the application font).
    static void setMeasure(std::function<double(const QString &)> measure);
};

} // namespace Veltora::Controls

Q_DECLARE_METATYPE(Veltora::Controls::BitmapImageRef)
