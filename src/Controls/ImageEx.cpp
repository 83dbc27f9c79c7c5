/*
 * Turns a source value into the URL the inner image displays and keeps it in step with the layout.
 * Text, addresses and empty values go through SetSource, which ends in SetImage for addresses that
 * resolve at once, in LoadFromCacheAsync for http pictures, or in ClearImage. All paths share
 * m_request: each new source or refresh raises it, and a cache answer carrying an older number is
 * dropped. Layout changes enter through geometryChange, which may ask the cache for another size
 * class and then works out the decode size.
 */
#include "ImageEx.h"

#include "BitmapCache.h"
#include "framework/WindowBounds.h"
#include "platform/AppData.h"
#include "platform/FirstFrame.h"

#include <QGuiApplication>
#include <QHoverEvent>
#include <QMetaMethod>
#include <QPointer>
#include <QQuickWindow>
#include <cmath>

namespace Veltora::Controls {

namespace {

// Counts the controls whose m_progressActive is true. SetProgress raises it; ClearProgress and the
// destructor lower it, so flag and count must change together.
int g_progressCount = 0;
constexpr int MaxProgressRings = 100;
constexpr double MaxMeasure = 32767;

// Half the available side, held between 8 and 96: 100 gives 50, 10 gives 8 and 400 gives 96. An
// infinite side has no half, so the caller's present value is kept.
double overlaySide(double available, double fallback)
{
    if (!std::isfinite(available))
        return fallback;
    return std::min(96.0, std::max(8.0, available * 0.5));
}

bool isHttp(const QUrl &uri)
{
    const QString scheme = uri.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

ImageEx::ImageEx(QQuickItem *parent)
    : QQuickItem(parent)
{
}

// Hover stays enabled after the last listener disconnects, since nothing here switches it off
// again.
void ImageEx::connectNotify(const QMetaMethod &signal)
{
    QQuickItem::connectNotify(signal);
    if (signal == QMetaMethod::fromSignal(&ImageEx::PointerEntered)
        || signal == QMetaMethod::fromSignal(&ImageEx::PointerExited))
        setAcceptHoverEvents(true);
}

void ImageEx::hoverEnterEvent(QHoverEvent *event)
{
    // Left unaccepted so that this item does not claim the hover and other items under the pointer
    // can still get it.
    event->ignore();
    emit PointerEntered();
}

void ImageEx::hoverLeaveEvent(QHoverEvent *event)
{
    event->ignore();
    emit PointerExited();
}

ImageEx::~ImageEx()
{
    // A control that dies with its ring showing gives its slot back; otherwise the shared limit
    // would slowly fill up.
    if (m_progressActive)
        --g_progressCount;
}

int ImageEx::progressCount()
{
    return g_progressCount;
}

QUrl ImageEx::resolveAppUri(const QUrl &uri)
{
    const QString scheme = uri.scheme().toLower();
    if (scheme == QLatin1String("ms-appx")) {
        QUrl out;
        out.setScheme(QStringLiteral("qrc"));
        out.setPath(uri.path().isEmpty() ? QStringLiteral("/") : uri.path());
        return out;
    }
    if (scheme == QLatin1String("ms-appdata")) {
        const QString path = uri.path(); // "/local/x.png"
        // The search starts at 1 to pass the leading slash. For "/local/x.png" it finds 6, so the
        // area is "local" and the rest "x.png". Without a second slash the whole remainder is the
        // area and the rest is empty.
        const qsizetype slash = path.indexOf(QLatin1Char('/'), 1);
        const QString area = path.mid(1, slash < 0 ? -1 : slash - 1).toLower();
        const QString rest = slash < 0 ? QString() : path.mid(slash + 1);
        // Stays empty for an area name not listed below, and the result is then an empty URL.
        QString base;
        if (area == QLatin1String("local") || area == QLatin1String("roaming"))
            base = Platform::AppData::localFolder();
        else if (area == QLatin1String("temp"))
            base = Platform::AppData::temporaryFolder();
        else if (area == QLatin1String("localcache"))
            base = Platform::AppData::localCacheFolder();
        // Only names inside the area: no way out of it.
        if (base.isEmpty() || rest.split(QLatin1Char('/')).contains(QStringLiteral("..")))
            return {};
        return QUrl::fromLocalFile(base + QLatin1Char('/') + rest);
    }
    return uri;
}

void ImageEx::setSource(const QVariant &source)
{
    // Set again with the same value: loading starts again as for any change.
    m_source = source;
    // Emitted before loading starts, so a handler still sees the previous CurrentUri and
    // DisplaySource.
    emit SourceChanged();
    SetSource(source);
}

void ImageEx::SetSource(const QVariant &source)
{
    // Lowered first and raised again only for http addresses. Measure and ShowKnownImage rely on
    // it to leave local pictures alone.
    m_isHttpSource = false;
    if (source.typeId() == QMetaType::QString) {
        SetSourceString(source.toString());
    } else if (source.typeId() == QMetaType::QUrl && !source.toUrl().isEmpty()) {
        SetSourceUri(source.toUrl());
    } else {
        // Null, empty and any kind of source we do not show.
        ++m_request;
        ClearImage();
    }
}

void ImageEx::SetSourceString(const QString &text)
{
    const QUrl absolute(text, QUrl::TolerantMode);
    if (!text.isEmpty() && absolute.isValid() && !absolute.isRelative()) {
        SetSourceUri(absolute);
        return;
    }
    const QUrl relative(text, QUrl::StrictMode);
    if (!text.isEmpty() && relative.isValid() && relative.isRelative()) {
        QString path = text;
        while (path.startsWith(QLatin1Char('/')))
            path.remove(0, 1);
        const QUrl packaged(QStringLiteral("ms-appx:///") + path, QUrl::StrictMode);
        if (packaged.isValid() && !packaged.isRelative()) {
            SetSourceUri(packaged);
            return;
        }
    }
    // Unusable text raises the number too, so an answer still under way for the previous source
    // cannot appear afterwards.
    ++m_request;
    ClearImage();
}

void ImageEx::SetSourceUri(const QUrl &uri)
{
    const bool changed = m_currentUri != uri;
    if (changed) {
        m_currentUri = uri;
        emit CurrentUriChanged();
    }
    // Raised for local addresses and for an unchanged address as well; without that, a late http
    // answer could replace a local picture set after it.
    const quint64 request = ++m_request;
    if (uri.isRelative()) {
        ClearImage();
        return;
    }
    if (isHttp(uri)) {
        m_isHttpSource = true;
        // Another picture's address (a reused list card): the old picture never stands in for it.
        if (changed)
            ClearImage();
        if (!Platform::FirstFrame::isHeld())
            ShowKnownImage();
        // A picture is read aside and seldom makes the first frame: looking it up waits for it.
        Platform::FirstFrame::whenShown(this, [this, uri, request] {
            // The source may have changed while waiting for the first frame; the lookup is then
            // not even started.
            if (m_request == request)
                LoadFromCacheAsync(uri, request, false);
        });
        return;
    }
    SetImage(resolveAppUri(uri));
}

// Shown again (a card scrolled back in): the file known for the picture shows in the frame that
// makes the control, from the pixmap cache; the look at the disk confirms it or takes it away.
// Not before the layout gave the size it is decoded at: it would be decoded whole first.
void ImageEx::ShowKnownImage()
{
    // Content already on show is left for the cache's answer to replace. StretchMode::None always
    // has a 0 x 0 decode size, so there it is no reason to wait.
    if (m_hasContent || !m_isHttpSource || m_currentUri.isEmpty()
        || (m_stretch != StretchMode::None && m_decodeSize == QSize(0, 0)))
        return;
    const QUrl known = BitmapCache::KnownImageUri(m_currentUri, int(m_currentSize.width()), int(m_currentSize.height()));
    if (known.isEmpty())
        return;
    SetImage(known);
    // Has to follow SetImage, which lowers this flag.
    m_shownKnown = true;
}

void ImageEx::ImageEx_Failed()
{
    // The known file went behind the cache's back: it is made again and shown anew (once; a
    // file the cache itself gives that cannot be read stays as it is).
    if (!m_shownKnown)
        return;
    m_shownKnown = false;
    BitmapCache::ForgetKnownImage(m_currentUri);
    // Emptying the display source matters: the cache may give the same file address again, and
    // setDisplaySource would then see no change and the inner image would not reload.
    ClearImage();
    RefreshSourceUri(m_currentUri);
}

// The parameters are values because the coroutine outlives the caller's arguments once it
// suspends. The control may also be destroyed during the wait, so self is tested before any member
// is touched afterwards.
QCoro::Task<> ImageEx::LoadFromCacheAsync(QUrl uri, quint64 request, bool refresh)
{
    QPointer<ImageEx> self(this);
    const int w = int(m_currentSize.width());
    const int h = int(m_currentSize.height());
    QUrl local;
    try {
        local = co_await BitmapCache::GetImageUriAsync(uri, w, h, this);
    } catch (...) {
        // A failed lookup is treated like one without an answer.
        local = QUrl();
    }
    if (!self || self->m_request != request)
        co_return; // a newer request owns the control now
    if (!local.isEmpty()) {
        self->SetImage(local);
    } else if (!refresh) {
        self->ClearProgress();
        self->ClearImage();
    }
    // A refresh without an answer leaves the picture that is shown.
}

void ImageEx::RefreshSourceUri(const QUrl &uri)
{
    if (uri.isEmpty() || uri.isRelative())
        return;
    LoadFromCacheAsync(uri, ++m_request, true);
}

void ImageEx::SetImage(const QUrl &source)
{
    // Whatever is set here counts as confirmed; ShowKnownImage raises the flag again for its own
    // case.
    m_shownKnown = false;
    ClearProgress();
    if (!m_hasContent) {
        setPlayButtonVisible(false);
        setHasContent(true);
    }
    // Never animated by itself: the owner starts the animation.
    setIsPlaying(false);
    setIsAnimated(false);
    // Comes last so that an ImageEx_Opened answering the change at once is not undone by the
    // resets above.
    setDisplaySource(source);
}

// Cancels no request: callers raise m_request themselves, or a pending answer could bring a
// picture back.
void ImageEx::ClearImage()
{
    if (!m_hasContent)
        return;
    setIsPlaying(false);
    setIsAnimated(false);
    setPlayButtonVisible(false);
    setDisplaySource(QUrl());
    setHasContent(false);
}

void ImageEx::ImageEx_Opened(bool animated)
{
    setPlayButtonVisible(false);
    setIsAnimated(animated);
    if (animated)
        emit BimapImageLoaded();
}

void ImageEx::StartPlaying()
{
    if (m_isAnimated) {
        setPlayButtonVisible(false);
        setIsPlaying(true);
    }
}

// Brings the play button back, unlike the plain setIsPlaying(false) used when the picture is
// replaced or cleared.
void ImageEx::StopPlaying()
{
    if (!m_isPlaying)
        return;
    setIsPlaying(false);
    setPlayButtonVisible(true);
}

void ImageEx::SetProgress()
{
    if (m_progressActive)
        return;
    // At the limit the control goes without a ring and its flag stays false, so a later
    // ClearProgress does not lower the count.
    if (g_progressCount >= MaxProgressRings)
        return;
    ++g_progressCount;
    m_progressActive = true;
    emit ProgressActiveChanged();
}

void ImageEx::ClearProgress()
{
    if (!m_progressActive)
        return;
    m_progressActive = false;
    --g_progressCount;
    emit ProgressActiveChanged();
}

// Replaces only infinite dimensions: infinite x 200 in a 1280 x 720 window gives 1280 x 200.
QSizeF ImageEx::NormalizeSize(const QSizeF &size) const
{
    QSizeF out = size;
    if (std::isinf(out.width()) || std::isinf(out.height())) {
        const QRectF bounds = WindowBounds::current();
        if (std::isinf(out.width()))
            out.setWidth(bounds.width());
        if (std::isinf(out.height()))
            out.setHeight(bounds.height());
    }
    return out;
}

void ImageEx::Measure(const QSizeF &availableSize)
{
    if (m_progressActive) {
        const QSizeF ring(overlaySide(availableSize.width(), m_progressSize.width()),
                          overlaySide(availableSize.height(), m_progressSize.height()));
        if (ring != m_progressSize) {
            m_progressSize = ring;
            emit ProgressSizeChanged();
        }
        // While the ring shows, the size is only recorded; no cache request is made from here.
        setCurrentSize(NormalizeSize(availableSize));
        return;
    }
    if (m_hasContent) {
        const QSizeF button(overlaySide(availableSize.width(), m_playButtonSize.width()),
                            overlaySide(availableSize.height(), m_playButtonSize.height()));
        if (button != m_playButtonSize) {
            m_playButtonSize = button;
            emit PlayButtonSizeChanged();
        }
    }
    // The cap also turns an infinite side into a number that LoadFromCacheAsync can convert to
    // int.
    const QSizeF size(std::min(MaxMeasure, availableSize.width()), std::min(MaxMeasure, availableSize.height()));
    if (m_isHttpSource && BitmapCache::GetSizeLevel(m_currentSize) != BitmapCache::GetSizeLevel(size)) {
        // Stored before the refresh, which reads it for its request. Within one size class it is
        // not updated, so m_currentSize can differ from the laid-out size.
        setCurrentSize(size);
        RefreshSourceUri(m_currentUri);
    }
}

void ImageEx::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A mere move changes neither size. Measure goes first because updateDecodeSize may look up a
    // known picture by m_currentSize.
    if (newGeometry.size() != oldGeometry.size()) {
        Measure(newGeometry.size());
        updateDecodeSize();
    }
}

void ImageEx::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    // The pixel ratio comes from the window, so entering another scene can change the decode size
    // without any change of layout.
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged)
        updateDecodeSize();
}

