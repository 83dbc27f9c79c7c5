/*
 * Lets a user select part of a picture and cuts that part out of a PNG copy in the local cache,
 * with the pixel work on worker threads. Setting SourceImage saves the copy, and LoadImage reads
 * it back fitted to the layout root. The size at which it is shown comes back through
 * SourceImage_SizeChanged, which resets the SelectedRegion and starts a first crop. Gestures
 * change the region in canvas coordinates, and UpdatePreviewImage converts it to picture pixels
 * for CropBitmap. OnApplyTemplate creates the region and setLayoutRootSize supplies the size to
 * fit, so both belong before the first picture.
 */
#include "Controls/ImageCropper.h"

#include "data/AppLogs.h"
#include "platform/AppData.h"

#include <QColorSpace>
#include <QCoroFuture>
#include <QDir>
#include <QImageReader>
#include <QPointer>
#include <QtConcurrent>
#include <cmath>
#include <stdexcept>

namespace Veltora::Controls {

// --- SelectedRegion

void SelectedRegion::OnPropertyChanged(const QString &propertyName)
{
    // PropertyChanged tells C++ listeners which property changed; CornersChanged is the notify
    // signal of all the region's properties, so QML bindings refresh together.
    emit PropertyChanged(propertyName);
    emit CornersChanged();
}

// Shared by the four corner setters; field refers to the member being set. The corner is announced
// before the rectangle is rebuilt, so a listener to that first signal still reads the old
// SelectedRect. Equal values end here, which also stops bindings from echoing back and forth.
void SelectedRegion::setCorner(double &field, double v, const char *name)
{
    if (field == v)
        return;
    field = v;
    OnPropertyChanged(QString::fromLatin1(name));
    const QRectF selected(m_l, m_t, m_r - m_l, m_b - m_t);
    if (selected != m_selected) {
        m_selected = selected;
        OnPropertyChanged(QString::fromLatin1(SelectedRectPropertyName));
    }
}

void SelectedRegion::setTopLeftCornerCanvasLeft(double v) { setCorner(m_l, v, TopLeftCornerCanvasLeftPropertyName); }
void SelectedRegion::setTopLeftCornerCanvasTop(double v) { setCorner(m_t, v, TopLeftCornerCanvasTopPropertyName); }
void SelectedRegion::setBottomRightCornerCanvasLeft(double v) { setCorner(m_r, v, BottomRightCornerCanvasLeftPropertyName); }
void SelectedRegion::setBottomRightCornerCanvasTop(double v) { setCorner(m_b, v, BottomRightCornerCanvasTopPropertyName); }

void SelectedRegion::setOuterRect(const QRectF &v)
{
    if (m_outer == v)
        return;
    m_outer = v;
    OnPropertyChanged(QString::fromLatin1(OutterRectPropertyName));
}

// Sets the corners one after another without limits, so listeners see intermediate rectangles
// until the last call.
void SelectedRegion::ResetCorner(double l, double t, double r, double b)
{
    setTopLeftCornerCanvasLeft(l);
    setTopLeftCornerCanvasTop(t);
    setBottomRightCornerCanvasLeft(r);
    setBottomRightCornerCanvasTop(b);
}

// The upper limit is applied last and wins when the limits cross: 5 within 0 to -10 gives -10,
// where std::clamp would be undefined.
double SelectedRegion::ValidateValue(double tempValue, double from, double to)
{
    if (tempValue < from)
        tempValue = from;
    if (tempValue > to)
        tempValue = to;
    return tempValue;
}

void SelectedRegion::UpdateCorner(const QString &cornerName, double leftUpdate, double topUpdate)
{
    UpdateCorner(cornerName, leftUpdate, topUpdate, MinSelectRegionSize, MinSelectRegionSize);
}

// A corner moves two edges, each stopped by the outer area and by the minimum distance from the
// opposite edge. With left 0, right 100 and minimum 60, moving left by 50 stops at 40. The limits
// take the outer rectangle to start at 0,0, as SourceImage_SizeChanged sets it.
void SelectedRegion::UpdateCorner(const QString &cornerName, double leftUpdate, double topUpdate, double minWidth,
                                  double minHeight)
{
    auto left = [&]() { setTopLeftCornerCanvasLeft(ValidateValue(m_l + leftUpdate, 0, m_r - minWidth)); };
    auto top = [&]() { setTopLeftCornerCanvasTop(ValidateValue(m_t + topUpdate, 0, m_b - minHeight)); };
    auto right = [&]() { setBottomRightCornerCanvasLeft(ValidateValue(m_r + leftUpdate, m_l + minWidth, m_outer.width())); };
    auto bottom = [&]() { setBottomRightCornerCanvasTop(ValidateValue(m_b + topUpdate, m_t + minHeight, m_outer.height())); };
    if (cornerName == QLatin1String(TopLeftCornerName)) {
        left();
        top();
    } else if (cornerName == QLatin1String(TopRightCornerName)) {
        right();
        top();
    } else if (cornerName == QLatin1String(BottomLeftCornerName)) {
        left();
        bottom();
    } else if (cornerName == QLatin1String(BottomRightCornerName)) {
        right();
        bottom();
    } else {
        throw std::invalid_argument(("cornerName: " + cornerName + QStringLiteral("  is not recognized.")).toStdString());
    }
}

// Handles either a pinch or a move: when scale is not 1, the translation is ignored.
void SelectedRegion::UpdateSelectedRect(double scale, double leftUpdate, double topUpdate)
{
    const double w = m_r - m_l, h = m_b - m_t;
    if (scale != 1.0) {
        // Half of the change goes to each side, so the centre stays put unless a limit interferes:
        // a width of 100 scaled by 1.2 gains 10 on the left and 10 on the right.
        const double dw = (scale - 1) * w * 0.5, dh = (scale - 1) * h * 0.5;
        if (scale > 1) {
            UpdateCorner(QLatin1String(BottomRightCornerName), dw, dh);
            UpdateCorner(QLatin1String(TopLeftCornerName), -dw, -dh);
        } else {
            // When shrinking, the top left corner moves first and uses up what the minimum allows.
            // From 0 to 70 with minimum 60 and scale 0.5, left goes to 10 instead of 17.5, and
            // right then stays at 70.
            UpdateCorner(QLatin1String(TopLeftCornerName), -dw, -dh);
            UpdateCorner(QLatin1String(BottomRightCornerName), dw, dh);
        }
        return;
    }
    // A move keeps the size when it hits an edge.
    const double minW = std::max(MinSelectRegionSize, w), minH = std::max(MinSelectRegionSize, h);
    auto move = [&](const char *first, const char *second) {
        UpdateCorner(QLatin1String(first), leftUpdate, topUpdate, minW, minH);
        UpdateCorner(QLatin1String(second), leftUpdate, topUpdate, minW, minH);
    };
    // The corner facing the direction of travel must go first. The trailing one is limited to the
    // current size, so going first it could not advance at all.
    if (leftUpdate >= 0 && topUpdate >= 0)
        move(BottomRightCornerName, TopLeftCornerName);
    else if (leftUpdate >= 0 && topUpdate < 0)
        move(TopRightCornerName, BottomLeftCornerName);
    else if (leftUpdate < 0 && topUpdate >= 0)
        move(BottomLeftCornerName, TopRightCornerName);
    else
        move(TopLeftCornerName, BottomRightCornerName);
}

// --- CropBitmap

QImage CropBitmap::GetPixelData(const QString &imageFile, quint32 x, quint32 y, quint32 width, quint32 height,
                                quint32 scaledWidth, quint32 scaledHeight)
{
    QImageReader reader(imageFile);
    reader.setAutoTransform(false);
    reader.setScaledSize(QSize(int(scaledWidth), int(scaledHeight)));
    // The clip rectangle is in scaled coordinates, so x, y, width and height count pixels of the
    // scaled picture, not of the file.
    reader.setScaledClipRect(QRect(int(x), int(y), int(width), int(height)));
    QImage image = reader.read();
    if (image.isNull())
        return image;
    // A picture without a colour space is left as it is, since there is nothing to convert from.
    if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace(QColorSpace::SRgb))
        image.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
    return image.convertToFormat(QImage::Format_ARGB32);
}

