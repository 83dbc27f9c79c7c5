/*
 * Checks how JSON text becomes records and how records are written back: the matching of keys, the
 * conversion of values, the difference between absent, null and empty, and the failure of a whole
 * read on one bad value. Records are described by their meta-properties, either as value gadgets
 * or as QObjects with setters. For the main table, the record type is hidden behind a function
 * that reads text and returns the record written back as JSON, so that one test body serves many
 * types. The other slots look at typed results, lists and the ownership of created objects.
 */
#include "data/JsonReader.h"
#include "data/ServerRecords.h"

#include <QJsonDocument>
#include <QPointer>
#include <QTest>
#include <functional>

using namespace Veltora::Data;

// A record declared outside the data layer, to show that a new gadget needs
// nothing but its declaration (plus one line for an optional list).
namespace TestRecords {
Q_NAMESPACE
enum class Mode { First = 0, Second = 1 };
// This gives the enumerators names at run time, which reading "Second" as a mode depends on.
Q_ENUM_NS(Mode)

struct Inner
{
    // Q_GADGET leaves the access level at private, even in a struct, so the public: below is
    // needed for the members.
    Q_GADGET
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(int size MEMBER size)
public:
    QString label;
    // The default is not zero, so the tests can tell a value that kept its default from one that
    // was reset to 0.
    int size = 7;
    // The defaulted comparison of Outer compares its Inner members and needs this one to exist.
    bool operator==(const Inner &) const = default;
};

// Holds one property of each kind the reader has to handle: nested record, list of records, list
// of text, boolean, floating point, 64-bit integer and enum.
struct Outer
{
    Q_GADGET
    Q_PROPERTY(Inner inner MEMBER inner)
    Q_PROPERTY(QList<Inner> plain MEMBER plain)
    Q_PROPERTY(QStringList words MEMBER words)
    Q_PROPERTY(bool flag MEMBER flag)
    Q_PROPERTY(double ratio MEMBER ratio)
    Q_PROPERTY(qint64 big MEMBER big)
    Q_PROPERTY(TestRecords::Mode mode MEMBER mode)
public:
    Inner inner;
    // This list is not optional, so it cannot tell an absent key from an empty array, unlike the
    // optional lists in the records of the data layer.
    QList<Inner> plain;
    QStringList words;
    bool flag = false;
    double ratio = 0;
    // The table reads 9007199254740993 into this field. That is 2^53 + 1, which a double cannot
    // hold and would round to an even neighbour, so the value must not pass through a double on
    // the way in or out.
    qint64 big = 0;
    Mode mode = Mode::First;
    bool operator==(const Outer &) const = default;
};
// Two keys that differ only in case: one JSON key can feed both.
struct Twins
{
    Q_GADGET
    Q_PROPERTY(QString code MEMBER code)
    Q_PROPERTY(QString Code MEMBER Code)
public:
    QString code;
    QString Code;
    bool operator==(const Twins &) const = default;
};
} // namespace TestRecords

// A view record in the QObject form: notifying setters, a computed property.
class ViewRecord : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Title READ Title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(int ComLevel READ ComLevel WRITE setComLevel NOTIFY changed)
    Q_PROPERTY(Veltora::Data::Json::List<Veltora::Data::Photo> Photos READ Photos WRITE setPhotos NOTIFY changed)
    Q_PROPERTY(QString SubTitle READ SubTitle NOTIFY changed)
    Q_PROPERTY(QObject *Owner READ Owner CONSTANT)
public:
    QString Title() const { return m_title; }
    // The value is stored before the signal is sent, so a handler that reads the title gets the
    // new one.
    void setTitle(const QString &v) { m_title = v; ++writes; emit changed(); }
    int ComLevel() const { return m_level; }
    void setComLevel(int v) { m_level = v; ++writes; emit changed(); }
    Json::List<Photo> Photos() const { return m_photos; }
    void setPhotos(const Json::List<Photo> &v) { m_photos = v; ++writes; emit changed(); }
    // There is no setter, so this property is written to JSON but skipped when reading. It follows
    // from the title: "T" gives "sub:T", and a title that was never set gives null.
    QString SubTitle() const { return m_title.isNull() ? QString() : QStringLiteral("sub:") + m_title; }
    // An object pointer has no JSON form here, and the tests expect this property to be left out
    // when writing.
    QObject *Owner() const { return nullptr; }
    // Counts setter calls, so a test can show that a failed read changed nothing, which comparing
    // values alone could miss.
    int writes = 0;
