#include "Controls/ImageViewer/ImageViewer.h"

#include "Controls/BitmapCache.h"
#include "Controls/ImageViewer/ViewerAnimator.h"
#include "Controls/RectangleUtils.h"
#include "data/AppGlobals.h"
#include "data/AppLogs.h"
#include "framework/Utils.h"
#include "framework/WindowBounds.h"
#include "platform/AppData.h"
#include "platform/Clock.h"

#include <QClipboard>
#include <QCoroSignal>
#include <QQuickWindow>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSaveFile>
#include <QTimer>
#include <cmath>

namespace Veltora::Controls {

namespace {

// The gallery state every viewer shares: only one is open at a time.
struct Shared
{
    QString content;
    QString currenturi;
    QList<Data::Photo> photos;
    QPointer<ImageViewerModel> model;
    int count = 0;
    int currentind = 0;
    bool isViewerLoaded = false;
    QPointer<CustomPanAndZoomImage> currentimage;
    QPointer<SwipeableSplitView> splitView;
    QPointer<QQuickItem> topBar;
    ImageViewer::SavePicker savePicker;
};

Shared &S()
{
    static Shared s;
    return s;
}

const QEasingCurve kCubicOut(QEasingCurve::OutCubic);

bool isMobile()
{
    return Data::AppGlobals::Current().IsMobile();
}

} // namespace

ImageViewer::ImageViewer(QQuickItem *parent) : QQuickItem(parent)
{
    m_currentScale = 1.0;
    m_currentPosition = QPointF();
    m_pan = QPointF();
    if (S().model)
        S().model->deleteLater();
    S().model = new ImageViewerModel;
    const QRectF bounds = WindowBounds::current();
    m_w = bounds.width();
    m_h = bounds.height();
    setFlag(ItemIsFocusScope);
}

ImageViewer::~ImageViewer()
{
    // The markup binds to the transforms: it goes first.
    delete m_content;
    qDeleteAll(m_transforms);
}

// --- static state and page interface

void ImageViewer::SetCurrentContent(const QString &content) { S().content = content; }
void ImageViewer::SetCurrentUri(const QString &url) { S().currenturi = url; }
QList<Data::Photo> ImageViewer::Photos() { return S().photos; }
void ImageViewer::setPhotos(const QList<Data::Photo> &photos) { S().photos = photos; }
ImageViewerModel *ImageViewer::ViewerModel() { return S().model; }
QString ImageViewer::currentContent() { return S().content; }
QString ImageViewer::currentUri() { return S().currenturi; }
int ImageViewer::count() { return S().count; }
int ImageViewer::currentIndex() { return S().currentind; }
bool ImageViewer::IsViewerLoaded() { return S().isViewerLoaded; }
CustomPanAndZoomImage *ImageViewer::currentImage() { return S().currentimage; }

void ImageViewer::setShell(SwipeableSplitView *splitView, QQuickItem *topBar)
{
    S().splitView = splitView;
    S().topBar = topBar;
}

void ImageViewer::setSavePicker(SavePicker picker)
{
    S().savePicker = std::move(picker);
}

QString ImageViewer::SharedNoticeText()
{
    return QStringLiteral("Картинка скопирована в буфер обмена");
}

QUrl ImageViewer::markupUrl()
{
    return QUrl(QStringLiteral("qrc:/Controls/ImageViewer/ImageViewer.qml"));
}

QSizeF ImageViewer::GetImageSizeSafelyByURL(const QString &url) const
{
    return ImageGallery::GetImageSizeSafelyByURL(url, S().photos);
}

void ImageViewer::setMaxW(double v)
{
    if (m_maxW == v)
        return;
    m_maxW = v;
    emit MaxWChanged();
}

void ImageViewer::setMaxH(double v)
{
    if (m_maxH == v)
        return;
    m_maxH = v;
    emit MaxHChanged();
}

void ImageViewer::setBlackOpacity(double v)
{
    if (m_blackOpacity == v)
        return;
    m_blackOpacity = v;
    emit BlackOpacityChanged();
}

void ImageViewer::setChrome(bool *field, bool v)
{
    if (*field == v)
        return;
    *field = v;
    emit ChromeChanged();
}

void ImageViewer::setCursor(int c)
{
    if (m_cursor == c)
        return;
    m_cursor = c;
    emit CursorChanged();
}

ItemTransform *ImageViewer::transformAt(int index) const
{
    return m_transforms.value(index, nullptr);
}

ItemTransform *ImageViewer::CurrentImageTransform() const
{
    return m_currentContainer;
}

double ImageViewer::Scale() const
{
    return m_currentContainer ? m_currentContainer->ScaleX() : 1.0;
}

// --- the shell

void ImageViewer::shellSetPanAreaThreshold(double v)
{
    SwipeableSplitView *splitView = S().splitView;
    if (!splitView)
        return;
    if (!m_savedThreshold) {
        m_savedThreshold = splitView->PanAreaThreshold();
        // The menu resets its threshold when its pane closes; while the viewer
        // holds one, that close must not undo it.
        m_thresholdWatch = connect(splitView, &SwipeableSplitView::LayoutChanged, this, [this]() {
            SwipeableSplitView *sv = S().splitView;
            if (sv && m_appliedThreshold && !sv->IsSwipeablePaneOpen() && sv->PanAreaThreshold() != *m_appliedThreshold)
                sv->setPanAreaThreshold(*m_appliedThreshold);
        });
    }
    m_appliedThreshold = v;
    splitView->setPanAreaThreshold(v);
}

void ImageViewer::shellSetDisplayMode(SwipeableSplitView::SplitViewDisplayMode m)
{
    if (!S().splitView)
        return;
    if (!m_savedDisplayMode)
        m_savedDisplayMode = S().splitView->DisplayMode();
    S().splitView->setDisplayMode(m);
}

void ImageViewer::shellSetTopBarVisible(bool v)
{
    if (!S().topBar)
        return;
    if (!m_savedTopBarVisible)
        m_savedTopBarVisible = S().topBar->isVisible();
    S().topBar->setVisible(v);
}

void ImageViewer::shellRestore()
{
    if (m_thresholdWatch)
        disconnect(m_thresholdWatch);
    m_appliedThreshold.reset();
    // Put back exactly what this viewer changed, whatever the menu did meanwhile.
    if (S().splitView) {
        if (m_savedDisplayMode)
            S().splitView->setDisplayMode(*m_savedDisplayMode);
        if (m_savedThreshold)
            S().splitView->setPanAreaThreshold(*m_savedThreshold);
    }
    if (S().topBar && m_savedTopBarVisible)
        S().topBar->setVisible(*m_savedTopBarVisible);
    m_savedDisplayMode.reset();
    m_savedThreshold.reset();
    m_savedTopBarVisible.reset();
}

// --- opening

void ImageViewer::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemParentHasChanged && value.item && !m_loadedOnce) {
        m_loadedOnce = true;
        // Loaded: after the page has added the viewer.
        QPointer<ImageViewer> self(this);
        QTimer::singleShot(0, this, [self]() {
            if (!self)
                return;
            self->loadMarkup();
            self->ImageViewer_Loaded();
        });
    }
}