QImage CropBitmap::GetPixelData(const QString &imageFile, quint32 x, quint32 y, quint32 width, quint32 height)
{
    const QSize size = QImageReader(imageFile).size();
    return GetPixelData(imageFile, x, y, width, height, quint32(size.width()), quint32(size.height()));
}

// Start and size are in picture pixels and get multiplied by scale. A region that runs over the
// edge is shifted back rather than trimmed: in a picture 4000 wide at scale 0.5, start 3900 with
// width 400 gives x 1950 and width 200, and x then moves to 1800.
QImage CropBitmap::GetCroppedBitmap(const QString &imageFile, QPointF startPoint, QSizeF cropSize, double scale)
{
    // An empty selection makes UpdatePreviewImage divide by zero, which can arrive here as
    // infinity or NaN.
    if (std::isnan(scale) || std::isinf(scale))
        scale = 1.0;
    // Negative values are raised to zero before the cast, because converting a negative double to
    // an unsigned type is undefined.
    quint32 x = quint32(std::max(0.0, std::floor(startPoint.x() * scale)));
    quint32 y = quint32(std::max(0.0, std::floor(startPoint.y() * scale)));
    quint32 height = quint32(std::max(0.0, std::floor(cropSize.height() * scale)));
    quint32 width = quint32(std::max(0.0, std::floor(cropSize.width() * scale)));
    const QSize pixels = QImageReader(imageFile).size();
    if (!pixels.isValid())
        return QImage();
    const quint32 scaledWidth = quint32(std::floor(pixels.width() * scale));
    const quint32 scaledHeight = quint32(std::floor(pixels.height() * scale));
    // Keep the region inside the scaled picture (never before its start).
    width = std::min(width, scaledWidth);
    height = std::min(height, scaledHeight);
    // Width is already at most scaledWidth here, so the unsigned subtraction cannot wrap; the same
    // holds for the height.
    if (x + width > scaledWidth)
        x = scaledWidth - width;
    if (y + height > scaledHeight)
        y = scaledHeight - height;
    QImage pixelsOut = GetPixelData(imageFile, x, y, width, height, scaledWidth, scaledHeight);
    if (pixelsOut.isNull())
        return pixelsOut;
    // Exactly width x height, as the caller asked.
    if (pixelsOut.size() != QSize(int(width), int(height)))
        pixelsOut = pixelsOut.copy(0, 0, int(width), int(height));
    return pixelsOut;
}

