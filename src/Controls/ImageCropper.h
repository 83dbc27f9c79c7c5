#pragma once

#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>

namespace Veltora::Controls {

// The selection of the cropper in canvas coordinates: its corners, the area
// it must stay in and the rectangle they make.
class SelectedRegion : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double TopLeftCornerCanvasLeft READ TopLeftCornerCanvasLeft WRITE setTopLeftCornerCanvasLeft NOTIFY CornersChanged)
    Q_PROPERTY(double TopLeftCornerCanvasTop READ TopLeftCornerCanvasTop WRITE setTopLeftCornerCanvasTop NOTIFY CornersChanged)
    Q_PROPERTY(double BottomRightCornerCanvasLeft READ BottomRightCornerCanvasLeft WRITE setBottomRightCornerCanvasLeft NOTIFY CornersChanged)
    Q_PROPERTY(double BottomRightCornerCanvasTop READ BottomRightCornerCanvasTop WRITE setBottomRightCornerCanvasTop NOTIFY CornersChanged)
    Q_PROPERTY(QRectF OuterRect READ OuterRect WRITE setOuterRect NOTIFY CornersChanged)
    Q_PROPERTY(QRectF SelectedRect READ SelectedRect NOTIFY CornersChanged)
public:
    static constexpr const char *TopLeftCornerCanvasLeftPropertyName = "TopLeftCornerCanvasLeft";
    static constexpr const char *TopLeftCornerCanvasTopPropertyName = "TopLeftCornerCanvasTop";
    static constexpr const char *BottomRightCornerCanvasLeftPropertyName = "BottomRightCornerCanvasLeft";
    static constexpr const char *BottomRightCornerCanvasTopPropertyName = "BottomRightCornerCanvasTop";
    static constexpr const char *OutterRectPropertyName = "OuterRect";
    static constexpr const char *SelectedRectPropertyName = "SelectedRect";
    static constexpr const char *TopLeftCornerName = "TopLeftCorner";
    static constexpr const char *TopRightCornerName = "TopRightCorner";
    static constexpr const char *BottomLeftCornerName = "BottomLeftCorner";
    static constexpr const char *BottomRightCornerName = "BottomRightCorner";

    using QObject::QObject;

    double MinSelectRegionSize = 0;

    double TopLeftCornerCanvasLeft() const { return m_l; }
    void setTopLeftCornerCanvasLeft(double v);
    double TopLeftCornerCanvasTop() const { return m_t; }
    void setTopLeftCornerCanvasTop(double v);
    double BottomRightCornerCanvasLeft() const { return m_r; }
    void setBottomRightCornerCanvasLeft(double v);
    double BottomRightCornerCanvasTop() const { return m_b; }
    void setBottomRightCornerCanvasTop(double v);
    QRectF OuterRect() const { return m_outer; }
    void setOuterRect(const QRectF &v);
    QRectF SelectedRect() const { return m_selected; }

    void ResetCorner(double topLeftCornerCanvasLeft, double topLeftCornerCanvasTop, double bottomRightCornerCanvasLeft,
                     double bottomRightCornerCanvasTop);
    // Throws std::invalid_argument for an unknown corner name.
    void UpdateCorner(const QString &cornerName, double leftUpdate, double topUpdate, double minWidthSize,
                      double minHeightSize);
    void UpdateCorner(const QString &cornerName, double leftUpdate, double topUpdate);
    void UpdateSelectedRect(double scale, double leftUpdate, double topUpdate);
    static double ValidateValue(double tempValue, double from, double to);
    void OnPropertyChanged(const QString &propertyName);

signals:
    void PropertyChanged(const QString &propertyName);
    void CornersChanged();

private:
    void setCorner(double &field, double v, const char *name);
    double m_l = 0, m_t = 0, m_r = 0, m_b = 0;
    QRectF m_outer;
    QRectF m_selected;
};

// Cuts regions of a picture file into bitmaps.
class CropBitmap
{
public:
    // The region at start with size (picture pixels) of the picture scaled by scale.
    static QCoro::Task<QImage> GetCroppedBitmapAsync(QString imageFile, QPointF startPoint, QSizeF cropSize, double scale);
    // The same, done at once (any thread).
    static QImage GetCroppedBitmap(const QString &imageFile, QPointF startPoint, QSizeF cropSize, double scale);
    // Pixels of a region after scaling the whole picture to the scaled size
    // (BGRA, straight alpha, orientation tag ignored, sRGB).
    static QImage GetPixelData(const QString &imageFile, quint32 x, quint32 y, quint32 width, quint32 height,
                               quint32 scaledWidth, quint32 scaledHeight);
    static QImage GetPixelData(const QString &imageFile, quint32 x, quint32 y, quint32 width, quint32 height);
};

