#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace Veltora::Controls {

// One cell of a picture mosaic.
class ThumbAttachment
{
public:
    double Width = 0;      // the picture's own width; 100 when not positive
    double Height = 0;     // the picture's own height; 100 when not positive
    double CalcWidth = 0;  // the width computed for the cell
    double CalcHeight = 0; // the height computed for the cell
    bool LastColumn = false; // the next cell starts a new row at the left edge
    bool LastRow = false;    // the next cell goes directly below, same column

    double getRatio() const { return Width / Height; }
    void SetViewSize(double width, double height, bool lastColumn, bool lastRow)
    {
        CalcWidth = width;
        CalcHeight = height;
        LastColumn = lastColumn;
        LastRow = lastRow;
    }
};

// The sizing of mosaic cells: one to four pictures in fixed shapes, five and
// more in up to three rows that each fill the width exactly.
class ThumbnailHelper
{
public:
    static void ProcessThumbnails(QList<ThumbAttachment> &thumbs, double maxWidth, double maxHeight, double margin);
    static double calculateMultiThumbsHeight(const QList<double> &ratios, double width, double margin);
    static int oi(const QString &letter);
    static void Log(const QString &message);
};

// Lays out a comment's attached pictures inside a box.
class RectangleHelper
{
public:
    // One rectangle per size, in order, relative to the mosaic's top-left corner;
    // the box's width is the width available, its height the target height.
    static QList<QRectF> CreateLayout(const QList<QSizeF> &sizes, const QSizeF &box, double margin);

    static QList<ThumbAttachment> ConvertSizesToThumbAttachments(const QList<QSizeF> &sizes);
    static double CalculateWidthOfRow(const QList<ThumbAttachment> &thumbs, double margin);
    static QList<QRectF> ConvertProcessedThumbsToRects(const QList<ThumbAttachment> &thumbs, double margin, double maxWidth);

    // The cells of the most recent layout (interface thread only).
    static const QList<ThumbAttachment> &Attachments();

private:
    static QList<ThumbAttachment> s_attachments;
};

} // namespace Veltora::Controls
