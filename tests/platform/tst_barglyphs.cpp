// The command-bar glyphs and buttons the pages use, and the picture picker's stand-in.
#include "platform/CommandBar.h"
#include "platform/FilePicker.h"
#include "platform/Icons.h"

#include <QCoroTask>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

using namespace Veltora::Platform;

class tst_BarGlyphs : public QObject
{
    Q_OBJECT
private slots:
    void glyphsAreDrawn_data()
    {
        QTest::addColumn<int>("glyph");
        QTest::addColumn<QString>("name");
        QTest::newRow("add to favourites") << 0xE0A5 << "favorite";
        QTest::newRow("remove from favourites") << 0xE007 << "favoritefilled";
        QTest::newRow("share") << 0xE72D << "share";
        QTest::newRow("browser") << 0xE774 << "globe";
        QTest::newRow("link") << 0xE71B << "link";
        QTest::newRow("refresh") << 0xE72C << "refresh";
        QTest::newRow("first and last") << 0xE74A << "up";
        QTest::newRow("attach") << 0xE723 << "attach";
        QTest::newRow("send") << 0xE724 << "send";
        QTest::newRow("cancel") << 0xE711 << "cancel";
        QTest::newRow("save") << 0xE105 << "save";
        QTest::newRow("slide show") << 0xE173 << "slideshow";
    }
    void glyphsAreDrawn()
    {
        QFETCH(int, glyph);
        QFETCH(QString, name);
        // Follows the path a button's glyph takes: code to name, then name to outlines. A typing
        // error in either table shows up here.
        QCOMPARE(Icons::nameForGlyph(glyph), name);
        QPainterPath stroke, fill;
        QVERIFY(Icons::paths(name, stroke, fill));
        // An icon may consist of strokes, of filled areas or of both, so the two boxes are united
        // before checking that something is drawn and that it stays within the 24 by 24 grid.
        const QRectF box = stroke.boundingRect() | fill.boundingRect();
        QVERIFY(!box.isEmpty());
        QVERIFY(QRectF(0, 0, 24, 24).contains(box));
    }
    // Icons drawn in a window: those of one name, size and colour look the same (they share
    // their picture), and one whose colour or name changes is drawn anew, alone.
    void iconsInAWindow()
    {
        // Must come before setData, which compiles the QML and resolves its import of IconTest.
        qmlRegisterType<IconItem>("IconTest", 1, 0, "Icon");
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(R"(
import QtQuick
import IconTest
Window {
    width: 120; height: 40; visible: true; color: "white"
    Icon { objectName: "a"; x: 0; width: 24; height: 24; name: "comments"; color: "black" }
    Icon { objectName: "b"; x: 40; width: 24; height: 24; name: "comments"; color: "black" }
    Icon { objectName: "c"; x: 80; width: 24; height: 24; name: "no such icon"; color: "black" }
})", QUrl());
        // The cast yields null both when creation fails and when the root is not a window.
        // Declared after the engine, the window is destroyed before it.
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
        QVERIFY2(window, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const auto grab = [&] {
            // One fixed format makes whole images comparable and gives each pixel full alpha, as
            // qRgb does in the check for blank parts.
            return window->grabWindow().convertToFormat(QImage::Format_RGB32);
        };
        // Cuts out one icon's square by its x. The coordinates are image pixels, so they match the
        // QML positions at a device pixel ratio of 1.
        const auto at = [](const QImage &image, int x) { return image.copy(x, 0, 24, 24); };
        const auto blank = [](const QImage &part) {
            for (int y = 0; y < part.height(); ++y)
                for (int x = 0; x < part.width(); ++x)
                    if (part.pixel(x, y) != qRgb(255, 255, 255))
                        return false;
            return true;
        };
        QImage shot = grab();
        QVERIFY(!blank(at(shot, 0)));
        QCOMPARE(at(shot, 40), at(shot, 0));
        // An unknown name leaves its square empty and does not disturb the icons beside it.
        QVERIFY(blank(at(shot, 80)));

        auto *b = window->findChild<QQuickItem *>(QStringLiteral("b"));
        b->setProperty("color", QColor(Qt::red));
        shot = grab();
        QVERIFY(at(shot, 40) != at(shot, 0));
        bool red = false;
        const QImage part = at(shot, 40);
        // Edge pixels are blended with white and come out pink, so one strongly red pixel is
        // enough. White fails on its green and black on its red, so neither can pass for it.
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x)
                red = red || (qRed(part.pixel(x, y)) > 200 && qGreen(part.pixel(x, y)) < 80);
        QVERIFY(red);

        b->setProperty("name", QStringLiteral("favorite"));
        const QImage heart = at(grab(), 40);
        QVERIFY(heart != part);
        QVERIFY(!blank(heart));

        // A larger icon is drawn at its own size, not the small one stretched.
        b->setProperty("name", QStringLiteral("comments"));
        // Back to the name and colour of the first icon, so that size is the one difference left
        // between them.
        b->setProperty("color", QColor(Qt::black));
        // At x = 40 and 36 wide the icon ends at 76, short of the next one at 80.
        b->setSize(QSizeF(36, 36));
        shot = grab();
        QVERIFY(shot.copy(40, 0, 36, 36) != at(shot, 0).scaled(36, 36));
        // The strip from 24 to 36 lies below the old size, so ink there shows that the drawing
        // grew with the item.
        QVERIFY(!blank(shot.copy(40, 24, 36, 12)));
    }

    void filledHeartDiffersFromOutline()
    {
        QPainterPath s1, f1, s2, f2;
        Icons::paths(QStringLiteral("favorite"), s1, f1);
        Icons::paths(QStringLiteral("favoritefilled"), s2, f2);
        // The two hearts must differ in kind: the outline has no filled area at all, the other one
        // has.
        QVERIFY(f1.isEmpty());
        QVERIFY(!f2.isEmpty());
    }

    void glyphRotation()
    {
        AppBarButton button(0xE74A, QStringLiteral("В конец"));
        QSignalSpy changed(&button, &AppBarButton::Changed);
        button.setGlyphRotation(180);
        QCOMPARE(button.GlyphRotation(), 180.0);
        button.setGlyphRotation(180);
        // The second call sets the value already held and must not signal again, so two calls give
        // one Changed.
        QCOMPARE(changed.count(), 1);
    }

    void pickerStandIn()
    {
        FilePicker::setPickerForTests([]() -> QCoro::Task<QStringList> {
            co_return QStringList{QStringLiteral("/p/a.jpg"), QStringLiteral("/p/b.png")};
        });
        QCOMPARE(QCoro::waitFor(FilePicker::PickPictures(nullptr)), (QStringList{"/p/a.jpg", "/p/b.png"}));
        FilePicker::setPickerForTests({});
        // Without a window to show the dialog over, nothing is picked.
        QCOMPARE(QCoro::waitFor(FilePicker::PickPictures(nullptr)), QStringList());
        QCOMPARE(FilePicker::pictureExtensions(), (QStringList{".jpg", ".jpeg", ".png", ".gif"}));
    }
};

QTEST_MAIN(tst_BarGlyphs)
#include "tst_barglyphs.moc"