void ImageViewer::loadMarkup()
{
    if (m_content)
        return;
    QQmlEngine *engine = qmlEngine(this);
    if (!engine && parentItem())
        engine = qmlEngine(parentItem());
    if (!engine)
        return; // no QML here (tests drive the handlers themselves)
    QQmlContext *context = qmlContext(parentItem());
    QQmlComponent component(engine, markupUrl());
    QObject *object = component.isReady() ? component.beginCreate(context ? context : engine->rootContext()) : nullptr;
    if (!object) {
        qWarning().noquote() << "ImageViewer:" << component.errorString();
        Data::AppLogs::WriteError(QStringLiteral("ImageViewer"), component.errorString());
        return;
    }
    object->setProperty("viewer", QVariant::fromValue(this));
    m_content = qobject_cast<QQuickItem *>(object);
    if (m_content) {
        m_content->setParentItem(this);
        m_content->setParent(this);
    }
    component.completeCreate();
}

void ImageViewer::ImageViewer_Loaded()
{
    SetupAppBar();
    if (isMobile())
        shellSetTopBarVisible(false);
    if (isMobile() || m_w < 900)
        shellSetPanAreaThreshold(0.0);
    SetViewerSize(m_w, m_h);
    setBlackOpacity(0.0);
    m_infoToggleWired = true;
    QPointer<ImageViewer> self(this);
    ViewerAnimator::instance().start({{this, "BlackOpacity", 1.0, 300, kCubicOut}}, [self]() {
        if (self)
            self->SetupImageView();
    });
    emit ImageViewerLoaded();
}

void ImageViewer::SetupImageView()
{
    ParseImages();
    ImageViewerModel *model = S().model;
    if (!model || !model->Images() || model->Images()->count() < 1)
        return;
    const int n = model->Images()->count();
    if (S().currentind >= n)
        S().currentind = n - 1;
    selectIndex(S().currentind, false);
    setLabel(S().currentind);
}

