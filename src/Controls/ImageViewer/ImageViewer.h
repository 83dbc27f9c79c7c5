#pragma once

#include "Controls/ImageViewer/ApplicationView.h"
#include "Controls/ImageViewer/CustomPanAndZoomImage.h"
#include "Controls/ImageViewer/ImageViewerModel.h"
#include "Controls/ImageViewer/ItemTransform.h"
#include "Controls/SwipeableSplitView/SwipeableSplitView.h"
#include "data/ServerRecords.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

namespace Veltora::Controls {

// The full-screen picture gallery. A page creates one per picture tap, tells
// it the text, the tapped address and the attached photos, sets IsOpen and
// makes it the last child of its root item; the viewer loads its QML part when
// it enters a scene and takes over from there. Only one viewer is open at a
// time, so the gallery state is shared by all instances.
//
// Every rule (sizes, thresholds, gestures, the slide show, full screen) lives
// here; the QML part forwards taps, drags, pinches and keys and binds to the
// properties.
class ImageViewer : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(double MaxW READ MaxW WRITE setMaxW NOTIFY MaxWChanged)
    Q_PROPERTY(double MaxH READ MaxH WRITE setMaxH NOTIFY MaxHChanged)
    Q_PROPERTY(Veltora::Controls::ImageViewerModel *ViewerModel READ ViewerModelObject NOTIFY ViewerModelChanged)
    Q_PROPERTY(double ViewerWidth READ ViewerWidth NOTIFY ViewerSizeChanged)
    Q_PROPERTY(double ViewerHeight READ ViewerHeight NOTIFY ViewerSizeChanged)
    Q_PROPERTY(double BlackOpacity READ BlackOpacity WRITE setBlackOpacity NOTIFY BlackOpacityChanged)
    Q_PROPERTY(bool InfoVisible READ InfoVisible NOTIFY ChromeChanged)
    Q_PROPERTY(bool CommandBarVisible READ CommandBarVisible NOTIFY ChromeChanged)
    Q_PROPERTY(bool CommandBarMinimal READ CommandBarMinimal NOTIFY ChromeChanged)
    Q_PROPERTY(double CommandBarOpacity READ CommandBarOpacity NOTIFY ChromeChanged)
    Q_PROPERTY(QVariantList Commands READ Commands NOTIFY ChromeChanged)
    Q_PROPERTY(bool ExitFullScreenButtonVisible READ ExitFullScreenButtonVisible NOTIFY ChromeChanged)
    Q_PROPERTY(QString CurrentIndexText READ CurrentIndexText NOTIFY CurrentIndexTextChanged)
    Q_PROPERTY(int SelectedIndex READ SelectedIndex NOTIFY SelectedIndexChanged)
    Q_PROPERTY(bool FlipAnimationsEnabled READ FlipAnimationsEnabled NOTIFY SelectedIndexChanged)
    Q_PROPERTY(bool IsInVerticalSwipe READ IsInVerticalSwipe NOTIFY GestureStateChanged)
    Q_PROPERTY(bool IsInScaleAnimate READ IsInScaleAnimate NOTIFY GestureStateChanged)
    Q_PROPERTY(int ManipulationMode READ ManipulationModeValue NOTIFY GestureStateChanged)
    Q_PROPERTY(bool SupportOrientationChange READ SupportOrientationChange NOTIFY OrientationStateChanged)
    Q_PROPERTY(bool IsOpen MEMBER IsOpen)
    Q_PROPERTY(int Cursor READ Cursor NOTIFY CursorChanged)

public:
    // Manipulation modes of the transform carrier.
    enum class ManipulationModes { Pan = 0, InertialPan = 1 };
    Q_ENUM(ManipulationModes)
    enum class DisplayOrientations { None = 0, Landscape = 1, Portrait = 2 };
    Q_ENUM(DisplayOrientations)

    explicit ImageViewer(QQuickItem *parent = nullptr);
    ~ImageViewer() override;

