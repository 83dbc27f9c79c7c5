// The feed card through a graphics interface, as users' desktops draw it: the picture and its
// shade are one shader pass there, and must look as the picture under the two shade rectangles
// that Qt's software renderer draws (the offscreen suites see only those).
#include "ShellHarness.h"
#include "XvfbDisplay.h"

#include <QGuiApplication>
#include <QSGRendererInterface>
#include <algorithm>

using namespace Veltora;

namespace {

// The largest channel difference between two grabs over a rectangle.
int worstDifference(const QImage &a, const QImage &b, const QRect &area)
{
    int worst = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return worst;
}

} // namespace

class tst_CardShade : public QObject
{
    Q_OBJECT

    Test::ShellHarness shell;

    QImage grabNextFrame()
    {
        QSignalSpy drawn(shell.window(), &QQuickWindow::frameSwapped);
        shell.window()->update();
        if (!drawn.wait(Test::LoadTimeoutMs))
            return {};
        return shell.window()->grabWindow().convertToFormat(QImage::Format_RGB32);
    }

private slots:
    void initTestCase() { Test::ShellHarness::registerTypes(); }
    void init() { QVERIFY(shell.setUp()); }
    void cleanup() { shell.tearDown(); }

    void shaderDrawsWhatTheRectanglesDraw_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("pointerOver");
        QTest::addColumn<bool>("picturesFail");
        QTest::newRow("resting") << 1400 << false << false << false;
        QTest::newRow("pointer over the card") << 1400 << false << true << false;
        // One column: the cards are wider than high, so the picture is cropped the other way.
        QTest::newRow("420 px, dark") << 420 << true << false << false;
        // No picture: the shade still lies over the card's colour, under the white text.
        QTest::newRow("picture failed") << 1400 << false << false << true;
        QTest::newRow("picture failed, dark") << 1400 << true << false << true;
    }
    void shaderDrawsWhatTheRectanglesDraw()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        QFETCH(bool, pointerOver);
        QFETCH(bool, picturesFail);
        if (picturesFail)
            shell.site->server().setFault(QStringLiteral("/images/"), DevServerFault::httpStatus(404, {}, -1));
        Platform::Theme::instance().setRequestedTheme(dark ? Platform::ElementTheme::Dark : Platform::ElementTheme::Light);
        QVERIFY(shell.start(width, 900));
        QCOMPARE(shell.window()->rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);
        if (!picturesFail)
            shell.settlePictures();

        QQuickItem *card = shell.find(QStringLiteral("FeedItem0"));
        QVERIFY(card);
        QQuickItem *shaded = Test::ShellHarness::findIn(card, QStringLiteral("ShadedPicture"));
        QQuickItem *block = Test::ShellHarness::findIn(card, QStringLiteral("OneBlock"));
        QQuickItem *title = Test::ShellHarness::findIn(card, QStringLiteral("ItemTitle"));
        QQuickItem *dimming = Test::ShellHarness::findIn(card, QStringLiteral("CanvasBlock"));
        QVERIFY(shaded && block && title && dimming);
        QQuickItem *picture = shaded->property("shown").value<QQuickItem *>();
        QVERIFY(picture);
        if (picturesFail) {
            QTRY_VERIFY_WITH_TIMEOUT(std::any_of(shell.site->server().journal().cbegin(), shell.site->server().journal().cend(),
                                                 [](const DevServerJournalEntry &e) {
                                                     return e.path.startsWith(QLatin1String("/images/")) && e.status == 404;
                                                 }),
                                     Test::LoadTimeoutMs);
            QVERIFY(!shaded->property("drawsPicture").toBool());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(shaded->property("drawsPicture").toBool(), Test::LoadTimeoutMs);
            QVERIFY2(!picture->isVisible(), "the card's own picture is drawn by the shader only");
        }

        if (pointerOver) {
            const QPoint centre = block->mapToScene(QPointF(block->width() / 2, block->height() / 3)).toPoint();
            QTest::mouseMove(shell.window(), centre);
            QTRY_COMPARE_WITH_TIMEOUT(dimming->opacity(), 0.1, Test::LoadTimeoutMs);
        }

        const QImage withShader = grabNextFrame();
        QVERIFY(!withShader.isNull());
        shell.screenshot(QStringLiteral("feed-opengl-%1-%2%3").arg(width).arg(dark ? "dark" : "light", picturesFail ? "-no-pictures" : ""));
        QVERIFY(block->setProperty("shaderAvailable", false));
        QTRY_VERIFY(Test::ShellHarness::findIn(card, QStringLiteral("CardBackground"))->isVisible());
        QTRY_COMPARE(picture->isVisible(), !picturesFail);
        QVERIFY(!Test::ShellHarness::findIn(card, QStringLiteral("ShadedPicture")));
        const QImage withRectangles = grabNextFrame();
        QVERIFY(!withRectangles.isNull());

        // The window grabs at its device pixels; the card's parts are in scene units.
        const qreal ratio = shell.window()->devicePixelRatio();
        const QRectF cardArea = block->mapRectToScene(QRectF(0, 0, block->width(), block->height()));
        const auto toPixels = [ratio](const QRectF &r) {
            return QRect(QPoint(qCeil(r.left() * ratio), qCeil(r.top() * ratio)),
                         QPoint(qFloor(r.right() * ratio) - 1, qFloor(r.bottom() * ratio) - 1));
        };
        // Above the title: picture and dimming only. Under the date line: the band's dark end.
        const qreal textTop = block->mapToScene(QPointF(0, title->y() - 2)).y();
        const QRect above = toPixels(QRectF(cardArea.left(), cardArea.top(), cardArea.width(), textTop - cardArea.top()));
        const QRect below = toPixels(QRectF(cardArea.left(), cardArea.bottom() - 8, cardArea.width(), 8));
        QVERIFY(above.height() > 40);
        // Both draw the same points of the picture with the same shade: only rounding differs.
        for (const QRect &area : {above, below}) {
            const int worst = worstDifference(withShader, withRectangles, area);
            QVERIFY2(worst <= 2, qPrintable(QStringLiteral("%1,%2 %3x%4: a channel %5 apart")
                                                .arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height()).arg(worst)));
        }
    }
};

int main(int argc, char **argv)
{
    Test::XvfbDisplay display;
    if (!display.ok()) {
        std::fprintf(stderr, "no display for the suite: %s\n", display.error().constData());
        return 1;
    }
    display.use();
    QGuiApplication app(argc, argv);
    tst_CardShade suite;
    const int failed = QTest::qExec(&suite, argc, argv);
    Test::XvfbDisplay::keepLibrariesLoaded();
    return failed;
}

#include "tst_CardShade.moc"
