// The bindable base and the article and comment view records: set-if-different, the
// names the notifications carry, and the computed display values.

#include "DataTestUtil.h"
#include "TestEnvironment.h"

#include "data/ShellServices.h"
#include "data/UserSettings.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>

using namespace Veltora;
using namespace Veltora::Data;

namespace {
// Returns the first argument of each recorded emission, in order of arrival. For PropertyChanged
// that argument is the property name, so comparing the whole list checks both which names were
// raised and how often.
QStringList names(const QSignalSpy &spy)
{
    QStringList out;
    for (const auto &args : spy)
        out << args.first().toString();
    return out;
}
} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot of the same name, which then runs once per row. init and cleanup surround every row, so
// a row must set up all it needs and cannot rely on an earlier one.
class ViewRecordsTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_env = std::make_unique<Test::TestEnvironment>(); }
    // Runs after a failed row too, so the providers and the signed-in user, which live outside the
    // records, do not leak into the next row. The environment goes last, after the calls that undo
    // the state set up while it existed.
    void cleanup()
    {
        ShellServices::resetForTests();
        Test::signOut();
        m_env.reset();
    }

    void setIfDifferent_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("raised");
        QTest::newRow("same text") << QStringLiteral("Заголовок") << QStringLiteral("Заголовок") << false;
        QTest::newRow("other text") << QStringLiteral("Заголовок") << QStringLiteral("Другой") << true;
        QTest::newRow("absent to absent") << QString() << QString() << false;
        // QString treats a null and an empty string as equal under ==, so this row holds only if
        // the setter also tells null from empty. A plain == in the setter would raise nothing
        // here.
        QTest::newRow("absent to empty") << QString() << QStringLiteral("") << true;
    }

    void setIfDifferent()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, raised);
        NewsSchema n;
        n.setTitle(before);
        // Both spies attach after the first setTitle, so the notification for the starting value
        // is not counted.
        QSignalSpy spy(&n, &BindableBase::PropertyChanged);
        QSignalSpy qmlSpy(&n, &NewsSchema::TitleChanged);
        n.setTitle(after);
        // A real change must raise the general signal once with the name Title and the property's
        // own signal once; an equal value must raise neither.
        QCOMPARE(names(spy), raised ? QStringList{QStringLiteral("Title")} : QStringList());
        QCOMPARE(qmlSpy.count(), raised ? 1 : 0);
    }

    // Three setters announce the computed value they feed, not themselves.
    void notificationNames_data()
    {
        QTest::addColumn<QString>("property");
        // A QVariant column lets one test body write text and number properties alike.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("raised");
        // The third column is the name expected in the notification. Writing Status must report
        // BackColor, because the colour is computed from the status.
        QTest::newRow("Status") << "Status" << QVariant(QStringLiteral("unread")) << "BackColor";
        QTest::newRow("CR") << "CR" << QVariant(5) << "ComRating";
        QTest::newRow("ComChild") << "ComChild" << QVariant(QStringLiteral("17")) << "childOp";
        QTest::newRow("ComLevel") << "ComLevel" << QVariant(2) << "ComLevel";
        QTest::newRow("ComVoted") << "ComVoted" << QVariant(1) << "ComVoted";
        QTest::newRow("ItemType") << "ItemType" << QVariant(QStringLiteral("post")) << "ItemType";
    }

    void notificationNames()
    {
        QFETCH(QString, property);
        QFETCH(QVariant, value);
        QFETCH(QString, raised);
        CommentsSchema c;
        QSignalSpy spy(&c, &BindableBase::PropertyChanged);
        // Writes through the meta-object, by name. setProperty returns false when the class
        // declares no such property, so a misspelt row fails here instead of passing quietly.
        QVERIFY(c.setProperty(property.toLatin1().constData(), value));
        // The list must hold exactly one name, so a setter that announced both itself and the
        // computed value would fail.
        QCOMPARE(names(spy), QStringList{raised});
        // And QML sees the change of the computed value.
        const QMetaObject *mo = c.metaObject();
        // An unknown name gives index -1 and an invalid QMetaProperty, which has no notify signal.
        // The check below therefore also fails if the announced name is not a property at all.
        const QMetaProperty shown = mo->property(mo->indexOfProperty(raised.toLatin1().constData()));
        QVERIFY(shown.hasNotifySignal());
    }

    void newsDisplayValues_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("shownDate");
        QTest::addColumn<QString>("cats");
        QTest::addColumn<QString>("subTitle");
        // The leading label is cut and the rest stays as it was: "Категории: Новости, Обзоры"
        // becomes "Новости, Обзоры".
        QTest::newRow("labels removed") << QStringLiteral("Опубликовано 27.12.2026 в 03:04") << QStringLiteral("27.12.2026 в 03:04")
                                        << QStringLiteral("Категории: Новости, Обзоры") << QStringLiteral("Новости, Обзоры");
        QTest::newRow("no labels") << QStringLiteral("27.12.2026") << QStringLiteral("27.12.2026") << QStringLiteral("Новости")
                                   << QStringLiteral("Новости");
        QTest::newRow("absent") << QString() << QStringLiteral("") << QString() << QStringLiteral("");
    }

    void newsDisplayValues()
    {
        QFETCH(QString, date);
        QFETCH(QString, shownDate);
        QFETCH(QString, cats);
        QFETCH(QString, subTitle);
        NewsSchema n;
        n.setDate(date);
        n.setCats(cats);
        QCOMPARE(n.Date(), shownDate);
        // QCOMPARE sees a null and an empty string as equal, so the rule that an absent date reads
        // as empty but not null needs its own check.
        QVERIFY(!n.Date().isNull());
        QCOMPARE(n.SubTitle(), subTitle);
    }

    void imageHeight_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height"); // NaN: automatic
        // Below 600 the height is 9/16 of the width: 480 * 9 / 16 = 270.
        QTest::newRow("narrow") << 480.0 << 270.0;
        QTest::newRow("just below") << 599.0 << 599.0 * 9 / 16;
        // The limit is exclusive: 599 still gets a computed height, while 600 is already
        // automatic.
        QTest::newRow("exactly 600") << 600.0 << qQNaN();
        QTest::newRow("wide") << 1200.0 << qQNaN();
    }

    void imageHeight()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        // The width is captured by value because the provider stays installed after this function
        // returns, until cleanup resets it.
        ShellServices::setWindowWidthProvider([width] { return width; });
        NewsSchema n;
        // NaN is not equal to itself under ==, so the automatic height is recognised with isnan.
        if (std::isnan(height))
            QVERIFY(std::isnan(n.ImageHeight()));
        else
            QCOMPARE(n.ImageHeight(), height);
    }

    void comRating_data()
    {
        QTest::addColumn<int>("cr");
        QTest::addColumn<QString>("text");
        // Only values above zero get a plus sign; zero stands bare and negative numbers keep their
        // own minus.
        QTest::newRow("zero") << 0 << "0";
        QTest::newRow("positive") << 5 << "+5";
        QTest::newRow("one") << 1 << "+1";
        QTest::newRow("negative") << -2 << "-2";
    }

    void comRating()
    {
        QFETCH(int, cr);
        QFETCH(QString, text);
        CommentsSchema c;
        c.setCR(cr);
        QCOMPARE(c.ComRating(), text);
    }

    void backColor_data()
    {
        QTest::addColumn<QVariant>("themeSetting"); // invalid: no setting
        QTest::addColumn<bool>("requestedDark");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("color");
        // In the rows with a stored theme the requested theme says the opposite, so they pass only
        // if the setting wins.
        QTest::newRow("light, unread") << QVariant(QStringLiteral("Light")) << true << "unread" << "#FF8A8A8A";
        QTest::newRow("light, read") << QVariant(QStringLiteral("Light")) << true << "read" << "#FFE6E6E6";
        // A missing status is coloured like a read one.
        QTest::newRow("light, absent") << QVariant(QStringLiteral("Light")) << true << QString() << "#FFE6E6E6";
        QTest::newRow("dark, unread") << QVariant(QStringLiteral("Dark")) << false << "unread" << "#FF121212";
        QTest::newRow("dark, read") << QVariant(QStringLiteral("Dark")) << false << "read" << "#FF1F1F1F";
        // The match is case-sensitive: "light" is not "Light", so the dark colour results even
        // though the requested theme is light.
        QTest::newRow("other name counts as dark") << QVariant(QStringLiteral("light")) << false << "unread" << "#FF121212";
        // Without a setting the requested theme decides.
        QTest::newRow("no setting, light theme") << QVariant() << false << "unread" << "#FF8A8A8A";
        QTest::newRow("no setting, dark theme") << QVariant() << true << "" << "#FF1F1F1F";
    }

    void backColor()
    {
        QFETCH(QVariant, themeSetting);
        QFETCH(bool, requestedDark);
        QFETCH(QString, status);
        QFETCH(QString, color);
        // An invalid variant stands for no stored setting, so the key is removed rather than
        // written.
        if (themeSetting.isValid())
            UserSettings::AddOrUpdateValue(QStringLiteral("Theme"), themeSetting);
        else
            UserSettings::RemoveValue(QStringLiteral("Theme"));
        ShellServices::setRequestedThemeProvider([requestedDark] { return requestedDark; });
        CommentsSchema c;
        c.setStatus(status);
        QCOMPARE(c.BackColor(), color);
    }

    void commentVisibilities_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("itemType");
        QTest::addColumn<int>("canEdit");
        QTest::addColumn<Visibility>("rep");
        QTest::addColumn<Visibility>("com");
        QTest::addColumn<Visibility>("post");
        QTest::addColumn<Visibility>("edit");
        // The left margin grows by 7 per level: level 3 gives 21, level 18 gives 126 and level 19
        // gives 133.
        QTest::addColumn<double>("left");
        using V = Visibility;
        QTest::newRow("top comment") << 0 << QString() << 0 << V::Visible << V::Visible << V::Collapsed << V::Collapsed << 0.0;
        QTest::newRow("level 3, editable") << 3 << "" << 1 << V::Visible << V::Visible << V::Collapsed << V::Visible << 21.0;
        // Level 18 is the deepest that still shows repVis; the next row, one level deeper,
        // collapses it.
        QTest::newRow("level 18") << 18 << "comment" << 0 << V::Visible << V::Visible << V::Collapsed << V::Collapsed << 126.0;
        QTest::newRow("level 19") << 19 << "comment" << 0 << V::Collapsed << V::Visible << V::Collapsed << V::Collapsed << 133.0;
        QTest::newRow("level 18, editable") << 18 << "" << 1 << V::Visible << V::Visible << V::Collapsed << V::Visible << 126.0;
        // Too deep to be edited: the form would take no target and the button would do nothing.
        QTest::newRow("level 19, editable") << 19 << "" << 1 << V::Collapsed << V::Visible << V::Collapsed << V::Collapsed << 133.0;
        // The type "post" swaps comVis and postVis. Only this exact spelling does so, as the next
        // row shows with a capital letter.
        QTest::newRow("post") << 0 << "post" << 0 << V::Visible << V::Collapsed << V::Visible << V::Collapsed << 0.0;
        QTest::newRow("Post is not post") << 0 << "Post" << 0 << V::Visible << V::Visible << V::Collapsed << V::Collapsed << 0.0;
        // Any non-zero flag counts as editable, including negative ones.
        QTest::newRow("any edit flag") << 0 << "" << -1 << V::Visible << V::Visible << V::Collapsed << V::Visible << 0.0;
    }

    void commentVisibilities()
    {
        QFETCH(int, level);
        QFETCH(QString, itemType);
        QFETCH(int, canEdit);
        QFETCH(Visibility, rep);
        QFETCH(Visibility, com);
        QFETCH(Visibility, post);
        QFETCH(Visibility, edit);
        QFETCH(double, left);
        // The comment's author is signed in: the server's flag and the depth decide.
        Test::signIn(QStringLiteral("1001"), QStringLiteral("t"), UserType::Customer);
        CommentsSchema c;
        c.setUserID(QStringLiteral("1001"));
        c.setComLevel(level);
        c.setItemType(itemType);
        c.setComCanEdit(canEdit);
        QCOMPARE(c.repVis(), rep);
        QCOMPARE(c.comVis(), com);
        QCOMPARE(c.postVis(), post);
        QCOMPARE(c.caneditVis(), edit);
        // Only the left side depends on the level; top and bottom stay at 6 and right at 0.
        QCOMPARE(c.ComMargin(), (Thickness{left, 6, 0, 6}));
    }

    // The edit command of an editable comment follows who is signed in, also once it is shown.
    void editCommandFollowsTheUser_data()
    {
        QTest::addColumn<int>("who"); // 0 nobody, 1 the author, 2 another customer, 3 a moderator
        QTest::addColumn<Visibility>("visibility");
        QTest::newRow("nobody") << 0 << Visibility::Collapsed;
        QTest::newRow("the author") << 1 << Visibility::Visible;
        QTest::newRow("another customer") << 2 << Visibility::Collapsed;
        QTest::newRow("a moderator") << 3 << Visibility::Visible;
    }

    void editCommandFollowsTheUser()
    {
        QFETCH(int, who);
        QFETCH(Visibility, visibility);
        // Every row starts with the author signed in and the command visible, so what follows is a
        // change from a known state.
        Test::signIn(QStringLiteral("1001"), QStringLiteral("t"), UserType::Customer);
        CommentsSchema c;
        c.setUserID(QStringLiteral("1001"));
        c.setComCanEdit(1);
        QCOMPARE(c.caneditVis(), Visibility::Visible);
        QSignalSpy changed(&c, &CommentsSchema::caneditVisChanged);
        if (who == 0)
            Test::signOut();
        else if (who == 2)
            Test::signIn(QStringLiteral("1002"), QStringLiteral("t"), UserType::Customer);
        else if (who == 3)
            Test::signIn(QStringLiteral("1003"), QStringLiteral("t"), UserType::Moderator);
        else
            Test::signIn(QStringLiteral("1001"), QStringLiteral("t2"), UserType::Customer);
        // One change of user must raise the signal exactly once. That holds in the author row too,
        // where the same user signs in again and the visibility stays the same.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(c.caneditVis(), visibility);
    }

    // childVis and childOp both follow ComChild: collapsed and 0 without a child, visible and 1
    // with one. Empty text counts as no child for childOp.
    void childValues()
    {
        CommentsSchema c;
        QCOMPARE(c.childVis(), Visibility::Collapsed);
        QCOMPARE(c.childOp(), 0.0);
        c.setComChild(QStringLiteral("42"));
        QCOMPARE(c.childVis(), Visibility::Visible);
        QCOMPARE(c.childOp(), 1.0);
        c.setComChild(QStringLiteral(""));
        QCOMPARE(c.childOp(), 0.0);
    }

    void canDelete_data()
    {
        QTest::addColumn<int>("who"); // 0 nobody, 1 customer, 2 moderator
        QTest::addColumn<Visibility>("visibility");
        QTest::newRow("nobody") << 0 << Visibility::Collapsed;
        QTest::newRow("customer") << 1 << Visibility::Collapsed;
        QTest::newRow("moderator") << 2 << Visibility::Visible;
    }

    void canDelete()
    {
        QFETCH(int, who);
        QFETCH(Visibility, visibility);
        if (who == 0)
            Test::signOut();
        else
            Test::signIn(QStringLiteral("1001"), QStringLiteral("t"), who == 2 ? UserType::Moderator : UserType::Customer);
        // No author is set on the comment, so the role of the signed-in user alone makes the
        // difference between the rows.
        CommentsSchema c;
        QCOMPARE(c.canDelete(), visibility);
    }

    // While no id is set, each call to Id() makes a new one, so two reads differ. Code that needs
    // a stable id must set it or keep the first result.
    void idIsFreshUntilSet()
    {
        NewsSchema n;
        const QString a = n.Id();
        const QString b = n.Id();
        QCOMPARE(a.size(), 36);
        QVERIFY(a != b);
        n.setId(QStringLiteral("x"));
        QCOMPARE(n.Id(), QStringLiteral("x"));
        // Setting a null id brings back the generated ones.
        n.setId(QString());
        QCOMPARE(n.Id().size(), 36);
    }

    void fontSizesFollowTheHelper()
    {
        FontHelper::CommentFontSize = 22.667;
        FontHelper::PostFontSize = 18.667;
        CommentsSchema c;
        NewsSchema n;
        QCOMPARE(c.ComFontSize(), 22.667);
        QCOMPARE(n.PostFontSize(), 18.667);
        // The sizes are static members and would otherwise carry over into later tests.
        FontHelper::CommentFontSize = 0;
        FontHelper::PostFontSize = 0;
    }

private:
    // Created in init and destroyed in cleanup, so it is empty between rows.
    std::unique_ptr<Test::TestEnvironment> m_env;
};

// Generates main for this class. The moc file must be included below because a class with Q_OBJECT
// is declared in this source file rather than in a header.
QTEST_MAIN(ViewRecordsTest)
#include "tst_ViewRecords.moc"
