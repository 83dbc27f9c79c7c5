/*
 * Checks the value converters by calling Convert and ConvertBack directly, mostly with rows from
 * data tables, and compares most results by type as well as value. A test environment is built
 * before each row and dropped after it, so the log file that some tests read starts anew. Input a
 * converter cannot use ends in one of several ways: a fallback value, an invalid variant, the
 * input handed back, or a ConverterError. The tables pin down which of these applies to which
 * converter.
 */
#include "converters/Converters.h"
#include "data/AppLogs.h"
#include "framework/WindowBounds.h"
#include "platform/AppData.h"

#include "TestEnvironment.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QtTest>
#include <cmath>

using namespace Veltora::Controls;
using Veltora::Data::Visibility;

Q_DECLARE_METATYPE(QMetaType)

namespace {

// Wraps the enum itself, so the variant has the type Visibility. A plain number with the same
// value would not pass sameVariant.
QVariant vis(Visibility v) { return QVariant::fromValue(v); }
const QMetaType kVis = QMetaType::fromType<Visibility>();

// Reads the whole log afresh on each call. A file that cannot be opened gives an empty string,
// which the tests take as nothing logged. Tests that expect an entry poll this with QTRY_VERIFY,
// so the entry may arrive after Convert has returned.
QString logText()
{
    QFile f(Veltora::Platform::AppData::localFolder() + QLatin1Char('/') + Veltora::Data::AppLogs::fileName());
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// Compares converter outputs by type as well as value: a converter that
// hands back 15 where 15.0 is expected binds differently.
bool sameVariant(const QVariant &a, const QVariant &b)
{
    // Two invalid variants count as equal, an invalid and a valid one never do. This is how rows
    // expecting "no value" are checked.
    if (a.isValid() != b.isValid())
        return false;
    if (!a.isValid())
        return true;
    // Has to come before the final ==, because QVariant compares numbers across types and would
    // accept 15 for 15.0.
    if (a.metaType() != b.metaType())
        return false;
    // NaN is not equal to itself, so == would reject the automatic width that boolToWidth expects.
    // The types already match here, so b is a double too.
    if (a.metaType() == QMetaType::fromType<double>() && std::isnan(a.toDouble()))
        return std::isnan(b.toDouble());
    return a == b;
}

} // namespace

class tst_Converters : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each data row, not once per test function. The checks
    // for an empty log rely on this, as an entry from one row must not show up in the next.
    void init() { m_env = std::make_unique<Veltora::Test::TestEnvironment>(); }
    void cleanup()
    {
        m_env.reset();
        // Cleanup also runs after a failed check, so the window size set in thumbnail() cannot
        // leak into later rows.
        WindowBounds::setForTests(std::nullopt);
    }