signals:
    void changed();

private:
    QString m_title;
    int m_level = 0;
    Json::List<Photo> m_photos;
};

namespace {

using Reader = std::function<std::optional<QJsonObject>(const QByteArray &)>;

// Turns a typed read into one signature shared by all records. A failed read stays an empty
// optional; a good one is written back to JSON, so the table checks reading and writing together.
template<class T>
Reader readerFor()
{
    return [](const QByteArray &text) -> std::optional<QJsonObject> {
        auto r = Json::read<T>(text);
        if (!r)
            return std::nullopt;
        return Json::toJson(*r);
    };
}

Reader reader(const QString &record)
{
    static const QHash<QString, Reader> readers = {
        {"Posts", readerFor<Posts>()},
        {"PostObject", readerFor<PostObject>()},
        {"Comments", readerFor<Comments>()},
        {"ComObject", readerFor<ComObject>()},
        {"CommentResponse", readerFor<CommentResponse>()},
        {"LoginResponse", readerFor<LoginResponse>()},
        {"ProfileObject", readerFor<ProfileObject>()},
        {"ImAtts", readerFor<ImAtts>()},
        {"Outer", readerFor<TestRecords::Outer>()},
        {"Twins", readerFor<TestRecords::Twins>()},
    };
    // An unknown name gives an empty function, which the test catches before calling it.
    return readers.value(record);
}

// Text that does not parse gives an empty object without any complaint, so callers have to pass
// valid literals.
QJsonObject obj(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

class TestJsonReader : public QObject
{
    Q_OBJECT
private slots:
    void readingRules_data();
    void readingRules();
    void nestedListsKeepOrder();
    void writingKeepsNullsAndRoundTrips();
    void commentResponseDefaults();
    void absentAndEmptyListsStayApart();
    void readListOfRecords();
    void viewRecordReadAndWrite();
    void viewRecordFailureWritesNothing();
    void viewRecordLists();
};

// expected: the keys (of the record written back as JSON) that must hold
// these values; an empty expected object with ok=false means the read fails.
void TestJsonReader::readingRules_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("expected");

    // Keys, order, case.
    QTest::newRow("declared keys") << "Posts" << QByteArray(R"({"pid":"5","name":"Заголовок","cnum":"3"})") << true
                                   << QByteArray(R"({"pid":"5","name":"Заголовок","cnum":"3","teaser":null})");
    QTest::newRow("extra keys and other order") << "Posts"
                                                << QByteArray(R"({"zzz":1,"cnum":"3","other":{"a":[1]},"name":"N","pid":"5"})") << true
                                                << QByteArray(R"({"pid":"5","name":"N","cnum":"3"})");
    // Writing uses the declared spelling, so the expected object has "pid" although the input says
    // "PID".
    QTest::newRow("key ignoring case") << "Posts" << QByteArray(R"({"PID":"9","Name":"x"})") << true
                                       << QByteArray(R"({"pid":"9","name":"x"})");
    // The key in the wrong case comes first in the text and must still lose, so taking the first
    // match that ignores case would be wrong.
    QTest::newRow("exact name wins over case") << "Posts" << QByteArray(R"({"PID":"upper","pid":"exact"})") << true
                                               << QByteArray(R"({"pid":"exact"})");
    QTest::newRow("one key ignoring case among exact ones") << "Posts" << QByteArray(R"({"pid":"5","cnum":"3","NAME":"x"})")
                                                            << true << QByteArray(R"({"pid":"5","cnum":"3","name":"x"})");
    QTest::newRow("every key exact, the rest stay default") << "Posts" << QByteArray(R"({"pid":"5","name":"N"})") << true
                                                            << QByteArray(R"({"pid":"5","name":"N","cnum":null})");
    // A key is not used up by its first match: "code" fills the exact property and also the one
    // that differs just in case.
    QTest::newRow("one key feeds a twin ignoring case") << "Twins" << QByteArray(R"({"code":"a"})") << true
                                                        << QByteArray(R"({"code":"a","Code":"a"})");
    // With both keys present, the exact match comes first for each property, whatever their order
    // in the text.
    QTest::newRow("twins each take their own key") << "Twins" << QByteArray(R"({"Code":"B","code":"a"})") << true
                                                   << QByteArray(R"({"code":"a","Code":"B"})");
    // Keys a record lacks between its own, and its own names missing here and there.
    QTest::newRow("strangers between every declared key") << "Comments"
        << QByteArray(R"({"a":0,"attachments":[],"cauthor":"A","cavatar":"V","ccontent":"C","cdate":"D","ce":1,"cid":"2",)"
                      R"("cidx":[1],"clevel":3,"cparent":"0","cphone":"P","crating":-1,"creported":1,"cvoted":1,"itemtype":"comment",)"
                      R"("pid":"5","ptitle":"T","stat":"s","time":9,"uid":"u","zzz":{}})")
        << true
        << QByteArray(R"({"attachments":[],"cauthor":"A","cavatar":"V","ccontent":"C","cdate":"D","ce":1,"cid":"2","clevel":3,)"
                      R"("cparent":"0","cphone":"P","crating":-1,"creported":1,"cvoted":1,"itemtype":"comment","pid":"5",)"
                      R"("ptitle":"T","stat":"s","uid":"u"})");
    // What the text lacks keeps its default: null for text, 0 for an integer, and null for an
    // optional list.
    QTest::newRow("declared names missing here and there") << "Comments"
                                                           << QByteArray(R"({"ce":1,"cid":"2","device":"x","stat":"s","uid":"u"})") << true
                                                           << QByteArray(R"({"ce":1,"cid":"2","stat":"s","uid":"u","cauthor":null,"clevel":0,"attachments":null})");
    QTest::newRow("underscore key") << "LoginResponse" << QByteArray(R"({"auth_code":"12::tok","code":0,"type":"moderator"})")
                                    << true << QByteArray(R"({"auth_code":"12::tok","code":0,"type":"moderator","msg":null})");

    // Text values.
    QTest::newRow("number as text") << "Posts" << QByteArray(R"({"cnum":12})") << true << QByteArray(R"({"cnum":"12"})");
    QTest::newRow("negative number as text") << "Posts" << QByteArray(R"({"fnum":-3})") << true << QByteArray(R"({"fnum":"-3"})");
    // A number is turned into text without losing its fraction or sign, so 1.5 becomes "1.5" and
    // not "1" or "2".
    QTest::newRow("fraction as text") << "Posts" << QByteArray(R"({"fnum":1.5})") << true << QByteArray(R"({"fnum":"1.5"})");
    QTest::newRow("null text") << "Posts" << QByteArray(R"({"pid":null})") << true << QByteArray(R"({"pid":null})");
    // Null and empty text stay apart in both directions. The comparison is made on JSON values,
    // where null and "" differ, so mixing them up would fail either this row or the one before.
    QTest::newRow("empty text is not null") << "Posts" << QByteArray(R"({"pid":""})") << true << QByteArray(R"({"pid":""})");
    // Numbers may become text, but a boolean may not: the read fails and does not yield "true".
    QTest::newRow("bool as text fails") << "Posts" << QByteArray(R"({"pid":true})") << false << QByteArray();
    QTest::newRow("object as text fails") << "Posts" << QByteArray(R"({"pid":{"a":1}})") << false << QByteArray();

    // Integer values.
    QTest::newRow("integer from string") << "Comments" << QByteArray(R"({"clevel":"2"})") << true << QByteArray(R"({"clevel":2})");
    // A missing integer keeps its default, while an explicit null fails in a later row. Null is
    // not treated as absence for integers.
    QTest::newRow("missing integer is 0") << "Comments" << QByteArray(R"({"cid":"1"})") << true << QByteArray(R"({"clevel":0,"crating":0})");
    QTest::newRow("negative integer string") << "Comments" << QByteArray(R"({"crating":"-4"})") << true << QByteArray(R"({"crating":-4})");
    // What matters is the value and not the notation: 2.0 and 1e2 are whole numbers and are
    // accepted as 2 and 100, while 2.5 is refused and not rounded.
    QTest::newRow("integral double") << "Comments" << QByteArray(R"({"crating":2.0})") << true << QByteArray(R"({"crating":2})");
    QTest::newRow("exponent integer") << "Comments" << QByteArray(R"({"crating":1e2})") << true << QByteArray(R"({"crating":100})");
    // This is the largest 32-bit value. The row with 2147483648 goes one further and must fail,
    // since wrapping would give a negative number.
    QTest::newRow("int32 max") << "Comments" << QByteArray(R"({"crating":2147483647})") << true << QByteArray(R"({"crating":2147483647})");
    QTest::newRow("null integer fails") << "Comments" << QByteArray(R"({"clevel":null})") << false << QByteArray();
    QTest::newRow("empty string integer fails") << "Comments" << QByteArray(R"({"clevel":""})") << false << QByteArray();
    QTest::newRow("word integer fails") << "Comments" << QByteArray(R"({"clevel":"abc"})") << false << QByteArray();
    QTest::newRow("decimal string integer fails") << "Comments" << QByteArray(R"({"clevel":"2.5"})") << false << QByteArray();
    // Integers in text are read as decimal, with no prefix for another base.
    QTest::newRow("hex string integer fails") << "Comments" << QByteArray(R"({"clevel":"0x10"})") << false << QByteArray();
    QTest::newRow("fraction integer fails") << "Comments" << QByteArray(R"({"clevel":2.5})") << false << QByteArray();
    QTest::newRow("bool integer fails") << "Comments" << QByteArray(R"({"clevel":true})") << false << QByteArray();
    QTest::newRow("int32 overflow fails") << "Comments" << QByteArray(R"({"clevel":2147483648})") << false << QByteArray();
    QTest::newRow("int32 overflow string fails") << "Comments" << QByteArray(R"({"clevel":"99999999999"})") << false << QByteArray();
    // The bad width sits two lists deep, in an attachment of a product. It still fails the whole
    // reply, so a caller never gets a partly read list.
    QTest::newRow("bad integer fails the whole reply") << "PostObject"
                                                       << QByteArray(R"({"success":1,"products":[{"pid":"1","attachments":[{"width":"wide"}]}]})")
                                                       << false << QByteArray();
    // The first key is fine and the second is not; having read something good earlier does not
    // save the result.
    QTest::newRow("bad integer in a later key") << "LoginResponse" << QByteArray(R"({"type":"post","code":""})") << false << QByteArray();

    // Lists.
    QTest::newRow("list absent") << "PostObject" << QByteArray(R"({"success":1})") << true
                                 << QByteArray(R"({"success":1,"products":null})");
    // An empty array stays an empty list. An absent key and a null both become null, so after
    // reading those two can no longer be told apart.
    QTest::newRow("list empty") << "PostObject" << QByteArray(R"({"success":1,"products":[]})") << true
                                << QByteArray(R"({"products":[]})");
    QTest::newRow("list null") << "PostObject" << QByteArray(R"({"products":null})") << true << QByteArray(R"({"products":null})");
    QTest::newRow("list not an array fails") << "PostObject" << QByteArray(R"({"products":{"pid":"1"}})") << false << QByteArray();
    QTest::newRow("list element not an object fails") << "ImAtts" << QByteArray(R"({"images":["a"]})") << false << QByteArray();
    // Null elements are dropped and the list gets shorter, while any other element that is not an
    // object fails the read, as the row before shows with a text.
    QTest::newRow("null list element skipped") << "ImAtts" << QByteArray(R"({"images":[null,{"url":"u"}]})") << true
                                               << QByteArray(R"({"images":[{"url":"u"}]})");

    // Whole text.
    QTest::newRow("not json") << "Posts" << QByteArray("error") << false << QByteArray();
    QTest::newRow("empty body") << "Posts" << QByteArray("") << false << QByteArray();
    QTest::newRow("array root") << "Posts" << QByteArray("[]") << false << QByteArray();
    // The three leading bytes are the UTF-8 byte order mark. It has to be skipped before parsing,
    // because JSON text does not allow it.
    QTest::newRow("bom") << "Posts" << QByteArray("\xEF\xBB\xBF{\"pid\":\"1\"}") << true << QByteArray(R"({"pid":"1"})");

    // Other types, for records others declare.
    QTest::newRow("gadget values") << "Outer"
                                   << QByteArray(R"({"inner":{"label":"l"},"plain":[{"size":2}],"words":["a","b"],"flag":true,"ratio":"0.25","big":9007199254740993,"mode":1})")
                                   << true
                                   << QByteArray(R"({"inner":{"label":"l","size":7},"plain":[{"label":null,"size":2}],"words":["a","b"],"flag":true,"ratio":0.25,"big":9007199254740993,"mode":1})");
    // Enums are accepted by name or by number but are written back as the number, so the result is
    // 1.
    QTest::newRow("enum by name") << "Outer" << QByteArray(R"({"mode":"Second"})") << true << QByteArray(R"({"mode":1})");
    // For a nested record, null keeps the defaults and the size stays 7. An integer property fails
    // on null, so the two kinds follow different rules.
    QTest::newRow("nested gadget null keeps default") << "Outer" << QByteArray(R"({"inner":null})") << true
                                                      << QByteArray(R"({"inner":{"label":null,"size":7}})");
    QTest::newRow("empty text in nested record") << "Outer" << QByteArray(R"({"inner":{"label":""},"plain":[{"label":""}]})") << true
                                                 << QByteArray(R"({"inner":{"label":"","size":7},"plain":[{"label":"","size":7}]})");
    // Nothing carries over between elements: the second has no size and gets 7, not 2, and the
    // third has no label and gets null, not "b".
    QTest::newRow("list elements start from the default") << "Outer"
                                                          << QByteArray(R"({"plain":[{"size":2,"label":"a"},{"label":"b"},{"size":3}]})") << true
                                                          << QByteArray(R"({"plain":[{"label":"a","size":2},{"label":"b","size":7},{"label":null,"size":3}]})");
    // Booleans are strict: 1 is not taken as true.
    QTest::newRow("bool from number fails") << "Outer" << QByteArray(R"({"flag":1})") << false << QByteArray();
    QTest::newRow("nested gadget bad value fails") << "Outer" << QByteArray(R"({"inner":{"size":"x"}})") << false << QByteArray();
}

void TestJsonReader::readingRules()
{
    QFETCH(QString, record);
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QByteArray, expected);

