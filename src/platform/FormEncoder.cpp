#include "FormEncoder.h"

namespace Veltora::Platform {

QByteArray encodeFormComponent(const QString &text)
{
    // Everything but the unreserved set is escaped; the space is kept back and
    // then written as "+", as PHP's form decoding expects.
    QByteArray encoded = text.toUtf8().toPercentEncoding(QByteArray(" "));
    encoded.replace(' ', '+');
    return encoded;
}

QByteArray encodeForm(const FormFields &fields)
{
    QByteArray out;
    for (const auto &[name, value] : fields) {
        if (!out.isEmpty())
            out += '&';
        out += encodeFormComponent(name);
        out += '=';
        out += encodeFormComponent(value);
    }
    return out;
}

} // namespace Veltora::Platform
