/*
 * Loads an animated GIF, decodes its frames on worker threads and paints the composed result. A
 * new source passes through SetSourceAsync and ProcessSourceAsync into m_frames; from then on each
 * timer tick has PlayFrameAsync compose one frame into m_pixels, and LoadImage turns that into the
 * image paint draws. Because the coroutines can resume after the control has gone or its state has
 * moved on, they hold a QPointer and compare counters: m_load for sources, m_showing for frames,
 * m_timerGeneration for ticks. m_isPlaying states the intent to play and m_timerRunning whether
 * ticks are due, so the two differ while playback is suspended.
 */
#include "GifControl.h"

#include "ImageEx.h"
#include "platform/Clock.h"
#include "platform/Http.h"

#include <QCoroFuture>
#include <QFile>
#include <QPainter>
#include <QPointer>
#include <QtConcurrent>
#include <stdexcept>

namespace Veltora::Controls {

namespace {

// Used by Play for the first tick only; PlayFrameAsync then sets the delay of the frame it shows.
constexpr qint64 FirstTickMs = 100;

// Runs on a worker thread. A file that does not open gives no frames, which the caller reports
// like a failed decode.
std::optional<QList<GifFrame>> readFramesFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return LoadFrames(file.readAll());
}

bool isHttp(const QUrl &uri)
{
    const QString scheme = uri.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

GifControl::GifControl(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
}

GifControl::~GifControl() = default;

QList<FrameProperties> GifControl::Frames() const
{
    QList<FrameProperties> out;
    for (const GifFrame &f : m_frames)
        out.append(f.Properties);
    return out;
}

void GifControl::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    m_isInitialized = true;
    // A source set earlier was only stored, as SetSourceAsync returns at once until
    // m_isInitialized is true. Loading therefore starts here, with the other properties already
    // set.
    SetSourceAsync(m_source);
    if (window())
        OnLoaded();
}

void GifControl::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        if (value.window)
            OnLoaded();
        else
            OnUnloaded();
    }
}

void GifControl::OnLoaded()
{
    // Playing without a timer is the state OnUnloaded leaves; m_index was kept, so the next tick
    // continues from there.
    if (m_isPlaying && !m_timerRunning)
        startTimer();
}

void GifControl::OnUnloaded()
{
    // Still playing: the animation goes on where it was once loaded again.
    if (m_isPlaying)
        stopTimer();
}

void GifControl::setSource(const QUrl &v)
{
    if (m_source == v)
        return;
    m_source = v;
    emit SourceChanged();
    SetSourceAsync(v);
}

QCoro::Task<> GifControl::SetSourceAsync(QUrl uri)
{
    if (!m_isInitialized)
        co_return;
    // Raised for an empty address too, so that a load still under way is dropped when it finishes.
    const quint64 load = ++m_load;
    if (uri.isEmpty()) {
        stopTimer();
        setPlaying(false);
        co_return; // the last frame stays on screen
    }
    QPointer<GifControl> self(this);
    // True means the source is still the newest, not that it loaded: after a failure the earlier
    // frames play on.
    const bool current = co_await ProcessSourceAsync(uri, load);
    if (!self || !current)
        co_return;
    if (m_autoPlay)
        Play();
    else
        co_await PlayFrameAsync();
}