void ImageViewer::ParseImages()
{
    if (S().content.isNull())
        return;
    const ImageGallery::Parsed parsed = ImageGallery::ParseImages(S().content, S().photos, S().currenturi);
    qDeleteAll(m_transforms);
    m_transforms.clear();
    for (int i = 0; i < parsed.count; ++i)
        m_transforms.append(new ItemTransform);
    S().count = parsed.count;
    S().currentind = parsed.chosenIndex;
    // A flip list selects its first item as soon as it gets items, before
    // their pictures load.
    if (parsed.count > 0 && m_selectedIndex != 0)
        selectIndex(0, false);
    if (S().model)
        S().model->setImages(new SImageCollection(parsed.images));
}

void ImageViewer::setLabel(int index)
{
    const QString text = QString::number(index + 1) + QStringLiteral(" из ") + QString::number(S().count);
    if (text == m_currentIndexText)
        return;
    m_currentIndexText = text;
    emit CurrentIndexTextChanged();
}

void ImageViewer::selectIndex(int index, bool animated)
{
    Q_UNUSED(animated);
    if (index == m_selectedIndex)
        return;
    m_selectedIndex = index;
    emit SelectedIndexChanged();
    SlideView_SelectionChanged(index);
}

void ImageViewer::SetViewerSize(double w, double h)
{
    const bool fullScreen = ApplicationView::GetForCurrentView()->IsFullScreenMode();
    if (fullScreen) {
        shellSetPanAreaThreshold(0.0);
        shellSetDisplayMode(SwipeableSplitView::SplitViewDisplayMode::Overlay);
    }
    const ImageGallery::Size s = ImageGallery::ViewerSize(
        w, h, fullScreen, isMobile(), ApplicationView::GetForCurrentView()->VisibleBounds().size());
    m_w = s.w;
    m_h = s.h;
    setSize(QSizeF(m_w, m_h));
    emit ViewerSizeChanged();
}

// --- following the current picture

void ImageViewer::Viewer_Loaded()
{
    m_selectionInitialised = false;
    S().isViewerLoaded = true;
}

void ImageViewer::stopAllAnimatedPictures()
{
    Utils::StopPlayingAllGifs();
    for (const auto &image : std::as_const(m_images)) {
        if (image && image->IsPlaying()) {
            image->setIsPlaying(false);
            image->setPlayButtonVisible(true);
        }
    }
}

void ImageViewer::SlideView_SelectionChanged(int index)
{
    m_flipAnimations = true;
    if (S().currentimage)
        S().currentimage->setSingleTap(false);
    stopAllAnimatedPictures();
    m_isGifPlayed = false;
    if (!m_selectionInitialised) {
        m_selectionInitialised = true;
        return;
    }
    ImageViewerModel *model = S().model;
    if (!model || !model->Images() || index < 0 || index >= model->Images()->count())
        return;
    const SImage item = model->Images()->at(index);
    S().currentind = item.index;
    S().currenturi = item.uri;
    setLabel(item.index);
    SetCurrentImage();
}

void ImageViewer::CurrentImage_Loaded(CustomPanAndZoomImage *image)
{
    if (image && image->GalleryIndex() >= 0)
        m_images.insert(image->GalleryIndex(), image);
    SetCurrentImage();
}

void ImageViewer::ItemScrollViewer_SizeChanged(double width, double height)
{
    setMaxH(height);
    setMaxW(width);
}

void ImageViewer::SetCurrentImage()
{
    if (m_selectedIndex >= 0 && m_selectedIndex < m_transforms.size()) {
        m_currentContainer = m_transforms.at(m_selectedIndex);
        S().currentimage = m_images.value(m_selectedIndex);
    }
    CustomPanAndZoomImage *image = S().currentimage;
    if (!image || image->MySource() != S().currenturi || !m_currentContainer)
        return;
    for (int i = 0; i < S().count && i < m_transforms.size(); ++i)
        m_transforms.at(i)->reset();
    if (!m_sensor && !Data::AppGlobals::Current().IsRotateLock())
        startOrientationSensor();
    if (m_wiredImage)
        disconnect(m_wiredImage, &CustomPanAndZoomImage::BimapImageLoaded, this, &ImageViewer::i_BimapImageLoaded);
    m_wiredImage = image;
    connect(image, &CustomPanAndZoomImage::BimapImageLoaded, this, &ImageViewer::i_BimapImageLoaded);
    // A picture that opened before it became current still gets its playback.
    if (image->IsAnimated() && !image->IsPlaying() && !image->PlayButtonVisible())
        i_BimapImageLoaded();
}

// --- closing

