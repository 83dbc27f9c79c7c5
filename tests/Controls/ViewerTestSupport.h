#pragma once
// Shared fixture pieces of the image viewer tests (header only, included by
// each test executable of this folder that needs them).

#include "Controls/ImageViewer/ApplicationView.h"
#include "Controls/ImageViewer/ViewerAnimator.h"

#include <QList>
#include <QVariant>
#include <functional>
#include <utility>

namespace ViewerTest {

// Animations that end only when the test says so.
class StepAnimator : public Veltora::Controls::ViewerAnimator
{
public:
    struct Batch
    {
        QList<Veltora::Controls::ViewerAnimation> animations;
        std::function<void()> done;
    };
    QList<Batch> pending;
    QList<Batch> started;

    void start(const QList<Veltora::Controls::ViewerAnimation> &batch, std::function<void()> done) override
    {
        pending.append({batch, done});
        started.append({batch, {}});
    }
    // Ends every running batch (and those their completions start).
    void finishAll()
    {
        while (!pending.isEmpty()) {
            Batch b = pending.takeFirst();
            for (const auto &a : b.animations) {
                if (a.target)
                    a.target->setProperty(a.property.constData(), a.to);
            }
            if (b.done)
                b.done();
        }
    }
    int lastDuration() const { return started.isEmpty() || started.last().animations.isEmpty() ? -1 : started.last().animations.first().duration; }
};

// A window whose full-screen mode and orientation the test sets.
class FakeView : public Veltora::Controls::ApplicationView
{
public:
    bool fullScreen = false;
    bool allowFullScreen = true;
    Orientation orient = Orientation::Portrait;
    QRectF bounds{0, 0, 800, 600};

    bool IsFullScreenMode() const override { return fullScreen; }
    bool TryEnterFullScreenMode() override
    {
        if (allowFullScreen)
            fullScreen = true;
        return fullScreen;
    }
    void ExitFullScreenMode() override { fullScreen = false; }
    Orientation orientation() const override { return orient; }
    QRectF VisibleBounds() const override { return bounds; }
};

class FakeSensor : public Veltora::Controls::SimpleOrientationSensor
{
public:
    Veltora::Controls::SimpleOrientation current = Veltora::Controls::SimpleOrientation::NotRotated;
    Veltora::Controls::SimpleOrientation GetCurrentOrientation() const override { return current; }
    void turn(Veltora::Controls::SimpleOrientation o)
    {
        current = o;
        emit OrientationChanged();
    }
};

} // namespace ViewerTest