QCoro::Task<bool> GifControl::ProcessSourceAsync(QUrl uri, quint64 load)
{
    QPointer<GifControl> self(this);
    std::optional<QList<GifFrame>> frames;
    // The failure is kept rather than reported in the handler, so that the check for a newer
    // source comes first and an outdated load reports nothing.
    std::exception_ptr failure;
    try {
        if (uri.isValid() && !uri.isRelative() && isHttp(uri)) {
            // Ends with the control, so that nothing stays suspended for a control that went.
            const Platform::HttpResponse response = co_await Platform::Http::getPicture(uri, this);
            if (!response.transportOk())
                throw std::runtime_error("the picture could not be downloaded");
            const QByteArray body = response.body;
            // The worker gets its own copy of the bytes and never touches the control, which may
            // go meanwhile.
            QFuture<std::optional<QList<GifFrame>>> parsed = QtConcurrent::run([body] { return LoadFrames(body); });
            frames = co_await parsed;
        } else {
            const QUrl local = ImageEx::resolveAppUri(uri);
            QString path;
            if (local.scheme() == QLatin1String("qrc"))
                path = QLatin1Char(':') + local.path();
            else if (local.isLocalFile())
                path = local.toLocalFile();
            if (path.isEmpty())
                throw std::runtime_error("the picture's address names no application file");
            QFuture<std::optional<QList<GifFrame>>> parsed = QtConcurrent::run([path] { return readFramesFromFile(path); });
            frames = co_await parsed;
        }
        if (!frames)
            throw std::runtime_error("the picture could not be decoded");
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || self->m_load != load)
        co_return false; // a newer source took over
    if (failure) {
        // The previous frames, if any, stay.
        emit ImageFailed(Html::ExceptionEventArgs(failure));
        co_return true;
    }
    m_frames = *frames;
    emit ImageOpened();
    co_return true;
}

void GifControl::Play()
{
    // With the timer idle this only stores the interval, and startTimer then arms it. The first
    // frame is thus requested 100 ms after Play.
    setInterval(FirstTickMs);
    startTimer();
    setPlaying(true);
}

void GifControl::Pause()
{
    stopTimer();
    setPlaying(false);
}

void GifControl::Stop()
{
    StopAsync();
}

// Rewinds and shows the first frame. The new request also outdates a frame still being decoded,
// and IsPlaying stays true until this one is done.
QCoro::Task<> GifControl::StopAsync()
{
    QPointer<GifControl> self(this);
    stopTimer();
    m_index = 0;
    co_await PlayFrameAsync();
    // Unless played again meanwhile.
    if (self && !self->m_timerRunning)
        self->setPlaying(false);
}

void GifControl::SetAutoPlay(bool value)
{
    setAutoPlay(value);
}

void GifControl::setAutoPlay(bool v)
{
    if (m_autoPlay == v)
        return;
    m_autoPlay = v;
    emit AutoPlayChanged();
    // Turning it off does not stop a running animation.
    if (m_isInitialized && v && !m_timerRunning)
        Play();
}

void GifControl::setIsLooping(bool v)
{
    if (m_isLooping == v)
        return;
    m_isLooping = v;
    emit IsLoopingChanged();
}

void GifControl::setStretch(StretchMode v)
{
    if (m_stretch == v)
        return;
    m_stretch = v;
    emit StretchChanged();
    update();
}

void GifControl::SetNineGrid(const QMarginsF &value)
{
    if (m_nineGrid == value)
        return;
    m_nineGrid = value;
    emit NineGridChanged();
}

// Composes and shows the frame at m_index without advancing it. False means that there are no
// frames or that a newer request took over.
QCoro::Task<bool> GifControl::PlayFrameAsync()
{
    if (m_frames.isEmpty())
        co_return false;
    // A new source may have fewer frames: start again at the first.
    if (m_index >= m_frames.size())
        m_index = 0;
    // The index and the frame are copied because both members may change while the decoding is
    // awaited.
    const int index = m_index;
    const GifFrame frame = m_frames[index];
    const FrameProperties props = frame.Properties;
    // Set before decoding, so the frame's delay runs from here and decoding time does not add to
    // it.
    setInterval(qint64(props.DelayMilliseconds));

    const quint64 showing = ++m_showing;
    const QByteArray data = frame.Data;
    const QSize size(int(props.Rect.width()), int(props.Rect.height()));
    QPointer<GifControl> self(this);
    QFuture<QByteArray> decoded = QtConcurrent::run([data, size] { return DecodeFramePixels(data, size); });
    const QByteArray pixels = co_await decoded;
    if (!self || self->m_showing != showing)
        co_return false; // superseded (stopped, or a newer frame)

    // These frames replace the canvas and set its size; others are merged into what is there. A
    // buffer of the wrong length becomes zeros: 100 by 50 pixels need 20000 bytes.
    if (index == 0 || props.ShouldDispose) {
        m_width = size.width();
        m_height = size.height();
        m_pixels = pixels;
        if (m_pixels.size() != qsizetype(m_width) * m_height * 4)
            m_pixels = QByteArray(qsizetype(m_width) * m_height * 4, 0);
    } else {
        MergePixels(m_pixels, m_width, pixels, props.Rect);
    }
    LoadImage(m_pixels, m_width, m_height);
    emit FrameShown(index);
    co_return true;
}

