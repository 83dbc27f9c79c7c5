#pragma once

#include <QObject>
#include <functional>

namespace Veltora::Controls {

// The more-actions button of a list item: a tap runs its action when one is set.
class MoreButton : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    std::function<void()> OnMoreActionsTap;

    // Returns whether the tap was handled (an action ran).
    Q_INVOKABLE bool OptionsButtonTap();

signals:
    void Tapped();
};

} // namespace Veltora::Controls
