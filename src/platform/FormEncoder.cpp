/*
 * Builds the two body formats of a posted form: one URL-encoded string, or multipart with raw
 * bytes in each part. Fields and parts are written in list order, and the multipart boundary is
 * settled before the first part, since the header and each delimiter repeat it.
 */
#include "FormEncoder.h"

#include <QRandomGenerator>

namespace Veltora::Platform {

QByteArray encodeFormComponent(const QString &text)
{
    // Everything but the unreserved set is escaped; the space is kept back and
    // then written as "+", as PHP's form decoding expects.
    QByteArray encoded = text.toUtf8().toPercentEncoding(QByteArray(" "));
    // A literal "+" is already "%2B" by now, so only real spaces change: "a b+c" becomes
    // "a+b%2Bc".
    encoded.replace(' ', '+');
    return encoded;
}

QByteArray encodeForm(const FormFields &fields)
{
    QByteArray out;
    for (const auto &[name, value] : fields) {
        // Even an empty first field has written "=", so the separator is not lost.
        if (!out.isEmpty())
            out += '&';
        out += encodeFormComponent(name);
        out += '=';
        out += encodeFormComponent(value);
    }
    return out;
}

namespace {

// A header parameter's value between quotes: what browsers do with a quote or a line break.
QByteArray quotedParameter(const QString &value)
{
    QByteArray out = value.toUtf8();
    out.replace('"', "%22");
    out.replace('\r', "%0D");
    out.replace('\n', "%0A");
    return '"' + out + '"';
}

QByteArray randomBoundary()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray out("----VeltoraFormBoundary");
    // sizeof counts the closing NUL; taking one off leaves indexes 0 to 61.
    for (int i = 0; i < 24; ++i)
        out += letters[QRandomGenerator::global()->bounded(int(sizeof(letters) - 1))];
    return out;
}

bool occursIn(const QByteArray &boundary, const QList<MultipartPart> &parts)
{
    for (const MultipartPart &part : parts)
        if (part.data.contains(boundary) || part.name.toUtf8().contains(boundary)
            || part.fileName.toUtf8().contains(boundary))
            return true;
    return false;
}

} // namespace

MultipartBody encodeMultipart(const QList<MultipartPart> &parts)
{
    QByteArray boundary = randomBoundary();
    // A boundary found inside a part would end that part early for the reader.
    while (occursIn(boundary, parts))
        boundary = randomBoundary();
    MultipartBody body;
    body.contentType = "multipart/form-data; boundary=" + boundary;
    for (const MultipartPart &part : parts) {
        body.data += "--" + boundary + "\r\n";
        body.data += "Content-Disposition: form-data; name=" + quotedParameter(part.name);
        // An empty but non-null name still makes a file part, with filename="".
        if (!part.fileName.isNull()) {
            body.data += "; filename=" + quotedParameter(part.fileName) + "\r\n";
            body.data += "Content-Type: "
                + (part.contentType.isEmpty() ? QByteArray("application/octet-stream") : part.contentType);
        }
        // Ends the last header line and adds the blank line that separates headers from data.
        body.data += "\r\n\r\n";
        body.data += part.data;
        body.data += "\r\n";
    }
    // With no parts, this closing delimiter is the whole body.
    body.data += "--" + boundary + "--\r\n";
    return body;
}

} // namespace Veltora::Platform