    const Reader read = reader(record);
    // A record name in the table that has no reader fails here with a clear message; calling the
    // empty function would throw.
    QVERIFY(read);
    const std::optional<QJsonObject> got = read(input);
    QCOMPARE(got.has_value(), ok);
    // A row that expects failure has no result to look into, and its expected column is empty.
    if (!ok)
        return;
    const QJsonObject want = QJsonDocument::fromJson(expected).object();
    // Just the listed top-level keys are compared, so a row may leave out what it does not care
    // about. The values themselves are compared whole, so a nested object in the expected text
    // must name each property of its record.
    for (auto it = want.begin(); it != want.end(); ++it) {
        QVERIFY2(got->contains(it.key()), qPrintable(it.key()));
        QCOMPARE(got->value(it.key()), it.value());
    }
}

void TestJsonReader::nestedListsKeepOrder()
{
    // The ids are in the order 3, 1, 2, so sorting anywhere on the way would show. Numbers are
    // given both as numbers and as text.
    const auto reply = Json::read<ComObject>(R"({"csuccess":1,"comments":[
        {"cid":"3","clevel":1,"attachments":[{"url":"a","width":10},{"url":"b","height":"20"}]},
        {"cid":"1","itemtype":"post"},
        {"cid":"2","stat":"unread"}]})");
    QVERIFY(reply);
    QVERIFY(reply->comments);
    QCOMPARE(reply->comments->size(), 3);
    QCOMPARE(reply->comments->at(0).cid, QStringLiteral("3"));
    QCOMPARE(reply->comments->at(1).cid, QStringLiteral("1"));
    QCOMPARE(reply->comments->at(2).stat, QStringLiteral("unread"));
    const auto &atts = reply->comments->at(0).attachments;
    QVERIFY(atts);
    QCOMPARE(atts->size(), 2);
    QCOMPARE(atts->at(0).width, 10);
    QCOMPARE(atts->at(1).url, QStringLiteral("b"));
    // Each element starts from the default, not from the one before.
    QCOMPARE(atts->at(1).width, 0);
    QVERIFY(atts->at(0).url != atts->at(1).url);
    QCOMPARE(reply->comments->at(1).clevel, 0);
    QVERIFY(reply->comments->at(2).itemtype.isNull());
    QCOMPARE(atts->at(1).height, 20);
    // An optional list inside a list element follows the same rule as at the top level: an absent
    // key leaves it without a value.
    QVERIFY(!reply->comments->at(1).attachments.has_value());
}