// Arguments are taken by value because the coroutine can outlive the caller's variables, and the
// lambda copies them again for the worker thread.
QCoro::Task<QImage> CropBitmap::GetCroppedBitmapAsync(QString imageFile, QPointF startPoint, QSizeF cropSize, double scale)
{
    // The future is kept in a variable: GCC 12 mishandles awaited temporaries.
    QFuture<QImage> future = QtConcurrent::run([=]() { return GetCroppedBitmap(imageFile, startPoint, cropSize, scale); });
    const QImage image = co_await future;
    co_return image;
}

// --- ImageCropper

ImageCropper::ImageCropper(QObject *parent) : QObject(parent) {}

QString ImageCropper::SourceFileName()
{
    return QStringLiteral("current_image.png");
}

// Calling this again keeps the existing region and its selection.
void ImageCropper::OnApplyTemplate()
{
    if (m_selectedRegion)
        return;
    m_selectedRegion = new SelectedRegion(this);
    // Twice the handle size, 60, leaves room for two corner handles side by side.
    m_selectedRegion->MinSelectRegionSize = 2 * CornerSize;
}

void ImageCropper::setLayoutRootSize(double width, double height)
{
    m_layoutRootSize = QSizeF(width, height);
}

// Does not wait for the load: a QCoro task starts at once and keeps running after its Task object
// is dropped. SourceImageChanged therefore goes out before DisplayedImage follows.
void ImageCropper::setSourceImage(const QImage &image)
{
    m_sourceImage = image;
    emit SourceImageChanged();
    OnSourceImageChanged(image);
}

