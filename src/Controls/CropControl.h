#pragma once

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QUrl>
#include <QVariantList>
#include <cmath>
#include <limits>

class QQuickItem;

namespace Veltora::Controls {

// Whether a double is not a number.
struct Exts
{
    static bool IsNaN(double d) { return std::isnan(d); }
};

// The crop rectangle over a picture fitted into a canvas: layout, the part a
// point hits, and how a drag or pinch changes the rectangle. All numbers are
// in display pixels relative to the displayed picture unless said otherwise;
// the published crop is in the picture's own pixels. The QML part draws
// masks, lines and handles from the rectangles this class computes and
// forwards the canvas's size and the manipulation's cumulative change.
class CropControl : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double ActualAspectRatio READ ActualAspectRatio NOTIFY CropChanged)
    Q_PROPERTY(double DesiredAspectRatio READ DesiredAspectRatio WRITE setDesiredAspectRatio NOTIFY DesiredAspectRatioChanged)
    Q_PROPERTY(bool IsFixedAspectRatio READ IsFixedAspectRatio NOTIFY DesiredAspectRatioChanged)
    Q_PROPERTY(QColor Foreground READ Foreground WRITE setForeground NOTIFY AppearanceChanged)
    Q_PROPERTY(double DragControlSize READ DragControlSize WRITE setDragControlSize NOTIFY AppearanceChanged)
    Q_PROPERTY(double DragControlStrokeThickness READ DragControlStrokeThickness WRITE setDragControlStrokeThickness NOTIFY AppearanceChanged)
    Q_PROPERTY(double OutsideLineThickness READ OutsideLineThickness WRITE setOutsideLineThickness NOTIFY AppearanceChanged)
    Q_PROPERTY(double InsideLineThickness READ InsideLineThickness WRITE setInsideLineThickness NOTIFY AppearanceChanged)
    Q_PROPERTY(QColor MaskingBrush READ MaskingBrush WRITE setMaskingBrush NOTIFY AppearanceChanged)
    Q_PROPERTY(int OriginalWidth READ OriginalWidth NOTIFY CropChanged)
    Q_PROPERTY(int OriginalHeight READ OriginalHeight NOTIFY CropChanged)
    Q_PROPERTY(int CropLeft READ CropLeft NOTIFY CropChanged)
    Q_PROPERTY(int CropTop READ CropTop NOTIFY CropChanged)
    Q_PROPERTY(int CropRight READ CropRight NOTIFY CropChanged)
    Q_PROPERTY(int CropBottom READ CropBottom NOTIFY CropChanged)
    Q_PROPERTY(int CropWidth READ CropWidth NOTIFY CropChanged)
    Q_PROPERTY(int CropHeight READ CropHeight NOTIFY CropChanged)
    Q_PROPERTY(QUrl ImageSource READ ImageSource WRITE setImageSource NOTIFY ImageSourceChanged)
    // Geometry for the QML part, in canvas coordinates.
    Q_PROPERTY(QRectF ImageRect READ ImageRect NOTIFY VisualsChanged)
    Q_PROPERTY(QVariantList Masks READ Masks NOTIFY VisualsChanged)
    Q_PROPERTY(QVariantList Handles READ Handles NOTIFY VisualsChanged)
    Q_PROPERTY(QVariantList EdgeLines READ EdgeLines NOTIFY VisualsChanged)
    Q_PROPERTY(QVariantList ThirdLines READ ThirdLines NOTIFY VisualsChanged)
    Q_PROPERTY(bool IsImageLoaded READ IsImageLoaded NOTIFY VisualsChanged)
    Q_PROPERTY(int Cursor READ Cursor NOTIFY CursorChanged)

