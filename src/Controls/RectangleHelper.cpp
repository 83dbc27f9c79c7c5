/*
 * Turns picture sizes into the rectangles of a mosaic. CreateLayout makes a cell per size, lets
 * ProcessThumbnails choose an arrangement and write each cell's size and flow flags, then walks
 * the cells in order to place them. Sizing has to come first, because the placing step reads just
 * those computed sizes and flags. The sized cells of the latest layout stay in one static list
 * until the next call replaces them.
 */
#include "RectangleHelper.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace Veltora::Controls {

QList<ThumbAttachment> RectangleHelper::s_attachments;

namespace {

QString orientationLetter(double r)
{
    if (r > 1.2)
        return QStringLiteral("w");
    if (r < 0.8)
        return QStringLiteral("n");
    return QStringLiteral("q");
}

QList<double> sublist(const QList<double> &list, qsizetype start, qsizetype end)
{
    return list.mid(start, end - start);
}

// key lists the picture count of each row, such as "2,3"; heights holds one height per row in the
// same order.
struct Arrangement
{
    QString key;
    QList<double> heights;
};

} // namespace

double ThumbnailHelper::calculateMultiThumbsHeight(const QList<double> &ratios, double width, double margin)
{
    // Solves sum(ratio * h) + gaps = width for h: ratios 1.5, 1 and 1.5 in width 320 with margin 4
    // give (320 - 8) / 4 = 78.
    const double sum = std::accumulate(ratios.begin(), ratios.end(), 0.0);
    return (width - double(ratios.size() - 1) * margin) / sum;
}

int ThumbnailHelper::oi(const QString &letter)
{
    if (letter == QLatin1String("n"))
        return 1;
    if (letter == QLatin1String("q"))
        return 2;
    return 0;
}

void ThumbnailHelper::Log(const QString &)
{
}