void ImageViewer::Hide(std::function<void()> callback, bool closeimmediatly)
{
    Q_UNUSED(callback);
    m_infoToggleWired = false;
    ShowHideInfo(false);
    S().content = QString();
    S().photos.clear();
    S().count = 0;
    S().currenturi = QString();
    S().currentind = 0;
    S().isViewerLoaded = false;
    IsOpen = false;
    emit ImageViewerUnloaded();

    CustomPanAndZoomImage *image = S().currentimage;
    if (image)
        image->setCanDoubleTap(false);
    else
        closeimmediatly = true;
    ImageViewCancel result;
    result.TaskResult = TaskResult::Ok;
    if (closeimmediatly || !m_currentContainer) {
        finishHide(result);
        return;
    }
    const double imageHeight = image->height() > 0 ? image->height() : m_h;
    QPointer<ImageViewer> self(this);
    ViewerAnimator::instance().start(
        {{m_currentContainer.data(), "TranslateY", m_h / 2 + imageHeight / 2, 250, kCubicOut},
         {this, "BlackOpacity", 0.0, 250, QEasingCurve(QEasingCurve::Linear)}},
        [self, result]() {
            if (self)
                self->finishHide(result);
        });
}

void ImageViewer::finishHide(const ImageViewCancel &result)
{
    S().currentimage = nullptr;
    if (S().model && S().model->Images())
        S().model->Images()->clear();
    m_selectionInitialised = false;
    stopSlideShowTimer();
    // Full screen that this viewer entered ends with it: nothing else offers a way out.
    if (m_enteredFullScreen) {
        ApplicationView *view = ApplicationView::GetForCurrentView();
        if (view->IsFullScreenMode())
            view->ExitFullScreenMode();
        m_enteredFullScreen = false;
    }
    shellRestore();
    emit CancelComplete(result);
}

// --- taps and the overlay

void ImageViewer::ShowOrHideInfo()
{
    if (m_infoToggleWired)
        ProcessShowOrHideInfo(false);
}

void ImageViewer::ProcessShowOrHideInfo(bool need)
{
    if (need) {
        setInfo(false);
        setCb(false);
        return;
    }
    if (!S().isViewerLoaded || !S().currentimage)
        return;
    S().currentimage->setSingleTap(true);
    QPointer<ImageViewer> self(this);
    Platform::MonotonicClock::instance().callAfter(SingleTapDelayMs, this, [self]() {
        if (!self)
            return;
        CustomPanAndZoomImage *image = S().currentimage;
        if (!image || !image->singleTap())
            return;
        self->setInfo(!self->m_infoVisible);
        if (ApplicationView::GetForCurrentView()->IsFullScreenMode() && self->m_slideShowRunning)
            self->setCb(false);
        else
            self->setCb(!self->m_cbVisible);
    });
}

void ImageViewer::ShowHideInfo(bool show)
{
    if (!S().isViewerLoaded)
        return;
    setInfo(show);
    setCb(show);
}

void ImageViewer::CalcInfoVisibility()
{
    m_tempshowinfo = m_infoVisible || m_cbVisible;
}

bool ImageViewer::PictureTapped(CustomPanAndZoomImage *image)
{
    // OnTappedPanAndZoomImage: the tapped picture becomes the current one.
    S().currentimage = image;
    if (!image || image != m_wiredImage)
        return false;
    // i_Tapped
    bool handled = false;
    if (m_isGifPlayed)
        handled = true;
    if (m_isPlayButtonTapped) {
        m_isPlayButtonTapped = false;
        return handled;
    }
    if (image->HasBitmap() && image->IsAnimated() && image->IsPlaying()) {
        image->setIsPlaying(false);
        m_isGifPlayed = false;
        image->setPlayButtonVisible(true);
    }
    return handled;
}

void ImageViewer::i_BimapImageLoaded()
{
    CustomPanAndZoomImage *image = m_wiredImage;
    if (!image)
        return;
    image->setPlayButtonVisible(true);
    if (!image->HasBitmap())
        return;
    const QString suffix = QFileInfo(QUrl(S().currenturi).path()).suffix();
    if (suffix.compare(QLatin1String("gif"), Qt::CaseInsensitive) == 0) {
        stopAllAnimatedPictures();
        m_isPlayButtonTapped = true;
        m_isGifPlayed = true;
        image->setPlayButtonVisible(false);
        image->setIsPlaying(true);
    }
}

void ImageViewer::PlayButton_Tapped()
{
    m_isPlayButtonTapped = true;
    CustomPanAndZoomImage *image = S().currentimage;
    if (!image || !image->HasBitmap())
        return;
    if (image->IsAnimated() && !image->IsPlaying()) {
        stopAllAnimatedPictures();
        image->setPlayButtonVisible(false);
        m_isGifPlayed = true;
        image->setIsPlaying(true);
    }
}

