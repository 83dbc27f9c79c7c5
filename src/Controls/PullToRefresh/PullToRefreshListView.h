#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <limits>

namespace Veltora::Controls {

// Event data of PullProgressChanged.
struct RefreshProgressEventArgs
{
    double PullProgress = 0.0;
};

// Pull-to-refresh for a list: the code part that the QML templates
// (qrc:/Controls/PullToRefresh/PullToRefreshListView.qml and ...GridView.qml) feed with the
// list's scroll position every frame of a pull. It decides the pull distance, the indicator's and
// the content's shift, the texts, arming and the refresh on release.
class PullToRefreshListView : public QObject
{
    Q_OBJECT
public:
    enum class PointerType { Touch = 0, Pen = 1, Mouse = 2 };
    Q_ENUM(PointerType)

private:
    Q_PROPERTY(double OverscrollLimit READ OverscrollLimit WRITE setOverscrollLimitFromQml NOTIFY Changed)
    Q_PROPERTY(double PullThreshold READ PullThreshold WRITE setPullThreshold NOTIFY Changed)
    Q_PROPERTY(QObject *RefreshCommand READ RefreshCommand WRITE setRefreshCommand NOTIFY Changed)
    Q_PROPERTY(QVariant RefreshIndicatorContent READ RefreshIndicatorContent WRITE setRefreshIndicatorContent NOTIFY Changed)
    Q_PROPERTY(QString PullToRefreshLabel READ PullToRefreshLabel WRITE setPullToRefreshLabel NOTIFY Changed)
    Q_PROPERTY(QString ReleaseToRefreshLabel READ ReleaseToRefreshLabel WRITE setReleaseToRefreshLabel NOTIFY Changed)
    Q_PROPERTY(QVariant PullToRefreshContent READ PullToRefreshContent WRITE setPullToRefreshContent NOTIFY Changed)
    Q_PROPERTY(QVariant ReleaseToRefreshContent READ ReleaseToRefreshContent WRITE setReleaseToRefreshContent NOTIFY Changed)
    Q_PROPERTY(bool IsPullToRefreshWithMouseEnabled READ IsPullToRefreshWithMouseEnabled WRITE setIsPullToRefreshWithMouseEnabled NOTIFY Changed)
    // State the template draws.
    Q_PROPERTY(QString IndicatorText READ IndicatorText NOTIFY StateChanged)
    Q_PROPERTY(QVariant IndicatorPresenterContent READ IndicatorPresenterContent NOTIFY StateChanged)
    Q_PROPERTY(bool OwnIndicatorVisible READ OwnIndicatorVisible NOTIFY Changed)
    Q_PROPERTY(double IndicatorTranslateY READ IndicatorTranslateY NOTIFY StateChanged)
    Q_PROPERTY(double ContentTranslateY READ ContentTranslateY NOTIFY StateChanged)
    Q_PROPERTY(double IndicatorHeight READ IndicatorHeight WRITE setIndicatorHeight NOTIFY StateChanged)
    Q_PROPERTY(bool RenderingSubscribed READ RenderingSubscribed NOTIFY StateChanged)
    Q_PROPERTY(bool RefreshActivated READ RefreshActivated NOTIFY StateChanged)
    Q_PROPERTY(double PullDistance READ PullDistance NOTIFY StateChanged)
    Q_PROPERTY(double PullProgress READ PullProgress NOTIFY StateChanged)
    Q_PROPERTY(bool IsManipulatingWithMouse READ IsManipulatingWithMouse NOTIFY StateChanged)

public:
    explicit PullToRefreshListView(QObject *parent = nullptr);

    double OverscrollLimit() const { return m_overscrollLimit; }
    // Outside 0..1 (inclusive) throws std::out_of_range and keeps the previous multiplier.
    void setOverscrollLimit(double limit);
    double PullThreshold() const { return m_pullThreshold; }
    void setPullThreshold(double threshold);
    QObject *RefreshCommand() const { return m_refreshCommand; }
    void setRefreshCommand(QObject *command);
    QVariant RefreshIndicatorContent() const { return m_refreshIndicatorContent; }
    void setRefreshIndicatorContent(const QVariant &content);
    QString PullToRefreshLabel() const { return m_pullLabel; }
    void setPullToRefreshLabel(const QString &label);
    QString ReleaseToRefreshLabel() const { return m_releaseLabel; }
    void setReleaseToRefreshLabel(const QString &label);
    QVariant PullToRefreshContent() const { return m_pullContent; }
    void setPullToRefreshContent(const QVariant &content);
    QVariant ReleaseToRefreshContent() const { return m_releaseContent; }
    void setReleaseToRefreshContent(const QVariant &content);
    bool IsPullToRefreshWithMouseEnabled() const { return m_mouseEnabled; }
    void setIsPullToRefreshWithMouseEnabled(bool enabled);

