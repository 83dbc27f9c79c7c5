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
class BoolToVisibilityConverter : public ValueConverter
{
    Q_OBJECT
public:
    using ValueConverter::ValueConverter;
    QVariant Convert(const QVariant &value, QMetaType targetType, const QVariant &parameter,
                     const QString &language) const override;
    QVariant ConvertBack(const QVariant &value, QMetaType targetType, const QVariant &parameter,
                         const QString &language) const override;

protected:
    QMetaType defaultTargetType() const override { return QMetaType::fromType<Visibility>(); }
};

class VisibilityToBoolConverter : public ValueConverter
{
    Q_OBJECT
public:
    using ValueConverter::ValueConverter;
    QVariant Convert(const QVariant &value, QMetaType targetType, const QVariant &parameter,
                     const QString &language) const override;
    QVariant ConvertBack(const QVariant &value, QMetaType targetType, const QVariant &parameter,
                         const QString &language) const override;

protected:
    QMetaType defaultTargetType() const override { return QMetaType::fromType<bool>(); }
};

class InvertVisibilityConverter : public ValueConverter
{
    Q_OBJECT
public:
    using ValueConverter::ValueConverter;
    QVariant Convert(const QVariant &value, QMetaType targetType, const QVariant &parameter,
                     const QString &language) const override;
    QVariant ConvertBack(const QVariant &value, QMetaType targetType, const QVariant &parameter,
                         const QString &language) const override;

protected:
    QMetaType defaultTargetType() const override { return QMetaType::fromType<Visibility>(); }
};

// bool, a 32-bit integer (non-zero) or anything convertible to a boolean.
class BoolNumToVisibilityConverter : public ValueConverter
{
    Q_OBJECT
public:
    using ValueConverter::ValueConverter;
    QVariant Convert(const QVariant &value, QMetaType targetType, const QVariant &parameter,
                     const QString &language) const override;
    QVariant ConvertBack(const QVariant &value, QMetaType targetType, const QVariant &parameter,
                         const QString &language) const override;

protected:
    QMetaType defaultTargetType() const override { return QMetaType::fromType<Visibility>(); }
};

// Width for a flag: 0, NaN (automatic) for true, or the number in the parameter.
class BoolToWidthConverter : public ValueConverter
{
    Q_OBJECT
public:
    using ValueConverter::ValueConverter;
    QVariant Convert(const QVariant &value, QMetaType targetType, const QVariant &parameter,
                     const QString &language) const override;
    QVariant ConvertBack(const QVariant &value, QMetaType targetType, const QVariant &parameter,
                         const QString &language) const override;

protected:
    QMetaType defaultTargetType() const override { return QMetaType::fromType<double>(); }
};

// A smaller font once a counter needs three digits.
class CounterToFontSizeConverter : public ValueConverter
{
    Q_OBJECT
public:
    using ValueConverter::ValueConverter;
    QVariant Convert(const QVariant &value, QMetaType targetType, const QVariant &parameter,
                     const QString &language) const override;
    QVariant ConvertBack(const QVariant &value, QMetaType targetType, const QVariant &parameter,
                         const QString &language) const override;

protected:
    QMetaType defaultTargetType() const override { return QMetaType::fromType<double>(); }
};

// "#AARRGGBB" -> a solid colour (the brush); transparent when unreadable.
class StringToSolidColorBrushConverter : public ValueConverter
{
    Q_OBJECT
public:
    using ValueConverter::ValueConverter;
    QVariant Convert(const QVariant &value, QMetaType targetType, const QVariant &parameter,
                     const QString &language) const override;
    QVariant ConvertBack(const QVariant &value, QMetaType targetType, const QVariant &parameter,
                         const QString &language) const override;

protected:
    QMetaType defaultTargetType() const override { return QMetaType::fromType<QColor>(); }
};

// A seekable device (QIODevice*) or raw bytes -> the decoded picture.
class StreamToImageSourceConverter : public ValueConverter
{
    Q_OBJECT
public:
    using ValueConverter::ValueConverter;
    QVariant Convert(const QVariant &value, QMetaType targetType, const QVariant &parameter,
                     const QString &language) const override;
    QVariant ConvertBack(const QVariant &value, QMetaType targetType, const QVariant &parameter,
                         const QString &language) const override;

protected:
    QMetaType defaultTargetType() const override { return QMetaType::fromType<QImage>(); }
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
class TextToActualWidhtConverter : public ValueConverter
{
    Q_OBJECT
public:
    using ValueConverter::ValueConverter;
    QVariant Convert(const QVariant &value, QMetaType targetType, const QVariant &parameter,
                     const QString &language) const override;
    QVariant ConvertBack(const QVariant &value, QMetaType targetType, const QVariant &parameter,
                         const QString &language) const override;

    // The measuring routine; the shell may install its own. Empty restores
    // the default (font metrics of the application font).
    static void setMeasure(std::function<double(const QString &)> measure);

protected:
    QMetaType defaultTargetType() const override { return QMetaType::fromType<double>(); }
};

} // namespace Veltora::Controls

Q_DECLARE_METATYPE(Veltora::Controls::BitmapImageRef)