void TestJsonReader::writingKeepsNullsAndRoundTrips()
{
    Posts p;
    p.pid = QStringLiteral("7");
    p.name = QStringLiteral("Новость \"в кавычках\"");
    // The teaser is set to empty text while the description is left null, so the checks below can
    // follow both states through writing and reading.
    p.teaser = QStringLiteral("");
    p.attachments = QList<Attachments>{Attachments{}};
    p.attachments->first().url = QStringLiteral("http://x/1.jpg");
    p.attachments->first().xlwidth = 1024;

    const QByteArray text = Json::write(p);
    const QJsonObject written = QJsonDocument::fromJson(text).object();
    QVERIFY(written.value("description").isNull());
    QCOMPARE(written.value("teaser"), QJsonValue(QString()));
    // A null QString and an empty one compare equal, so the type is checked as well to make sure
    // this was not written as null.
    QVERIFY(written.value("teaser").isString());
    QCOMPARE(written.value("cnum").type(), QJsonValue::Null);
    // Null values are written too, one key for each property, so the count comes from the
    // meta-object and stays right when a property is added.
    QCOMPARE(written.size(), Posts::staticMetaObject.propertyCount());

    const auto back = Json::read<Posts>(text);
    QVERIFY(back);
    QCOMPARE(*back, p);
    // Comparing the records cannot tell null text from empty text, because QString's == treats
    // them as equal. These two checks look at that difference by itself.
    QVERIFY(back->description.isNull());
    QVERIFY(!back->teaser.isNull());

    PostObject none;
    QVERIFY(Json::toJson(none).value("products").isNull());
    QCOMPARE(*Json::read<PostObject>(Json::write(none)), none);
}

