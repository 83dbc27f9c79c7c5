// The viewer's pan, zoom, swipe and double-tap handling.
#include "Controls/ImageViewer/ImageViewer.h"
#include "Controls/ImageViewer/ImageViewerShared.h"

#include "Controls/ImageViewer/ViewerAnimator.h"
#include "Controls/RectangleUtils.h"

#include <cmath>

namespace Veltora::Controls {

using namespace ViewerDetail;

// The rectangle the current picture takes in the view at scale 1 and with no offset. The boundary
// checks measure against it.
QRectF ImageViewer::CurrentImageFitRectOriginal() const
{
    QString original;
    if (S().model && S().model->Images())
        original = S().model->Images()->at(S().currentind).originaluri;
    return RectangleUtils::ResizeToFit(QRectF(0, 0, m_w, m_h), GetImageSizeSafelyByURL(original));
}

// The same rectangle after the container's present scale and offset, which is where the picture is
// on screen now. Without a container it is the plain fit rectangle.
QRectF ImageViewer::CurrentImageFitRectTransformed() const
{
    const QRectF fit = CurrentImageFitRectOriginal();
    if (!m_currentContainer)
        return fit;
    return m_currentContainer->value().toTransform().mapRect(fit);
}

QPointF ImageViewer::ClampGesturePosition(QPointF pos, QSizeF imageSize)
{
    return QPointF(std::clamp(pos.x(), 0.0, imageSize.width()), std::clamp(pos.y(), 0.0, imageSize.height()));
}

// The pan that keeps the point under relativeOrigin (0 to 1 on each axis) in place when a picture
// scaled about its centre changes zoom. With width 100, zoom going from 1 to 2 and an origin of
// 0.25, the result is 100 * 0.25 = 25; at the centre, 0.5, it is 0.
QPointF ImageViewer::CalculatePan(QPointF relativeOrigin, QSizeF size, double zoom, double oldZoom)
{
    return QPointF((size.width() * zoom - size.width() * oldZoom) * (0.5 - relativeOrigin.x()),
                   (size.height() * zoom - size.height() * oldZoom) * (0.5 - relativeOrigin.y()));
}

QPointF ImageViewer::ClampPan(QPointF pan, QSizeF zoomedSize, QSizeF viewBox)
{
    auto clampAxis = [](double p, double zoomed, double box) {
        // Half of what sticks out of the box is the furthest the picture may move either way.
        // Zoomed 300 in a box of 200 gives 50, so a pan of -80 becomes -50. A picture smaller than
        // the box gets a limit of 0.
        const double limit = std::max(0.0, (zoomed - box) / 2);
        return std::copysign(std::min(std::abs(p), limit), p);
    };
    return QPointF(clampAxis(pan.x(), zoomedSize.width(), viewBox.width()),
                   clampAxis(pan.y(), zoomedSize.height(), viewBox.height()));
}

// Both the signal and the optional callback fire only on a real change, after the new value is
// stored.
void ImageViewer::setVerticalSwipe(bool v)
{
    if (m_isInVerticalSwipe == v)
        return;
    m_isInVerticalSwipe = v;
    emit GestureStateChanged();
    if (IsInVerticalSwipeChanged)
        IsInVerticalSwipeChanged();
}

void ImageViewer::setScaleAnimate(bool v)
{
    if (m_isInScaleAnimate == v)
        return;
    m_isInScaleAnimate = v;
    emit GestureStateChanged();
}

void ImageViewer::setManipulationMode(ManipulationModes m)
{
    if (m_manipulationMode == m)
        return;
    m_manipulationMode = m;
    emit GestureStateChanged();
}

void ImageViewer::ManipulationStarting() {}

void ImageViewer::ManipulationStarted()
{
    m_flipAnimations = true;
    // Remembered because a vertical swipe hides the info; HandleDragCompleted puts it back from
    // here when the swipe is not carried through.
    m_tempshowinfo = m_infoVisible || m_cbVisible;
}

// Sorts one gesture step into a plain drag, an inertial move or a pinch. True is returned only
// when an inertial move has nowhere left to go on either axis; the other paths return false.
bool ImageViewer::ManipulationDelta(double dx, double dy, double scaleDelta, double px, double py, bool inertial)
{
    ItemTransform *t = m_currentContainer;
    if (!t)
        return false;
    // A step without scaling and without inertia is a drag, whether it pans a zoomed picture or
    // swipes between pictures.
    if (!inertial && scaleDelta == 1.0) {
        HandleDragDelta(dx, dy, scaleDelta, QPointF(px, py));
        return false;
    }
    if (t->ScaleX() == 1.0 && (t->TranslateX() != 0 || t->TranslateY() != 0))
        return false; // a swipe is under way
    if (inertial) {
        const QRectF fit = CurrentImageFitRectOriginal();
        const QRectF transformed = CurrentImageFitRectTransformed();
        const QRectF aligned = RectangleUtils::AlignRects(QRectF(0, 0, m_w, m_h), transformed, false);
        const bool moved = dx != 0 || dy != 0;
        if (aligned != transformed) {
            const CompositeTransform p = RectangleUtils::TransformRect(fit, aligned, false);
            // An axis that is already past its limit loses only movement leading further out. With
            // the limit at -500 and the picture at -520, a dx of -10 becomes 0 while +10 is kept.
            if ((dx < 0 && t->TranslateX() < p.TranslateX) || (dx > 0 && t->TranslateX() > p.TranslateX))
                dx = 0;
            if ((dy < 0 && t->TranslateY() < p.TranslateY) || (dy > 0 && t->TranslateY() > p.TranslateY))
                dy = 0;
            // The step did ask for movement and all of it was blocked. A step that was zero from
            // the start does not count as reaching the edge.
            if (moved && dx == 0 && dy == 0)
                return true;
        }
        t->setTranslateX(t->TranslateX() + dx);
        t->setTranslateY(t->TranslateY() + dy);
        return false;
    }
    const double s = scaleDelta * m_currentScale;
    // A step that would leave this range is dropped whole, not cut to the limit: at 2.9 a factor
    // of 1.1 would give 3.19, so neither scale nor position changes.
    if (s >= 0.8 && s <= 3.0) {
        m_currentScale = s;
        t->setScaleX(s);
        t->setScaleY(s);
        // m_currentScale already holds the new scale here, and UpdateCurrentPosition relies on
        // that for its bounds.
        UpdateCurrentPosition(QPointF(dx, dy), scaleDelta, QPointF(px, py), true);
    }
    return false;
}

// Needs a current container, which ManipulationDelta has checked. A zoomed picture is panned;
// otherwise the drag becomes a vertical swipe to dismiss or a sideways swipe through the pictures.
void ImageViewer::HandleDragDelta(double h, double v, double scaleDelta, QPointF position)
{
    ItemTransform *t = m_currentContainer;
    if (t->ScaleX() > 1.0) {
        // Only the stored position is held to the bounds. The container follows the finger freely
        // and may pass the edge, until EnsureBoundaries brings it back.
        UpdateCurrentPosition(QPointF(h, v), scaleDelta, position, false);
        t->setTranslateX(t->TranslateX() + h);
        t->setTranslateY(t->TranslateY() + v);
        return;
    }
    // Once begun, a vertical swipe stays vertical. To begin one the drag must be clearly steeper
    // than level: with h = 10, v = 13 counts (1.3) and v = 11 does not (1.1).
    const bool vertical = m_isInVerticalSwipe || (h == 0 && v != 0) || (h != 0 && std::abs(v) / std::abs(h) > 1.2);
    // A picture that has already moved sideways cannot turn into a vertical swipe.
    if (t->TranslateX() == 0 && vertical) {
        ShowHideInfo(false);
        setVerticalSwipe(true);
        t->setTranslateY(t->TranslateY() + v);
        // The backdrop fades with distance, up or down: 100 pixels give 0.75, and from 400 on it
        // is 0.
        setBlackOpacity(std::max(0.0, 1.0 - std::abs(t->TranslateY()) / 400.0));
        return;
    }
    // Rubber band past either end.
    if ((S().currentind == 0 && h > 0 && t->TranslateX() > 0)
        || (S().currentind == S().count - 1 && h < 0 && t->TranslateX() < 0))
        h /= 3;
    // All the containers move by the same amount, so the neighbours come into view beside the
    // current picture.
    for (int i = 0; i < S().count && i < m_transforms.size(); ++i)
        m_transforms.at(i)->setTranslateX(m_transforms.at(i)->TranslateX() + h);
}

// Works out the new top-left offset for a move plus a scaling by s about p, then holds it so that
// the picture leaves no gap at the edges. With applypos false only m_currentPosition changes and
// the container is left to the caller.
void ImageViewer::UpdateCurrentPosition(QPointF translation, double s, QPointF p, bool applypos)
{
    const double c = m_currentScale;
    // Scaling pushes the point under the fingers away from the corner, and this shift is taken
    // back so it stays put. With s = 1 it is 0.
    const double dX = (p.x() * s - p.x()) * c;
    const double dY = (p.y() * s - p.y()) * c;
    QPointF candidate = m_currentPosition + QPointF(translation.x() - dX, translation.y() - dY);
    candidate.setX(std::min(0.0, candidate.x()));
    candidate.setY(std::min(0.0, candidate.y()));
    const double W = m_w, H = m_h;
    // Keeps the far edge from coming inside the view: with W = 1000 and c = 2 the offset stays
    // between -1000 and 0. Below scale 1 this always wins, so c = 0.8 gives 200, the whole free
    // width.
    if (candidate.x() + c * W < W)
        candidate.setX(W - W * c);
    if (candidate.y() + c * H < H)
        candidate.setY(H - H * c);
    m_currentPosition = candidate;
    if (applypos)
        ApplyPosition();
}

void ImageViewer::ApplyPosition()
{
    if (!m_currentContainer)
        return;
    // A shrunken picture stays centred.
    const double f = m_currentScale < 1.0 ? 0.5 : 1.0;
    m_currentContainer->setTranslateX(m_currentPosition.x() * f);
    m_currentContainer->setTranslateY(m_currentPosition.y() * f);
}

void ImageViewer::ApplyScale()
{
    if (!m_currentContainer)
        return;
    m_currentContainer->setScaleX(m_currentScale);
    m_currentContainer->setScaleY(m_currentScale);
}

void ImageViewer::ManipulationInertiaStarting()
{
    // A duration of 0 sets the position at once, so no animation competes with the inertial steps
    // that follow.
    EnsureBoundaries(0);
}

// Brings the picture back when it has passed the bounds, and does nothing when it is already
// aligned.
void ImageViewer::EnsureBoundaries(int duration)
{
    if (!m_currentContainer)
        return;
    const QRectF transformed = CurrentImageFitRectTransformed();
    const QRectF aligned = RectangleUtils::AlignRects(QRectF(0, 0, m_w, m_h), transformed, false);
    if (aligned == transformed)
        return;
    const CompositeTransform p = RectangleUtils::TransformRect(CurrentImageFitRectOriginal(), aligned, false);
    // Stored before the animation, so the tracked position is already the one the picture is
    // heading for.
    m_currentPosition = QPointF(p.TranslateX, p.TranslateY);
    AnimateImage(p.ScaleX, p.ScaleY, p.TranslateX, p.TranslateY, {}, duration);
}

void ImageViewer::AnimateImage(double toScaleX, double toScaleY, double toTranslateX, double toTranslateY,
                               std::function<void()> completionCallback, int duration)
{
    ItemTransform *t = m_currentContainer;
    if (!t)
        return;
    // Without a duration the values are set directly and the callback runs before this method
    // returns; otherwise it is handed to the animator.
    if (duration <= 0) {
        t->setValue({toScaleX, toScaleY, toTranslateX, toTranslateY});
        if (completionCallback)
            completionCallback();
        return;
    }
    ViewerAnimator::instance().start({{t, "ScaleX", toScaleX, duration, kCubicOut},
                                      {t, "ScaleY", toScaleY, duration, kCubicOut},
                                      {t, "TranslateX", toTranslateX, duration, kCubicOut},
                                      {t, "TranslateY", toTranslateY, duration, kCubicOut}},
                                     std::move(completionCallback));
}

// The scale decides how the gesture ends: below 1 the picture springs back to full size, above 1
// it is kept within bounds, and at exactly 1 the movement was a swipe.
void ImageViewer::ManipulationCompleted(double hVelocity, double vVelocity)
{
    ItemTransform *t = m_currentContainer;
    if (!t)
        return;
    if (t->ScaleX() < 1.0) {
        setManipulationMode(ManipulationModes::Pan);
        QPointer<ImageViewer> self(this);
        ViewerAnimator::instance().start({{t, "TranslateX", 0.0, 150, kCubicOut},
                                          {t, "TranslateY", 0.0, 150, kCubicOut},
                                          {t, "ScaleX", 1.0, 150, kCubicOut},
                                          {t, "ScaleY", 1.0, 150, kCubicOut}},
                                         [self]() {
                                             if (!self)
                                                 return;
                                             // The tracked scale and position must match the
                                             // container again, or the next pinch would start from
                                             // the shrunken values.
                                             self->m_currentScale = 1.0;
                                             self->m_currentPosition = QPointF();
                                         });
        return;
    }
    if (t->ScaleX() > 1.0) {
        setManipulationMode(ManipulationModes::InertialPan);
        EnsureBoundaries(175);
        return;
    }
    HandleDragCompleted(hVelocity, vVelocity);
}

void ImageViewer::HandleDragCompleted(double hv, double vv)
{
    ItemTransform *t = m_currentContainer;
    if (m_isInVerticalSwipe) {
        // The swipe dismisses the viewer after 100 pixels up or down, or at a vertical velocity of
        // 100 or more. Anything less slides back, restores the backdrop and shows the info again
        // if it was visible before.
        if (std::abs(t->TranslateY()) >= 100 || vv >= 100) {
            setVerticalSwipe(false);
            Hide({}, false);
            return;
        }
        QPointer<ImageViewer> self(this);
        ViewerAnimator::instance().start({{t, "TranslateY", 0.0, 250, kCubicOut},
                                          {this, "BlackOpacity", 1.0, 250, QEasingCurve(QEasingCurve::Linear)}},
                                         [self]() {
                                             if (self)
                                                 self->ShowHideInfo(self->m_tempshowinfo);
                                         });
        setVerticalSwipe(false);
        return;
    }
    const double tx = t->TranslateX();
    const int ind = S().currentind;
    // A quick flick counts only when the picture has moved the same way; a distance of 25 pixels
    // is enough at any speed. The last picture has no next one and the first no previous one.
    const bool next = ((hv < -100 && tx < 0) || tx <= -25) && ind < S().count - 1;
    const bool previous = !next && ((hv > 100 && tx > 0) || tx >= 25) && ind > 0;
    // The distance still to go. With a view 1000 wide and tx = -300, going on needs -700 and ends
    // at -1000; a swipe that is not carried through needs +300 and ends at 0.
    const double shift = next ? -m_w - tx : previous ? m_w - tx : -tx;
    QList<ViewerAnimation> batch;
    // Kept as QPointers because the containers may be destroyed before the animation ends.
    QList<QPointer<ItemTransform>> grids;
    for (int i = 0; i < S().count && i < m_transforms.size(); ++i) {
        ItemTransform *g = m_transforms.at(i);
        grids.append(g);
        batch.append({g, "TranslateX", g->TranslateX() + shift, next || previous ? 200 : 175, kCubicOut});
    }
    if (next || previous) {
        QPointer<ImageViewer> self(this);
        ViewerAnimator::instance().start(batch, [self, next, grids]() {
            if (!self)
                return;
            // The index changes only once the slide is over. The transforms are reset before
            // selectIndex, so the new picture does not start from the offsets of the swipe.
            S().currentind += next ? 1 : -1;
            self->m_flipAnimations = false;
            for (const auto &g : grids) {
                if (g)
                    g->reset();
            }
            self->selectIndex(S().currentind, false);
        });
    } else if (shift != 0) {
        ViewerAnimator::instance().start(batch, {});
    }
}

void ImageViewer::Container_DoubleTapped(double px, double py)
{
    // A second double tap during the zoom animation is ignored; both completion callbacks lift
    // this block.
    if (!m_currentContainer || m_isInScaleAnimate)
        return;
    setScaleAnimate(true);
    QPointer<ImageViewer> self(this);
    if (m_currentContainer->ScaleX() == 1.0) {
        m_currentScale = 2.0;
        // Doubling moves a point x to 2x, and the offset of -px brings the tapped point back to
        // where it was: 300 goes to 600 - 300 = 300. Aligning the result afterwards may shift it
        // to keep the picture within the view.
        const CompositeTransform zoom{2.0, 2.0, -px, -py};
        const QRectF fit = CurrentImageFitRectOriginal();
        const QRectF transformed = zoom.toTransform().mapRect(fit);
        const QRectF aligned = RectangleUtils::AlignRects(QRectF(0, 0, m_w, m_h), transformed, false);
        const CompositeTransform p = RectangleUtils::TransformRect(fit, aligned, false);
        m_currentPosition = QPointF(p.TranslateX, p.TranslateY);
        AnimateImage(p.ScaleX, p.ScaleY, p.TranslateX, p.TranslateY, [self]() {
            if (!self)
                return;
            self->setManipulationMode(ManipulationModes::InertialPan);
            self->setScaleAnimate(false);
        }, 175);
    } else {
        // Any scale other than 1, including one reached by pinching, goes back to the fitted
        // picture.
        m_currentScale = 1.0;
        m_currentPosition = QPointF();
        AnimateImage(1.0, 1.0, 0.0, 0.0, [self]() {
            if (!self)
                return;
            self->setManipulationMode(ManipulationModes::Pan);
            self->setScaleAnimate(false);
        }, 175);
    }
}

// --- commands


} // namespace Veltora::Controls