void ImageViewer::PictureHovered(bool entered)
{
    setCursor(entered ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// --- orientation

void ImageViewer::startOrientationSensor()
{
    m_sensor = SimpleOrientationSensor::GetDefault();
    if (!m_sensor)
        return;
    disconnect(m_sensor, nullptr, this, nullptr);
    // The sensor may report from elsewhere: the check runs on the interface thread.
    connect(m_sensor, &SimpleOrientationSensor::OrientationChanged, this, [this]() {
        if (m_sensor)
            CheckOrientation(m_sensor->GetCurrentOrientation());
    }, Qt::QueuedConnection);
    m_supportOrientationChange = true;
    emit OrientationStateChanged();
    CheckOrientation(m_sensor->GetCurrentOrientation());
    ManuallyAppliedOrientationChanged = [this]() { RespondToManuallyAppliedOrientationChanged(); };
}

void ImageViewer::CheckOrientation(SimpleOrientation orientation)
{
    if (!m_supportOrientationChange
        || ApplicationView::GetForCurrentView()->orientation() != ApplicationView::Orientation::Portrait)
        return;
    switch (orientation) {
    case SimpleOrientation::Rotated90DegreesCounterclockwise:
    case SimpleOrientation::Rotated270DegreesCounterclockwise:
        m_manuallyAppliedOrientation = DisplayOrientations::Landscape;
        break;
    case SimpleOrientation::Rotated180DegreesCounterclockwise:
    case SimpleOrientation::Faceup:
    case SimpleOrientation::Facedown:
        if (!m_manuallyAppliedOrientation)
            m_manuallyAppliedOrientation = DisplayOrientations::None;
        break;
    case SimpleOrientation::NotRotated:
        m_manuallyAppliedOrientation = DisplayOrientations::None;
        break;
    }
    emit OrientationStateChanged();
    if (ManuallyAppliedOrientationChanged)
        ManuallyAppliedOrientationChanged();
}

void ImageViewer::RespondToManuallyAppliedOrientationChanged()
{
    const QRectF bounds = WindowBounds::current();
    m_w = bounds.width();
    m_h = bounds.height();
    if (m_currentContainer)
        m_currentContainer->reset();
    SetViewerSize(m_w, m_h);
}

// --- gestures

QRectF ImageViewer::CurrentImageFitRectOriginal() const
{
    QString original;
    if (S().model && S().model->Images())
        original = S().model->Images()->at(S().currentind).originaluri;
    return RectangleUtils::ResizeToFit(QRectF(0, 0, m_w, m_h), GetImageSizeSafelyByURL(original));
}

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

QPointF ImageViewer::CalculatePan(QPointF relativeOrigin, QSizeF size, double zoom, double oldZoom)
{
    return QPointF((size.width() * zoom - size.width() * oldZoom) * (0.5 - relativeOrigin.x()),
                   (size.height() * zoom - size.height() * oldZoom) * (0.5 - relativeOrigin.y()));
}

QPointF ImageViewer::ClampPan(QPointF pan, QSizeF zoomedSize, QSizeF viewBox)
{
    auto clampAxis = [](double p, double zoomed, double box) {
        const double limit = std::max(0.0, (zoomed - box) / 2);
        return std::copysign(std::min(std::abs(p), limit), p);
    };
    return QPointF(clampAxis(pan.x(), zoomedSize.width(), viewBox.width()),
                   clampAxis(pan.y(), zoomedSize.height(), viewBox.height()));
}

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
    m_tempshowinfo = m_infoVisible || m_cbVisible;
}

bool ImageViewer::ManipulationDelta(double dx, double dy, double scaleDelta, double px, double py, bool inertial)
{
    ItemTransform *t = m_currentContainer;
    if (!t)
        return false;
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
            if ((dx < 0 && t->TranslateX() < p.TranslateX) || (dx > 0 && t->TranslateX() > p.TranslateX))
                dx = 0;
            if ((dy < 0 && t->TranslateY() < p.TranslateY) || (dy > 0 && t->TranslateY() > p.TranslateY))
                dy = 0;
            if (moved && dx == 0 && dy == 0)
                return true;
        }
        t->setTranslateX(t->TranslateX() + dx);
        t->setTranslateY(t->TranslateY() + dy);
        return false;
    }
    const double s = scaleDelta * m_currentScale;
    if (s >= 0.8 && s <= 3.0) {
        m_currentScale = s;
        t->setScaleX(s);
        t->setScaleY(s);
        UpdateCurrentPosition(QPointF(dx, dy), scaleDelta, QPointF(px, py), true);
    }
    return false;
}