// The code starts at -1, so a reply without a code can be told from one that says 0. Reading
// begins from this default and replaces it just when the key is present.
void TestJsonReader::commentResponseDefaults()
{
    const CommentResponse local(QStringLiteral("Ошибка сети"));
    QCOMPARE(local.code, -1);
    QCOMPARE(local.msg, QStringLiteral("Ошибка сети"));
    QVERIFY(local.cid.isNull());
    QVERIFY(local.auth_code.isNull());

    const auto onlyCid = Json::read<CommentResponse>(R"({"cid":"55"})");
    QVERIFY(onlyCid);
    QCOMPARE(onlyCid->code, -1);
    QCOMPARE(onlyCid->cid, QStringLiteral("55"));
    QVERIFY(onlyCid->msg.isNull());

    const auto onlyCode = Json::read<CommentResponse>(R"({"code":0})");
    QVERIFY(onlyCode);
    QCOMPARE(onlyCode->code, 0);
    QVERIFY(onlyCode->cid.isNull());

    // A code that is present but unreadable fails the read and does not fall back to -1.
    QVERIFY(!Json::read<CommentResponse>(R"({"code":"ok"})"));
    QCOMPARE(*Json::read<CommentResponse>(Json::write(*onlyCid)), *onlyCid);
}

void TestJsonReader::absentAndEmptyListsStayApart()
{
    const auto absent = Json::read<PostObject>(R"({"success":1})");
    const auto empty = Json::read<PostObject>(R"({"success":1,"products":[]})");
    QVERIFY(absent && empty);
    QVERIFY(!absent->products.has_value());
    QVERIFY(empty->products.has_value());
    QVERIFY(empty->products->isEmpty());
    // The comparison must separate the two states as well; otherwise the round-trip checks in
    // other slots would miss a list that turned from absent into empty.
    QVERIFY(!(*absent == *empty));
    // Both survive writing and reading back.
    QVERIFY(!Json::read<PostObject>(Json::write(*absent))->products.has_value());
    QVERIFY(Json::read<PostObject>(Json::write(*empty))->products.has_value());
}