void GifControl::LoadImage(const QByteArray &pixels, int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A zero width or height gives a null image: nothing is copied, and paint then draws nothing.
    if (!image.isNull()) {
        const qsizetype row = qsizetype(width) * 4;
        for (int y = 0; y < height && (y + 1) * row <= pixels.size(); ++y)
            memcpy(image.scanLine(y), pixels.constData() + y * row, size_t(row));
    }
    m_shown = image;
    setImplicitSize(width, height);
    update();
}

QCoro::Task<> GifControl::OnTimerTick()
{
    // Stop also halts the timer, so an empty frame list does not keep ticking.
    if (m_frames.isEmpty()) {
        Stop();
        co_return;
    }
    // A tick while the previous frame is still being prepared is skipped.
    if (m_preparing)
        co_return;
    m_preparing = true;
    QPointer<GifControl> self(this);
    const bool shown = co_await PlayFrameAsync();
    if (!self)
        co_return;
    m_preparing = false;
    // A superseded frame must not advance m_index, which StopAsync may just have set to 0.
    if (!shown || m_frames.isEmpty())
        co_return;
    // m_index now names the next frame. With 5 frames, (4 + 1) % 5 gives 0 after the last one;
    // without looping, Stop then returns to the first picture.
    m_index = (m_index + 1) % int(m_frames.size());
    if (m_index == 0 && !m_isLooping)
        Stop();
}

void GifControl::setPlaying(bool v)
{
    if (m_isPlaying == v)
        return;
    m_isPlaying = v;
    emit IsPlayingChanged();
}

void GifControl::startTimer()
{
    m_timerRunning = true;
    armTimer();
}

void GifControl::stopTimer()
{
    m_timerRunning = false;
    // Callbacks already scheduled are not cancelled; the changed generation makes them do nothing.
    ++m_timerGeneration;
}

void GifControl::setInterval(qint64 ms)
{
    m_interval = ms;
    // Like a dispatcher timer: a new interval restarts a running timer.
    if (m_timerRunning)
        armTimer();
}

void GifControl::armTimer()
{
    // Only the newest arming counts: arming at 5 and again at 6 leaves the callback holding 5
    // without effect.
    const quint64 generation = ++m_timerGeneration;
    Platform::MonotonicClock::instance().callAfter(m_interval, this, [this, generation] {
        if (generation != m_timerGeneration || !m_timerRunning)
            return;
        // Comes before the tick, so that a stop or a new interval made during the tick overrides
        // this arming.
        armTimer(); // periodic until stopped or re-timed
        OnTimerTick();
    });
}

// A 200 by 100 picture in a 100 by 100 item is drawn at 100 by 50 with Uniform, leaving 25 above
// and below, and at 200 by 100 with UniformToFill, losing 50 on either side.
void GifControl::paint(QPainter *painter)
{
    if (m_shown.isNull())
        return;
    const QRectF bounds = boundingRect();
    const QSizeF picture = m_shown.size();
    QRectF target;
    switch (m_stretch) {
    case StretchMode::None:
        target = QRectF(QPointF(), picture);
        target.moveCenter(bounds.center());
        break;
    case StretchMode::Fill:
        target = bounds;
        break;
    case StretchMode::Uniform:
    case StretchMode::UniformToFill: {
        const Qt::AspectRatioMode mode =
            m_stretch == StretchMode::Uniform ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding;
        target = QRectF(QPointF(), picture.scaled(bounds.size(), mode));
        target.moveCenter(bounds.center());
        break;
    }
    }
    // Centred pictures can be larger than the item under None and UniformToFill; without the clip
    // they would paint over their neighbours.
    painter->setClipRect(bounds);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, m_shown);
}

} // namespace Veltora::Controls