    // --- what the pages and the shell use
    static void SetCurrentContent(const QString &content);
    static void SetCurrentUri(const QString &url);
    static QList<Data::Photo> Photos();
    static void setPhotos(const QList<Data::Photo> &photos);
    bool IsOpen = false;
    // Closes the viewer; callback is not used.
    Q_INVOKABLE void Hide(std::function<void()> callback = {}, bool closeimmediatly = false);
    Q_INVOKABLE void SetViewerSize(double w, double h);
    void ExitFS(ApplicationView *view);
    Q_INVOKABLE void ExitFS() { ExitFS(ApplicationView::GetForCurrentView()); }
    void EnterFS(ApplicationView *view, bool startslideshow);
    QSizeF GetImageSizeSafelyByURL(const QString &url) const;

    // The main page's elements the viewer adjusts; the shell hands them once.
    static void setShell(SwipeableSplitView *splitView, QQuickItem *topBar);
    // Where the viewer's QML part comes from (tests may load another).
    static QUrl markupUrl();

    // --- static gallery state (read by tests and the QML part)
    static ImageViewerModel *ViewerModel();
    static QString currentContent();
    static QString currentUri();
    static int count();
    static int currentIndex();
    static bool IsViewerLoaded();
    static CustomPanAndZoomImage *currentImage();

    double MaxW() const { return m_maxW; }
    void setMaxW(double v);
    double MaxH() const { return m_maxH; }
    void setMaxH(double v);
    ImageViewerModel *ViewerModelObject() const { return ViewerModel(); }
    double ViewerWidth() const { return m_w; }
    double ViewerHeight() const { return m_h; }
    double BlackOpacity() const { return m_blackOpacity; }
    void setBlackOpacity(double v);
    bool InfoVisible() const { return m_infoVisible; }
    bool CommandBarVisible() const { return m_cbVisible; }
    bool CommandBarMinimal() const { return m_cbMinimal; }
    double CommandBarOpacity() const { return m_cbOpacity; }
    QVariantList Commands() const { return m_commands; }
    bool ExitFullScreenButtonVisible() const { return m_exitFsVisible; }
    QString CurrentIndexText() const { return m_currentIndexText; }
    int SelectedIndex() const { return m_selectedIndex; }
    bool FlipAnimationsEnabled() const { return m_flipAnimations; }
    bool IsInVerticalSwipe() const { return m_isInVerticalSwipe; }
    bool IsInScaleAnimate() const { return m_isInScaleAnimate; }
    ManipulationModes ManipulationMode() const { return m_manipulationMode; }
    int ManipulationModeValue() const { return int(m_manipulationMode); }
    bool SupportOrientationChange() const { return m_supportOrientationChange; }
    std::optional<DisplayOrientations> ManuallyAppliedOrientation() const { return m_manuallyAppliedOrientation; }
    int Cursor() const { return m_cursor; }
    double currentScale() const { return m_currentScale; }
    QPointF currentPosition() const { return m_currentPosition; }
    bool isSlideShowRunning() const { return m_slideShowRunning; }
    bool isGifPlayed() const { return m_isGifPlayed; }

    // The gallery item's transform carrier (one per picture).
    Q_INVOKABLE Veltora::Controls::ItemTransform *transformAt(int index) const;
    ItemTransform *CurrentImageTransform() const;
    double Scale() const;
    QRectF CurrentImageFitRectOriginal() const;
    QRectF CurrentImageFitRectTransformed() const;
    QPointF Pan() const { return m_pan; }
    void setPan(QPointF p) { m_pan = p; }

    // Offered helpers of the zoom logic.
    static QPointF ClampGesturePosition(QPointF pos, QSizeF imageSize);
    static QPointF CalculatePan(QPointF relativeOrigin, QSizeF size, double zoom, double oldZoom);
    static QPointF ClampPan(QPointF pan, QSizeF zoomedSize, QSizeF viewBox);