void ThumbnailHelper::ProcessThumbnails(QList<ThumbAttachment> &thumbs, double maxWidth, double maxHeight, double margin)
{
    const qsizetype n = thumbs.size();
    QString orients;
    QList<double> ratios;
    for (const ThumbAttachment &t : thumbs) {
        const double r = t.getRatio();
        orients += orientationLetter(r);
        ratios.append(r);
    }
    const double avgRatio = n > 0 ? std::accumulate(ratios.begin(), ratios.end(), 0.0) / double(n) : 1.0;

    double W = 320;
    double H = 210;
    // Without a positive width the whole box falls back to 320 by 210, and maxHeight is ignored
    // too.
    if (maxWidth > 0) { // false for 0, negative and NaN
        W = maxWidth;
        H = maxHeight;
    }
    const double boxRatio = W / H;
    const double m = margin;

    if (n == 1) {
        // A lone picture is fitted along one side: in a 320 by 210 box, ratio 2 gives 320 by 160
        // and ratio 0.5 gives 105 by 210.
        const double r0 = ratios[0];
        if (r0 > 0.8)
            thumbs[0].SetViewSize(W, W / r0, false, false);
        else
            thumbs[0].SetViewSize(r0 * H, H, false, false);
        return;
    }

    if (n == 2) {
        const double r0 = ratios[0];
        const double r1 = ratios[1];
        // Stacks a pair only when it is much wider than the box: at 320 by 210 the average ratio
        // must exceed about 2.13.
        if (orients == QLatin1String("ww") && avgRatio > 1.4 * boxRatio && r1 - r0 < 0.2) {
            const double h = std::min({W / r0, W / r1, (H - m) * 0.5});
            thumbs[0].SetViewSize(W, h, true, false);
            thumbs[1].SetViewSize(W, h, false, false);
        } else if (orients == QLatin1String("ww") || orients == QLatin1String("qq")) {
            const double w = (W - m) * 0.5;
            const double h = std::min({w / r0, w / r1, H});
            thumbs[0].SetViewSize(w, h, false, false);
            thumbs[1].SetViewSize(w, h, false, false);
        } else {
            // Equals (W - m) * r0 / (r0 + r1), which gives both cells one height: W 320, m 4 and
            // ratios 1.5 and 0.5 give widths 237 and 79, both 158 high.
            const double w0 = ((W - m) / r1) / (1 / r1 + 1 / r0);
            const double w1 = W - w0 - m;
            const double h = std::min({H, w0 / r0, w1 / r1});
            thumbs[0].SetViewSize(w0, h, false, false);
            thumbs[1].SetViewSize(w1, h, false, false);
        }
        return;
    }

    if (n == 3) {
        const double r0 = ratios[0];
        const double r1 = ratios[1];
        const double r2 = ratios[2];
        if (orients == QLatin1String("www")) {
            // The top picture is held to 66% of the height left after the margin, so the pair
            // below keeps some room.
            const double h0 = std::min(W / r0, (H - m) * 0.66);
            thumbs[0].SetViewSize(W, h0, true, false);
            const double w = (W - m) * 0.5;
            const double h = std::min({H - h0 - m, w / r1, w / r2});
            thumbs[1].SetViewSize(w, h, false, false);
            thumbs[2].SetViewSize(w, h, false, false);
        } else {
            const double w0 = std::min(r0 * H, (W - m) * 0.75);
            thumbs[0].SetViewSize(w0, H, false, false);
            // a is the third cell's height and b the second's, chosen so that r1 * b = r2 * a and
            // both get one width: H 210, m 4 and ratios 1 and 0.5 give a = 137.3, b = 68.7 and a
            // width of 68.7.
            const double a = r1 * (H - m) / (r1 + r2);
            const double b = H - a - m;
            const double w = std::min({W - w0 - m, r2 * a, r1 * b});
            thumbs[1].SetViewSize(w, b, false, true);
            thumbs[2].SetViewSize(w, a, false, true);
        }
        return;
    }

    if (n == 4) {
        const double r0 = ratios[0];
        const double r1 = ratios[1];
        const double r2 = ratios[2];
        const double r3 = ratios[3];
        if (orients == QLatin1String("wwww")) {
            const double h0 = std::min(W / r0, (H - m) * 0.66);
            thumbs[0].SetViewSize(W, h0, true, false);
            // h is the height at which the lower three fill the width. hc may cut it, but the
            // widths still use h, so the row stays full.
            const double h = (W - 2 * m) / (r1 + r2 + r3);
            const double hc = std::min(H - h0 - m, h);
            thumbs[1].SetViewSize(r1 * h, hc, false, false);
            thumbs[2].SetViewSize(r2 * h, hc, false, false);
            thumbs[3].SetViewSize(r3 * h, hc, false, false);
        } else {
            const double w0 = std::min(r0 * H, (W - m) * 0.66);
            thumbs[0].SetViewSize(w0, H, false, false);
            // At width w the three heights and two margins add up to H. Only the width is capped
            // to wc, so the column keeps its full height.
            const double w = (H - 2 * m) / (1 / r1 + 1 / r2 + 1 / r3);
            const double wc = std::min(W - w0 - m, w);
            thumbs[1].SetViewSize(wc, w / r1, false, true);
            thumbs[2].SetViewSize(wc, w / r2, false, true);
            thumbs[3].SetViewSize(wc, w / r3, false, true);
        }
        return;
    }

    // Five or more (or none): one to three rows.
    QList<double> cropped;
    cropped.reserve(n);
    // Ratios on the other side of 1 are pulled to 1: with an average of 1.5, a ratio of 0.7 counts
    // as 1.
    for (double r : ratios)
        cropped.append(avgRatio > 1.1 ? std::max(1.0, r) : std::min(1.0, r));

    // Collects every split into one, two or three rows that keeps the picture order; five pictures
    // give 1 + 4 + 6 = 11 tries.
    QList<Arrangement> tries;
    tries.append({QString::number(n), {calculateMultiThumbsHeight(cropped, W, m)}});
    for (qsizetype first = 1; first <= n - 1; ++first) {
        tries.append({QStringLiteral("%1,%2").arg(first).arg(n - first),
                      {calculateMultiThumbsHeight(sublist(cropped, 0, first), W, m),
                       calculateMultiThumbsHeight(sublist(cropped, first, n), W, m)}});
    }
    for (qsizetype first = 1; first <= n - 2; ++first) {
        for (qsizetype second = 1; second <= n - first - 1; ++second) {
            tries.append({QStringLiteral("%1,%2,%3").arg(first).arg(second).arg(n - first - second),
                          {calculateMultiThumbsHeight(sublist(cropped, 0, first), W, m),
                           calculateMultiThumbsHeight(sublist(cropped, first, first + second), W, m),
                           calculateMultiThumbsHeight(sublist(cropped, first + second, n), W, m)}});
        }
    }

    // best points into tries, so tries must not change until the rows are placed.
    const Arrangement *best = nullptr;
    double bestDiff = 0;
    for (const Arrangement &a : tries) {
        const double total = std::accumulate(a.heights.begin(), a.heights.end(), 0.0) + double(a.heights.size() - 1) * m;
        double diff = std::abs(total - H);
        if (a.key.contains(QLatin1Char(','))) {
            const QStringList parts = a.key.split(QLatin1Char(','));
            QList<int> counts;
            for (const QString &p : parts)
                counts.append(p.toInt());
            // A row with more pictures than the next costs 10%: "3,2" at 20 off counts as 22 and
            // loses to "2,3" at 21.
            if (counts[0] > counts[1] || (counts.size() > 2 && counts[1] > counts[2]))
                diff *= 1.1;
        }
        if (!best || diff < bestDiff) {
            best = &a;
            bestDiff = diff;
        }
    }

    // An empty list still yields the one-row arrangement "0", which places nothing.
    const QStringList rowCounts = best->key.split(QLatin1Char(','));
    // index runs on across the rows; the last cell of a row gets LastColumn, which starts the next
    // row.
    qsizetype index = 0;
    for (qsizetype row = 0; row < rowCounts.size(); ++row) {
        const int k = rowCounts[row].toInt();
        const double h = best->heights[row];
        for (int j = 0; j < k && index < n; ++j, ++index)
            thumbs[index].SetViewSize(cropped[index] * h, h, j == k - 1, false);
    }
}

