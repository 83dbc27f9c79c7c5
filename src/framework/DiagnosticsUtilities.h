#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <optional>

class QEvent;
class QPointerEvent;
class QQuickItem;

namespace Veltora::Controls {

// Slides a header away while the list below it scrolls down and brings it
// back when it scrolls up. The header is moved by a vertical translation.
class HideHeaderHelper : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double HeaderTranslateY READ HeaderTranslateY WRITE setHeaderTranslateY NOTIFY HeaderTranslateYChanged)
public:
    HideHeaderHelper(QQuickItem *headerPanel, QQuickItem *container);

    bool IsScrolling() const { return _isScrolling; }
    bool HasScrollViewer() const { return _scrollviewer != nullptr; }
    double HeaderTranslateY() const { return m_translateY; }
    void setHeaderTranslateY(double v);

    bool DetermineIfScrollingIsFast();
    void UpdateScrollObservation();
    // Offered, not subscribed by the helper itself.
    void _scrollviewer_DirectManipulationCompleted();

    // The step that follows one view change at vertical offset o.
    void FollowStep(double o);
    // A view change of the scroll viewer: intermediate while it moves.
    void ViewChanged(bool isIntermediate);

signals:
    void HeaderTranslateYChanged();

private slots:
    void onContentYChanged();
    void onMovingChanged();

private:
    double offset() const;
    double headerHeight() const;

    QPointer<QQuickItem> _scrollviewer;
    QPointer<QQuickItem> _headerPanel;
    QPointer<QObject> _translate;
    std::optional<double> _previousScrollPosition;
    bool _isAnimating = false;
    double _initialScrollPositionAfterDirectionChange = 0;
    bool _directionDownwards = false;
    bool _isScrolling = false;
    qint64 _previousScrollOffsetChangedTime = -1; // monotonic ms; -1 before the first observation
    double _previousObservedOffset = 0;
    double _pixelsPerSecondThreshold = 250.0;
    double m_translateY = 0;
};

// Counts the pointers currently on an element.
class TouchPointsDetector : public QObject
{
    Q_OBJECT
public:
    explicit TouchPointsDetector(QQuickItem *element);
    int NumberOfTouchPoints() const { return int(_pointers.size()); }
    void HookupEvents();
    void UnHookEvents();
    static quint32 GetPoint(const QPointerEvent *e);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QSet<quint32> _pointers;
    QPointer<QQuickItem> _uiElement;
    bool _hooked = false;
};

// An on-screen memory read-out for diagnostics.
class MemoryDiagnosticsHelper
{
public:
    static void Start();
    static void Stop();
    static void ShowPopup();
    static void HidePopup();
    static void StartTimer();
    static void StopTimer();
    static void CreatePopup();
    static void CreateTimer();

    // The line the read-out shows ("" before the first tick).
    static QString MemoryLine();
    static bool IsPopupOpen();
    // "MemInfo - Used: U Free: F Limit: L" for byte counts, in KiB.
    static QString FormatLine(quint64 usageBytes, quint64 limitBytes);
    static constexpr int IntervalMs = 300;
};

} // namespace Veltora::Controls