    // --- handlers the QML part calls
    Q_INVOKABLE void ImageViewer_Loaded();
    Q_INVOKABLE void Viewer_Loaded();
    Q_INVOKABLE void SlideView_SelectionChanged(int index);
    Q_INVOKABLE void CurrentImage_Loaded(Veltora::Controls::CustomPanAndZoomImage *image);
    Q_INVOKABLE void ItemScrollViewer_SizeChanged(double width, double height);
    // A tap on a picture; true when the tap must not reach the gallery.
    Q_INVOKABLE bool PictureTapped(Veltora::Controls::CustomPanAndZoomImage *image);
    Q_INVOKABLE void ShowOrHideInfo();
    Q_INVOKABLE void PlayButton_Tapped();
    Q_INVOKABLE void PictureHovered(bool entered);
    Q_INVOKABLE void ManipulationStarting();
    Q_INVOKABLE void ManipulationStarted();
    // Returns true when the manipulation asks to be completed.
    Q_INVOKABLE bool ManipulationDelta(double dx, double dy, double scaleDelta, double px, double py, bool inertial);
    Q_INVOKABLE void ManipulationInertiaStarting();
    Q_INVOKABLE void ManipulationCompleted(double hVelocity, double vVelocity);
    Q_INVOKABLE void Container_DoubleTapped(double px, double py);
    Q_INVOKABLE void OnKeyUp(int key);
    Q_INVOKABLE void ExitFullScreen_Click();
    Q_INVOKABLE void StartSlideShow_Click();
    Q_INVOKABLE void SaveImage_Click();
    Q_INVOKABLE void ShareImage_Click();
    Q_INVOKABLE void CommandClicked(int index);

    // Single-tap toggle and overlay.
    void ProcessShowOrHideInfo(bool need);
    void ShowHideInfo(bool show);
    void CalcInfoVisibility();

    // Orientation.
    void CheckOrientation(SimpleOrientation orientation);
    void RespondToManuallyAppliedOrientationChanged();

    // Saving and sharing, awaitable for tests.
    QCoro::Task<bool> SaveImageAsync();
    QCoro::Task<bool> ShareImageAsync();
    // Known picture extensions ignoring case; empty for any other.
    static QString KnownExtension(const QString &address);

    // The platform services saving and sharing use; tests replace them
    // (without one, a save dialog opens over the viewer's window).
    // The picker gets the suggested name, the file-type label and extensions,
    // and gives the chosen path or an empty text when cancelled.
    using SavePicker = std::function<QCoro::Task<QString>(QString suggestedName, QString label, QStringList extensions)>;
    static void setSavePicker(SavePicker picker);
    // The text the share stand-in shows once the picture is on the clipboard.
    static QString SharedNoticeText();

    static constexpr int SlideShowIntervalMs = 1500;
    static constexpr int SingleTapDelayMs = 400;

signals:
    void ImageViewerLoaded();
    void ImageViewerUnloaded();
    void CancelComplete(const Veltora::Controls::ImageViewCancel &result);
    void MaxWChanged();
    void MaxHChanged();
    void ViewerModelChanged();
    void ViewerSizeChanged();
    void BlackOpacityChanged();
    void ChromeChanged();
    void CurrentIndexTextChanged();
    void SelectedIndexChanged();
    void GestureStateChanged();
    void OrientationStateChanged();
    void CursorChanged();
    // A short notice for the user (the QML part shows it in a popup).
    void notice(const QString &text);

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void loadMarkup();
    void SetupAppBar();
    void SetupImageView();
    void ParseImages();
    void SetCurrentImage();
    void setLabel(int index);
    void selectIndex(int index, bool animated);
    void finishHide(const ImageViewCancel &result);
    void setChrome(bool *field, bool v);
    void setInfo(bool v) { setChrome(&m_infoVisible, v); }
    void setCb(bool v) { setChrome(&m_cbVisible, v); }
    void setExitFs(bool v) { setChrome(&m_exitFsVisible, v); }
    void setCursor(int c);
    void startOrientationSensor();
    void stopAllAnimatedPictures();
    void i_BimapImageLoaded();