void ImageViewer::HandleDragDelta(double h, double v, double scaleDelta, QPointF position)
{
    ItemTransform *t = m_currentContainer;
    if (t->ScaleX() > 1.0) {
        UpdateCurrentPosition(QPointF(h, v), scaleDelta, position, false);
        t->setTranslateX(t->TranslateX() + h);
        t->setTranslateY(t->TranslateY() + v);
        return;
    }
    const bool vertical = m_isInVerticalSwipe || (h == 0 && v != 0) || (h != 0 && std::abs(v) / std::abs(h) > 1.2);
    if (t->TranslateX() == 0 && vertical) {
        ShowHideInfo(false);
        setVerticalSwipe(true);
        t->setTranslateY(t->TranslateY() + v);
        setBlackOpacity(std::max(0.0, 1.0 - std::abs(t->TranslateY()) / 400.0));
        return;
    }
    // Rubber band past either end.
    if ((S().currentind == 0 && h > 0 && t->TranslateX() > 0)
        || (S().currentind == S().count - 1 && h < 0 && t->TranslateX() < 0))
        h /= 3;
    for (int i = 0; i < S().count && i < m_transforms.size(); ++i)
        m_transforms.at(i)->setTranslateX(m_transforms.at(i)->TranslateX() + h);
}

void ImageViewer::UpdateCurrentPosition(QPointF translation, double s, QPointF p, bool applypos)
{
    const double c = m_currentScale;
    const double dX = (p.x() * s - p.x()) * c;
    const double dY = (p.y() * s - p.y()) * c;
    QPointF candidate = m_currentPosition + QPointF(translation.x() - dX, translation.y() - dY);
    candidate.setX(std::min(0.0, candidate.x()));
    candidate.setY(std::min(0.0, candidate.y()));
    const double W = m_w, H = m_h;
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
    EnsureBoundaries(0);
}

void ImageViewer::EnsureBoundaries(int duration)
{
    if (!m_currentContainer)
        return;
    const QRectF transformed = CurrentImageFitRectTransformed();
    const QRectF aligned = RectangleUtils::AlignRects(QRectF(0, 0, m_w, m_h), transformed, false);
    if (aligned == transformed)
        return;
    const CompositeTransform p = RectangleUtils::TransformRect(CurrentImageFitRectOriginal(), aligned, false);
    m_currentPosition = QPointF(p.TranslateX, p.TranslateY);
    AnimateImage(p.ScaleX, p.ScaleY, p.TranslateX, p.TranslateY, {}, duration);
}

