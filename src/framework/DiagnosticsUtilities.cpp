/*
 * Provides three independent helpers for Qt Quick interfaces. The first watches a flickable and
 * turns each change of its offset into a clamped shift of a header, with an optional settling
 * animation once scrolling has ended. The second filters an element's input events and keeps the
 * set of pointer ids that are on it. The third samples process memory in a self-renewing timer
 * chain and writes the line to an overlay. The first two keep their state per object, whereas the
 * memory read-out shares one state across the process.
 */
#include "framework/DiagnosticsUtilities.h"

#include "Controls/ImageViewer/ViewerAnimator.h"
#include "framework/Utils.h"
#include "platform/Clock.h"
#include "platform/Dispatcher.h"

#include <QFile>
#include <QMetaMethod>
#include <QPointerEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlListReference>
#include <QQuickItem>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <sys/resource.h>

namespace Veltora::Controls {

// --- HideHeaderHelper

namespace {
QQuickItem *firstFlickableBelow(QQuickItem *container)
{
    // Breadth-first search: children join the end of the queue, so the flickable nearest to the
    // container wins. The container itself is not tested, and a null one gives null.
    QList<QQuickItem *> queue = container ? container->childItems() : QList<QQuickItem *>();
    while (!queue.isEmpty()) {
        QQuickItem *item = queue.takeFirst();
        // The match is by class name and covers derived types, so a ListView is found as well.
        if (item->inherits("QQuickFlickable"))
            return item;
        queue.append(item->childItems());
    }
    return nullptr;
}
} // namespace

HideHeaderHelper::HideHeaderHelper(QQuickItem *headerPanel, QQuickItem *container)
    : _headerPanel(headerPanel)
{
    _scrollviewer = firstFlickableBelow(container);
    if (!_scrollviewer)
        return;
    if (headerPanel) {
        if (QQmlEngine *engine = qmlEngine(headerPanel)) {
            QQmlListReference transforms(headerPanel, "transform");
            // A header that already has transforms is left alone. The shift is then published only
            // through HeaderTranslateY and its change signal.
            if (transforms.count() == 0) {
                QQmlComponent component(engine);
                component.setData("import QtQuick\nTranslate {}", QUrl());
                if (QObject *t = component.create()) {
                    // The helper owns the translation object, so it goes away with the helper even
                    // if the header lives on.
                    t->setParent(this);
                    transforms.append(t);
                    _translate = t;
                }
            }
        }
    }
    // Qt Quick's flickable is reached through its meta-object (no public header).
    const QMetaObject *mo = _scrollviewer->metaObject();
    const int contentY = mo->indexOfSignal("contentYChanged()");
    const int moving = mo->indexOfSignal("movingChanged()");
    if (contentY >= 0)
        QObject::connect(_scrollviewer, mo->method(contentY), this,
                         metaObject()->method(metaObject()->indexOfSlot("onContentYChanged()")));
    if (moving >= 0)
        QObject::connect(_scrollviewer, mo->method(moving), this,
                         metaObject()->method(metaObject()->indexOfSlot("onMovingChanged()")));
}

void HideHeaderHelper::onContentYChanged()
{
    // An offset set by code while the flickable is at rest counts as a finished change and does
    // not move the header.
    ViewChanged(_scrollviewer && _scrollviewer->property("moving").toBool());
}

void HideHeaderHelper::onMovingChanged()
{
    if (_scrollviewer && !_scrollviewer->property("moving").toBool())
        ViewChanged(false);
}

void HideHeaderHelper::setHeaderTranslateY(double v)
{
    if (m_translateY == v)
        return;
    m_translateY = v;
    if (_translate)
        _translate->setProperty("y", v);
    emit HeaderTranslateYChanged();
}

double HideHeaderHelper::offset() const
{
    return _scrollviewer ? _scrollviewer->property("contentY").toDouble() : 0.0;
}

double HideHeaderHelper::headerHeight() const
{
    return _headerPanel ? _headerPanel->height() : 0.0;
}

void HideHeaderHelper::ViewChanged(bool isIntermediate)
{
    // While the header settles, view changes are dropped so that following and animation do not
    // both set the shift.
    if (_isAnimating)
        return;
    if (!isIntermediate) {
        _isScrolling = false;
        return;
    }
    _isScrolling = true;
    // The helper may be deleted before the posted call runs. The offset is read inside that call,
    // so the step uses the position current at that time.
    QPointer<HideHeaderHelper> self(this);
    Platform::Dispatcher::post([self]() {
        if (self)
            self->FollowStep(self->offset());
    }, Platform::Dispatcher::Priority::High);
}

void HideHeaderHelper::FollowStep(double o)
{
    // The first step only sets the baseline: previous equals o, so the shift below is zero.
    if (!_previousScrollPosition) {
        _previousScrollPosition = o;
        _initialScrollPositionAfterDirectionChange = o;
        _directionDownwards = true;
    }
    const double previous = *_previousScrollPosition;
    if (o <= previous) {
        if (_directionDownwards) {
            _directionDownwards = false;
            _initialScrollPositionAfterDirectionChange = o;
        }
    } else if (!_directionDownwards) {
        _directionDownwards = true;
        _initialScrollPositionAfterDirectionChange = o;
    }
    // Scrolling down counts only above offset 0, so springing back from beyond the top, say from
    // -20 to -5, does not hide the header.
    const bool moves = _directionDownwards ? (o >= _initialScrollPositionAfterDirectionChange && o > 0)
                                           : (o <= std::max(0.0, _initialScrollPositionAfterDirectionChange));
    // With a 50 pixel header fully shown, going from 100 to 130 gives -30, and on to 160 gives
    // -60, clamped to -50. Coming back to 150 brings it to -40.
    if (moves)
        setHeaderTranslateY(std::clamp(m_translateY - (o - previous), -headerHeight(), 0.0));
    _previousScrollPosition = o;
}

void HideHeaderHelper::_scrollviewer_DirectManipulationCompleted()
{
    // Forgetting the position makes the next step start from a fresh baseline, so an offset change
    // in between does not jolt the header.
    if (!_isScrolling)
        _previousScrollPosition.reset();
    if (_isAnimating || _isScrolling)
        return;
    const double h = headerHeight();
    const double o = offset();
    // A header more than half hidden goes away completely, otherwise it comes back. At height 50,
    // a shift of -30 ends at -50 and -20 ends at 0. Below an offset of one header height it is
    // always shown, as the content has not yet scrolled past its space.
    const double target = (o >= h && -m_translateY > h / 2) ? -h : 0.0;
    // Set before the animation starts and cleared by its completion callback; until then
    // ViewChanged() ignores scrolling.
    _isAnimating = true;
    QPointer<HideHeaderHelper> self(this);
    ViewerAnimator::instance().start({{this, "HeaderTranslateY", target, 150, QEasingCurve(QEasingCurve::InOutQuad)}},
                                     [self]() {
                                         if (self)
                                             self->_isAnimating = false;
                                     });
}

bool HideHeaderHelper::DetermineIfScrollingIsFast()
{
    const qint64 now = Platform::MonotonicClock::instance().nowMs();
    const double o = offset();
    bool fast = false;
    // The speed is the average since the last observation, so UpdateScrollObservation() has to run
    // once before this can return true. Moving 30 pixels in 100 ms is 300 per second and exceeds
    // the threshold of 250; 20 pixels is 200 and does not. Only a fast result renews the
    // observation here.
    if (_previousScrollOffsetChangedTime >= 0) {
        const qint64 elapsed = now - _previousScrollOffsetChangedTime;
        const double distance = std::abs(o - _previousObservedOffset);
        if (elapsed > 0 && distance > 0 && distance / (double(elapsed) / 1000.0) > _pixelsPerSecondThreshold)
            fast = true;
    }
    if (fast)
        UpdateScrollObservation();
    return fast;
}

void HideHeaderHelper::UpdateScrollObservation()
{
    _previousObservedOffset = offset();
    _previousScrollOffsetChangedTime = Platform::MonotonicClock::instance().nowMs();
}

// --- TouchPointsDetector

TouchPointsDetector::TouchPointsDetector(QQuickItem *element) : _uiElement(element)
{
    HookupEvents();
}

void TouchPointsDetector::HookupEvents()
{
    if (!_uiElement || _hooked)
        return;
    // An event filter sees the element's events before the element does, without the element
    // having to cooperate.
    _uiElement->installEventFilter(this);
    _hooked = true;
}

void TouchPointsDetector::UnHookEvents()
{
    if (_uiElement)
        _uiElement->removeEventFilter(this);
    _hooked = false;
}

quint32 TouchPointsDetector::GetPoint(const QPointerEvent *e)
{
    // A null event or one without points yields 0, which is also a possible id.
    return e && e->pointCount() > 0 ? quint32(e->points().first().id()) : 0;
}

bool TouchPointsDetector::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto *e = static_cast<QPointerEvent *>(event);
        // One touch event can carry several fingers in different states. Those that merely moved
        // or rested leave the set unchanged.
        for (const QEventPoint &p : e->points()) {
            if (p.state() == QEventPoint::Pressed)
                _pointers.insert(quint32(p.id()));
            else if (p.state() == QEventPoint::Released)
                _pointers.remove(quint32(p.id()));
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::HoverEnter:
        // The set holds an id once, so a hover followed by a press with the same id counts as one
        // pointer.
        _pointers.insert(GetPoint(static_cast<QPointerEvent *>(event)));
        break;
    case QEvent::MouseButtonRelease:
    case QEvent::HoverLeave:
        _pointers.remove(GetPoint(static_cast<QPointerEvent *>(event)));
        break;
    // After a lost grab or a cancelled touch the matching releases may not arrive, so the whole
    // set is dropped to keep stale ids from being counted.
    case QEvent::UngrabMouse:
        _pointers.clear();
        break;
    case QEvent::TouchCancel:
        _pointers.clear();
        break;
    default:
        break;
    }
    // Returning false lets the element handle the event as usual; the filter only observes.
    return false;
}