void ImageEx::updateDecodeSize()
{
    // Only a size that the layout gave: one that follows the picture's own would follow
    // the decoded size in turn.
    const bool w = widthValid() && width() > 0 && std::isfinite(width());
    const bool h = heightValid() && height() > 0 && std::isfinite(height());
    QSize size(0, 0);
    if (m_stretch != StretchMode::None && (w || h)) {
        const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : qApp->devicePixelRatio();
        const auto pixels = [ratio](qreal side) {
            // A side of 100 at ratio 1.5 is 150 pixels and rounds up to 160; exactly 160 stays
            // 160.
            const int exact = int(std::ceil(std::min(side, MaxMeasure) * ratio));
            return (exact + DecodeStep - 1) / DecodeStep * DecodeStep;
        };
        size = QSize(w ? pixels(width()) : 0, h ? pixels(height()) : 0);
    }
    if (size == m_decodeSize)
        return;
    m_decodeSize = size;
    emit DecodeSizeChanged();
    // This may be the first usable size, which ShowKnownImage needs before it shows anything.
    if (!Platform::FirstFrame::isHeld())
        ShowKnownImage();
}

// Searched by object name on each call; null while no child called "image" exists.
QQuickItem *ImageEx::Image() const
{
    return findChild<QQuickItem *>(QStringLiteral("image"));
}

