#pragma once

#include <stdexcept>
#include <string>

#include <QString>

namespace Veltora::Html {

// The few errors the HTML toolkit can raise; they end a conversion and
// reach the converter's caller.
class HtmlException : public std::runtime_error
{
public:
    explicit HtmlException(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace Veltora::Html