void TestJsonReader::readListOfRecords()
{
    // The second photo mixes keys the first one lacks and gives a height as text, so the rules for
    // single records must hold for each element.
    const auto photos = Json::readList<Photo>(R"([{"url":"a","width":1},{"url":"b","turl":"tb","theight":"3"}])");
    QVERIFY(photos);
    QCOMPARE(photos->size(), 2);
    QCOMPARE(photos->at(1).turl, QStringLiteral("tb"));
    QCOMPARE(photos->at(1).theight, 3);
    QCOMPARE(*Json::readList<Photo>(Json::writeList(*photos)), *photos);

    // The root has to be an array here: a single object is not taken as a list of one. In the next
    // two lines, one unusable element is enough to lose the whole list.
    QVERIFY(!Json::readList<Photo>(R"({"url":"a"})"));
    QVERIFY(!Json::readList<Photo>(R"([1,2])"));
    QVERIFY(!Json::readList<Photo>(R"([{"width":"x"}])"));
    QVERIFY(Json::readList<Photo>("[]")->isEmpty());
}

void TestJsonReader::viewRecordReadAndWrite()
{
    ViewRecord r;
    // objectName is a property inherited from QObject. The input has a value for it that must not
    // be applied, and the output must not contain it.
    r.setObjectName(QStringLiteral("kept out"));
    QVERIFY(Json::readInto(&r, obj(R"({"Title":"T","comlevel":"3","SubTitle":"ignored","Photos":[{"url":"p"}],"objectName":"x","Owner":null})")));
    QCOMPARE(r.Title(), QStringLiteral("T"));
    QCOMPARE(r.ComLevel(), 3);
    QVERIFY(r.Photos());
    QCOMPARE(r.Photos()->first().url, QStringLiteral("p"));
    QCOMPARE(r.objectName(), QStringLiteral("kept out"));

    const QJsonObject written = Json::toJson(&r);
    QCOMPARE(written.value("SubTitle").toString(), QStringLiteral("sub:T"));
    QVERIFY(!written.contains("objectName"));
    QVERIFY(!written.contains("Owner"));
    QCOMPARE(written.value("ComLevel"), QJsonValue(3));

    ViewRecord copy;
    // The written object also has SubTitle, which has no setter. It must be skipped without
    // failing, so that an object can read its own output.
    QVERIFY(Json::readInto(&copy, written));
    QCOMPARE(copy.Title(), r.Title());
    QCOMPARE(copy.ComLevel(), 3);
    QCOMPARE(copy.Photos(), r.Photos());

    ViewRecord blank;
    const QJsonObject blankJson = Json::toJson(&blank);
    // Unset values of a QObject record are written as null, just as for gadgets.
    QVERIFY(blankJson.value("Title").isNull());
    QVERIFY(blankJson.value("Photos").isNull());
}