    // The parameter inverts the result only if it reads as "true", with case and surrounding
    // blanks ignored; "yes" and "false" change nothing. The value must really be a bool: 1 and the
    // text "true" count as false, although QVariant could convert both.
    void boolToVisibility_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("parameter");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("true") << QVariant(true) << QVariant() << vis(Visibility::Visible);
        QTest::newRow("false") << QVariant(false) << QVariant() << vis(Visibility::Collapsed);
        QTest::newRow("true, inverted") << QVariant(true) << QVariant(QStringLiteral("True")) << vis(Visibility::Collapsed);
        // The blanks are trimmed, so the parameter inverts and false comes out as Visible.
        QTest::newRow("false, inverted") << QVariant(false) << QVariant(QStringLiteral(" true ")) << vis(Visibility::Visible);
        QTest::newRow("true, parameter no boolean") << QVariant(true) << QVariant(QStringLiteral("yes")) << vis(Visibility::Visible);
        QTest::newRow("true, parameter false") << QVariant(true) << QVariant(QStringLiteral("false")) << vis(Visibility::Visible);
        QTest::newRow("non-boolean") << QVariant(1) << QVariant() << vis(Visibility::Collapsed);
        QTest::newRow("string true is no boolean") << QVariant(QStringLiteral("true")) << QVariant() << vis(Visibility::Collapsed);
    }
    void boolToVisibility()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, parameter);
        QFETCH(QVariant, expected);
        BoolToVisibilityConverter c;
        QVERIFY(sameVariant(c.Convert(value, kVis, parameter, QString()), expected));
    }

    // The way back applies the same inversion: Visible with "true" gives false. Anything but a
    // Visibility, even the text "Visible", gives an invalid variant and not false.
    void boolToVisibilityBack_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("parameter");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("visible") << vis(Visibility::Visible) << QVariant() << QVariant(true);
        QTest::newRow("collapsed") << vis(Visibility::Collapsed) << QVariant() << QVariant(false);
        QTest::newRow("visible, inverted") << vis(Visibility::Visible) << QVariant(QStringLiteral("true")) << QVariant(false);
        QTest::newRow("not a visibility") << QVariant(QStringLiteral("Visible")) << QVariant() << QVariant();
    }
    void boolToVisibilityBack()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, parameter);
        QFETCH(QVariant, expected);
        BoolToVisibilityConverter c;
        QVERIFY(sameVariant(c.ConvertBack(value, QMetaType::fromType<bool>(), parameter, QString()), expected));
    }

    // One table serves both directions, and the back column picks the method. The directions treat
    // foreign input differently: a value that is no Visibility becomes false, while a value that
    // is no bool becomes an invalid variant on the way back.
    void visibilityToBool_data()
    {
        QTest::addColumn<bool>("back");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("visible") << false << vis(Visibility::Visible) << QVariant(true);
        QTest::newRow("collapsed") << false << vis(Visibility::Collapsed) << QVariant(false);
        QTest::newRow("no visibility") << false << QVariant(0) << QVariant(false);
        QTest::newRow("back true") << true << QVariant(true) << vis(Visibility::Visible);
        QTest::newRow("back false") << true << QVariant(false) << vis(Visibility::Collapsed);
        QTest::newRow("back no boolean") << true << QVariant(1) << QVariant();
    }
    void visibilityToBool()
    {
        QFETCH(bool, back);
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        VisibilityToBoolConverter c;
        const QVariant out = back ? c.ConvertBack(value, kVis, {}, {}) : c.Convert(value, QMetaType::fromType<bool>(), {}, {});
        QVERIFY(sameVariant(out, expected));
    }

    void invertVisibility()
    {
        InvertVisibilityConverter c;
        QVERIFY(sameVariant(c.Convert(vis(Visibility::Visible), kVis, {}, {}), vis(Visibility::Collapsed)));
        QVERIFY(sameVariant(c.Convert(vis(Visibility::Collapsed), kVis, {}, {}), vis(Visibility::Visible)));
        // The value is a proper Visibility, so the refusal comes from the bool target type alone.
        // If nothing is thrown, QFAIL records the failure and leaves the function.
        try {
            c.Convert(vis(Visibility::Visible), QMetaType::fromType<bool>(), {}, {});
            QFAIL("converted to a non-visibility");
        } catch (const ConverterError &e) {
            QCOMPARE(e.message(), QStringLiteral("Converter can only convert to value of type Visibility."));
            QCOMPARE(e.kind(), ConverterError::Kind::InvalidOperation);
        }
    }

    // An empty message marks the converters that refuse with the kind NotImplemented; for the
    // others the exact text is compared.
    void oneWayConverters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("invert") << "InvertVisibilityConverter" << "Invalid call - one way only";
        QTest::newRow("counter") << "CounterToFontSizeConverter" << "Invalid call - one way only";
        QTest::newRow("text width") << "TextToActualWidhtConverter" << "Invalid call - one way only";
        QTest::newRow("brush") << "StringToSolidColorBrushConverter" << "";
        QTest::newRow("stream") << "StreamToImageSourceConverter" << "";
        QTest::newRow("thumbnail") << "ThumbnailConverter" << "";
    }
    void oneWayConverters()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        std::unique_ptr<ValueConverter> c;
        // The names must match those in the table. Any other name ends up at ThumbnailConverter,
        // so a new row needs its own branch here.
        if (name == QLatin1String("InvertVisibilityConverter")) c = std::make_unique<InvertVisibilityConverter>();
        else if (name == QLatin1String("CounterToFontSizeConverter")) c = std::make_unique<CounterToFontSizeConverter>();
        else if (name == QLatin1String("TextToActualWidhtConverter")) c = std::make_unique<TextToActualWidhtConverter>();
        else if (name == QLatin1String("StringToSolidColorBrushConverter")) c = std::make_unique<StringToSolidColorBrushConverter>();
        else if (name == QLatin1String("StreamToImageSourceConverter")) c = std::make_unique<StreamToImageSourceConverter>();
        else c = std::make_unique<ThumbnailConverter>();
        try {
            c->ConvertBack(QVariant(1), QMetaType(), {}, {});
            QFAIL("ConvertBack was accepted");
        } catch (const ConverterError &e) {
            if (message.isEmpty())
                QCOMPARE(e.kind(), ConverterError::Kind::NotImplemented);
            else
                QCOMPARE(e.message(), message);
        }
        // From a binding the refusal must not escape as a C++ exception.
        QVERIFY(!c->convertBack(QVariant(1)).isValid());
    }

    // Here the value is converted to a bool, so 5, 0.5 and "True" all count as true, and a missing
    // value as false. Any parameter that is present inverts, whatever it says: false with the
    // parameter false gives Visible. That differs from BoolToVisibilityConverter, where the
    // parameter must read as true. A value that cannot become a bool is handed back unchanged and
    // logged.
    void boolNumToVisibility_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("parameter");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<bool>("logged");
        QTest::newRow("0") << QVariant(0) << QVariant() << vis(Visibility::Collapsed) << false;
        QTest::newRow("5") << QVariant(5) << QVariant() << vis(Visibility::Visible) << false;
        QTest::newRow("5 with parameter") << QVariant(5) << QVariant(QStringLiteral("x")) << vis(Visibility::Collapsed) << false;
        QTest::newRow("false with parameter false") << QVariant(false) << QVariant(false) << vis(Visibility::Visible) << false;
        QTest::newRow("true") << QVariant(true) << QVariant() << vis(Visibility::Visible) << false;
        QTest::newRow("long 0") << QVariant(qint64(0)) << QVariant() << vis(Visibility::Collapsed) << false;
        // Visible shows that the fraction is not cut down to 0 before the test for zero.
        QTest::newRow("double 0.5") << QVariant(0.5) << QVariant() << vis(Visibility::Visible) << false;
        QTest::newRow("text True") << QVariant(QStringLiteral("True")) << QVariant() << vis(Visibility::Visible) << false;
        QTest::newRow("nothing") << QVariant() << QVariant() << vis(Visibility::Collapsed) << false;
        QTest::newRow("text not boolean") << QVariant(QStringLiteral("abc")) << QVariant() << QVariant(QStringLiteral("abc")) << true;
        QTest::newRow("a point") << QVariant(QPointF(1, 2)) << QVariant() << QVariant(QPointF(1, 2)) << true;
    }
    void boolNumToVisibility()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, parameter);
        QFETCH(QVariant, expected);
        QFETCH(bool, logged);
        BoolNumToVisibilityConverter c;
        QVERIFY(sameVariant(c.Convert(value, kVis, parameter, {}), expected));
        // This converter does not throw on the way back; it returns an invalid variant.
        QVERIFY(!c.ConvertBack(vis(Visibility::Visible), {}, {}, {}).isValid());
        if (logged)
            QTRY_VERIFY(logText().contains(QLatin1String("BoolNumToVisibilityConverter.Convert")));
        else
            QVERIFY(!logText().contains(QLatin1String("BoolNumToVisibilityConverter.Convert")));
    }

    // A numeric parameter decides the width by itself, so "120" gives 120.0 for true and false
    // alike. Without one, true gives NaN for automatic width and false gives 0. A value that is no
    // bool gives 0 as well, even the text "true".
    void boolToWidth_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("parameter");
        QTest::addColumn<double>("expected"); // NaN for automatic
        QTest::newRow("false, 120") << QVariant(false) << QVariant(QStringLiteral("120")) << 120.0;
        QTest::newRow("true, 120") << QVariant(true) << QVariant(QStringLiteral("120")) << 120.0;
        QTest::newRow("true") << QVariant(true) << QVariant() << qQNaN();
        QTest::newRow("false") << QVariant(false) << QVariant() << 0.0;
        QTest::newRow("false, not a number") << QVariant(false) << QVariant(QStringLiteral("wide")) << 0.0;
        QTest::newRow("no boolean") << QVariant(QStringLiteral("true")) << QVariant() << 0.0;
    }
    void boolToWidth()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, parameter);
        QFETCH(double, expected);
        BoolToWidthConverter c;
        QVERIFY(sameVariant(c.Convert(value, QMetaType::fromType<double>(), parameter, {}), QVariant(expected)));
    }

    // A width other than zero reads as true and 0.0 as false. Input that is no double, such as the
    // text "1", gives the int 0 and not false, a difference sameVariant would report.
    void boolToWidthBack()
    {
        BoolToWidthConverter c;
        QVERIFY(sameVariant(c.ConvertBack(QVariant(120.0), {}, {}, {}), QVariant(true)));
        QVERIFY(sameVariant(c.ConvertBack(QVariant(0.0), {}, {}, {}), QVariant(false)));
        QVERIFY(sameVariant(c.ConvertBack(QVariant(QStringLiteral("1")), {}, {}, {}), QVariant(0)));
    }

    // Counters below 100 get size 15.0, and from 100 on 11.0, so 99 and 100 sit on either side of
    // the step. Only an int is measured: the text "150" and a 64-bit 150 both fall back to 15, and
    // that fallback is an int, not a double.
    void counterToFontSize_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("99") << QVariant(99) << QVariant(15.0);
        QTest::newRow("100") << QVariant(100) << QVariant(11.0);
        QTest::newRow("0") << QVariant(0) << QVariant(15.0);
        QTest::newRow("text") << QVariant(QStringLiteral("150")) << QVariant(15);
        QTest::newRow("64-bit") << QVariant(qint64(150)) << QVariant(15);
    }
    void counterToFontSize()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        CounterToFontSizeConverter c;
        QVERIFY(sameVariant(c.Convert(value, QMetaType::fromType<double>(), {}, {}), expected));
    }

    // The text is read as alpha, red, green, blue, two hexadecimal digits each, whereas QColor's
    // constructor takes alpha last: "#80FF0000" is red at alpha 0x80. Input that does not yield
    // eight such digits, or is no text, gives transparent.
    void stringToBrush_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("dark grey") << QVariant(QStringLiteral("#FF1F1F1F")) << QColor(0x1F, 0x1F, 0x1F, 0xFF);
        QTest::newRow("alpha first") << QVariant(QStringLiteral("#80FF0000")) << QColor(0xFF, 0, 0, 0x80);
        QTest::newRow("without #") << QVariant(QStringLiteral("FF00FF00")) << QColor(0, 0xFF, 0, 0xFF);
        // All # signs go, not just a leading one: the rest is FF0000FF, opaque blue.
        QTest::newRow("# inside is dropped") << QVariant(QStringLiteral("#FF#00#00FF")) << QColor(0, 0, 0xFF, 0xFF);
        // Without the # this is FF0000FF12; the trailing 12 is ignored and the colour is again
        // opaque blue.
        QTest::newRow("longer text reads first eight") << QVariant(QStringLiteral("#FF0000FF12")) << QColor(0, 0, 0xFF, 0xFF);
        QTest::newRow("empty") << QVariant(QString()) << QColor(Qt::transparent);
        QTest::newRow("two digits") << QVariant(QStringLiteral("#FF")) << QColor(Qt::transparent);
        QTest::newRow("not hexadecimal") << QVariant(QStringLiteral("#GG1F1F1F")) << QColor(Qt::transparent);
        QTest::newRow("no text") << QVariant(42) << QColor(Qt::transparent);
    }
    void stringToBrush()
    {
        QFETCH(QVariant, value);
        QFETCH(QColor, expected);
        StringToSolidColorBrushConverter c;
        const QVariant out = c.Convert(value, QMetaType::fromType<QColor>(), {}, {});
        // The type is checked by itself because value<QColor>() could convert a text result and
        // hide a wrong type.
        QCOMPARE(out.metaType(), QMetaType::fromType<QColor>());
        QCOMPARE(out.value<QColor>().rgba(), expected.rgba());
    }

    void streamToImage()
    {
        // The sides differ, so a swapped width and height would show in the size check.
        QImage source(7, 3, QImage::Format_ARGB32);
        source.fill(Qt::red);
        QByteArray png;
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        source.save(&out, "PNG");

        StreamToImageSourceConverter c;
        // A second buffer over the same bytes starts reading at 0; the one used for writing stands
        // at its end.
        QBuffer device(&png);
        device.open(QIODevice::ReadOnly);
        // The device travels as a plain QObject pointer, so the converter has to recognise the
        // stream itself. The buffer lives on this function's stack and stays owned by the test.
        const QImage decoded = c.Convert(QVariant::fromValue<QObject *>(&device), {}, {}, {}).value<QImage>();
        QCOMPARE(decoded.size(), QSize(7, 3));
        QVERIFY(logText().isEmpty());

        // Not a stream: an empty picture, nothing logged.
        QVERIFY(c.Convert(QVariant(42), {}, {}, {}).value<QImage>().isNull());
        QVERIFY(logText().isEmpty());

        // A stream that does not decode: logged under the thumbnail source, empty picture.
        QByteArray junk("not a picture");
        // The failing stream has to come last: its log entry would break the two empty-log checks
        // above, which share this environment.
        QBuffer bad(&junk);
        bad.open(QIODevice::ReadOnly);
        QVERIFY(c.Convert(QVariant::fromValue<QObject *>(&bad), {}, {}, {}).value<QImage>().isNull());
        QTRY_VERIFY(logText().contains(QLatin1String("ThumbnailConverter.Convert")));
    }

    // In the unchanged rows the input itself comes back, so url and relative are not looked at.
    // Empty and absent values pass silently, while text that is no address is returned as it was
    // but logged. A relative address stays relative and is not resolved against a server.
    void thumbnail_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("unchanged");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("relative");
        QTest::addColumn<bool>("logged");
        QTest::newRow("relative") << QVariant(QStringLiteral("/images/a.jpg")) << false << "/images/a.jpg" << true << false;
        QTest::newRow("absolute") << QVariant(QStringLiteral("http://example.org/a.jpg")) << false << "http://example.org/a.jpg" << false << false;
        QTest::newRow("address value") << QVariant(QUrl(QStringLiteral("http://example.org/b.png"))) << false << "http://example.org/b.png" << false << false;
        QTest::newRow("empty") << QVariant(QString()) << true << "" << false << false;
        QTest::newRow("absent") << QVariant() << true << "" << false << false;
        QTest::newRow("not an address") << QVariant(QStringLiteral("just words")) << true << "" << false << true;
    }
    void thumbnail()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, unchanged);
        QFETCH(QString, url);
        QFETCH(bool, relative);
        QFETCH(bool, logged);
        // The fractional width is deliberate: 480.6 must become the decode width 481, so cutting
        // it off to 480 would fail. The bounds have to be set before Convert runs.
        WindowBounds::setForTests(QRectF(0, 0, 480.6, 800));
        ThumbnailConverter c;
        const QVariant out = c.Convert(value, {}, {}, {});
        if (unchanged) {
            QVERIFY(sameVariant(out, value));
        } else {
            // Checked first because value<BitmapImageRef>() would quietly give a default object
            // for any other type.
            QVERIFY(out.canConvert<BitmapImageRef>());
            const auto ref = out.value<BitmapImageRef>();
            QCOMPARE(ref.UriSource.toString(), url);
            QCOMPARE(ref.UriSource.isRelative(), relative);
            QCOMPARE(ref.DecodePixelWidth, 481);
            QVERIFY(ref.PhysicalPixels);
        }
        if (logged)
            QTRY_VERIFY(logText().contains(QLatin1String("ThumbnailConverter.Convert")));
        else
            QVERIFY(logText().isEmpty());
    }

    // Widths from real fonts vary between machines, so the first part only checks that text has a
    // width and that longer text is wider. Exact numbers need the replaced measure further down.
    void textWidth()
    {
        TextToActualWidhtConverter c;
        // No value gives a double 0.0, not an invalid variant.
        QVERIFY(sameVariant(c.Convert(QVariant(), {}, {}, {}), QVariant(0.0)));
        const double shortText = c.Convert(QVariant(QStringLiteral("ab")), {}, {}, {}).toDouble();
        const double longText = c.Convert(QVariant(QStringLiteral("abababab")), {}, {}, {}).toDouble();
        QVERIFY(shortText > 0);
        QVERIFY(longText > shortText);
        TextToActualWidhtConverter::setMeasure([](const QString &t) { return t.size() * 10.0; });
        // The number is turned into text before measuring: "12345" has five characters at 10 each,
        // hence 50.0.
        QVERIFY(sameVariant(c.Convert(QVariant(12345), {}, {}, {}), QVariant(50.0)));
        // The measure is set through a static method and would outlive this converter, so an empty
        // function takes the replacement out again.
        TextToActualWidhtConverter::setMeasure({});
    }

private:
    // Held by pointer so that init and cleanup can build and destroy it around each row, while the
    // test object itself lives for the whole run.
    std::unique_ptr<Veltora::Test::TestEnvironment> m_env;
};

// Unlike a guiless main, this creates a GUI application when Qt Gui is part of the build, which
// measuring text with real fonts needs.
QTEST_MAIN(tst_Converters)
#include "tst_Converters.moc"