    QString IndicatorText() const { return m_indicatorText; }
    QVariant IndicatorPresenterContent() const { return m_indicatorPresenterContent; }
    bool OwnIndicatorVisible() const { return !m_refreshIndicatorContent.isValid() || m_refreshIndicatorContent.isNull(); }
    double IndicatorTranslateY() const { return m_indicatorTranslateY; }
    double ContentTranslateY() const { return m_contentTranslateY; }
    double IndicatorHeight() const { return m_indicatorHeight; }
    void setIndicatorHeight(double height); // the indicator's size change hides it above the top
    bool RenderingSubscribed() const { return m_rendering; }
    bool RefreshActivated() const { return m_refreshActivated; }
    double PullDistance() const { return m_pullDistance; }
    double PullProgress() const { return m_lastProgress; }
    bool IsManipulatingWithMouse() const { return m_isManipulatingWithMouse; }
    double OverscrollMultiplier() const { return m_overscrollMultiplier; }

    // Input from the template. verticalOffset is the list's scroll position (content y above its
    // origin); overscroll is how far the list's own overscroll has moved its items down.
    Q_INVOKABLE void Scroller_DirectManipulationStarted(double verticalOffset);
    Q_INVOKABLE void Scroller_DirectManipulationCompleted();
    Q_INVOKABLE void Scroller_ManipulationStarted(Veltora::Controls::PullToRefreshListView::PointerType pointer);
    Q_INVOKABLE void Scroller_ManipulationDelta(Veltora::Controls::PullToRefreshListView::PointerType pointer, double cumulativeY);
    Q_INVOKABLE void Scroller_ManipulationCompleted();
    // One frame while subscribed; hasPanel is false while the list has no items panel yet.
    Q_INVOKABLE void CompositionTarget_Rendering(double verticalOffset, double overscroll, bool hasPanel = true);

    // The mouse drag's simulated overscroll for a cumulative vertical travel.
    static double mouseContentOffset(double cumulativeY);

    // The wheel and the keys scroll by steady steps, never past the list's ends: a wheel notch
    // (120 eighths of a degree) moves WheelNotchDistance, a touchpad its own pixels, a page the
    // viewport less one PageOverlap, so the line at the edge stays in sight.
    static constexpr double WheelNotchDistance = 120.0;
    static constexpr double PageOverlap = 40.0;
    Q_INVOKABLE static double scrolledByWheel(double offset, double angleDeltaY, double pixelDeltaY, double minOffset,
                                              double maxOffset);
    Q_INVOKABLE static double scrolledByPages(double offset, int pages, double viewport, double minOffset,
                                              double maxOffset);

signals:
    void Changed();
    void StateChanged();
    void RefreshRequested();
    void PullProgressChanged(double pullProgress);

private:
    void setOverscrollLimitFromQml(double limit);
    void DisplayPullToRefreshContent();
    void OnManipulationCompleted();
    void raiseProgress(double progress);
    void disarm();

    static constexpr qint64 NotArmed = std::numeric_limits<qint64>::min();

    double m_overscrollLimit = 0.4;
    double m_pullThreshold = 100.0;
    QPointer<QObject> m_refreshCommand;
    QVariant m_refreshIndicatorContent;
    QString m_pullLabel = QStringLiteral("Pull To Refresh");
    QString m_releaseLabel = QStringLiteral("Release to Refresh");
    QVariant m_pullContent = QStringLiteral("Pull To Refresh");
    QVariant m_releaseContent = QStringLiteral("Release to Refresh");
    bool m_mouseEnabled = true;

    QString m_indicatorText;
    QVariant m_indicatorPresenterContent;
    double m_indicatorTranslateY = 0.0;
    double m_contentTranslateY = 0.0;
    bool m_contentTransformExists = false;
    double m_indicatorHeight = 0.0;
    bool m_rendering = false;
    double m_lastOffset = 0.0;
    double m_pullDistance = 0.0;
    qint64 m_lastRefreshActivation = NotArmed;
    bool m_refreshActivated = false;
    double m_overscrollMultiplier = 0.4 * 8;
    bool m_isManipulatingWithMouse = false;
    double m_lastProgress = 0.0;
};

// The same control on a grid.
class PullToRefreshGridView : public PullToRefreshListView
{
    Q_OBJECT
public:
    using PullToRefreshListView::PullToRefreshListView;
};

} // namespace Veltora::Controls
