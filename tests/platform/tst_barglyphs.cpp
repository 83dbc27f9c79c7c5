// The command-bar glyphs and buttons the pages use, and the picture picker's stand-in.
#include "platform/CommandBar.h"
#include "platform/FilePicker.h"
#include "platform/Icons.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

using namespace Veltora::Platform;

// Follows a command-bar glyph from its code point to an icon name and on to the painter paths,
// then covers the rotation of a button and the replaceable picture picker.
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
        // One upward arrow serves both directions; the button for the end shows it turned by 180
        // degrees.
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
        QCOMPARE(Icons::nameForGlyph(glyph), name);
        QPainterPath stroke, fill;
        QVERIFY(Icons::paths(name, stroke, fill));
        // Either path may be empty, as the fill of the outlined heart is, so the two bounds are
        // united before the size is judged.
        const QRectF box = stroke.boundingRect() | fill.boundingRect();
        QVERIFY(!box.isEmpty());
        // Icons are laid out in a 24 by 24 box, and anything reaching past it would not fit the
        // space reserved for it.
        QVERIFY(QRectF(0, 0, 24, 24).contains(box));
    }
    void filledHeartDiffersFromOutline()
    {
        QPainterPath s1, f1, s2, f2;
        Icons::paths(QStringLiteral("favorite"), s1, f1);
        Icons::paths(QStringLiteral("favoritefilled"), s2, f2);
        // The outline has no fill at all, so the two hearts differ by more than their names.
        QVERIFY(f1.isEmpty());
        QVERIFY(!f2.isEmpty());
    }

    void glyphRotation()
    {
        AppBarButton button(0xE74A, QStringLiteral("В конец"));
        QSignalSpy changed(&button, &AppBarButton::Changed);
        button.setGlyphRotation(180);
        QCOMPARE(button.GlyphRotation(), 180.0);
        // Setting the same angle again must stay silent, which leaves the signal count at 1.
        button.setGlyphRotation(180);
        QCOMPARE(changed.count(), 1);
    }

    void pickerStandIn()
    {
        // The coroutine captures nothing on purpose worth keeping: captures live in the lambda
        // object, not in the coroutine frame, and would dangle if that object went first.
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