// --- MemoryDiagnosticsHelper

namespace {
struct Diagnostics
{
    // The scene's root item owns the overlay, so this pointer turns null when the scene is
    // destroyed.
    QPointer<QQuickItem> popup;
    bool popupCreated = false;
    bool popupOpen = false;
    bool timerCreated = false;
    bool timerRunning = false;
    quint64 generation = 0;
    QString line;
    bool forceGc = false;
};
Diagnostics &D()
{
    static Diagnostics d;
    return d;
}

// Resident memory of this process in bytes, or 0 if it cannot be read. The kernel reports kB,
// hence the factor 1024.
quint64 usageBytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    static const QRegularExpression re(QStringLiteral("^VmRSS:\\s+(\\d+)\\s+kB"), QRegularExpression::MultilineOption);
    const auto m = re.match(QString::fromLatin1(f.readAll()));
    return m.hasMatch() ? m.captured(1).toULongLong() * 1024 : 0;
}

quint64 limitBytes()
{
    // An address space limit set for the process takes precedence; without one, the machine's
    // total memory serves as the limit.
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return quint64(limit.rlim_cur);
    QFile f(QStringLiteral("/proc/meminfo"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    static const QRegularExpression re(QStringLiteral("^MemTotal:\\s+(\\d+)\\s+kB"), QRegularExpression::MultilineOption);
    const auto m = re.match(QString::fromLatin1(f.readAll()));
    return m.hasMatch() ? m.captured(1).toULongLong() * 1024 : 0;
}

void tick(quint64 generation)
{
    // A pending callback is not cancelled when the timer stops, so each chain carries its
    // generation. After start (1), stop (2) and start (3), the leftover callback of generation 1
    // ends here; otherwise two chains would run side by side.
    if (!D().timerRunning || D().generation != generation)
        return;
    D().line = MemoryDiagnosticsHelper::FormatLine(usageBytes(), limitBytes());
    if (D().popup) {
        if (QObject *text = D().popup->findChild<QObject *>(QStringLiteral("currentMemoryBlock")))
            text->setProperty("text", D().line);
    }
    Platform::MonotonicClock::instance().callAfter(MemoryDiagnosticsHelper::IntervalMs, nullptr,
                                                   [generation]() { tick(generation); });
}
} // namespace

QString MemoryDiagnosticsHelper::FormatLine(quint64 usage, quint64 limit)
{
    const quint64 u = usage / 1024;
    const quint64 l = limit / 1024;
    // The difference is signed because usage can exceed the limit, or the limit can be 0 when it
    // could not be read: 2048 used bytes against 0 gives a free value of -2.
    const qint64 freeKiB = qint64(l) - qint64(u);
    return QStringLiteral("MemInfo - Used: %1 Free: %2 Limit: %3").arg(u).arg(freeKiB).arg(l);
}

QString MemoryDiagnosticsHelper::MemoryLine() { return D().line; }
bool MemoryDiagnosticsHelper::IsPopupOpen() { return D().popupOpen; }

void MemoryDiagnosticsHelper::CreatePopup()
{
    if (D().popupCreated)
        return;
    // Set before the attempt, so the overlay is tried only once, whether or not it succeeds.
    D().popupCreated = true;
    QQuickItem *root = Utils::rootItem();
    QQmlEngine *engine = root ? qmlEngine(root) : nullptr;
    if (!engine)
        return; // no window: only the line is kept
    QQmlComponent component(engine);
    component.setData("import QtQuick\n"
                      "Row { height: 32; anchors.bottom: parent ? parent.bottom : undefined;"
                      " anchors.left: parent ? parent.left : undefined; anchors.margins: 10; anchors.bottomMargin: 10;"
                      " anchors.leftMargin: 10; visible: false; z: 1000;"
                      " Text { text: \"---\"; font.pixelSize: 12 }"
                      " Text { objectName: \"currentMemoryBlock\"; text: \"\"; font.pixelSize: 12 } }",
                      QUrl());
    if (auto *popup = qobject_cast<QQuickItem *>(component.create())) {
        // The parent item places the overlay in the scene, while the QObject parent owns and
        // deletes it.
        popup->setParentItem(root);
        popup->setParent(root);
        D().popup = popup;
    }
}

void MemoryDiagnosticsHelper::CreateTimer()
{
    D().timerCreated = true;
}

void MemoryDiagnosticsHelper::ShowPopup()
{
    // The open state is recorded even without an overlay, so IsPopupOpen() tells what was
    // requested, not what is visible.
    D().popupOpen = true;
    if (D().popup)
        D().popup->setVisible(true);
}

void MemoryDiagnosticsHelper::HidePopup()
{
    D().popupOpen = false;
    if (D().popup)
        D().popup->setVisible(false);
}

void MemoryDiagnosticsHelper::StartTimer()
{
    // Nothing starts until CreateTimer() has been called, and a running chain is not doubled.
    if (!D().timerCreated || D().timerRunning)
        return;
    D().timerRunning = true;
    const quint64 generation = ++D().generation;
    Platform::MonotonicClock::instance().callAfter(IntervalMs, nullptr, [generation]() { tick(generation); });
}

void MemoryDiagnosticsHelper::StopTimer()
{
    D().timerRunning = false;
    ++D().generation;
}

void MemoryDiagnosticsHelper::Start()
{
    // The order matters: the overlay is created hidden, so it must exist before ShowPopup(), and
    // StartTimer() does nothing before CreateTimer().
    CreatePopup();
    CreateTimer();
    ShowPopup();
    StartTimer();
}

void MemoryDiagnosticsHelper::Stop()
{
    // The last sampled line stays readable through MemoryLine() after stopping.
    HidePopup();
    StopTimer();
}

} // namespace Veltora::Controls