    // Gestures.
    void HandleDragDelta(double hDelta, double vDelta, double scaleDelta, QPointF position);
    void HandleDragCompleted(double hVelocity, double vVelocity);
    void UpdateCurrentPosition(QPointF translation, double scaleDelta, QPointF position, bool applypos);
    void ApplyPosition();
    void ApplyScale();
    void EnsureBoundaries(int duration);
    void AnimateImage(double toScaleX, double toScaleY, double toTranslateX, double toTranslateY,
                      std::function<void()> completionCallback, int duration);
    void setVerticalSwipe(bool v);
    void setScaleAnimate(bool v);
    void setManipulationMode(ManipulationModes m);

    // Shell adjustments, remembered so that closing restores them.
    void shellSetPanAreaThreshold(double v);
    void shellSetDisplayMode(SwipeableSplitView::SplitViewDisplayMode m);
    void shellSetTopBarVisible(bool v);
    void shellRestore();

    // Slide show on the monotonic clock.
    void startSlideShowTimer();
    void scheduleSlideShowTick(quint64 generation);
    void stopSlideShowTimer();
    void PresentationTimeEvent();

    QCoro::Task<std::optional<QString>> cachedCopy(const QString &address, bool original);
    // The default picker: a save dialog over the viewer's window.
    QCoro::Task<QString> pickSaveFile(QString suggestedName, QString label, QStringList extensions);

    double m_w = 0;
    double m_h = 0;
    double m_maxW = 0;
    double m_maxH = 0;
    double m_blackOpacity = 0;
    bool m_infoVisible = true;
    bool m_cbVisible = true;
    bool m_cbMinimal = false;
    double m_cbOpacity = 1.0;
    QVariantList m_commands;
    bool m_exitFsVisible = false;
    QString m_currentIndexText;
    int m_selectedIndex = -1;
    bool m_flipAnimations = true;
    bool m_selectionInitialised = false;
    bool m_loadedOnce = false;
    bool m_infoToggleWired = false;
    QPointer<QQuickItem> m_content;
    QPointer<ItemTransform> m_currentContainer;
    QPointer<CustomPanAndZoomImage> m_wiredImage;
    QHash<int, QPointer<CustomPanAndZoomImage>> m_images;
    bool m_enteredFullScreen = false;
    QList<ItemTransform *> m_transforms;

    // gestures
    double m_currentScale = 1.0;
    QPointF m_currentPosition;
    QPointF m_pan;
    bool m_isInVerticalSwipe = false;
    bool m_tempshowinfo = false;
    bool m_isInScaleAnimate = false;
    ManipulationModes m_manipulationMode = ManipulationModes::Pan;
    std::function<void()> IsInVerticalSwipeChanged;

    // taps, animated pictures, orientation
    bool m_isGifPlayed = false;
    bool m_isPlayButtonTapped = false;
    QPointer<SimpleOrientationSensor> m_sensor;
    bool m_supportOrientationChange = false;
    std::optional<DisplayOrientations> m_manuallyAppliedOrientation;
    std::function<void()> ManuallyAppliedOrientationChanged;
    int m_cursor = Qt::ArrowCursor;

    // slide show
    bool m_slideShowRunning = false;
    quint64 m_slideShowGeneration = 0;

    // what the viewer changed in the shell
    std::optional<double> m_savedThreshold;
    std::optional<double> m_appliedThreshold;
    QMetaObject::Connection m_thresholdWatch;
    std::optional<SwipeableSplitView::SplitViewDisplayMode> m_savedDisplayMode;
    std::optional<bool> m_savedTopBarVisible;

    friend class ImageViewerTestAccess;
};

} // namespace Veltora::Controls
