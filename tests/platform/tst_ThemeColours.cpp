// The theme's colours without a window: the contrast arithmetic, and every pair of a text colour
// and what it is read on, in both themes, against the accessibility guidelines' 4.5:1.
#include "platform/Theme.h"

#include <QGuiApplication>
#include <QTest>

using namespace Veltora::Platform;

// QFETCH and addColumn carry their values through QVariant, so the enum must be known to the
// meta-type system before any column can hold it.
Q_DECLARE_METATYPE(ElementTheme)

namespace {

// Theme is one shared instance, so a request made in one row would still be in force in the next.
// The destructor takes it back even when a failed QVERIFY or QCOMPARE returns early. It goes back
// to Default, not to what was requested before, so an inner scope would end the outer one's theme
// too.
struct ThemeScope
{
    explicit ThemeScope(ElementTheme theme) { Theme::instance().setRequestedTheme(theme); }
    ~ThemeScope() { Theme::instance().setRequestedTheme(ElementTheme::Default); }
};

QString describe(const QColor &a, const QColor &b)
{
    // The two names go in with one arg call, so %1 and %2 are filled in a single pass and the
    // ratio takes %3. The names include alpha, which shows at once when a translucent colour was
    // compared by mistake.
    return QStringLiteral("%1 on %2: %3").arg(a.name(QColor::HexArgb), b.name(QColor::HexArgb)).arg(Theme::ContrastRatio(a, b));
}

} // namespace

