#pragma once

#include "GifFrames.h"
#include "html/ExceptionEventArgs.h"

#include <QCoroTask>
#include <QImage>
#include <QMarginsF>
#include <QQuickPaintedItem>
#include <QUrl>

namespace Veltora::Controls {

// Plays an animated GIF frame by frame: reads it from the network or from the
// application's own storage, composes the frames on a canvas of its own as
// their delays and disposal methods say, and draws each composed frame. Frame
// timing runs on the monotonic clock, so tests drive it. Suspends while not in
// a window and resumes where it was.
class GifControl : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QUrl Source READ Source WRITE setSource NOTIFY SourceChanged)
    // Lower-case names for markup, which reads a capitalised name as an attached type.
    Q_PROPERTY(QUrl source READ Source WRITE setSource NOTIFY SourceChanged)
    Q_PROPERTY(bool autoPlay READ AutoPlay WRITE setAutoPlay NOTIFY AutoPlayChanged)
    Q_PROPERTY(bool isLooping READ IsLooping WRITE setIsLooping NOTIFY IsLoopingChanged)
    Q_PROPERTY(StretchMode stretch READ Stretch WRITE setStretch NOTIFY StretchChanged)
    Q_PROPERTY(bool AutoPlay READ AutoPlay WRITE setAutoPlay NOTIFY AutoPlayChanged)
    Q_PROPERTY(bool IsLooping READ IsLooping WRITE setIsLooping NOTIFY IsLoopingChanged)
    Q_PROPERTY(StretchMode Stretch READ Stretch WRITE setStretch NOTIFY StretchChanged)
    Q_PROPERTY(QMarginsF NineGrid READ NineGrid WRITE SetNineGrid NOTIFY NineGridChanged)
    Q_PROPERTY(bool IsPlaying READ IsPlaying NOTIFY IsPlayingChanged)

public:
    enum class StretchMode { None, Fill, Uniform, UniformToFill };
    Q_ENUM(StretchMode)

    explicit GifControl(QQuickItem *parent = nullptr);
    ~GifControl() override;

    QUrl Source() const { return m_source; }
    void setSource(const QUrl &v);
    bool AutoPlay() const { return m_autoPlay; }
    void setAutoPlay(bool v);
    bool IsLooping() const { return m_isLooping; }
    void setIsLooping(bool v);
    StretchMode Stretch() const { return m_stretch; }
    void setStretch(StretchMode v);
    QMarginsF NineGrid() const { return m_nineGrid; }
    bool IsPlaying() const { return m_isPlaying; }

    Q_INVOKABLE void Play();
    Q_INVOKABLE void Pause();
    Q_INVOKABLE void Stop();
    Q_INVOKABLE void SetAutoPlay(bool value);
    Q_INVOKABLE void SetNineGrid(const QMarginsF &value);

    // Inspection (tests and owners).
    int Index() const { return m_index; }
    int FrameCount() const { return int(m_frames.size()); }
    bool TimerRunning() const { return m_timerRunning; }
    qint64 TimerInterval() const { return m_interval; }
    QImage CurrentImage() const { return m_shown; }
    QList<FrameProperties> Frames() const;

    void paint(QPainter *painter) override;

signals:
    void SourceChanged();
    void AutoPlayChanged();
    void IsLoopingChanged();
    void StretchChanged();
    void NineGridChanged();
    void IsPlayingChanged();
    void ImageOpened();
    void ImageFailed(const Veltora::Html::ExceptionEventArgs &e);
    // A composed frame is on screen.
    void FrameShown(int index);

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    QCoro::Task<> SetSourceAsync(QUrl uri);
    QCoro::Task<bool> ProcessSourceAsync(QUrl uri, quint64 load);
    QCoro::Task<bool> PlayFrameAsync();
    QCoro::Task<> OnTimerTick();
    QCoro::Task<> StopAsync();
    void OnLoaded();
    void OnUnloaded();
    void LoadImage(const QByteArray &pixels, int width, int height);
    void setPlaying(bool v);
    void startTimer();
    void stopTimer();
    void armTimer();
    void setInterval(qint64 ms);

    QUrl m_source;
    bool m_autoPlay = true;
    bool m_isLooping = true;
    StretchMode m_stretch = StretchMode::Uniform;
    QMarginsF m_nineGrid;
    bool m_isInitialized = false;
    bool m_isPlaying = false;
    int m_index = 0;
    QList<GifFrame> m_frames;
    int m_width = 0;
    int m_height = 0;
    QByteArray m_pixels;
    QImage m_shown;

    bool m_timerRunning = false;
    qint64 m_interval = 0;
    quint64 m_timerGeneration = 0;
    bool m_preparing = false;
    quint64 m_showing = 0; // the newest frame request; older ones are dropped
    quint64 m_load = 0;    // the newest source; answers for older ones are dropped
};

} // namespace Veltora::Controls
