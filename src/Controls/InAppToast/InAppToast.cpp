/*
 * Shows a notification banner that slides in, waits and slides out again. ShowAndHideLater fills
 * the shared view record, starts the slide and hands the later hide to a delayed executor, which
 * passes it back to the interface thread. Both slides go through AnimateShowHide and the installed
 * ViewerAnimator. _isAnimating admits one slide at a time, and _isShown changes only when a slide
 * ends or the banner is hidden at once.
 */
#include "Controls/InAppToast/InAppToast.h"

#include "Controls/ImageViewer/ViewerAnimator.h"
#include "data/DelayedExecutor.h"

#include <QEasingCurve>
#include <QMetaObject>
#include <cmath>

namespace Veltora::Controls {

namespace {
QPointer<InAppToast> &lastToast()
{
    static QPointer<InAppToast> t;
    return t;
}

// Exponential eases of exponent 6. Qt's own exponential curves have a fixed exponent and
// ignore the amplitude, so the curve is written out.
constexpr double SlideExponent = 6.0;

// Rises from 0 at t = 0 to 1 at t = 1, slowly at first: t = 0.5 gives (e^3 - 1) / (e^6 - 1), about
// 0.047.
qreal expoEaseIn(qreal t)
{
    return (std::exp(SlideExponent * t) - 1.0) / (std::exp(SlideExponent) - 1.0);
}

// The ease-in turned by half a turn, so it is fast at first: t = 0.5 gives about 0.953.
qreal expoEaseOut(qreal t)
{
    return 1.0 - expoEaseIn(1.0 - t);
}

// Only InExpo selects the ease-in; any other type gets the ease-out. setCustomType takes a plain
// function pointer, so the eases are free functions without captures.
QEasingCurve exponential(QEasingCurve::Type type)
{
    QEasingCurve curve;
    curve.setCustomType(type == QEasingCurve::InExpo ? expoEaseIn : expoEaseOut);
    return curve;
}
} // namespace

InAppToastViewModel *InAppToastViewModel::Instance()
{
    static InAppToastViewModel *instance = new InAppToastViewModel;
    return instance;
}

void InAppToastViewModel::SetData(const QString &imageSrc, const QString &title, const QString &subtitle)
{
    setImageSrc(imageSrc);
    setTitle(title);
    setSubtitle(subtitle);
}

InAppToast::InAppToast(QQuickItem *parent) : QQuickItem(parent)
{
    InAppToastViewModel::Instance();
    // A newer toast replaces an older one here, and the QPointer turns null when the toast it
    // holds is destroyed.
    lastToast() = this;
    _de = std::make_unique<Data::DelayedExecutor>(AutoHideDelayMs);
    setVisible(false);
}

// Defined here, where DelayedExecutor is a complete type, as the unique_ptr needs it to delete the
// executor.
InAppToast::~InAppToast() = default;

InAppToast *InAppToast::Instance()
{
    return lastToast();
}

void InAppToast::setLayoutTranslateY(double v)
{
    if (m_translateY == v)
        return;
    m_translateY = v;
    emit LayoutChanged();
}

void InAppToast::UpdateHeight()
{
    if (m_layoutHeight == VERTICAL_HEIGHT)
        return;
    m_layoutHeight = VERTICAL_HEIGHT;
    emit LayoutChanged();
}

void InAppToast::ShowAndHideLater(const QString &imageSrc, const QString &title, const QString &subtitle,
                                  std::function<void()> tapCallback, std::function<void()> autoHideCallback)
{
    // The new tap callback and texts take effect even if the banner is already on screen; only the
    // slide is left out then.
    _tapCallback = std::move(tapCallback);
    UpdateHeight();
    InAppToastViewModel::Instance()->SetData(imageSrc, title, subtitle);
    if (!_isShown)
        AnimateShowHide(true, {});
    // The executor runs on its own timer: the slide moves to the interface thread.
    QPointer<InAppToast> self(this);
    _de->AddToDelayedExecution([self, autoHideCallback]() {
        if (!self)
            return;
        // The queued call runs later still, so the toast may be gone by then and self is checked a
        // second time.
        QMetaObject::invokeMethod(self, [self, autoHideCallback]() {
            if (self)
                self->AnimateShowHide(false, autoHideCallback);
        }, Qt::QueuedConnection);
    });
}

void InAppToast::Show()
{
    if (!_isShown)
        AnimateShowHide(true, {});
}

void InAppToast::Hide(bool animated, std::function<void()> callback)
{
    if (animated) {
        AnimateShowHide(false, std::move(callback));
        return;
    }
    // During a slide the request is dropped and its callback does not run.
    if (_isAnimating)
        return;
    setVisible(false);
    _isShown = false;
    if (callback)
        callback();
}

void InAppToast::GridTapped()
{
    // A tap during a slide lets the slide finish, but the tap callback runs in either case.
    if (!_isAnimating) {
        setVisible(false);
        _isShown = false;
    }
    if (_tapCallback)
        _tapCallback();
}

void InAppToast::CloseTapped()
{
    AnimateShowHide(false, {});
}

void InAppToast::AnimateShowHide(bool show, std::function<void()> callback)
{
    if (_isAnimating)
        return; // requests during a slide are dropped
    _isAnimating = true;
    QPointer<InAppToast> self(this);
    if (show) {
        // The slide starts at once (the banner is visible from the start).
        setVisible(true);
        // The animator starts from the current value, so the banner is first put just above the
        // host's top edge.
        setLayoutTranslateY(-VERTICAL_HEIGHT);
        ViewerAnimator::instance().start({{this, "LayoutTranslateY", 0.0, SlideMs, exponential(QEasingCurve::InExpo)}},
                                         [self, callback]() {
                                             if (!self)
                                                 return;
                                             // The flags are settled before the callback, which
                                             // may therefore start another slide itself.
                                             self->_isShown = true;
                                             self->_isAnimating = false;
                                             if (callback)
                                                 callback();
                                         });
        return;
    }
    setLayoutTranslateY(0.0);
    ViewerAnimator::instance().start({{this, "LayoutTranslateY", -VERTICAL_HEIGHT, SlideMs, exponential(QEasingCurve::OutExpo)}},
                                     [self, callback]() {
                                         if (!self)
                                             return;
                                         self->_isShown = false;
                                         self->_isAnimating = false;
                                         // Hidden only now, so that the banner stays visible while
                                         // it slides out.
                                         self->setVisible(false);
                                         if (callback)
                                             callback();
                                     });
}

} // namespace Veltora::Controls
