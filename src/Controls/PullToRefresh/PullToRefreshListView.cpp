/*
 * Tracks a pull at the top of a list and decides whether letting go refreshes it. A started
 * handler switches the per-frame work on, CompositionTarget_Rendering turns overscroll or a mouse
 * drag into pull distance, shifts, progress and the armed state, and OnManipulationCompleted
 * requests the refresh if armed, then resets the pull. Frames outside a started pull are ignored.
 * Settings are announced through Changed, pull state through StateChanged.
 */
#include "PullToRefreshListView.h"

#include <algorithm>

#include "platform/Clock.h"

#include <QMetaObject>
#include <QtMath>
#include <stdexcept>

namespace Veltora::Controls {

PullToRefreshListView::PullToRefreshListView(QObject *parent) : QObject(parent) {}

void PullToRefreshListView::setOverscrollLimit(double limit)
{
    // The negated test also rejects NaN, for which both comparisons are false.
    if (!(limit >= 0.0 && limit <= 1.0))
        throw std::out_of_range("OverscrollCoefficient has to be a double value between 0 and 1 inclusive.");
    m_overscrollLimit = limit;
    // The default limit of 0.4 gives 3.2, so 10 units of overscroll count as a pull of 32.
    m_overscrollMultiplier = limit * 8;
    emit Changed();
}

void PullToRefreshListView::setOverscrollLimitFromQml(double limit)
{
    // QML property writes arrive here, so a value out of range becomes a warning instead of an
    // exception and the old limit stays.
    try {
        setOverscrollLimit(limit);
    } catch (const std::out_of_range &e) {
        qWarning("%s", e.what());
    }
}

void PullToRefreshListView::setPullThreshold(double threshold)
{
    if (m_pullThreshold == threshold)
        return;
    m_pullThreshold = threshold;
    emit Changed();
}

void PullToRefreshListView::setRefreshCommand(QObject *command)
{
    if (m_refreshCommand == command)
        return;
    m_refreshCommand = command;
    emit Changed();
}

void PullToRefreshListView::setRefreshIndicatorContent(const QVariant &content)
{
    m_refreshIndicatorContent = content;
    emit Changed();
}

void PullToRefreshListView::setPullToRefreshLabel(const QString &label)
{
    // A label also replaces the matching content, so custom content has to be set after the label
    // to survive.
    m_pullLabel = label;
    setPullToRefreshContent(label);
}

void PullToRefreshListView::setReleaseToRefreshLabel(const QString &label)
{
    m_releaseLabel = label;
    setReleaseToRefreshContent(label);
}

void PullToRefreshListView::setPullToRefreshContent(const QVariant &content)
{
    m_pullContent = content;
    emit Changed();
}

void PullToRefreshListView::setReleaseToRefreshContent(const QVariant &content)
{
    m_releaseContent = content;
    emit Changed();
}

void PullToRefreshListView::setIsPullToRefreshWithMouseEnabled(bool enabled)
{
    if (m_mouseEnabled == enabled)
        return;
    m_mouseEnabled = enabled;
    emit Changed();
}

void PullToRefreshListView::setIndicatorHeight(double height)
{
    m_indicatorHeight = height;
    m_indicatorTranslateY = -height;
    emit StateChanged();
}

void PullToRefreshListView::DisplayPullToRefreshContent()
{
    if (!OwnIndicatorVisible())
        return;
    m_indicatorText = m_pullLabel;
    m_indicatorPresenterContent = m_pullContent;
    emit StateChanged();
}

void PullToRefreshListView::raiseProgress(double progress)
{
    m_lastProgress = progress;
    emit StateChanged();
    emit PullProgressChanged(progress);
}

void PullToRefreshListView::disarm()
{
    m_refreshActivated = false;
    m_lastRefreshActivation = NotArmed;
}

void PullToRefreshListView::Scroller_DirectManipulationStarted(double verticalOffset)
{
    if (!(verticalOffset < 1.0))
        return;
    DisplayPullToRefreshContent();
    // Clears what the last pull left behind. It also turns rendering off, so the flag has to be
    // set after it.
    OnManipulationCompleted();
    m_rendering = true;
    emit StateChanged();
}

void PullToRefreshListView::Scroller_DirectManipulationCompleted()
{
    OnManipulationCompleted();
}

void PullToRefreshListView::Scroller_ManipulationStarted(PointerType pointer)
{
    if (pointer != PointerType::Mouse || !m_mouseEnabled)
        return;
    DisplayPullToRefreshContent();
    m_rendering = true;
    m_isManipulatingWithMouse = true;
    emit StateChanged();
}

double PullToRefreshListView::mouseContentOffset(double cumulativeY)
{
    // Eases out towards 150: a travel of 150 gives t = 0.5 and a shift of 140.625, and from 300 on
    // the shift stays at 150.
    const double t = qMin(cumulativeY / 3, 100.0) / 100.0;
    return 150.0 * (1.0 - qPow(1.0 - t, 4));
}

void PullToRefreshListView::Scroller_ManipulationDelta(PointerType pointer, double cumulativeY)
{
    // The transform appears in the first frame that has a panel; drag deltas before that are
    // dropped.
    if (!m_mouseEnabled || !m_contentTransformExists || pointer != PointerType::Mouse)
        return;
    if (cumulativeY <= 0)
        return;
    m_contentTranslateY = mouseContentOffset(cumulativeY);
    emit StateChanged();
}

void PullToRefreshListView::Scroller_ManipulationCompleted()
{
    if (m_mouseEnabled)
        OnManipulationCompleted();
}

void PullToRefreshListView::CompositionTarget_Rendering(double verticalOffset, double overscroll, bool hasPanel)
{
    if (!m_rendering)
        return;
    // The list has scrolled away from its top, so the pull ends unarmed and without a refresh
    // request.
    if (verticalOffset > 1.0) {
        m_rendering = false;
        m_indicatorTranslateY = -m_indicatorHeight;
        if (m_contentTransformExists)
            m_contentTranslateY = 0;
        disarm();
        raiseProgress(0);
        m_isManipulatingWithMouse = false;
        emit StateChanged();
        return;
    }
    if (!m_contentTransformExists) {
        if (!hasPanel)
            return;
        m_contentTransformExists = true;
    }
    const double offset = overscroll + (m_isManipulatingWithMouse ? m_contentTranslateY : 0.0);
    m_pullDistance += m_overscrollMultiplier * (offset - m_lastOffset);
    m_lastOffset = offset;
    // A mouse pull is twice the shift, replacing the sum above: a shift of 50 reaches the default
    // threshold of 100.
    if (m_isManipulatingWithMouse)
        m_pullDistance = 2 * offset;

    if (m_pullDistance > 0) {
        // In a touch pull the list has already moved by offset itself, so only the rest is added:
        // 32 - 10 = 22. In a mouse pull this field is the input and must not be overwritten.
        if (!m_isManipulatingWithMouse)
            m_contentTranslateY = m_pullDistance - offset;
        m_indicatorTranslateY = (m_pullDistance - offset) - m_indicatorHeight;
    } else {
        if (!m_isManipulatingWithMouse)
            m_contentTranslateY = 0;
        m_indicatorTranslateY = -m_indicatorHeight;
    }

    double progress;
    const qint64 now = Platform::MonotonicClock::instance().nowMs();
    if (m_pullDistance >= m_pullThreshold) {
        m_lastRefreshActivation = now;
        m_refreshActivated = true;
        progress = 1.0;
        if (OwnIndicatorVisible()) {
            m_indicatorText = m_releaseLabel;
            m_indicatorPresenterContent = m_releaseContent;
        }
    } else if (m_lastRefreshActivation != NotArmed) {
        // The pull stays armed at progress 1 for 300 ms after the last frame at or past the
        // threshold, so a release that drifts back slightly still refreshes.
        if (now - m_lastRefreshActivation > 300) {
            disarm();
            progress = m_pullDistance / m_pullThreshold;
            if (OwnIndicatorVisible()) {
                m_indicatorText = m_pullLabel;
                m_indicatorPresenterContent = m_pullContent;
            }
        } else {
            progress = 1.0;
        }
    } else {
        progress = m_pullDistance / m_pullThreshold;
    }
    raiseProgress(progress);
}

void PullToRefreshListView::OnManipulationCompleted()
{
    m_rendering = false;
    m_indicatorTranslateY = -m_indicatorHeight;
    if (m_contentTransformExists)
        m_contentTranslateY = 0;
    // Has to come before disarm(), which clears the flag.
    if (m_refreshActivated) {
        emit RefreshRequested();
        if (m_refreshCommand) {
            bool can = false;
            QMetaObject::invokeMethod(m_refreshCommand, "CanExecute", Q_RETURN_ARG(bool, can), Q_ARG(QVariant, QVariant()));
            // The pointer is tested again because CanExecute may have destroyed the command; can
            // stays false if that call fails.
            if (can && m_refreshCommand)
                QMetaObject::invokeMethod(m_refreshCommand, "Execute", Q_ARG(QVariant, QVariant()));
        }
    }
    m_lastOffset = 0;
    m_pullDistance = 0;
    disarm();
    // A finished mouse pull must not make the next touch pull count as a mouse drag.
    m_isManipulatingWithMouse = false;
    raiseProgress(0);
}

// One notch down, an angle delta of -120, moves the offset by +120; a non-zero pixel delta takes
// precedence.
double PullToRefreshListView::scrolledByWheel(double offset, double angleDeltaY, double pixelDeltaY, double minOffset,
                                             double maxOffset)
{
    // Wheel deltas grow downwards as negative numbers; the content then moves up.
    const double step = pixelDeltaY != 0.0 ? -pixelDeltaY : -angleDeltaY / 120.0 * WheelNotchDistance;
    // The upper bound is raised to minOffset when the range is reversed, because std::clamp needs
    // low <= high.
    return std::clamp(offset + step, minOffset, std::max(minOffset, maxOffset));
}

double PullToRefreshListView::scrolledByPages(double offset, int pages, double viewport, double minOffset,
                                              double maxOffset)
{
    // A viewport of 600 gives 560, and one under 80 still moves by 40. Negative pages go up.
    const double page = std::max(viewport - PageOverlap, PageOverlap);
    return std::clamp(offset + pages * page, minOffset, std::max(minOffset, maxOffset));
}

} // namespace Veltora::Controls