void ImageViewer::AnimateImage(double toScaleX, double toScaleY, double toTranslateX, double toTranslateY,
                               std::function<void()> completionCallback, int duration)
{
    ItemTransform *t = m_currentContainer;
    if (!t)
        return;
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
    const bool next = ((hv < -100 && tx < 0) || tx <= -25) && ind < S().count - 1;
    const bool previous = !next && ((hv > 100 && tx > 0) || tx >= 25) && ind > 0;
    const double shift = next ? -m_w - tx : previous ? m_w - tx : -tx;
    QList<ViewerAnimation> batch;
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
    if (!m_currentContainer || m_isInScaleAnimate)
        return;
    setScaleAnimate(true);
    QPointer<ImageViewer> self(this);
    if (m_currentContainer->ScaleX() == 1.0) {
        m_currentScale = 2.0;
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

void ImageViewer::SetupAppBar()
{
    m_cbOpacity = 0.9;
    m_cbMinimal = isMobile();
    m_commands = {
        QVariantMap{{QStringLiteral("glyph"), QString(QChar(0xE72D))}, {QStringLiteral("label"), QStringLiteral("Подел.")}},
        QVariantMap{{QStringLiteral("glyph"), QString(QChar(0xE105))}, {QStringLiteral("label"), QStringLiteral("Сохранить")}},
        QVariantMap{{QStringLiteral("glyph"), QString(QChar(0xE173))}, {QStringLiteral("label"), QStringLiteral("Слайд-шоу")}},
    };
    emit ChromeChanged();
}

void ImageViewer::CommandClicked(int index)
{
    switch (index) {
    case 0:
        ShareImage_Click();
        break;
    case 1:
        SaveImage_Click();
        break;
    case 2:
        StartSlideShow_Click();
        break;
    default:
        break;
    }
}

void ImageViewer::startSlideShowTimer()
{
    // Starting a running timer starts its interval again.
    const quint64 generation = ++m_slideShowGeneration;
    m_slideShowRunning = true;
    QPointer<ImageViewer> self(this);
    std::function<void()> tick;
    auto schedule = std::make_shared<std::function<void()>>();
    *schedule = [self, generation, schedule]() {
        Platform::MonotonicClock::instance().callAfter(SlideShowIntervalMs, self, [self, generation, schedule]() {
            if (!self || !self->m_slideShowRunning || self->m_slideShowGeneration != generation)
                return;
            self->PresentationTimeEvent();
            if (self && self->m_slideShowRunning && self->m_slideShowGeneration == generation)
                (*schedule)();
        });
    };
    (*schedule)();
}

void ImageViewer::stopSlideShowTimer()
{
    m_slideShowRunning = false;
    ++m_slideShowGeneration;
}

void ImageViewer::PresentationTimeEvent()
{
    ImageViewerModel *model = S().model;
    if (!model || !model->Images() || model->Images()->count() <= 1)
        return;
    const int last = model->Images()->count() - 1;
    const int next = S().currentind >= last ? 0 : S().currentind + 1;
    selectIndex(next, true);
}

void ImageViewer::StartSlideShow_Click()
{
    ApplicationView *view = ApplicationView::GetForCurrentView();
    if (view->IsFullScreenMode() && !m_slideShowRunning) {
        setCb(false);
        startSlideShowTimer();
        return;
    }
    EnterFS(view, true);
}

void ImageViewer::EnterFS(ApplicationView *view, bool startslideshow)
{
    if (!view || !view->TryEnterFullScreenMode())
        return;
    m_enteredFullScreen = true;
    setInfo(false);
    setExitFs(true);
    setCb(false);
    shellSetTopBarVisible(false);
    shellSetPanAreaThreshold(0.0);
    shellSetDisplayMode(SwipeableSplitView::SplitViewDisplayMode::Overlay);
    if (startslideshow) {
        if (S().model)
            S().model->setZoomMode(ImageViewerModel::ZoomModes::Disabled);
        startSlideShowTimer();
    }
}

void ImageViewer::ExitFS(ApplicationView *view)
{
    if (view)
        view->ExitFullScreenMode();
    m_enteredFullScreen = false;
    setInfo(true);
    setExitFs(false);
    setCb(true);
    if (S().model)
        S().model->setZoomMode(ImageViewerModel::ZoomModes::Enabled);
    shellSetTopBarVisible(true);
    if (m_w >= 900 && S().splitView) {
        // Back to what the menu had before the viewer changed it.
        S().splitView->setDisplayMode(
            m_savedDisplayMode.value_or(SwipeableSplitView::SplitViewDisplayMode::CompactOverlay));
        m_appliedThreshold = m_savedThreshold.value_or(20.0);
        S().splitView->setPanAreaThreshold(*m_appliedThreshold);
    }
    if (isMobile()) {
        shellSetTopBarVisible(false);
        shellSetPanAreaThreshold(0.0);
    }
    stopSlideShowTimer();
}

void ImageViewer::ExitFullScreen_Click()
{
    ExitFS(ApplicationView::GetForCurrentView());
}

void ImageViewer::OnKeyUp(int key)
{
    ApplicationView *view = ApplicationView::GetForCurrentView();
    if (key == Qt::Key_F11)
        EnterFS(view, false);
    else if (key == Qt::Key_Escape && view->IsFullScreenMode())
        ExitFS(view);
}

QString ImageViewer::KnownExtension(const QString &address)
{
    const QString suffix = QFileInfo(QUrl(address).path()).suffix().toLower();
    static const QStringList known{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                   QStringLiteral("gif"), QStringLiteral("bmp")};
    return known.contains(suffix) ? QLatin1Char('.') + suffix : QString();
}

QCoro::Task<std::optional<QString>> ImageViewer::cachedCopy(const QString &address, bool original)
{
    const QUrl uri(address);
    const int size = original ? BitmapCache::MAXRESOLUTION : BitmapCache::MIDRESOLUTION;
    QUrl local;
    try {
        local = co_await BitmapCache::GetImageUriAsync(uri, size, size);
    } catch (const std::exception &e) {
        Data::AppLogs::WriteError(QString::fromLatin1("ImageViewer"), e);
        co_return std::nullopt;
    }
    if (local.isEmpty() || !local.isLocalFile())
        co_return std::nullopt;
    co_return local.toLocalFile();
}

void ImageViewer::SaveImage_Click()
{
    SaveImageAsync();
}

QCoro::Task<bool> ImageViewer::SaveImageAsync()
{
    const QString address = S().currenturi;
    const QUrl uri(address);
    if (!uri.isValid() || uri.isRelative())
        co_return false;
    const QString ext = KnownExtension(address);
    if (ext.isEmpty())
        co_return false;
    QPointer<ImageViewer> self(this);
    const std::optional<QString> cached = co_await cachedCopy(address, true);
    if (!self || !cached)
        co_return false;
    const QString label = ext.mid(1).toUpper() + QString::fromUtf8(" файл");
    const QString suggested = QFileInfo(uri.path()).fileName();
    QStringList extensions;
    extensions.append(ext);
    QCoro::Task<QString> picking = S().savePicker ? S().savePicker(suggested, label, extensions)
                                                  : self->pickSaveFile(suggested, label, extensions);
    const QString target = co_await std::move(picking);
    if (target.isEmpty())
        co_return false;
    // The picture as it was downloaded, byte for byte.
    QFile source(*cached);
    if (!source.open(QIODevice::ReadOnly))
        co_return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        co_return false;
    out.write(source.readAll());
    co_return out.commit();
}

namespace {
// Reports once whichever of a dialog's two answers comes first.
class DialogAnswer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void answered(bool accepted);
public slots:
    void accept() { emit answered(true); }
    void reject() { emit answered(false); }
};
} // namespace

QCoro::Task<QString> ImageViewer::pickSaveFile(QString suggestedName, QString label, QStringList extensions)
{
    QQmlEngine *engine = qmlEngine(m_content ? static_cast<QObject *>(m_content) : this);
    if (!engine && parentItem())
        engine = qmlEngine(parentItem());
    if (!engine)
        co_return QString();
    QQmlComponent component(engine);
    component.setData("import QtQuick\nimport QtQuick.Dialogs\nFileDialog { fileMode: FileDialog.SaveFile }", QUrl());
    QPointer<QObject> dialog = component.create();
    if (!dialog)
        co_return QString();
    QStringList patterns;
    for (const QString &e : extensions)
        patterns.append(QString::fromLatin1("*") + e);
    QStringList filters;
    filters.append(label + QString::fromLatin1(" (") + patterns.join(QLatin1Char(' ')) + QString::fromLatin1(")"));
    dialog->setProperty("nameFilters", filters);
    dialog->setProperty("selectedFile", QUrl::fromLocalFile(QDir::home().filePath(suggestedName)));
    if (window())
        dialog->setProperty("parentWindow", QVariant::fromValue(static_cast<QWindow *>(window())));
    auto *answer = new DialogAnswer(dialog);
    connect(dialog, SIGNAL(accepted()), answer, SLOT(accept()));
    connect(dialog, SIGNAL(rejected()), answer, SLOT(reject()));
    QMetaObject::invokeMethod(dialog, "open");
    const bool accepted = co_await qCoro(answer, &DialogAnswer::answered);
    QString path;
    if (dialog && accepted)
        path = dialog->property("selectedFile").toUrl().toLocalFile();
    if (dialog)
        dialog->deleteLater();
    co_return path;
}

void ImageViewer::ShareImage_Click()
{
    ShareImageAsync();
}

QCoro::Task<bool> ImageViewer::ShareImageAsync()
{
    const QString address = S().currenturi;
    const QUrl uri(address);
    if (!uri.isValid() || uri.isRelative())
        co_return false;
    QPointer<ImageViewer> self(this);
    const std::optional<QString> cached = co_await cachedCopy(address, false);
    if (!self || !cached)
        co_return false;
    QImage image;
    QImageReader reader(*cached);
    if (!reader.read(&image))
        co_return false;
    // The shared copy is named by a known extension only, never by the address.
    QString ext = KnownExtension(address);
    if (ext.isEmpty())
        ext = QString::fromLatin1(".jpg");
    const QString folder = Platform::AppData::temporaryFolder() + QString::fromLatin1("/SharedImages");
    QDir().mkpath(folder);
    const QString file = folder + QString::fromLatin1("/tempsharedimage") + ext;
    const QByteArray format = ext == QLatin1String(".jpeg") ? QByteArray("jpg") : ext.mid(1).toLatin1();
    if (QImageWriter::supportedImageFormats().contains(format)) {
        QImageWriter writer(file, format);
        writer.write(image);
    } else {
        QFile::remove(file);
        QFile::copy(*cached, file);
    }
    auto *mime = new QMimeData;
    mime->setImageData(image);
    QList<QUrl> urls;
    urls.append(uri);
    mime->setUrls(urls);
    mime->setText(address);
    QGuiApplication::clipboard()->setMimeData(mime);
    emit self->notice(SharedNoticeText());
    co_return true;
}

} // namespace Veltora::Controls

#include "ImageViewer.moc"