void ImageCropper::setCroppedImage(const QImage &image)
{
    m_croppedImage = image;
    emit PropertyChanged(QStringLiteral("CroppedImage"));
}

QCoro::Task<bool> ImageCropper::OnSourceImageChanged(QImage image)
{
    const QString file = QDir(Platform::AppData::localCacheFolder()).filePath(SourceFileName());
    QPointer<ImageCropper> self(this);
    QFuture<bool> saving = QtConcurrent::run([image, file]() { return image.save(file, "PNG"); });
    const bool saved = co_await saving;
    // The cropper may have been destroyed while the file was being written, so members are reached
    // only through self from here on.
    if (!self || !saved)
        co_return false;
    QCoro::Task<bool> loading = self->LoadImage(file);
    const bool loaded = co_await std::move(loading);
    co_return loaded;
}

QCoro::Task<bool> ImageCropper::LoadImage(QString imageFile)
{
    QImageReader reader(imageFile);
    const QSize size = reader.size();
    if (!size.isValid())
        co_return false;
    if (size.height() < 60 || size.width() < 60) {
        // Refused: the picture already shown and its file stay as they were.
        const QString message = QString::fromLatin1("Image is too small.");
        Data::AppLogs::WriteError(QString::fromLatin1("ImageCropper.LoadImage"), message);
        emit ImageRefused(message);
        co_return false;
    }
    m_sourceImageFile = imageFile;
    m_pixelWidth = quint32(size.width());
    m_pixelHeight = quint32(size.height());
    // The picture is only ever shrunk to fit: 4000x3000 in a root of 800x800 takes the smaller of
    // 0.2 and 0.267, giving 800x600. One that already fits keeps scale 1.
    double scale = 1.0;
    if (m_pixelHeight > m_layoutRootSize.height() || m_pixelWidth > m_layoutRootSize.width())
        scale = std::min(m_layoutRootSize.width() / m_pixelWidth, m_layoutRootSize.height() / m_pixelHeight);
    if (scale == 0)
        co_return false; // the layout root has no size yet
    QPointer<ImageCropper> self(this);
    QCoro::Task<QImage> decoding = CropBitmap::GetCroppedBitmapAsync(imageFile, QPointF(0, 0),
                                                                     QSizeF(m_pixelWidth, m_pixelHeight), scale);
    const QImage displayed = co_await std::move(decoding);
    if (!self)
        co_return false;
    self->m_displayedImage = displayed;
    emit self->DisplayedImageChanged();
    // Drops the crop of the previous picture; UpdatePreviewImage supplies the next one.
    self->setCroppedImage(QImage());
    co_return true;
}

void ImageCropper::SourceImage_SizeChanged(double width, double height)
{
    if (!m_selectedRegion)
        return;
    // Without a usable size there is nothing to select, so the canvas is marked hidden and the
    // selection emptied. The negated comparison also catches a NaN height.
    if (width <= 0 || std::isnan(height) || !(height > 0)) {
        m_canvasVisible = false;
        m_selectedRegion->setOuterRect(QRectF());
        m_selectedRegion->ResetCorner(0, 0, 0, 0);
        return;
    }
    m_canvasVisible = true;
    m_canvasSize = QSizeF(width, height);
    m_selectedRegion->setOuterRect(QRectF(0, 0, width, height));
    // The first selection is the largest square at the top left: a canvas of 800x600 gives 0,0 to
    // 600,600.
    const double m = std::min(width, height);
    m_selectedRegion->ResetCorner(0, 0, m, m);
    UpdatePreviewImage();
}

