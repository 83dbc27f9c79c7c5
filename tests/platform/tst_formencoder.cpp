/*
 * Checks form and multipart encoding by writing bodies with the encoder and reading them back with
 * separate decoders. Form bodies are compared byte for byte, then parsed by a small imitation of
 * PHP's rules, so an encoder error cannot hide behind a matching error in the encoder's own code.
 * Multipart bodies go through the development server's parser, which gets its boundary from the
 * content type alone.
 */
#include "FormCodec.h"
#include "platform/FormEncoder.h"

#include <QtTest>

using namespace Veltora::Platform;

namespace {
// What PHP's form decoding does: "+" is a space, then %XX escapes.
QString phpDecode(QByteArray encoded)
{
    // The plus signs go first: "1%2B1" has none to replace and decodes to "1+1", while in the
    // other order the decoded plus would turn into a space.
    encoded.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(encoded));
}

QMap<QString, QString> phpParse(const QByteArray &body)
{
    // The map sorts by name and keeps the last value of a repeated one, so order has to be checked
    // on the raw body.
    QMap<QString, QString> out;
    for (const QByteArray &pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        const int eq = pair.indexOf('=');
        // The pair is split at its first "=" and decoded only afterwards, so escaped separators
        // stay inside the value: "x+%26+y+%3D+z" gives "x & y = z".
        out.insert(phpDecode(pair.left(eq)), eq < 0 ? QString() : phpDecode(pair.mid(eq + 1)));
    }
    return out;
}
} // namespace

class FormEncoderTest : public QObject
{
    Q_OBJECT
private slots:
    void component_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("empty") << QString() << QByteArray();
        QTest::newRow("plain") << "abcXYZ019" << QByteArray("abcXYZ019");
        QTest::newRow("unreserved") << "-._~" << QByteArray("-._~");
        QTest::newRow("spaces") << "a b  c" << QByteArray("a+b++c");
        QTest::newRow("plus") << "1+1" << QByteArray("1%2B1");
        QTest::newRow("ampersand") << "a&b" << QByteArray("a%26b");
        QTest::newRow("equals") << "a=b" << QByteArray("a%3Db");
        QTest::newRow("hash") << "#tag" << QByteArray("%23tag");
        QTest::newRow("semicolon") << "a;b" << QByteArray("a%3Bb");
        QTest::newRow("percent") << "100%" << QByteArray("100%25");
        QTest::newRow("colons of an auth code") << "12::tok" << QByteArray("12%3A%3Atok");
        QTest::newRow("line breaks") << "a \r\nb" << QByteArray("a+%0D%0Ab");
        // Escaping works on UTF-8 bytes, so each Cyrillic letter gives two escapes: the first one
        // becomes %D0%9F.
        QTest::newRow("cyrillic") << QString::fromUtf8("Привет мир")
                                  << QByteArray("%D0%9F%D1%80%D0%B8%D0%B2%D0%B5%D1%82+%D0%BC%D0%B8%D1%80");
        QTest::newRow("slash and question") << "/a?b" << QByteArray("%2Fa%3Fb");
        QTest::newRow("quotes and brackets") << "\"'<>[]" << QByteArray("%22%27%3C%3E%5B%5D");
    }
    void component()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, encoded);
        QCOMPARE(encodeFormComponent(value), encoded);
        // PHP reads back exactly what was sent.
        QCOMPARE(phpDecode(encodeFormComponent(value)), value.isNull() ? QString("") : value);
    }

    void fieldsKeepOrder()
    {
        const FormFields fields{{"uid", "7"}, {"auth_code", "7::a+b"}, {"content", "x & y = z"}, {"empty", ""}};
        const QByteArray body = encodeForm(fields);
        QCOMPARE(body, QByteArray("uid=7&auth_code=7%3A%3Aa%2Bb&content=x+%26+y+%3D+z&empty="));
        const auto parsed = phpParse(body);
        QCOMPARE(parsed.size(), 4);
        QCOMPARE(parsed.value("auth_code"), QString("7::a+b"));
        QCOMPARE(parsed.value("content"), QString("x & y = z"));
    }

    void noFieldsGivesEmptyBody() { QCOMPARE(encodeForm({}), QByteArray()); }

    void namesAreEncodedToo() { QCOMPARE(encodeForm({{"a b", "1"}, {"c&d", "2"}}), QByteArray("a+b=1&c%26d=2")); }

    // A multipart body reads back part by part, in order, whatever the data holds.
    void multipartReadsBack()
    {
        // The data imitates a blank line and a delimiter, and holds a zero byte and a byte that is
        // not valid UTF-8. The explicit length keeps what follows the zero byte and drops only the
        // literal's own terminator.
        static const char raw[] = "--\r\n\r\n--boundary\0\xff end";
        const QByteArray binary(raw, sizeof raw - 1);
        // The last part has no file name, so it must come back among the fields while the other
        // two come back as files.
        const QList<MultipartPart> parts{{"file0", "a.png", "image/png", binary},
                                         {"file1", "b\"\r\nX-Evil: 1.jpg", "image/jpeg", QByteArray("jpeg")},
                                         {"userid", QString(), {}, "1001"}};
        const MultipartBody body = encodeMultipart(parts);
        QVERIFY(body.contentType.startsWith("multipart/form-data; boundary="));
        const QByteArray boundary = Veltora::DevServerDetail::multipartBoundary(body.contentType);
        QVERIFY(!boundary.isEmpty());
        // A boundary that also occurred in the data would let a parser cut the part short.
        QVERIFY(!binary.contains(boundary));
        Veltora::DevServerDetail::Pairs fields;
        QList<Veltora::DevServerFilePart> files;
        QVERIFY(Veltora::DevServerDetail::parseMultipart(body.data, boundary, &fields, &files));
        QCOMPARE(files.size(), 2);
        QCOMPARE(files.at(0).name, QString("file0"));
        QCOMPARE(files.at(0).fileName, QString("a.png"));
        QCOMPARE(files.at(0).contentType, QByteArray("image/png"));
        QCOMPARE(files.at(0).data, binary);
        // A name cannot end its header line.
        QCOMPARE(files.at(1).fileName, QString("b%22%0D%0AX-Evil: 1.jpg"));
        QVERIFY(!body.data.contains("\r\nX-Evil"));
        QCOMPARE(fields, (Veltora::DevServerDetail::Pairs{{"userid", "1001"}}));
        // The boundary is new for every body.
        QVERIFY(encodeMultipart(parts).contentType != body.contentType);
    }
};

QTEST_GUILESS_MAIN(FormEncoderTest)
#include "tst_formencoder.moc"