class tst_ThemeColours : public QObject
{
    Q_OBJECT

private slots:
    void contrastRatio_data()
    {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("ratio");
        // The highest ratio there is: (1 + 0.05) / (0 + 0.05) = 21.
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("either order") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
        // Equal luminances cancel out, which makes 1 the lowest ratio.
        QTest::newRow("a colour on itself") << QColor(0x33, 0x66, 0x99) << QColor(0x33, 0x66, 0x99) << 1.0;
        // The greys either side of the 4.5:1 line on white.
        QTest::newRow("#767676 on white") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
        QTest::newRow("#777777 on white") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
        QTest::newRow("the default accent on white") << QColor(0x00, 0x50, 0xef) << QColor(Qt::white) << 6.19;
        // The ratios of one colour against white and against black multiply to 21, here 6.19 ×
        // 3.39 up to rounding. A colour that reads well on one can therefore fail on the other,
        // which the link colour has to deal with below.
        QTest::newRow("the default accent on black") << QColor(0x00, 0x50, 0xef) << QColor(Qt::black) << 3.39;
        QTest::newRow("pure red on white") << QColor(Qt::red) << QColor(Qt::white) << 4.0;
    }
    void contrastRatio()
    {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, ratio);
        // The expected ratios are rounded to two decimals, so a hundredth is allowed. That is
        // still fine enough to tell 4.48 from 4.54, the pair on either side of the limit.
        QVERIFY2(qAbs(Theme::ContrastRatio(a, b) - ratio) < 0.01, qPrintable(describe(a, b)));
    }

    void over_data()
    {
        QTest::addColumn<QColor>("top");
        QTest::addColumn<QColor>("below");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<QColor>("seen");
        QTest::newRow("opaque hides what is below") << QColor(Qt::red) << QColor(Qt::white) << 1.0 << QColor(Qt::red);
        QTest::newRow("invisible shows what is below") << QColor(Qt::red) << QColor(Qt::white) << 0.0 << QColor(Qt::white);
        // An alpha of 128 lets 127/255 of the white through: 255 × 127/255 = 127.
        QTest::newRow("half black over white") << QColor(0, 0, 0, 128) << QColor(Qt::white) << 1.0 << QColor(127, 127, 127);
        // 255 × 0.5 is 127.5, which may round either way; the one step allowed in over() covers
        // both.
        QTest::newRow("opacity multiplies alpha") << QColor(Qt::black) << QColor(Qt::white) << 0.5 << QColor(128, 128, 128);
        // 102 is 255 × 0.4, so two fifths of each channel of white remain under the scrim.
        QTest::newRow("the scrim over white") << Theme::ScrimColor() << QColor(Qt::white) << 1.0 << QColor(102, 102, 102);
    }
    void over()
    {
        QFETCH(QColor, top);
        QFETCH(QColor, below);
        QFETCH(double, opacity);
        QFETCH(QColor, seen);
        const QColor got = Theme::Over(top, below, opacity);
        // Each channel may be one step off through rounding. Alpha must be exactly 255, since
        // anything laid over an opaque colour is opaque again.
        QVERIFY2(qAbs(got.red() - seen.red()) <= 1 && qAbs(got.green() - seen.green()) <= 1
                     && qAbs(got.blue() - seen.blue()) <= 1 && got.alpha() == 255,
                 qPrintable(got.name(QColor::HexArgb)));
    }

    void effectiveTheme_data()
    {
        QTest::addColumn<ElementTheme>("requested");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << ElementTheme::Light << false;
        QTest::newRow("dark") << ElementTheme::Dark << true;
        // The offscreen platform's palette is a light one.
        QTest::newRow("none asked for: the system's") << ElementTheme::Default << false;
    }
    // EffectiveTheme must resolve to Light or Dark even when Default was requested, so the
    // expected value is built from the dark column and not from the requested one.
    void effectiveTheme()
    {
        QFETCH(ElementTheme, requested);
        QFETCH(bool, dark);
        ThemeScope scope(requested);
        const Theme &theme = Theme::instance();
        QCOMPARE(theme.EffectiveDark(), dark);
        QCOMPARE(theme.EffectiveTheme(), dark ? ElementTheme::Dark : ElementTheme::Light);
        // The Universal style shows exactly the theme the colours below are made for.
        QCOMPARE(theme.UniversalTheme(), dark ? 1 : 0);
        QCOMPARE(theme.BackgroundColor(), dark ? QColor(Qt::black) : QColor(Qt::white));
    }

    // Every text colour on every background it is read on, in both themes.
    void textPairs_data()
    {
        QTest::addColumn<ElementTheme>("theme");
        // Ink and background are indices, not colours: rows are built before any ThemeScope
        // exists, so a colour read here would belong to whatever theme is in force then.
        QTest::addColumn<int>("ink");
        QTest::addColumn<int>("background");
        const char *inks[] = {"text", "secondary text", "link"};
        const char *backgrounds[] = {"page", "surface", "dialog"};
        // Two themes by three inks by three backgrounds give 18 rows. The order of the names must
        // match the choice of ink in textPairs() and the order of TextBackgrounds(), or a failure
        // is reported under the wrong name.
        for (const auto theme : {ElementTheme::Light, ElementTheme::Dark})
            for (int i = 0; i < 3; ++i)
                for (int b = 0; b < 3; ++b)
                    QTest::addRow("%s, %s on %s", theme == ElementTheme::Dark ? "dark" : "light", inks[i], backgrounds[b])
                        << theme << i << b;
    }
    void textPairs()
    {
        QFETCH(ElementTheme, theme);
        QFETCH(int, ink);
        QFETCH(int, background);
        ThemeScope scope(theme);
        const Theme &t = Theme::instance();
        const QColor text = ink == 0 ? t.ForegroundColor() : ink == 1 ? t.SecondaryForegroundColor() : t.LinkColor();
        const QColor below = t.TextBackgrounds().at(background);
        QVERIFY2(Theme::ContrastRatio(text, below) >= Theme::MinimumTextContrast, qPrintable(describe(text, below)));
    }

    // Pins the order as well as the contents of the list, because textPairs() picks from it by
    // position. The parentheses keep the commas in the braces from being read as further macro
    // arguments.
    void textBackgroundsAreTheThemes()
    {
        for (const auto theme : {ElementTheme::Light, ElementTheme::Dark}) {
            ThemeScope scope(theme);
            const Theme &t = Theme::instance();
            QCOMPARE(t.TextBackgrounds(), (QList<QColor>{t.BackgroundColor(), t.SurfaceColor(), t.DialogColor()}));
        }
    }

    // The link keeps the accent where the accent reads, and moves towards the text colour where not.
    void linkColour_data()
    {
        QTest::addColumn<ElementTheme>("theme");
        QTest::addColumn<QColor>("accent");
        QTest::addColumn<bool>("accentKept");
        // Blue has 6.19 on white but 3.39 on black, so it is kept in the light theme alone. Yellow
        // is the reverse, about 1.7 on white and 12.2 on black. Dark red has about 2.1 on black
        // and has to change there.
        const QColor blue(0x00, 0x50, 0xef), yellow(0xff, 0xb9, 0x00), darkRed(0x8b, 0x00, 0x00);
        QTest::newRow("light, default accent") << ElementTheme::Light << blue << true;
        QTest::newRow("dark, default accent") << ElementTheme::Dark << blue << false;
        QTest::newRow("light, yellow accent") << ElementTheme::Light << yellow << false;
        QTest::newRow("dark, yellow accent") << ElementTheme::Dark << yellow << true;
        QTest::newRow("dark, dark red accent") << ElementTheme::Dark << darkRed << false;
    }
    void linkColour()
    {
        QFETCH(ElementTheme, theme);
        QFETCH(QColor, accent);
        QFETCH(bool, accentKept);
        ThemeScope scope(theme);
        Theme &t = Theme::instance();
        // ThemeScope does not cover the accent, so it is put back by hand. This happens before the
        // first check, as a failing one returns from the function and would leave the row's accent
        // to the tests after it.
        const QColor before = t.AccentColor();
        t.setAccentColor(accent);
        const QColor link = t.LinkColor();
        t.setAccentColor(before);
        QCOMPARE(link == accent, accentKept);
        // One link colour serves all three backgrounds, so it has to reach the minimum on each,
        // not just on the page.
        for (const QColor &below : t.TextBackgrounds())
            QVERIFY2(Theme::ContrastRatio(link, below) >= Theme::MinimumTextContrast, qPrintable(describe(link, below)));
        // Still a colour of the accent's hue, not plain text.
        QVERIFY(link != t.ForegroundColor());
    }

    void textOnTheAccent()
    {
        // Reads the accent in force, which relies on linkColour() having restored it.
        const QColor accent = Theme::instance().AccentColor();
        QVERIFY2(Theme::ContrastRatio(Theme::OnAccentColor(), accent) >= Theme::MinimumTextContrast,
                 qPrintable(describe(Theme::OnAccentColor(), accent)));
    }

    // The scrim darkens whatever page it lies over, in both themes.
    void scrimDarkens_data()
    {
        QTest::addColumn<ElementTheme>("theme");
        QTest::newRow("light") << ElementTheme::Light;
        QTest::newRow("dark") << ElementTheme::Dark;
    }
    void scrimDarkens()
    {
        QFETCH(ElementTheme, theme);
        ThemeScope scope(theme);
        const Theme &t = Theme::instance();
        QList<QColor> pages = t.TextBackgrounds();
        // The accent and the text colour stand for content that is neither page nor dialog but can
        // still lie under the scrim.
        pages << t.AccentColor() << t.ForegroundColor();
        for (const QColor &page : pages) {
            const QColor seen = Theme::Over(Theme::ScrimColor(), page);
            // Black has luminance 0 and cannot get darker, so a strict comparison would fail for
            // it, as on the dark theme's page. There the colour must stay as it is.
            if (Theme::RelativeLuminance(page) > 0)
                QVERIFY2(Theme::RelativeLuminance(seen) < Theme::RelativeLuminance(page), qPrintable(page.name()));
            else
                QCOMPARE(seen.name(), page.name());
        }
    }

    // The viewer's labels over its bar, at the bar's opacity, over the lightest and darkest pictures.
    void viewerLabels_data()
    {
        QTest::addColumn<double>("opacity");
        QTest::addColumn<QColor>("picture");
        // At 1.0 the bar hides the picture. At 0.9 a tenth shows through, so a white picture adds
        // 25.5 to each channel of the bar.
        for (const double opacity : {0.9, 1.0})
            for (const QColor &picture : {QColor(Qt::white), QColor(Qt::black), QColor(0x80, 0x80, 0x80), QColor(Qt::yellow)})
                QTest::addRow("opacity %.1f over %s", opacity, qPrintable(picture.name())) << opacity << picture;
    }
    void viewerLabels()
    {
        QFETCH(double, opacity);
        QFETCH(QColor, picture);
        // Each part of the bar is drawn at the bar's opacity: the bar over the picture, the label over both.
        const QColor bar = Theme::Over(Theme::ViewerBarColor(), picture, opacity);
        // The label mixes with the bar as already composed, and is compared with that same colour.
        // At 0.9 it takes on a tenth of the bar, so its contrast is lower than that of the two
        // plain colours.
        const QColor label = Theme::Over(Theme::ViewerForegroundColor(), bar, opacity);
        QVERIFY2(Theme::ContrastRatio(label, bar) >= Theme::MinimumTextContrast, qPrintable(describe(label, bar)));
    }
};

// A GUI application is needed because the Default row takes its theme from the platform's palette,
// and that row expects a light one.
QTEST_MAIN(tst_ThemeColours)
#include "tst_ThemeColours.moc"