QQuickItem *ImageEx::PlayButton() const
{
    return findChild<QQuickItem *>(QStringLiteral("playButton"));
}

void ImageEx::setStretch(StretchMode v)
{
    if (m_stretch == v)
        return;
    m_stretch = v;
    emit StretchChanged();
    // Switching to None drops the decode size to 0 x 0, and switching away from it brings back the
    // size from the layout.
    updateDecodeSize();
}

void ImageEx::setNineGrid(const QMarginsF &v)
{
    if (m_nineGrid == v)
        return;
    m_nineGrid = v;
    emit NineGridChanged();
}

void ImageEx::setAnimateGif(bool v)
{
    if (m_animateGif == v)
        return;
    m_animateGif = v;
    emit AnimateGifChanged();
}

void ImageEx::setIsGif(bool v)
{
    if (m_isGif == v)
        return;
    m_isGif = v;
    emit IsGifChanged();
}

void ImageEx::setPlayButtonVisible(bool v)
{
    if (m_playButtonVisible == v)
        return;
    m_playButtonVisible = v;
    emit PlayButtonVisibleChanged();
}

void ImageEx::setIsPlaying(bool v)
{
    if (m_isPlaying == v)
        return;
    m_isPlaying = v;
    emit IsPlayingChanged();
}

void ImageEx::setDisplaySource(const QUrl &v)
{
    if (m_displaySource == v)
        return;
    m_displaySource = v;
    emit DisplaySourceChanged();
}

// SetImage raises this before giving a source and ClearImage lowers it after emptying the source,
// so a non-empty DisplaySource goes with existing content.
void ImageEx::setHasContent(bool v)
{
    if (m_hasContent == v)
        return;
    m_hasContent = v;
    emit HasContentChanged();
}

void ImageEx::setIsAnimated(bool v)
{
    if (m_isAnimated == v)
        return;
    m_isAnimated = v;
    emit IsAnimatedBitmapChanged();
}

// QSizeF compares with a small tolerance, so rounding noise is neither stored nor announced.
void ImageEx::setCurrentSize(const QSizeF &v)
{
    if (m_currentSize == v)
        return;
    m_currentSize = v;
    emit CurrentSizeChanged();
}

} // namespace Veltora::Controls
