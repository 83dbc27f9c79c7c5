// The news and comment readers, entity decoding and the picture variant per screen class.

#include "DataTestUtil.h"
#include "TestEnvironment.h"

#include "data/FeedReaders.h"
#include "data/HtmlEntities.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Veltora;
using namespace Veltora::Data;

namespace {
// JSON written with single quotes, to keep the tables readable.
QByteArray j(const char *text)
{
    // Every single quote is replaced, so the texts passed in can't contain an apostrophe of their
    // own. It also works on fragments, which the tables join into whole pages.
    return QByteArray(text).replace('\'', '"');
}

// Builds one news entry. The pid goes into both places marked %1, so the title differs per entry.
// The extra text is put right before the closing brace and must therefore begin with a comma.
QByteArray post(const QString &pid, const QString &extra = QString())
{
    return QString::fromUtf8(j("{'pid':'%1','name':'Статья %1','description':'<p>Текст</p>','cats':'Категории: Новости','infavs':'0'%2}"))
        .arg(pid, extra)
        .toUtf8();
}

// Every variant has its own address, so a test can tell from the name alone which one was chosen.
Attachments fullAttachment()
{
    Attachments a;
    a.url = QStringLiteral("full.jpg");
    a.width = 1600;
    a.height = 1000;
    a.turl = QStringLiteral("t.jpg");
    a.twidth = 150;
    a.theight = 94;
    a.murl = QStringLiteral("m.jpg");
    a.mwidth = 480;
    a.mheight = 300;
    a.lurl = QStringLiteral("l.jpg");
    a.lwidth = 800;
    a.lheight = 500;
    a.xlurl = QStringLiteral("xl.jpg");
    a.xlwidth = 1280;
    a.xlheight = 800;
    return a;
}
} // namespace

class FeedReadersTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_env = std::make_unique<Test::TestEnvironment>(); }
    void cleanup()
    {
        // The resolution lives in a global object that outlasts the test. Tests that don't set a
        // screen count on the unset size, so it's put back here.
        AppGlobals::Current().setDeviceResolution(QSizeF(0, 0));
        m_env.reset();
    }

    // "readable" separates a page that can't be read, which gives no value, from one that was read
    // and holds no news, which gives an empty list.
    void newsPage_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QStringList>("pids");
        const QByteArray three = "[" + post("1") + "," + post("2") + "," + post("3") + "]";
        QTest::newRow("valid page") << QByteArray(j("{'success':1,'products':") + three + "}") << true << QStringList{"1", "2", "3"};
        // The entries are there but must not be used: unless success is 1, the page counts as
        // empty, and a missing success is treated the same way.
        QTest::newRow("success 0") << QByteArray(j("{'success':0,'products':") + three + "}") << true << QStringList();
        QTest::newRow("success missing") << QByteArray(j("{'products':") + three + "}") << true << QStringList();
        QTest::newRow("empty products") << QByteArray(j("{'success':1,'products':[]}")) << true << QStringList();
        QTest::newRow("no products") << QByteArray(j("{'success':1}")) << true << QStringList();
        // The products come before the success value, so the reader can't rely on knowing it
        // first. The success value is also accepted as the text '1'.
        QTest::newRow("keys in other order, unknown keys")
            << QByteArray(j("{'extra':true,'products':[") + post("9", j(",'zzz':1")) + j("],'success':'1'}")) << true << QStringList{"9"};
        QTest::newRow("not json") << QByteArray("<html>oops</html>") << false << QStringList();
        QTest::newRow("success not a number") << QByteArray(j("{'success':'yes','products':[]}")) << false << QStringList();
        // The first entry is complete, yet nothing of it is returned: a page that breaks off is
        // unreadable as a whole.
        QTest::newRow("truncated") << QByteArray(j("{'success':1,'products':[") + post("1")) << false << QStringList();
    }

    void newsPage()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        QFETCH(QStringList, pids);
        NewsReader reader;
        const auto items = reader.LoadFeed(json);
        // Checked before the list is used; in the unreadable rows there is nothing to look into,
        // so the test ends there.
        QCOMPARE(items.has_value(), readable);
        if (!readable)
            return;
        QStringList got;
        for (const auto &n : *items)
            got << n->PID();
        QCOMPARE(got, pids);
    }

    void newsFields()
    {
        // Content is escaped markup, and cnum is a number while fnum is text, so both forms of a
        // count are covered in one record.
        const QByteArray json = j("{'success':1,'products':[{'pid':'5','permalink':'http://x/5','name':'Имя','userid':'7', 'username':'Автор','useravatar':'a.png','userphone':'Lumia','description':'&lt;p&gt;A &amp; B&lt;/p&gt;', 'teaser':'Кратко','image':'i.jpg','cnum':12,'fnum':'3','day':'27','month':'дек','date':'Опубликовано 1', 'cats':'Категории: X','infavs':'1','summary':'ignored','attachments':[{'url':'u.jpg','width':10,'height':20}]}]}");
        NewsReader reader;
        const auto items = reader.LoadFeed(json);
        QVERIFY(items && items->size() == 1);
        const auto &n = items->first();
        QCOMPARE(n->PermaLink(), QStringLiteral("http://x/5"));
        QCOMPARE(n->Title(), QStringLiteral("Имя"));
        QCOMPARE(n->Summary(), QStringLiteral(""));
        // The comparison above treats null and empty as equal, so this line is what shows that the
        // summary is an empty text and not an absent one. The value from the page is not taken
        // over.
        QVERIFY(!n->Summary().isNull());
        QCOMPARE(n->Content(), QStringLiteral("<p>A & B</p>"));
        // The number 12 in the page arrives as text, as do counts that were already written as
        // text.
        QCOMPARE(n->ComNumber(), QStringLiteral("12"));
        QCOMPARE(n->FavNumber(), QStringLiteral("3"));
        QCOMPARE(n->InFavs(), QStringLiteral("1"));
        QCOMPARE(n->UserID(), QStringLiteral("7"));
        QCOMPARE(n->UserName(), QStringLiteral("Автор"));
        QCOMPARE(n->UserAvatar(), QStringLiteral("a.png"));
        QCOMPARE(n->UserPhone(), QStringLiteral("Lumia"));
        QCOMPARE(n->ImageUrl(), QStringLiteral("i.jpg"));
        QCOMPARE(n->PDay(), QStringLiteral("27"));
        QCOMPARE(n->PMonth(), QStringLiteral("дек"));
        // The word before the date is cut off, leaving "1". The similar prefix of the categories
        // stays in place, as the next check shows.
        QCOMPARE(n->Date(), QStringLiteral("1"));
        QCOMPARE(n->Cats(), QStringLiteral("Категории: X"));
        QCOMPARE(n->Photos().size(), 1);
        // This attachment has only the full picture, so its address also serves as the preview.
        QCOMPARE(n->Photos().first().turl, QStringLiteral("u.jpg"));
        // The attachment of the page ends up in Photos; the Attachments property stays empty.
        QVERIFY(n->Attachments().isEmpty());
    }

    void entities_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("markup") << "&lt;b&gt;x&lt;/b&gt;" << "<b>x</b>";
        QTest::newRow("amp") << "A &amp; B" << "A & B";
        // The result of one replacement isn't looked at again. A second pass would turn the text
        // into "<" and change what the author wrote as literal text.
        QTest::newRow("amp not decoded twice") << "&amp;lt;" << "&lt;";
        QTest::newRow("nbsp and mdash") << "a&nbsp;b &mdash; c" << QStringLiteral("a\u00A0b \u2014 c");
        QTest::newRow("quotes") << "&quot;x&quot; &apos;y&apos; &laquo;z&raquo;" << QStringLiteral("\"x\" 'y' \u00ABz\u00BB");
        QTest::newRow("decimal") << "&#1055;&#1088;" << QStringLiteral("Пр");
        QTest::newRow("hex") << "&#x41;&#X42;" << "AB";
        // 128512 is hex 1F600, beyond FFFF, so it takes two UTF-16 units in a QString.
        QTest::newRow("beyond the plane") << "&#128512;" << QString::fromUcs4(U"\U0001F600");
        // A name needs its closing semicolon: "&nbsp" without one stays as it is, just like an
        // unknown name.
        QTest::newRow("unknown name kept") << "&foo; &nbsp" << "&foo; &nbsp";
        QTest::newRow("case matters") << "&AMP; &Eacute;" << QStringLiteral("&AMP; \u00C9");
        // These can't be characters: no digits at all, zero, half of a surrogate pair, and
        // 1114112, which is hex 110000, one past the last code point 10FFFF. The text is kept, not
        // dropped.
        QTest::newRow("bad numbers kept") << "&#xZZ; &#; &#0; &#xD800; &#1114112;" << "&#xZZ; &#; &#0; &#xD800; &#1114112;";
        QTest::newRow("lone ampersand") << "Tom & Jerry" << "Tom & Jerry";
        QTest::newRow("plain") << QStringLiteral("Текст без ссылок") << QStringLiteral("Текст без ссылок");
    }

    void entities()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(decodeHtmlEntities(in), out);
    }

    // Null in gives null out, and empty stays empty. The table above can't show it, because
    // comparing two strings treats null and empty as equal.
    void absentStaysAbsent()
    {
        QVERIFY(decodeHtmlEntities(QString()).isNull());
        QVERIFY(!decodeHtmlEntities(QStringLiteral("")).isNull());
    }

    void commentsPage_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("count");
        // Unlike the success value of a news page, csuccess 0 doesn't hide the entries.
        QTest::newRow("two comments, csuccess 0") << QByteArray(j("{'csuccess':0,'comments':[{'cid':'1'},{'cid':'2'}]}")) << true << 2;
        QTest::newRow("empty") << QByteArray(j("{'csuccess':1,'comments':[]}")) << true << 0;
        // A missing or null list makes the page unreadable here, while a news page without
        // products reads as empty.
        QTest::newRow("no comments key") << QByteArray(j("{'csuccess':1}")) << false << 0;
        QTest::newRow("comments null") << QByteArray(j("{'comments':null}")) << false << 0;
        // One entry with a bad level makes the whole page unreadable; it isn't skipped.
        QTest::newRow("level not a number") << QByteArray(j("{'comments':[{'cid':'1','clevel':'x'}]}")) << false << 0;
        QTest::newRow("not json") << QByteArray("oops") << false << 0;
    }

    void commentsPage()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        QFETCH(int, count);
        CommentsReader reader;
        const auto items = reader.LoadFeed(json);
        QCOMPARE(items.has_value(), readable);
        if (readable)
            QCOMPARE(items->size(), count);
    }

    void commentFields_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("parent"); // null: absent
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("rating");
        // A parent of '0' means there is none and reads as null, the same as a missing key, so
        // callers have one case to test for.
        QTest::newRow("parent 0") << QByteArray(j("{'cparent':'0','clevel':0,'crating':-2}")) << QString() << 0 << -2;
        // The level is accepted as text as well as a number.
        QTest::newRow("parent missing") << QByteArray(j("{'clevel':'2','crating':3}")) << QString() << 2 << 3;
        QTest::newRow("parent 17") << QByteArray(j("{'cparent':'17','clevel':1}")) << QStringLiteral("17") << 1 << 0;
    }

    void commentFields()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, parent);
        QFETCH(int, level);
        QFETCH(int, rating);
        CommentsReader reader;
        const auto items = reader.LoadFeed(j("{'comments':[") + entry + "]}");
        QVERIFY(items && items->size() == 1);
        const auto &c = items->first();
        // Needed beside the next line, since that one would also pass for an empty parent where an
        // absent one is expected.
        QCOMPARE(c->ComParent().isNull(), parent.isNull());
        QCOMPARE(c->ComParent(), parent);
        QCOMPARE(c->ComLevel(), level);
        QCOMPARE(c->CR(), rating);
    }

    void commentAllFields()
    {
        const QByteArray json = j("{'comments':[{'uid':'7','cid':'9','pid':'5','ptitle':'Статья','cauthor':'Автор', 'ccontent':'&lt;i&gt;Привет&lt;/i&gt;','cdate':'сегодня','cavatar':'a.png','itemtype':'post','clevel':1, 'crating':2,'cvoted':1,'creported':1,'ce':1,'cphone':'Lumia','stat':'unread'}]}");
        CommentsReader reader;
        const auto items = reader.LoadFeed(json);
        QVERIFY(items && items->size() == 1);
        const auto &c = items->first();
        QCOMPARE(c->UserID(), QStringLiteral("7"));
        QCOMPARE(c->ComID(), QStringLiteral("9"));
        QCOMPARE(c->PostID(), QStringLiteral("5"));
        QCOMPARE(c->PostTitle(), QStringLiteral("Статья"));
        QCOMPARE(c->ComAuthor(), QStringLiteral("Автор"));
        QCOMPARE(c->ComContent(), QStringLiteral("<i>Привет</i>"));
        QCOMPARE(c->ComDate(), QStringLiteral("сегодня"));
        QCOMPARE(c->ComAvatar(), QStringLiteral("a.png"));
        QCOMPARE(c->ItemType(), QStringLiteral("post"));
        // The text form of the rating carries a plus sign for positive values: 2 becomes "+2".
        QCOMPARE(c->ComRating(), QStringLiteral("+2"));
        QCOMPARE(c->ComVoted(), 1);
        QCOMPARE(c->ComReported(), 1);
        QCOMPARE(c->ComCanEdit(), 1);
        QCOMPARE(c->ComPhone(), QStringLiteral("Lumia"));
        QCOMPARE(c->Status(), QStringLiteral("unread"));
        // The page has no keys for these last three, so they keep the defaults of a new record.
        QVERIFY(c->ComChild().isNull());
        QCOMPARE(c->ComPage(), 0);
        QVERIFY(c->Photos().isEmpty());
    }

    // The readers fill their records without announcing; what changes afterwards is announced.
    void readRecordsAnnounceLaterChanges()
    {
        // The lists are kept in named variables because the references taken below point into
        // their records.
        const auto news = NewsReader().LoadFeed(j("{'success':1,'products':[") + post("1") + "]}");
        const auto comments = CommentsReader().LoadFeed(j("{'comments':[{'cid':'9','stat':'read'}]}"));
        QVERIFY(news && news->size() == 1 && comments && comments->size() == 1);
        NewsSchema &n = *news->first();
        CommentsSchema &c = *comments->first();
        // The spies are attached after reading, so they count only what the two setters below
        // cause.
        QSignalSpy newsNames(&n, &BindableBase::PropertyChanged);
        QSignalSpy titleChanged(&n, &NewsSchema::TitleChanged);
        QSignalSpy commentNames(&c, &BindableBase::PropertyChanged);
        QSignalSpy backColorChanged(&c, &CommentsSchema::BackColorChanged);
        n.setTitle(QStringLiteral("Другой заголовок"));
        c.setStatus(QStringLiteral("unread"));
        QCOMPARE(newsNames.count(), 1);
        QCOMPARE(titleChanged.count(), 1);
        QCOMPARE(commentNames.count(), 1);
        // A new status is announced as a change of BackColor and exactly once, so a view bound to
        // the colour is refreshed by setting the status.
        QCOMPARE(commentNames.first().first().toString(), QStringLiteral("BackColor"));
        QCOMPARE(backColorChanged.count(), 1);
    }

    void pictureVariant_data()
    {
        QTest::addColumn<QSizeF>("screen");
        QTest::addColumn<QString>("preview");
        QTest::newRow("480x800 medium") << QSizeF(480, 800) << "m.jpg";
        QTest::newRow("540x960 medium") << QSizeF(540, 960) << "m.jpg";
        QTest::newRow("768x1280 large") << QSizeF(768, 1280) << "l.jpg";
        QTest::newRow("720x1280 large") << QSizeF(720, 1280) << "l.jpg";
        QTest::newRow("1080x1920 extra large") << QSizeF(1080, 1920) << "xl.jpg";
        // The extra large size turned on its side matches no class: width and height are compared
        // in this order, and whatever isn't known gets the medium picture.
        QTest::newRow("other size medium") << QSizeF(1920, 1080) << "m.jpg";
        QTest::newRow("unset medium") << QSizeF(0, 0) << "m.jpg";
    }

    void pictureVariant()
    {
        QFETCH(QSizeF, screen);
        QFETCH(QString, preview);
        // The screen is read when the photos are made, so it has to be set first. Photos made
        // earlier aren't updated by a later change.
        AppGlobals::Current().setDeviceResolution(screen);
        const auto photos = AttachmentsHelper::GetPhotos(QList<Attachments>{fullAttachment()});
        QCOMPARE(photos.size(), 1);
        // The screen affects only the preview; the address and size of the full picture stay the
        // same in every row.
        QCOMPARE(photos.first().url, QStringLiteral("full.jpg"));
        QCOMPARE(photos.first().width, 1600);
        QCOMPARE(photos.first().turl, preview);
    }

    // No screen is set here, so the medium variant is the one chosen, and only its fields need to
    // be spoiled. Each row breaks one of them and leaves the rest usable.
    void unusableVariantKeepsTheFullPicture_data()
    {
        QTest::addColumn<QString>("murl");
        QTest::addColumn<int>("mwidth");
        QTest::addColumn<int>("mheight");
        QTest::newRow("height 0") << "m.jpg" << 300 << 0;
        QTest::newRow("width 0") << "m.jpg" << 0 << 300;
        QTest::newRow("no address") << QString() << 300 << 200;
        QTest::newRow("empty address") << "" << 300 << 200;
    }

    void unusableVariantKeepsTheFullPicture()
    {
        QFETCH(QString, murl);
        QFETCH(int, mwidth);
        QFETCH(int, mheight);
        Attachments a = fullAttachment();
        a.murl = murl;
        a.mwidth = mwidth;
        a.mheight = mheight;
        const auto photos = AttachmentsHelper::GetPhotos(QList<Attachments>{a});
        QCOMPARE(photos.first().turl, QStringLiteral("full.jpg"));
        // The size falls back together with the address. Otherwise the full picture would be shown
        // with the measures of the variant, for example 300 by 0 in the first row.
        QCOMPARE(photos.first().twidth, 1600);
        QCOMPARE(photos.first().theight, 1000);
    }

    void noAttachmentsGiveAnEmptyList()
    {
        // An absent list and an empty one give the same empty result, so callers need no check
        // before asking.
        QVERIFY(AttachmentsHelper::GetPhotos(std::nullopt).isEmpty());
        QVERIFY(AttachmentsHelper::GetPhotos(QList<Attachments>{}).isEmpty());
    }

private:
    // Made anew before each row and released in cleanup(), after the resolution is reset.
    std::unique_ptr<Test::TestEnvironment> m_env;
};

QTEST_MAIN(FeedReadersTest)
#include "tst_FeedReaders.moc"
