// The picture cache's 960-pixel copy of a 3000 x 2000 JPEG and PNG, from the downloaded
// file to the cached copy, side by side with Qt doing the same bare: a QImageReader with
// the scaled size, and a QImageWriter of the same format and quality. The last line is
// the larger of the two ratios.
//
//   bench_picture_copy [ROUNDS]

#include "BenchTiming.h"
#include "Controls/BitmapCache.h"
#include "Controls/BitmapTools.h"

#include <QCoroTask>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace Veltora;

namespace {

// Something like a photograph: soft gradients, shapes and a little grain, so that the
// encoders have real work to do.
QImage photo(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0, QColor(40, 90, 160));
    sky.setColorAt(0.5, QColor(200, 170, 120));
    sky.setColorAt(1, QColor(30, 60, 40));
    p.fillRect(image.rect(), sky);
    QRandomGenerator rng(15);
    for (int i = 0; i < 400; ++i) {
        p.setBrush(QColor::fromRgb(rng.bounded(256), rng.bounded(256), rng.bounded(256), 120));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPoint(rng.bounded(size.width()), rng.bounded(size.height())), rng.bounded(20, 300),
                      rng.bounded(20, 300));
    }
    p.end();
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int n = int(rng.bounded(9)) - 4;
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                           std::clamp(qBlue(c) + n, 0, 255));
        }
    }
    return image;
}

bool bareCopy(const QString &source, const QString &target, const QSize &size)
{
    QImageReader reader(source);
    const QByteArray format = reader.format();
    reader.setScaledSize(size);
    const QImage image = reader.read();
    QImageWriter writer(target, format);
    if (format == "jpeg")
        writer.setQuality(90);
    return writer.write(image);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 9;

    QTemporaryDir dir;
    const QImage original = photo(QSize(3000, 2000));
    const QString jpeg = dir.filePath(QStringLiteral("L.1001"));
    const QString png = dir.filePath(QStringLiteral("L.1002"));
    QImageWriter(jpeg, "jpeg").write(original);
    QImageWriter(png, "png").write(original);
    const int m = Controls::BitmapCache::MIDRESOLUTION;

    double worst = 0;
    for (const QString &source : {jpeg, png}) {
        const QString ours = dir.filePath(QStringLiteral("M.ours"));
        const QString bare = dir.filePath(QStringLiteral("M.bare"));
        bool ok = true;
        const Bench::Pair p = Bench::race(
            [&] {
                ok = QCoro::waitFor(Controls::BitmapTools::ResizeImageUniformAsync(source, ours, m, m)) && ok;
            },
            [&] { bareCopy(source, bare, QSize(960, 640)); }, rounds);
        const QSize made = QImageReader(ours).size();
        if (!ok || made != QSize(960, 640) || QImageReader(bare).size() != made) {
            std::fprintf(stderr, "the copy of %s came out wrong\n", qPrintable(source));
            return 1;
        }
        Bench::report(source == png ? "PNG 3000x2000 to 960" : "JPEG 3000x2000 to 960", p);
        worst = std::max(worst, p.ratio());
    }
    std::printf("ratio %.2f\n", worst);
    return 0;
}
