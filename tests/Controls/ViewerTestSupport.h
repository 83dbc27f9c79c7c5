#pragma once
// Shared fixture pieces of the image viewer tests (header only, included by
// each test executable of this folder that needs them).

#include "Controls/ImageViewer/ApplicationView.h"
#include "Controls/ImageViewer/ImageViewer.h"
#include "Controls/ImageViewer/ViewerAnimator.h"
#include "Controls/SwipeableSplitView/SwipeableSplitView.h"
#include "data/ServerRecords.h"
#include "framework/WindowBounds.h"
#include "platform/Clock.h"

#include <QList>
#include <QQuickItem>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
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

inline Veltora::Data::Photo photo(const QString &url, const QString &turl, int w = 1000, int h = 1000)
{
    Veltora::Data::Photo p;
    p.url = url;
    p.turl = turl;
    p.width = w;
    p.height = h;
    return p;
}

// What every viewer test puts in place of the platform: a clock the test
// moves, animations it ends, a window it shapes, no orientation sensor, and
// the shell's menu with a 20-pixel edge-swipe area. A test class derives from
// it, calls setUp() first in init() and tearDown() once its own pieces are gone.
class ViewerStage
{
protected:
    std::unique_ptr<Veltora::Platform::ManualClock> clock;
    std::unique_ptr<StepAnimator> animator;
    std::unique_ptr<FakeView> view;
    std::unique_ptr<Veltora::Controls::SwipeableSplitView> splitView;

    void setUp()
    {
        clock = std::make_unique<Veltora::Platform::ManualClock>();
        Veltora::Platform::MonotonicClock::setInstance(clock.get());
        animator = std::make_unique<StepAnimator>();
        Veltora::Controls::ViewerAnimator::setInstance(animator.get());
        view = std::make_unique<FakeView>();
        Veltora::Controls::ApplicationView::setForTests(view.get());
        Veltora::Controls::SimpleOrientationSensor::setForTests(nullptr, false);
        splitView = std::make_unique<Veltora::Controls::SwipeableSplitView>();
        splitView->setPanAreaThreshold(20.0);
    }

    void tearDown()
    {
        Veltora::Controls::ImageViewer::setShell(nullptr, nullptr);
        Veltora::Controls::ViewerAnimator::setInstance(nullptr);
        Veltora::Controls::ApplicationView::setForTests(nullptr);
        Veltora::Controls::SimpleOrientationSensor::setForTests(nullptr, true);
        Veltora::Platform::MonotonicClock::setInstance(nullptr);
        Veltora::Controls::WindowBounds::setForTests(std::nullopt);
        splitView.reset();
        view.reset();
        animator.reset();
        clock.reset();
    }
};

// The stage with a viewer opened in C++ alone: the picture controls the
// gallery's template would make are made by the test.
class GalleryStage : public ViewerStage
{
protected:
    std::unique_ptr<QQuickItem> topBar;
    std::unique_ptr<Veltora::Controls::ImageViewer> viewer;
    QList<Veltora::Controls::CustomPanAndZoomImage *> pictures;

    // Opens a viewer the way an article page does and ends the fade-in; then a
    // picture control for each source (sized when a size is given) reports
    // itself loaded.
    void openGallery(const QString &content, const QString &tappedUri, const QList<Veltora::Data::Photo> &photos,
                     const QStringList &pictureSources, std::optional<QSizeF> pictureSize = std::nullopt)
    {
        using Veltora::Controls::ImageViewer;
        viewer = std::make_unique<ImageViewer>();
        ImageViewer::SetCurrentContent(content);
        ImageViewer::SetCurrentUri(tappedUri);
        ImageViewer::setPhotos(photos);
        viewer->IsOpen = true;
        viewer->ImageViewer_Loaded();
        viewer->Viewer_Loaded();
        animator->finishAll(); // the fade-in ends: the gallery fills
        qDeleteAll(pictures);
        pictures.clear();
        for (int i = 0; i < pictureSources.size(); ++i) {
            auto *p = new Veltora::Controls::CustomPanAndZoomImage;
            p->setGalleryIndex(i);
            p->setMySource(pictureSources[i]);
            if (pictureSize)
                p->setSize(*pictureSize);
            pictures << p;
            viewer->CurrentImage_Loaded(p);
        }
    }

    void closeGallery()
    {
        viewer.reset();
        qDeleteAll(pictures);
        pictures.clear();
    }
};

} // namespace ViewerTest