// Cuts a rectangle out of a picture: the picture is shown fitted into the
// layout root, the user drags corners or moves and pinches the selection,
// and each finished gesture publishes the selected part as CroppedImage.
class ImageCropper : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QImage SourceImage READ SourceImage WRITE setSourceImage NOTIFY SourceImageChanged)
    Q_PROPERTY(QImage CroppedImage READ CroppedImage NOTIFY PropertyChanged)
    Q_PROPERTY(QImage DisplayedImage READ DisplayedImage NOTIFY DisplayedImageChanged)
    Q_PROPERTY(Veltora::Controls::SelectedRegion *Region READ Region CONSTANT)
public:
    static constexpr int CornerSize = 30;
    static constexpr const char *LayoutRootName = "PART_LayoutRoot";
    static constexpr const char *SelectRegionName = "PART_SelectRegion";
    static constexpr const char *TopLeftCornerName = "PART_TopLeftCorner";
    static constexpr const char *TopRightCornerName = "PART_TopRightCorner";
    static constexpr const char *BottomLeftCornerName = "PART_BottomLeftCorner";
    static constexpr const char *BottomRightCornerName = "PART_BottomRightCorner";
    static constexpr const char *ImageCanvasName = "PART_ImageCanvas";
    static constexpr const char *SourceImageName = "PART_SourceImage";

    explicit ImageCropper(QObject *parent = nullptr);

    Q_INVOKABLE void OnApplyTemplate();
    Q_INVOKABLE void setLayoutRootSize(double width, double height);

    QImage SourceImage() const { return m_sourceImage; }
    void setSourceImage(const QImage &image);
    QImage CroppedImage() const { return m_croppedImage; }
    QImage DisplayedImage() const { return m_displayedImage; }
    SelectedRegion *Region() const { return m_selectedRegion; }
    QSize sourcePixelSize() const { return QSize(int(m_pixelWidth), int(m_pixelHeight)); }
    bool isCanvasVisible() const { return m_canvasVisible; }
    QSizeF canvasSize() const { return m_canvasSize; }

    // Awaitable forms for tests; the property setter starts the first.
    QCoro::Task<bool> OnSourceImageChanged(QImage image);
    QCoro::Task<bool> LoadImage(QString imageFile);
    QCoro::Task<> UpdatePreviewImage();

    // The displayed picture's size changed (the QML part forwards it).
    Q_INVOKABLE void SourceImage_SizeChanged(double width, double height);
    // Corner handles; the corner is its tag ("TopLeftCorner", ...).
    Q_INVOKABLE void Corner_PointerPressed(quint32 pointerId, QPointF position);
    Q_INVOKABLE void Corner_PointerMoved(const QString &corner, quint32 pointerId, QPointF position);
    Q_INVOKABLE void Corner_PointerReleased(quint32 pointerId);
    // The selection path's manipulation.
    Q_INVOKABLE void SelectRegion_ManipulationDelta(double scale, double translateX, double translateY);
    Q_INVOKABLE void SelectRegion_ManipulationCompleted();

    static QString SourceFileName(); // "current_image.png"

signals:
    void PropertyChanged(const QString &propertyName);
    void SourceImageChanged();
    void DisplayedImageChanged();
    // A picture the cropper cannot take; the text says why.
    void ImageRefused(const QString &message);

private:
    void setCroppedImage(const QImage &image);

    SelectedRegion *m_selectedRegion = nullptr;
    QImage m_sourceImage;
    QImage m_croppedImage;
    QImage m_displayedImage;
    quint32 m_pixelWidth = 0;
    quint32 m_pixelHeight = 0;
    QString m_sourceImageFile;
    QSizeF m_layoutRootSize;
    QSizeF m_canvasSize;
    bool m_canvasVisible = false;
    QHash<quint32, std::optional<QPointF>> pointerPositionHistory;
};

} // namespace Veltora::Controls
