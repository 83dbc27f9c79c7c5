/*
 * Runs the life of a full-screen picture gallery, from opening to restoring the page behind it.
 * Once the viewer has a parent item, a zero-delay timer loads the markup and starts a fade; when
 * that ends, ParseImages turns the shared text and photos into a model with one transform carrier
 * per picture. Selection changes and picture-loaded reports both lead to SetCurrentImage, which
 * picks the carrier and picture that taps, playback and closing then work on. Gallery state sits
 * in one shared object, so the content, address and photos must be set before the fade ends. Hide
 * clears that state, slides the picture out, and finishHide undoes the shell changes before
 * reporting completion.
 */
#include "Controls/ImageViewer/ImageViewer.h"
#include "Controls/ImageViewer/ImageViewerShared.h"

#include "Controls/BitmapCache.h"
#include "Controls/ImageViewer/ViewerAnimator.h"
#include "data/AppGlobals.h"
#include "data/AppLogs.h"
#include "framework/Utils.h"
#include "framework/WindowBounds.h"
#include "platform/Clock.h"

#include <QFileInfo>
#include <QQuickWindow>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTimer>
#include <cmath>

namespace Veltora::Controls {

namespace ViewerDetail {

// Built on the first call and kept until the program ends, so the gallery state outlives any
// single viewer.
Shared &S()
{
    static Shared s;
    return s;
}

bool isMobile()
{
    return Data::AppGlobals::Current().IsMobile();
}

} // namespace ViewerDetail

using namespace ViewerDetail;


// Each new viewer replaces the shared model, so an older viewer still around would from then on
// read the new one's pictures. The size starts as the window's and is corrected later by
// SetViewerSize.
ImageViewer::ImageViewer(QQuickItem *parent) : QQuickItem(parent)
{
    m_currentScale = 1.0;
    m_currentPosition = QPointF();
    m_pan = QPointF();
    if (S().model)
        S().model->deleteLater();
    // The old model goes through deleteLater, so code still running with a pointer to it can
    // finish before it is destroyed.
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
    // The carriers have no parent, so this list is their only owner.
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
// Count and index come from the last ParseImages call; Hide sets both back to 0.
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

// Looks the address up with the shared photo list, which Hide empties, so ask before closing.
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

// The animator writes this property by its name during fades, and each changed value is signalled
// so that the backdrop follows.
void ImageViewer::setBlackOpacity(double v)
{
    if (m_blackOpacity == v)
        return;
    m_blackOpacity = v;
    emit BlackOpacityChanged();
}

// One setter serves the overlay flags: the caller passes the address of the field, and they share
// a single change signal.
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

// Gives null for an index outside the list. ParseImages deletes the carriers, so don't keep the
// pointer across a new parse.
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
    // Only the first call saves the menu's own value; later calls would otherwise save the
    // viewer's value as the original. With 40 saved and 0 applied, a menu that returns to 40 on
    // closing is set to 0 again, and shellRestore later brings back 40.
    if (!m_savedThreshold) {
        m_savedThreshold = splitView->PanAreaThreshold();
        // The menu resets its threshold when its pane closes; while the viewer
        // holds one, that close must not undo it.
        m_thresholdWatch = connect(splitView, &SwipeableSplitView::LayoutChanged, this, [this]() {
            SwipeableSplitView *sv = S().splitView;
            // Writing only when the value differs keeps a layout signal caused by this very write
            // from looping.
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
    // SetViewerSize can call this many times in full screen, so the mode is saved once, before the
    // first change.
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
    // The watch must go before the threshold is put back, or a layout signal during the restore
    // could apply the viewer's value again.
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
    // Emptying the saved values makes a second restore do nothing and lets a later change save
    // afresh.
    m_savedDisplayMode.reset();
    m_savedThreshold.reset();
    m_savedTopBarVisible.reset();
}

// --- opening

void ImageViewer::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    // The item is null when the viewer leaves its parent, and the flag keeps a later move to
    // another parent from loading twice.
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
    // A viewer created from C++ may have no engine of its own, so the parent's is tried next.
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
    // The viewer is set between beginCreate and completeCreate, so completion handlers in the
    // markup already find it.
    object->setProperty("viewer", QVariant::fromValue(this));
    m_content = qobject_cast<QQuickItem *>(object);
    if (m_content) {
        // The visual parent makes the markup appear inside the viewer; the object parent ties its
        // lifetime to it.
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
    // On a desktop window 899 wide the pan area is switched off; at 900 it keeps the menu's value.
    if (isMobile() || m_w < 900)
        shellSetPanAreaThreshold(0.0);
    SetViewerSize(m_w, m_h);
    setBlackOpacity(0.0);
    m_infoToggleWired = true;
    QPointer<ImageViewer> self(this);
    // Pictures are parsed only after the 300 ms fade. ImageViewerLoaded below does not wait for
    // that, so its handlers can't count on a filled model.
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
    // The chosen index is kept inside the list: 5 with 3 pictures becomes 2.
    const int n = model->Images()->count();
    if (S().currentind >= n)
        S().currentind = n - 1;
    selectIndex(S().currentind, false);
    // The label is set here as well because selectIndex does nothing when the chosen picture is 0,
    // which ParseImages has already selected.
    setLabel(S().currentind);
}

void ImageViewer::ParseImages()
{
    // Only a null text stops the parse; an empty but non-null one goes on, so a post with nothing
    // but attached photos can still open.
    if (S().content.isNull())
        return;
    const ImageGallery::Parsed parsed = ImageGallery::ParseImages(S().content, S().photos, S().currenturi);
    qDeleteAll(m_transforms);
    m_transforms.clear();
    // Carriers are made before the model gets its images, so gallery items created from the new
    // model find theirs through transformAt.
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
    // Indexes start at 0 and the label at 1: index 2 of 5 reads "3 из 5".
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
    // Stored before the signal and the handler run, so a nested call with the same index returns
    // at once.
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
    // What ViewerSize returns is kept, not the arguments, so the stored size can differ from the
    // window's.
    m_w = s.w;
    m_h = s.h;
    setSize(QSizeF(m_w, m_h));
    emit ViewerSizeChanged();
}

// --- following the current picture

void ImageViewer::Viewer_Loaded()
{
    // Makes the next selection change count as the list's automatic first one. The loaded flag set
    // below is what lets the overlay methods act.
    m_selectionInitialised = false;
    S().isViewerLoaded = true;
}

void ImageViewer::stopAllAnimatedPictures()
{
    Utils::StopPlayingAllGifs();
    // Entries turn null when their gallery item is destroyed, hence the check. Only pictures that
    // were playing get their play button back.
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
    // The first change is the list selecting item 0 by itself and must not replace the tapped
    // picture. With picture 2 chosen, ParseImages selects 0, which is swallowed here, and
    // SetupImageView then selects 2, which passes.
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

// Pictures register under their gallery position; -1 means none was given yet. Since a picture may
// load after its selection, SetCurrentImage is tried again here.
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
    // The selected picture may not exist yet or may still hold another address. Giving up is fine,
    // because its load report calls this method again.
    if (!image || image->MySource() != S().currenturi || !m_currentContainer)
        return;
    // Resetting the carriers here means a picture zoomed earlier does not come back zoomed.
    for (int i = 0; i < S().count && i < m_transforms.size(); ++i)
        m_transforms.at(i)->reset();
    if (!m_sensor && !Data::AppGlobals::Current().IsRotateLock())
        startOrientationSensor();
    // This method can run several times for the same picture; without the disconnect, each run
    // would add another call per load.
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
    // Must come before the loaded flag is cleared, since ShowHideInfo does nothing once it is
    // false.
    ShowHideInfo(false);
    // Null content also makes a SetupImageView still waiting for the opening fade parse nothing.
    S().content = QString();
    S().photos.clear();
    S().count = 0;
    S().currenturi = QString();
    S().currentind = 0;
    S().isViewerLoaded = false;
    IsOpen = false;
    emit ImageViewerUnloaded();

    CustomPanAndZoomImage *image = S().currentimage;
    // Without a current picture there is nothing to slide out, so closing skips the animation.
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
    // The shift takes a centred picture just past the lower edge: with a viewer 800 high and a
    // picture 600 high it is 400 + 300 = 700, moving the top edge from 100 to 800.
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
    // Follows the exit from full screen, because SetViewerSize changes the shell while full screen
    // is on.
    shellRestore();
    // Sent last, when the shell and the shared state are already reset for whoever handles it.
    emit CancelComplete(result);
}

// --- taps and the overlay

void ImageViewer::ShowOrHideInfo()
{
    if (m_infoToggleWired)
        ProcessShowOrHideInfo(false);
}

// With need set, the overlay is hidden at once. Otherwise it toggles after 400 ms, and only if the
// picture current at that moment still has singleTap set; clearing the flag meanwhile cancels the
// toggle.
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
        // During a full-screen slide show a tap toggles only the info, and the command bar stays
        // hidden.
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
    // Only the picture wired by SetCurrentImage reacts to taps, though the shared pointer above
    // has moved already.
    if (!image || image != m_wiredImage)
        return false;
    // i_Tapped
    bool handled = false;
    // Read before the flag is cleared below, so the tap that pauses a playing picture is still
    // reported as handled.
    if (m_isGifPlayed)
        handled = true;
    // A tap on the play button may arrive here too. The flag is used up once, so that tap does not
    // pause what it has just started.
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
    // Taking the path first drops any query: "a.GIF?x=1" gives the suffix "GIF", which matches
    // regardless of case.
    const QString suffix = QFileInfo(QUrl(S().currenturi).path()).suffix();
    if (suffix.compare(QLatin1String("gif"), Qt::CaseInsensitive) == 0) {
        // Stopping comes first because it would also pause this picture and show its button,
        // undoing the lines below.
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
        // Others are stopped before this one starts, so two pictures don't play together.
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
    // With no sensor the pointer stays null, and SetCurrentImage asks again for the next picture.
    if (!m_sensor)
        return;
    // The default sensor may still be connected to this viewer from before, and a second
    // connection would run the check twice.
    disconnect(m_sensor, nullptr, this, nullptr);
    // The sensor may report from elsewhere: the check runs on the interface thread.
    connect(m_sensor, &SimpleOrientationSensor::OrientationChanged, this, [this]() {
        if (m_sensor)
            CheckOrientation(m_sensor->GetCurrentOrientation());
    }, Qt::QueuedConnection);
    // Must be true before the first check, which otherwise returns at once.
    m_supportOrientationChange = true;
    emit OrientationStateChanged();
    CheckOrientation(m_sensor->GetCurrentOrientation());
    // Set after the first check, so the starting orientation is recorded without resetting the
    // picture or resizing the viewer.
    ManuallyAppliedOrientationChanged = [this]() { RespondToManuallyAppliedOrientationChanged(); };
}

void ImageViewer::CheckOrientation(SimpleOrientation orientation)
{
    // Readings count only while the view itself is portrait.
    if (!m_supportOrientationChange
        || ApplicationView::GetForCurrentView()->orientation() != ApplicationView::Orientation::Portrait)
        return;
    switch (orientation) {
    case SimpleOrientation::Rotated90DegreesCounterclockwise:
    case SimpleOrientation::Rotated270DegreesCounterclockwise:
        m_manuallyAppliedOrientation = DisplayOrientations::Landscape;
        break;
    // Upside down or lying flat says nothing new, so an earlier value stays: a device laid on a
    // table after Landscape remains Landscape. Only an unset value becomes None.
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
    // Runs even when the value has not changed, so a repeated reading also resets the current
    // picture.
    if (ManuallyAppliedOrientationChanged)
        ManuallyAppliedOrientationChanged();
}

void ImageViewer::RespondToManuallyAppliedOrientationChanged()
{
    // The window is measured afresh because SetViewerSize has overwritten the stored size with its
    // own result.
    const QRectF bounds = WindowBounds::current();
    m_w = bounds.width();
    m_h = bounds.height();
    if (m_currentContainer)
        m_currentContainer->reset();
    SetViewerSize(m_w, m_h);
}

} // namespace Veltora::Controls