public:
    enum class DragMode { None = 0, TopLeft = 1, Top = 2, TopRight = 3, Right = 4, BottomRight = 5,
                          Bottom = 6, BottomLeft = 7, Left = 8, Full = 9 };
    Q_ENUM(DragMode)

    static constexpr const char *CanvasName = "PART_Canvas";
    static constexpr const char *ImageName = "PART_Image";

    explicit CropControl(QObject *parent = nullptr);

    double ActualAspectRatio() const { return m_actualAspectRatio; }
    double DesiredAspectRatio() const { return m_desiredAspectRatio; }
    void setDesiredAspectRatio(double v);
    bool IsFixedAspectRatio() const { return !Exts::IsNaN(m_desiredAspectRatio); }
    QColor Foreground() const { return m_foreground; }
    void setForeground(const QColor &v);
    double DragControlSize() const { return m_dragControlSize; }
    void setDragControlSize(double v);
    double DragControlStrokeThickness() const { return m_dragControlStrokeThickness; }
    void setDragControlStrokeThickness(double v);
    double OutsideLineThickness() const { return m_outsideLineThickness; }
    void setOutsideLineThickness(double v);
    double InsideLineThickness() const { return m_insideLineThickness; }
    void setInsideLineThickness(double v);
    QColor MaskingBrush() const { return m_maskingBrush; }
    void setMaskingBrush(const QColor &v);
    int OriginalWidth() const { return m_originalWidth; }
    int OriginalHeight() const { return m_originalHeight; }
    int CropLeft() const { return m_cropLeftPx; }
    int CropTop() const { return m_cropTopPx; }
    int CropRight() const { return m_cropRightPx; }
    int CropBottom() const { return m_cropBottomPx; }
    int CropWidth() const { return m_cropWidthPx; }
    int CropHeight() const { return m_cropHeightPx; }
    QUrl ImageSource() const { return m_imageSource; }
    void setImageSource(const QUrl &v);

    QRectF ImageRect() const;
    QVariantList Masks() const;
    QVariantList Handles() const;
    QVariantList EdgeLines() const;
    QVariantList ThirdLines() const;
    bool IsImageLoaded() const { return m_isImageLoaded; }
    int Cursor() const { return m_cursor; }

    // The template: the QML part hands its canvas and image. Returns the
    // refusal text when a part is missing or of the wrong type.
    Q_INVOKABLE QString OnApplyTemplate(QObject *canvas, QObject *image);
    Q_INVOKABLE void OnLoaded();
    // The canvas's actual size (the QML part forwards it).
    Q_INVOKABLE void setCanvasSize(double width, double height);
    // The shown picture opened with this pixel size.
    Q_INVOKABLE void OnImageOpened(int pixelWidth, int pixelHeight);

    // Manipulation, in the control's coordinates; translation and scale are
    // cumulative since the start.
    Q_INVOKABLE void ManipulationStarting();
    Q_INVOKABLE void ManipulationStarted(QPointF position, QPointF translation, double scale);
    Q_INVOKABLE void ManipulationDelta(QPointF translation, double scale);
    Q_INVOKABLE void ManipulationInertiaStarting(QPointF translation, double scale);
    Q_INVOKABLE void ManipulationCompleted(QPointF position, QPointF translation, double scale);
    Q_INVOKABLE void PointerMoved(QPointF position);

    DragMode CalculateDragMode(QPointF point) const;
    static int CursorFor(DragMode mode); // a Qt::CursorShape

    // Working rectangle in display pixels relative to the displayed picture.
    QRectF cropRect() const { return QRectF(QPointF(m_left, m_top), QPointF(m_right, m_bottom)); }
    double scalingFactor() const { return m_scalingFactor; }
    QPointF imageOffset() const { return {m_leftImageOffset, m_topImageOffset}; }
    QSizeF displayedSize() const { return {m_displayedWidth, m_displayedHeight}; }
    DragMode dragMode() const { return m_dragMode; }
    bool isManipulating() const { return m_isManipulating; }

signals:
    void DesiredAspectRatioChanged();
    void AppearanceChanged();
    void ImageSourceChanged();
    void CropChanged();
    void VisualsChanged();
    void CursorChanged();
    void ImageOpened();

private:
    void SetUp();
    void FullLayout();
    void CropForDesiredRatio();
    void PublishCrop();
    void PositionEverything();
    void ApplyChange(QPointF translation, double scale, bool done);
    void SetCursor(DragMode mode);
    void appearanceChanged();

    double m_actualAspectRatio = 0.0;
    double m_desiredAspectRatio = std::numeric_limits<double>::quiet_NaN();
    QColor m_foreground = QColor(Qt::white);
    double m_dragControlSize = 30.0;
    double m_dragControlStrokeThickness = 3.0;
    double m_outsideLineThickness = 2.0;
    double m_insideLineThickness = 1.0;
    QColor m_maskingBrush = QColor(0, 0, 0, 0x44);
    int m_originalWidth = 0;
    int m_originalHeight = 0;
    int m_cropLeftPx = 0, m_cropTopPx = 0, m_cropRightPx = 0, m_cropBottomPx = 0;
    int m_cropWidthPx = 0, m_cropHeightPx = 0;
    QUrl m_imageSource;

    double m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    double m_leftAtStart = 0, m_topAtStart = 0, m_rightAtStart = 0, m_bottomAtStart = 0;
    double m_scalingFactor = 0;
    double m_leftImageOffset = 0, m_topImageOffset = 0;
    double m_displayedWidth = 0, m_displayedHeight = 0;
    double m_canvasWidth = 0, m_canvasHeight = 0;
    int m_pixelWidth = 0, m_pixelHeight = 0;
    DragMode m_dragMode = DragMode::None;
    bool m_isLoaded = false;
    bool m_isTemplateApplied = false;
    bool m_isImageLoaded = false;
    bool m_isManipulating = false;
    bool m_hasBitmap = false;
    bool m_hasDefaultCursor = true;
    int m_cursor = 0;
};

} // namespace Veltora::Controls
