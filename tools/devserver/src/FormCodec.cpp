/*
 * Turns query strings, urlencoded forms and multipart bodies into ordered name/value pairs and
 * file parts, and prepares query strings for log lines. Urlencoded input goes through decodeForm,
 * which splits first and decodes afterwards. For multipart input, multipartBoundary supplies the
 * boundary that parseMultipart needs to find the parts. Repeated names stay in the pairs, and
 * value and has scan them from the front. Nothing is remembered between calls except one compiled
 * regular expression.
 */
#include "FormCodec.h"

#include <QRegularExpression>

namespace Veltora::DevServerDetail {

// Plus signs are replaced before the percent decoding so that an encoded plus survives: "a%2Bb+c"
// becomes "a+b c". In the other order both would end up as spaces.
QString decodeComponent(const QByteArray &encoded)
{
    QByteArray bytes = encoded;
    bytes.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

Pairs decodeForm(const QByteArray &encoded)
{
    Pairs out;
    if (encoded.isEmpty())
        return out;
    // Splitting comes before decoding, so an encoded %26 or %3D stays inside its value.
    // "a=1&&b&c=x=y" gives a="1", b="" and c="x=y": empty pieces are skipped and the first "="
    // separates name from value.
    for (const QByteArray &piece : encoded.split('&')) {
        if (piece.isEmpty())
            continue;
        const int eq = piece.indexOf('=');
        if (eq < 0)
            out.append({decodeComponent(piece), QString(QLatin1String(""))});
        else
            out.append({decodeComponent(piece.left(eq)), decodeComponent(piece.mid(eq + 1))});
    }
    return out;
}

QByteArray multipartBoundary(const QByteArray &contentType)
{
    const QList<QByteArray> params = contentType.split(';');
    if (params.isEmpty() || params.first().trimmed().toLower() != "multipart/form-data")
        return {};
    for (int i = 1; i < params.size(); ++i) {
        const QByteArray p = params.at(i).trimmed();
        // The parameter name is matched in any case, but the value is cut from the untouched
        // bytes, because boundaries are case-sensitive.
        if (p.toLower().startsWith("boundary=")) {
            QByteArray b = p.mid(9).trimmed();
            if (b.size() >= 2 && b.startsWith('"') && b.endsWith('"'))
                b = b.mid(1, b.size() - 2);
            return b;
        }
    }
    return {};
}

namespace {

// Reads one parameter of a Content-Disposition header: name="x" or name=x.
QString dispositionParam(const QByteArray &header, const QByteArray &param, bool *found)
{
    *found = false;
    int pos = 0;
    // Offsets found in this copy are used on the original header, which works because lower-casing
    // bytes keeps the length.
    const QByteArray lower = header.toLower();
    while ((pos = lower.indexOf(param + '=', pos)) >= 0) {
        // Only a whole parameter name, not the tail of "filename" when looking for "name".
        const bool boundaryOk = pos == 0 || lower.at(pos - 1) == ';' || lower.at(pos - 1) == ' ';
        const int start = pos + param.size() + 1;
        if (!boundaryOk) {
            pos = start;
            continue;
        }
        *found = true;
        if (start < header.size() && header.at(start) == '"') {
            QByteArray v;
            for (int i = start + 1; i < header.size(); ++i) {
                const char c = header.at(i);
                // A backslash makes the next byte literal, so an escaped quote does not end the
                // value.
                if (c == '\\' && i + 1 < header.size()) {
                    v.append(header.at(++i));
                    continue;
                }
                if (c == '"')
                    break;
                v.append(c);
            }
            return QString::fromUtf8(v);
        }
        int end = header.indexOf(';', start);
        if (end < 0)
            end = header.size();
        return QString::fromUtf8(header.mid(start, end - start).trimmed());
    }
    return {};
}

} // namespace

// Walks from delimiter to delimiter; at the top of the loop pos stands just behind one. Parts are
// appended as they are read, so after a false result the output lists may already hold the earlier
// parts.
bool parseMultipart(const QByteArray &body, const QByteArray &boundary, Pairs *fields,
                    QList<DevServerFilePart> *files)
{
    if (boundary.isEmpty())
        return false;
    const QByteArray delimiter = "--" + boundary;
    int pos = body.indexOf(delimiter);
    if (pos < 0)
        return false;
    pos += delimiter.size();
    bool closed = false;
    while (pos <= body.size()) {
        // Two dashes end the body and a line break starts a part. At the end of a cut-off body
        // mid() returns nothing, which fails the second test and returns false.
        if (body.mid(pos, 2) == "--") {
            closed = true;
            break;
        }
        if (body.mid(pos, 2) != "\r\n")
            return false;
        pos += 2;
        const int headersEnd = body.indexOf("\r\n\r\n", pos);
        if (headersEnd < 0)
            return false;
        const QList<QByteArray> headerLines = body.mid(pos, headersEnd - pos).split('\n');
        const int contentStart = headersEnd + 4;
        // A delimiter line is "--boundary" followed by a line break or by "--" (the last one);
        // the same bytes followed by anything else belong to the content.
        int next = contentStart;
        for (;;) {
            next = body.indexOf("\r\n" + delimiter, next);
            if (next < 0)
                return false;
            // With boundary "AB", content holding "\r\n--ABC" puts a "C" first here, so that match
            // is passed over and stays content.
            const QByteArray after = body.mid(next + 2 + delimiter.size(), 2);
            if (after == "\r\n" || after == "--")
                break;
            next += 2;
        }
        const QByteArray content = body.mid(contentStart, next - contentStart);

        QString name, fileName;
        bool hasName = false, hasFileName = false;
        QByteArray contentType;
        for (QByteArray line : headerLines) {
            line = line.trimmed();
            const int colon = line.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray key = line.left(colon).trimmed().toLower();
            const QByteArray val = line.mid(colon + 1).trimmed();
            if (key == "content-disposition") {
                name = dispositionParam(val, "name", &hasName);
                fileName = dispositionParam(val, "filename", &hasFileName);
            } else if (key == "content-type") {
                contentType = val;
            }
        }
        if (!hasName)
            return false;
        // The presence of the parameter decides, not its value: filename="" still makes a file
        // part.
        if (hasFileName)
            files->append({name, fileName, contentType, content});
        else
            fields->append({name, QString::fromUtf8(content)});
        pos = next + 2 + delimiter.size();
    }
    return closed;
}

// For a=1&a=2 this returns "2". A null stored value is turned into an empty string so that null
// keeps meaning absent.
QString value(const Pairs &pairs, const QString &name)
{
    QString found;
    for (const auto &p : pairs)
        if (p.first == name)
            found = p.second.isNull() ? QString(QLatin1String("")) : p.second;
    return found;
}

bool has(const Pairs &pairs, const QString &name)
{
    for (const auto &p : pairs)
        if (p.first == name)
            return true;
    return false;
}

// The pattern is anchored at both ends: "csrf_token" and "PASSWORD" match, "tokens" does not.
bool isSecretName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^(auth_code|upass|pass|password|passwd|pwd|token|secret|.*_token)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch();
}

QString maskedQuery(const QByteArray &rawQuery)
{
    QStringList out;
    for (const QByteArray &piece : rawQuery.split('&')) {
        if (piece.isEmpty())
            continue;
        const int eq = piece.indexOf('=');
        const QByteArray key = eq < 0 ? piece : piece.left(eq);
        // The key is decoded for the test, so "p%61ss=x" is recognised and comes out as
        // "p%61ss=***". A piece without "=" is kept as sent.
        if (eq >= 0 && isSecretName(decodeComponent(key)))
            out << QString::fromLatin1(key) + QStringLiteral("=***");
        else
            out << QString::fromLatin1(piece);
    }
    return out.join(QLatin1Char('&'));
}

} // namespace Veltora::DevServerDetail
