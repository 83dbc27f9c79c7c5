#pragma once

#include <QMetaType>
#include <QObject>

namespace Veltora::Data {

// A namespace of its own, so that its meta-object clashes with no other.
namespace ViewEnums {
Q_NAMESPACE

// The two-valued visibility the view records and view models expose; QML reads it as
// Visibility.Visible / Visibility.Collapsed (and `visible: x === Visibility.Visible`).
enum class Visibility { Visible = 0, Collapsed = 1 };
Q_ENUM_NS(Visibility)
} // namespace ViewEnums

using ViewEnums::Visibility;

// A four-sided margin in device-independent pixels (left, top, right, bottom).
struct Thickness
{
    Q_GADGET
    Q_PROPERTY(double Left MEMBER Left)
    Q_PROPERTY(double Top MEMBER Top)
    Q_PROPERTY(double Right MEMBER Right)
    Q_PROPERTY(double Bottom MEMBER Bottom)
public:
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;

    bool operator==(const Thickness &o) const = default;
};

inline Visibility visibleIf(bool condition)
{
    return condition ? Visibility::Visible : Visibility::Collapsed;
}

} // namespace Veltora::Data

Q_DECLARE_METATYPE(Veltora::Data::Thickness)
