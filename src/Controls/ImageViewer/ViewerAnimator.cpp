/*
 * Runs a batch of property changes as one parallel group of Qt animations and calls back when the
 * group has finished. Callers get the animator from instance(), which prefers an installed one and
 * otherwise returns a static default.
 */
#include "Controls/ImageViewer/ViewerAnimator.h"

#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

namespace Veltora::Controls {

namespace {
ViewerAnimator *&installed()
{
    static ViewerAnimator *a = nullptr;
    return a;
}
} // namespace

ViewerAnimator::~ViewerAnimator() = default;

ViewerAnimator &ViewerAnimator::instance()
{
    if (installed())
        return *installed();
    static PropertyViewerAnimator fallback;
    return fallback;
}

void ViewerAnimator::setInstance(ViewerAnimator *animator)
{
    // Only the pointer is stored, so the animator must stay alive until another one or nullptr
    // replaces it.
    installed() = animator;
}

void PropertyViewerAnimator::start(const QList<ViewerAnimation> &batch, std::function<void()> done)
{
    // Owned by what it moves: a viewer closed (or an application ended) mid-animation takes it along.
    QObject *owner = nullptr;
    for (const ViewerAnimation &a : batch) {
        if (a.target) {
            owner = a.target;
            break;
        }
    }
    auto *group = new QParallelAnimationGroup(owner);
    for (const ViewerAnimation &a : batch) {
        if (!a.target)
            continue;
        auto *anim = new QPropertyAnimation(a.target, a.property, group);
        // With no start value set, the animation begins at whatever the property holds when the
        // group starts.
        anim->setEndValue(a.to);
        anim->setDuration(a.duration);
        anim->setEasingCurve(a.easing);
    }
    // If the owner is destroyed mid-run, the group goes with it and done is not called.
    QObject::connect(group, &QAbstractAnimation::finished, group, [done = std::move(done)]() {
        if (done)
            done();
    });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace Veltora::Controls
