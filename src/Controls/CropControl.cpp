/*
 * Keeps a crop rectangle over a displayed picture and changes it through drags and pinches. The
 * edges are in display units from the picture's top-left corner; the image offsets are added when
 * geometry is handed out, and dividing by the scaling factor gives picture pixels. Template,
 * loading and a valid source must all be in place before an opened picture is laid out, and that
 * layout unlocks the drawing lists and the manipulation handlers. A gesture saves the edges at its
 * start, and each later event recomputes them from there, publishes the crop and asks for a
 * redraw.
 */
#include "Controls/CropControl.h"

#include <QLineF>
#include <algorithm>
#include <cmath>

namespace Veltora::Controls {

namespace {

QVariantMap rectEntry(const QRectF &r)
{
    return {{QStringLiteral("x"), r.x()}, {QStringLiteral("y"), r.y()},
            {QStringLiteral("width"), r.width()}, {QStringLiteral("height"), r.height()}};
}

// A line whose end never lies before its start on its axis.
QLineF orderedLine(double x1, double y1, double x2, double y2)
{
    // With handles of 20 and a rectangle 10 high, a side line would run from top + 10 to bottom -
    // 10, which is top + 0; the clamp shrinks it to a point instead of letting it run backwards.
    return QLineF(x1, y1, std::max(x1, x2), std::max(y1, y2));
}

QVariantMap lineEntry(const QLineF &l)
{
    return {{QStringLiteral("x1"), l.x1()}, {QStringLiteral("y1"), l.y1()},
            {QStringLiteral("x2"), l.x2()}, {QStringLiteral("y2"), l.y2()}};
}

} // namespace

CropControl::CropControl(QObject *parent) : QObject(parent)
{
    // The same shape that CursorFor gives for None, so the first SetCursor(None) announces
    // nothing.
    m_cursor = Qt::ArrowCursor;
}

void CropControl::setDesiredAspectRatio(double v)
{
    // NaN never equals itself, so without the separate test setting NaN twice would signal a
    // change each time.
    const bool same = (Exts::IsNaN(v) && Exts::IsNaN(m_desiredAspectRatio)) || v == m_desiredAspectRatio;
    if (same)
        return;
    m_desiredAspectRatio = v;
    emit DesiredAspectRatioChanged();
    // Only the working rectangle follows at once; the visuals and the
    // published crop follow at the next layout or manipulation.
    CropForDesiredRatio();
}

// Generates a setter that ignores an unchanged value and otherwise stores it and runs a full
// layout, since the handle size enters into the scaling factor.
#define VELTORA_APPEARANCE_SETTER(Name, Type, field)                                                               \
    void CropControl::set##Name(Type v)                                                                            \
    {                                                                                                              \
        if (field == v)                                                                                            \
            return;                                                                                                \
        field = v;                                                                                                 \
        appearanceChanged();                                                                                       \
    }

VELTORA_APPEARANCE_SETTER(Foreground, const QColor &, m_foreground)
VELTORA_APPEARANCE_SETTER(DragControlSize, double, m_dragControlSize)
VELTORA_APPEARANCE_SETTER(DragControlStrokeThickness, double, m_dragControlStrokeThickness)
VELTORA_APPEARANCE_SETTER(OutsideLineThickness, double, m_outsideLineThickness)
VELTORA_APPEARANCE_SETTER(InsideLineThickness, double, m_insideLineThickness)
VELTORA_APPEARANCE_SETTER(MaskingBrush, const QColor &, m_maskingBrush)
#undef VELTORA_APPEARANCE_SETTER

void CropControl::appearanceChanged()
{
    emit AppearanceChanged();
    FullLayout();
}

void CropControl::setImageSource(const QUrl &v)
{
    if (m_imageSource == v)
        return;
    // OnImageOpened drops a picture while m_hasBitmap is false, and SetUp is what raises that
    // flag.
    m_imageSource = v;
    // Set up before announcing: a local picture opens during the announcement.
    SetUp();
    emit ImageSourceChanged();
}

// Returns an empty string on success, otherwise a message naming the part that is absent or of the
// wrong kind. The kinds are tested by class name, so no Qt Quick types are needed here.
QString CropControl::OnApplyTemplate(QObject *canvas, QObject *image)
{
    auto refusal = [](const char *type, const char *name) {
        return QStringLiteral("CropControl requires an %1 called %2 in its template.")
            .arg(QLatin1String(type), QLatin1String(name));
    };
    if (!canvas || !canvas->inherits("QQuickItem"))
        return refusal("Canvas", CanvasName);
    if (!image || !image->inherits("QQuickImage"))
        return refusal("Image", ImageName);
    m_left = m_top = m_right = m_bottom = 50.0;
    // A displayed width of zero makes CropForDesiredRatio return early until a layout has set real
    // sizes.
    m_displayedWidth = m_displayedHeight = 0;
    m_isTemplateApplied = true;
    SetCursor(DragMode::None);
    SetUp();
    return QString();
}

void CropControl::OnLoaded()
{
    m_isLoaded = true;
    SetUp();
}

// Called from loading, from the template and from a new source, in whatever order they come; it
// takes effect once the control is both loaded and templated.
void CropControl::SetUp()
{
    if (!m_isLoaded || !m_isTemplateApplied)
        return;
    // The image shows ImageSource; only a picture that opens gets laid out.
    m_hasBitmap = m_imageSource.isValid() && !m_imageSource.isEmpty();
}

// Just stores the size; offsets and scale take it up at the next FullLayout.
void CropControl::setCanvasSize(double width, double height)
{
    m_canvasWidth = width;
    m_canvasHeight = height;
}

// ImageOpened is emitted after the layout, so for a picture with a positive size its handlers
// already find the crop set.
void CropControl::OnImageOpened(int pixelWidth, int pixelHeight)
{
    if (!m_isTemplateApplied || !m_hasBitmap)
        return;
    m_pixelWidth = pixelWidth;
    m_pixelHeight = pixelHeight;
    FullLayout();
    emit ImageOpened();
}

// Fits the picture into the canvas, centres it and starts the crop rectangle over. For a canvas of
// 820 x 620, handles of 20 and a picture of 1600 x 1200, the factor is min(800 / 1600, 600 / 1200)
// = 0.5, the displayed size 800 x 600 and both offsets 10.
void CropControl::FullLayout()
{
    if (!m_isTemplateApplied || !m_hasBitmap || m_pixelWidth <= 0 || m_pixelHeight <= 0)
        return;
    // Taking off one handle size leaves half a handle free on each side, so handles centred on the
    // picture's corners stay within the canvas.
    m_scalingFactor = std::min((m_canvasWidth - m_dragControlSize) / m_pixelWidth,
                               (m_canvasHeight - m_dragControlSize) / m_pixelHeight);
    m_displayedWidth = std::floor(m_pixelWidth * m_scalingFactor);
    m_displayedHeight = std::floor(m_pixelHeight * m_scalingFactor);
    m_leftImageOffset = (m_canvasWidth - m_displayedWidth) * 0.5;
    m_topImageOffset = (m_canvasHeight - m_displayedHeight) * 0.5;
    m_originalWidth = m_pixelWidth;
    m_originalHeight = m_pixelHeight;
    // The order matters: the rectangle needs the displayed size, the published crop needs the
    // rectangle, and PositionEverything stays silent until m_isImageLoaded is set.
    CropForDesiredRatio();
    PublishCrop();
    m_isImageLoaded = true;
    PositionEverything();
}

// Sets the largest centred rectangle of the desired ratio, or the whole picture when the ratio is
// free. With 800 x 600 displayed, a ratio of 2 gives top (600 - 400) / 2 = 100 and bottom 500; a
// ratio of 1 gives left 100 and right 700.
void CropControl::CropForDesiredRatio()
{
    if (!m_isTemplateApplied || m_displayedWidth == 0)
        return;
    m_left = 0;
    m_top = 0;
    if (IsFixedAspectRatio()) {
        const double pictureRatio = m_displayedWidth / m_displayedHeight;
        if (m_desiredAspectRatio <= 0) {
            // The picture's own ratio takes the place of a non-positive one.
            setDesiredAspectRatio(pictureRatio);
            // The setter has called back into this method with a positive ratio, and that inner
            // call has set all four edges.
            return;
        }
        if (m_desiredAspectRatio > pictureRatio)
            m_top = (m_displayedHeight - m_displayedWidth / m_desiredAspectRatio) * 0.5;
        else
            m_left = (m_displayedWidth - m_displayedHeight * m_desiredAspectRatio) * 0.5;
    }
    m_right = m_displayedWidth - m_left;
    m_bottom = m_displayedHeight - m_top;
}

// Converts the edges to picture pixels, right and bottom inclusive. With factor 0.5, left 100 and
// right 700, the left pixel is 200, the width ceil(600 / 0.5) = 1200 and the right pixel 200 +
// 1200 - 1 = 1399.
void CropControl::PublishCrop()
{
    const double f = m_scalingFactor;
    m_cropLeftPx = int(m_left / f);
    m_cropTopPx = int(m_top / f);
    m_cropRightPx = m_cropLeftPx + int(std::ceil((m_right - m_left) / f)) - 1;
    m_cropBottomPx = m_cropTopPx + int(std::ceil((m_bottom - m_top) / f)) - 1;
    m_cropWidthPx = m_cropRightPx - m_cropLeftPx + 1;
    m_cropHeightPx = m_cropBottomPx - m_cropTopPx + 1;
    // Taken from the display edges, so the rounding to whole pixels does not enter into it.
    m_actualAspectRatio = (m_right - m_left) / (m_bottom - m_top);
    emit CropChanged();
}

// The lists below are computed from the current edges whenever they are read; this signal tells
// that they have changed.
void CropControl::PositionEverything()
{
    if (m_isImageLoaded)
        emit VisualsChanged();
}

QRectF CropControl::ImageRect() const
{
    return QRectF(m_leftImageOffset, m_topImageOffset, m_displayedWidth, m_displayedHeight);
}

QVariantList CropControl::Handles() const
{
    if (!m_isImageLoaded)
        return {};
    // Half a handle, which centres each square on its corner.
    const double s = m_dragControlSize * 0.5;
    const double ox = m_leftImageOffset, oy = m_topImageOffset;
    const double d = m_dragControlSize;
    // top-left, top-right, bottom-left, bottom-right
    return {rectEntry(QRectF(m_left - s + ox, m_top - s + oy, d, d)),
            rectEntry(QRectF(m_right - s + ox, m_top - s + oy, d, d)),
            rectEntry(QRectF(m_left - s + ox, m_bottom - s + oy, d, d)),
            rectEntry(QRectF(m_right - s + ox, m_bottom - s + oy, d, d))};
}

QVariantList CropControl::EdgeLines() const
{
    if (!m_isImageLoaded)
        return {};
    // The lines stop half a handle short of the corners, so they do not run through the handles.
    const double s = m_dragControlSize * 0.5;
    const double ox = m_leftImageOffset, oy = m_topImageOffset;
    // left, top, right, bottom
    return {lineEntry(orderedLine(m_left + ox, m_top + s + oy, m_left + ox, m_bottom - s + oy)),
            lineEntry(orderedLine(m_left + s + ox, m_top + oy, m_right - s + ox, m_top + oy)),
            lineEntry(orderedLine(m_right + ox, m_top + s + oy, m_right + ox, m_bottom - s + oy)),
            lineEntry(orderedLine(m_left + s + ox, m_bottom + oy, m_right - s + ox, m_bottom + oy))};
}

QVariantList CropControl::ThirdLines() const
{
    if (!m_isImageLoaded)
        return {};
    const double ox = m_leftImageOffset, oy = m_topImageOffset;
    const double h3 = (m_bottom - m_top) / 3, w3 = (m_right - m_left) / 3;
    // top-middle, bottom-middle, left-middle, right-middle
    return {lineEntry(orderedLine(m_left + ox, m_top + h3 + oy, m_right + ox, m_top + h3 + oy)),
            lineEntry(orderedLine(m_left + ox, m_bottom - h3 + oy, m_right + ox, m_bottom - h3 + oy)),
            lineEntry(orderedLine(m_left + w3 + ox, m_top + oy, m_left + w3 + ox, m_bottom + oy)),
            lineEntry(orderedLine(m_right - w3 + ox, m_top + oy, m_right - w3 + ox, m_bottom + oy))};
}

// The left and right masks take the full height, and the top and bottom ones just the span between
// them. Nothing overlaps, so a translucent brush darkens evenly.
QVariantList CropControl::Masks() const
{
    if (!m_isImageLoaded)
        return {};
    const double ox = m_leftImageOffset, oy = m_topImageOffset;
    // left, top, right, bottom
    return {rectEntry(QRectF(ox, oy, m_left, m_displayedHeight)),
            rectEntry(QRectF(m_left + ox, oy, m_right - m_left, m_top)),
            rectEntry(QRectF(m_right + ox, oy, m_displayedWidth - m_right, m_displayedHeight)),
            rectEntry(QRectF(m_left + ox, m_bottom + oy, m_right - m_left, m_displayedHeight - m_bottom))};
}

// Finds the part under a point given in canvas coordinates. p1 is measured from the corner of the
// top-left handle, p2 from that of the bottom-right one. With edges 100 to 700 and 0 to 600,
// offsets 10 and handles of 20, these corners are (100, 0) and (700, 600): the point (105, 10)
// gives p1 = (5, 10), TopLeft, and (400, 300) gives Full.
CropControl::DragMode CropControl::CalculateDragMode(QPointF point) const
{
    const double half = m_dragControlSize * 0.5;
    const double s = m_dragControlSize; // the handle's actual width
    const QPointF topLeftHandle(m_left - half + m_leftImageOffset, m_top - half + m_topImageOffset);
    const QPointF bottomRightHandle(m_right - half + m_leftImageOffset, m_bottom - half + m_topImageOffset);
    const QPointF p1 = point - topLeftHandle;
    const QPointF p2 = point - bottomRightHandle;
    if (p1.x() < 0 || p2.x() > s || p1.y() < 0 || p2.y() > s)
        return DragMode::None;
    // The top row is tested first, so it wins where handles overlap on a very small rectangle.
    if (p1.y() <= s) {
        if (p1.x() <= s)
            return DragMode::TopLeft;
        if (p2.x() >= 0)
            return DragMode::TopRight;
        return DragMode::Top;
    }
    if (p2.y() >= 0) {
        if (p1.x() <= s)
            return DragMode::BottomLeft;
        if (p2.x() >= 0)
            return DragMode::BottomRight;
        return DragMode::Bottom;
    }
    // Right is tested before Left here, so Right wins on a narrow rectangle where both hold; in
    // the corner rows the left side wins.
    if (p2.x() >= 0)
        return DragMode::Right;
    if (p1.x() <= s)
        return DragMode::Left;
    return DragMode::Full;
}

int CropControl::CursorFor(DragMode mode)
{
    switch (mode) {
    case DragMode::Full:
        return Qt::PointingHandCursor;
    case DragMode::TopLeft:
    case DragMode::BottomRight:
        return Qt::SizeFDiagCursor;
    case DragMode::TopRight:
    case DragMode::BottomLeft:
        return Qt::SizeBDiagCursor;
    case DragMode::Top:
    case DragMode::Bottom:
        return Qt::SizeVerCursor;
    case DragMode::Left:
    case DragMode::Right:
        return Qt::SizeHorCursor;
    case DragMode::None:
        break;
    }
    return Qt::ArrowCursor;
}

void CropControl::SetCursor(DragMode mode)
{
    // Without the default cursor behaviour the control leaves the cursor as it is.
    if (!m_hasDefaultCursor)
        return;
    const int c = CursorFor(mode);
    // Pointer moves arrive in large numbers; the signal goes out just when the shape differs.
    if (c == m_cursor)
        return;
    m_cursor = c;
    emit CursorChanged();
}

// Must run before the other manipulation handlers, because ApplyChange goes back to these saved
// edges each time.
void CropControl::ManipulationStarting()
{
    if (!m_isImageLoaded)
        return;
    m_leftAtStart = m_left;
    m_topAtStart = m_top;
    m_rightAtStart = m_right;
    m_bottomAtStart = m_bottom;
}

void CropControl::ManipulationStarted(QPointF position, QPointF translation, double scale)
{
    if (!m_isImageLoaded)
        return;
    // The mode is chosen once, before the edges move, and holds for the whole gesture even when
    // the pointer leaves the part it began on.
    m_dragMode = CalculateDragMode(position);
    ApplyChange(translation, scale, false);
}

// Translation and scale are totals since the start of the gesture: a translation of 5 followed by
// 8 moves an edge by 8, not by 13.
void CropControl::ManipulationDelta(QPointF translation, double scale)
{
    if (!m_isImageLoaded)
        return;
    ApplyChange(translation, scale, false);
}

void CropControl::ManipulationInertiaStarting(QPointF translation, double scale)
{
    if (!m_isImageLoaded)
        return;
    ApplyChange(translation, scale, false);
}

void CropControl::ManipulationCompleted(QPointF position, QPointF translation, double scale)
{
    if (!m_isImageLoaded)
        return;
    ApplyChange(translation, scale, true);
    // Runs after the final edges are set, so the cursor matches what now lies under the pointer.
    SetCursor(CalculateDragMode(position));
}

void CropControl::PointerMoved(QPointF position)
{
    // During a gesture the cursor keeps its shape, whatever the pointer passes over.
    if (!m_isImageLoaded || m_isManipulating)
        return;
    SetCursor(CalculateDragMode(position));
}

// Applies the scale first, then the drag, then the limits and the rounding, starting from the
// saved edges so that rounding does not build up from event to event. done marks the last event of
// a gesture.
void CropControl::ApplyChange(QPointF translation, double k, bool done)
{
    const double dispW = m_displayedWidth, dispH = m_displayedHeight;
    m_left = m_leftAtStart;
    m_top = m_topAtStart;
    m_right = m_rightAtStart;
    m_bottom = m_bottomAtStart;
    const double w0 = m_right - m_left, h0 = m_bottom - m_top;

    // Scale about the centre, never beyond the picture, then back inside.
    double nw = k * w0, nh = k * h0;
    // Both sides shrink by the same factor, so the ratio survives the limit.
    if (nw > dispW) {
        nh *= dispW / nw;
        nw = dispW;
    }
    if (nh > dispH) {
        nw *= dispH / nh;
        nh = dispH;
    }
    m_left -= (nw - w0) * 0.5;
    m_right += (nw - w0) * 0.5;
    m_top -= (nh - h0) * 0.5;
    m_bottom += (nh - h0) * 0.5;
    // Shifts the rectangle back without changing its width: 50 to 250 doubled about its centre is
    // -50 to 350, which becomes 0 to 400.
    if (m_left < 0) {
        m_right -= m_left;
        m_left = 0;
    } else if (m_right > dispW) {
        m_left -= m_right - dispW;
        m_right = dispW;
    }
    if (m_top < 0) {
        m_bottom -= m_top;
        m_top = 0;
    } else if (m_bottom > dispH) {
        m_top -= m_bottom - dispH;
        m_bottom = dispH;
    }

    double dL = 0, dR = 0, dT = 0, dB = 0;
    // The smallest side, in display units: at least one picture pixel and at least one display
    // unit. With a factor of 2.5 it is 2.5.
    const double m = std::max(m_scalingFactor, 1.0);
    // A gesture that began outside the rectangle has mode None: its scale counts, its translation
    // does not.
    if (m_dragMode != DragMode::None) {
        double tx = translation.x(), ty = translation.y();
        dL = dR = tx;
        dT = dB = ty;
        bool depL = false, depR = false, depT = false, depB = false;
        const bool fixed = IsFixedAspectRatio();
        // Corners: the edge of the axis that moved less follows the ratio.
        const bool horizontalFollows = std::abs(tx) < std::abs(ty);
        switch (m_dragMode) {
        case DragMode::Full:
            // Limits the movement itself rather than the edges, so the rectangle keeps its size at
            // the border: with left at 30, a drag of -50 moves both sides by -30.
            if (tx < 0)
                tx = std::max(tx, -m_left);
            else if (tx > 0)
                tx = std::min(tx, dispW - m_right);
            if (ty < 0)
                ty = std::max(ty, -m_top);
            else if (ty > 0)
                ty = std::min(ty, dispH - m_bottom);
            dL = dR = tx;
            dT = dB = ty;
            break;
        case DragMode::Left:
            // An edge drag moves that edge alone; under a fixed ratio the two edges across from it
            // follow, half the change each.
            dR = dT = dB = 0;
            depT = depB = fixed;
            break;
        case DragMode::Right:
            dL = dT = dB = 0;
            depT = depB = fixed;
            break;
        case DragMode::Top:
            dL = dR = dB = 0;
            depL = depR = fixed;
            break;
        case DragMode::Bottom:
            dL = dR = dT = 0;
            depL = depR = fixed;
            break;
        case DragMode::TopLeft:
            // The opposite corner stays put, and under a fixed ratio one of the two moving edges
            // follows the other.
            dR = dB = 0;
            (horizontalFollows ? depL : depT) = fixed;
            break;
        case DragMode::TopRight:
            dL = dB = 0;
            (horizontalFollows ? depR : depT) = fixed;
            break;
        case DragMode::BottomLeft:
            dR = dT = 0;
            (horizontalFollows ? depL : depB) = fixed;
            break;
        case DragMode::BottomRight:
            dL = dT = 0;
            (horizontalFollows ? depR : depB) = fixed;
            break;
        case DragMode::None:
            break;
        }

        const double r = m_desiredAspectRatio;
        // The height follows the width. At ratio 2, dragging the left edge of a 400 x 200
        // rectangle by 100 gives width 300 and height 150, so d = 50, top moves by 25 and bottom
        // by -25.
        if (depT || depB) {
            const double width = std::max(m, std::min(m_right + dR, dispW) - std::max(0.0, m_left + dL));
            const double height = std::max(m, width / r);
            const double d = (m_bottom - m_top) - height;
            if (depT && depB) {
                dT = d / 2;
                dB = -d / 2;
            } else if (depT) {
                dT = d;
            } else {
                dB = -d;
            }
            dT = std::max(dT, -m_top);
            dB = std::min(dB, dispH - m_bottom);
            // Where the picture's border stopped the height, the width gives way too. With top at
            // 0, a left drag of -100 on that rectangle asks for 500 x 250 but reaches a height of
            // 225; the excess is 500 - 450 = 50, and dL becomes -50 for a width of 450.
            const double resultingHeight = (m_bottom + dB) - (m_top + dT);
            const double excess = width - resultingHeight * r;
            if (dL != 0)
                dL += excess;
            else
                dR -= excess;
        } else if (depL || depR) {
            // The same with the axes exchanged: the width follows as height times r, and the
            // excess height is given back.
            const double height = std::max(m, std::min(m_bottom + dB, dispH) - std::max(0.0, m_top + dT));
            const double width = std::max(m, height * r);
            const double d = (m_right - m_left) - width;
            if (depL && depR) {
                dL = d / 2;
                dR = -d / 2;
            } else if (depL) {
                dL = d;
            } else {
                dR = -d;
            }
            dL = std::max(dL, -m_left);
            dR = std::min(dR, dispW - m_right);
            const double resultingWidth = (m_right + dR) - (m_left + dL);
            const double excess = height - resultingWidth / r;
            if (dT != 0)
                dT += excess;
            else
                dB -= excess;
        }
    }

    // Keeps the edges within the picture before rounding. The displayed size is whole, so rounding
    // up an edge inside it cannot carry that edge past the border.
    m_left = std::max(0.0, m_left + dL);
    m_top = std::max(0.0, m_top + dT);
    m_right = std::min(dispW, m_right + dR);
    m_bottom = std::min(dispH, m_bottom + dB);
    // Snap outwards to whole display pixels, never below the minimum size.
    if (dL != 0)
        m_left = std::floor(std::min(m_left, m_right - m));
    // The limit comes before the rounding, which then can only enlarge: with bottom at 200 and a
    // minimum of 2.5, top goes no lower than floor(197.5) = 197.
    if (dT != 0)
        m_top = std::floor(std::min(m_top, m_bottom - m));
    if (dR != 0)
        m_right = std::ceil(std::max(m_right, m_left + m));
    if (dB != 0)
        m_bottom = std::ceil(std::max(m_bottom, m_top + m));

    // Set before the signals go out, so their handlers see the new state.
    m_isManipulating = !done;
    PublishCrop();
    PositionEverything();
}

} // namespace Veltora::Controls