// Positions are kept per pointer, so several fingers can each drag a corner.
void ImageCropper::Corner_PointerPressed(quint32 pointerId, QPointF position)
{
    pointerPositionHistory[pointerId] = position;
}

// Moves from a pointer that was not pressed first are ignored. Each event applies the distance
// since the last one.
void ImageCropper::Corner_PointerMoved(const QString &corner, quint32 pointerId, QPointF position)
{
    const auto it = pointerPositionHistory.constFind(pointerId);
    if (it == pointerPositionHistory.constEnd() || !it.value() || !m_selectedRegion)
        return;
    const double dx = position.x() - it.value()->x();
    const double dy = position.y() - it.value()->y();
    // Both axes step by the larger distance, each in its own direction: (3, -8) becomes (8, -8).
    // An axis with no movement stays at 0.
    const double d = std::max(std::abs(dx), std::abs(dy));
    auto sign = [](double v) { return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0; };
    m_selectedRegion->UpdateCorner(corner, sign(dx) * d, sign(dy) * d, m_selectedRegion->MinSelectRegionSize,
                                   m_selectedRegion->MinSelectRegionSize);
    // Recorded even when a limit held the corner back, so reversing the drag moves it at once.
    pointerPositionHistory[pointerId] = position;
}

// The crop is made only on release, because each one reads the picture file again.
void ImageCropper::Corner_PointerReleased(quint32 pointerId)
{
    pointerPositionHistory.remove(pointerId);
    UpdatePreviewImage();
}

// The factor is applied to the current size, so it has to be the change since the last event, not
// since the gesture began.
void ImageCropper::SelectRegion_ManipulationDelta(double scale, double translateX, double translateY)
{
    if (m_selectedRegion)
        m_selectedRegion->UpdateSelectedRect(scale, translateX, translateY);
}

void ImageCropper::SelectRegion_ManipulationCompleted()
{
    UpdatePreviewImage();
}

QCoro::Task<> ImageCropper::UpdatePreviewImage()
{
    if (!m_selectedRegion || m_sourceImageFile.isEmpty() || m_pixelWidth == 0 || m_pixelHeight == 0)
        co_return;
    // Canvas units per picture pixel. A picture of 4000x3000 shown at 800x600 gives 0.2, so a
    // selection at 100 with width 200 starts at picture pixel 500 and spans 1000.
    const double widthScale = m_canvasSize.width() / m_pixelWidth;
    const double heightScale = m_canvasSize.height() / m_pixelHeight;
    const QRectF selected = m_selectedRegion->SelectedRect();
    const QSizeF crop(selected.width() / widthScale, selected.height() / heightScale);
    double scale = 1.0;
    // A crop that fits within the canvas on both axes is enlarged until it covers it: 500x500 on
    // 800x600 takes the larger of 1.6 and 1.2, giving 800x800. A crop exceeding the canvas on
    // either axis keeps its own pixels.
    if (!(crop.width() > m_canvasSize.width() || crop.height() > m_canvasSize.height()))
        scale = std::max(m_canvasSize.width() / crop.width(), m_canvasSize.height() / crop.height());
    const QPointF start(selected.x() / widthScale, selected.y() / heightScale);
    QPointer<ImageCropper> self(this);
    QCoro::Task<QImage> cutting = CropBitmap::GetCroppedBitmapAsync(m_sourceImageFile, start, crop, scale);
    const QImage result = co_await std::move(cutting);
    // The cropper may be gone by the time the worker finishes; the result is then dropped.
    if (self)
        self->setCroppedImage(result);
}

} // namespace Veltora::Controls