void TestJsonReader::viewRecordFailureWritesNothing()
{
    ViewRecord r;
    QVERIFY(!Json::readInto(&r, obj(R"({"Title":"T","ComLevel":"deep"})")));
    // Title is good and stands before the bad level, yet no setter was called. All values
    // therefore have to be converted before the first one is applied; otherwise the object would
    // be left half updated and would already have sent notifications.
    QCOMPARE(r.writes, 0);
    QVERIFY(r.Title().isNull());
    // A null target gives a plain failure and is not dereferenced.
    QVERIFY(!Json::readInto(nullptr, obj("{}")));
}

void TestJsonReader::viewRecordLists()
{
    // These live on the stack, so writing the list must not take them over or delete them.
    ViewRecord a, b;
    a.setTitle("first");
    b.setComLevel(2);
    const QByteArray text = Json::writeObjects(QList<ViewRecord *>{&a, &b});
    const auto back = Json::readObjects<ViewRecord>(text);
    QVERIFY(back);
    QCOMPARE(back->size(), 2);
    QCOMPARE(back->at(0)->Title(), QStringLiteral("first"));
    QVERIFY(back->at(1)->Title().isNull());
    QCOMPARE(back->at(1)->ComLevel(), 2);
    // The objects in a successful result were created without a parent and belong to the caller,
    // who has to delete them.
    qDeleteAll(*back);

    // A bad element fails the whole list and deletes what was made.
    int made = 0;
    // A QPointer turns null when its object is deleted, so the test can see afterwards whether the
    // objects are gone without touching freed memory.
    QList<QPointer<ViewRecord>> seen;
    const auto failed = Json::readObjects<ViewRecord>(R"([{"Title":"ok"},{"ComLevel":"x"}])", nullptr, [&] {
        ++made;
        auto *r = new ViewRecord;
        seen.append(r);
        return r;
    });
    QVERIFY(!failed);
    // The factory ran for the bad element as well, because its object has to exist before the
    // values are read into it. Both objects, the good and the bad, must then be deleted on
    // failure.
    QCOMPARE(made, 2);
    for (const auto &p : seen)
        QVERIFY(p.isNull());
    QVERIFY(!Json::readObjects<ViewRecord>("{}"));
    // A null element is skipped before an object is made for it, so the result is a valid list
    // with nothing in it and not a failure.
    QVERIFY(Json::readObjects<ViewRecord>("[null]")->isEmpty());
}

QTEST_GUILESS_MAIN(TestJsonReader)
#include "tst_jsonreader.moc"
