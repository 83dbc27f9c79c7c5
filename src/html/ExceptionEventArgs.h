#pragma once

#include <QMetaType>
#include <QString>
#include <exception>
#include <utility>

namespace Veltora::Html {

// Event data that carries the failure being reported (a picture player's
// failed source, for example).
class ExceptionEventArgs
{
public:
    ExceptionEventArgs() noexcept = default;
    explicit ExceptionEventArgs(std::exception_ptr exception) noexcept
        : m_exception(std::move(exception))
    {
    }

    std::exception_ptr Exception() const noexcept { return m_exception; }
    void setException(std::exception_ptr exception) noexcept { m_exception = std::move(exception); }

    // The failure's own text, empty when there is none or it is not a std::exception.
    QString message() const
    {
        if (!m_exception)
            return {};
        try {
            std::rethrow_exception(m_exception);
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        } catch (...) {
            return {};
        }
    }

private:
    std::exception_ptr m_exception;
};

} // namespace Veltora::Html

Q_DECLARE_METATYPE(Veltora::Html::ExceptionEventArgs)