QList<QRectF> RectangleHelper::CreateLayout(const QList<QSizeF> &sizes, const QSizeF &box, double margin)
{
    QList<ThumbAttachment> thumbs = ConvertSizesToThumbAttachments(sizes);
    ThumbnailHelper::ProcessThumbnails(thumbs, box.width(), box.height(), margin);
    s_attachments = thumbs;
    return ConvertProcessedThumbsToRects(thumbs, margin, box.width());
}

QList<ThumbAttachment> RectangleHelper::ConvertSizesToThumbAttachments(const QList<QSizeF> &sizes)
{
    QList<ThumbAttachment> out;
    out.reserve(sizes.size());
    for (const QSizeF &s : sizes) {
        ThumbAttachment t;
        // Keeps getRatio from dividing by zero: 0 by 200 counts as 100 by 200.
        t.Height = s.height() > 0 ? s.height() : 100;
        t.Width = s.width() > 0 ? s.width() : 100;
        out.append(t);
    }
    return out;
}

// Measures the first row only, up to the first flagged cell. In a layout with a side column that
// is the left cell plus the column's top cell.
double RectangleHelper::CalculateWidthOfRow(const QList<ThumbAttachment> &thumbs, double margin)
{
    double sum = 0;
    for (const ThumbAttachment &t : thumbs) {
        sum += t.CalcWidth + margin;
        if (t.LastRow || t.LastColumn)
            break;
    }
    if (sum > 0)
        sum -= margin;
    return sum;
}

QList<QRectF> RectangleHelper::ConvertProcessedThumbsToRects(const QList<ThumbAttachment> &thumbs, double margin, double maxWidth)
{
    QList<QRectF> rects;
    rects.reserve(thumbs.size());
    // The first row is centred and later rows reuse its left edge: a row of 204 in a width of 320
    // starts at 58.
    const double left = maxWidth * 0.5 - CalculateWidthOfRow(thumbs, margin) * 0.5;
    double x = left;
    double y = 0;
    for (const ThumbAttachment &t : thumbs) {
        rects.append(QRectF(x, y, t.CalcWidth, t.CalcHeight));
        // x stays as it is, so the next cell stacks in the same column.
        if (t.LastRow) {
            y += t.CalcHeight + margin;
        } else if (t.LastColumn) {
            x = left;
            y += t.CalcHeight + margin;
        } else {
            x += t.CalcWidth + margin;
        }
    }
    return rects;
}

const QList<ThumbAttachment> &RectangleHelper::Attachments()
{
    return s_attachments;
}

} // namespace Veltora::Controls
