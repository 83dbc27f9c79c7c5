#pragma once

#include <QByteArray>
#include <QEasingCurve>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

namespace Veltora::Controls {

// One property animation of the viewer (a transform value or the
// background's opacity).
struct ViewerAnimation
{
    QPointer<QObject> target;
    QByteArray property;
    double to = 0;
    int duration = 0;
    QEasingCurve easing = QEasingCurve::Linear;
};

// Runs the viewer's animations. Each batch starts at once from the current
// values; done runs once when the whole batch has ended. Tests install one
// that they step by hand.
class ViewerAnimator
{
public:
    virtual ~ViewerAnimator();
    virtual void start(const QList<ViewerAnimation> &batch, std::function<void()> done) = 0;

    static ViewerAnimator &instance();
    // nullptr restores the default. The caller keeps ownership.
    static void setInstance(ViewerAnimator *animator);
};

// The default: Qt property animations in a parallel group.
class PropertyViewerAnimator : public ViewerAnimator
{
public:
    void start(const QList<ViewerAnimation> &batch, std::function<void()> done) override;
};

} // namespace Veltora::Controls
