#pragma once

#include <QObject>
#include <QString>

#include <cmath>
#include <type_traits>

namespace Veltora::Data {

// Base of view records and view models. A property changes only through SetProperty:
// an equal value is ignored, a different one is stored and announced once.
//
// The announcement is PropertyChanged(name) plus the Qt notify signal "<name>Changed()"
// when the class declares one, so QML bindings on the property (and on every property
// that shares that notify signal) refresh.
class BindableBase : public QObject
{
    Q_OBJECT
public:
    explicit BindableBase(QObject *parent = nullptr);
    ~BindableBase() override;

    void OnPropertyChanged(const QString &propertyName);

    template<class T>
    bool SetProperty(T &field, const T &value, const char *propertyName)
    {
        if (equalValues(field, value))
            return false;
        field = value;
        if (!m_unannounced)
            announce(propertyName);
        return true;
    }

    // While one lives, values are stored without being announced: for filling a record
    // that nothing can see yet (a reader's fresh record has no listener to tell).
    class Unannounced
    {
    public:
        explicit Unannounced(BindableBase &record) : m_record(record) { ++m_record.m_unannounced; }
        ~Unannounced() { --m_record.m_unannounced; }
        Unannounced(const Unannounced &) = delete;
        Unannounced &operator=(const Unannounced &) = delete;

    private:
        BindableBase &m_record;
    };

signals:
    void PropertyChanged(const QString &propertyName);

private:
    int m_unannounced = 0;

    // OnPropertyChanged for a name in Latin-1; the work is skipped for signals nobody
    // (C++ or QML) listens to.
    void announce(const char *propertyName);

    template<class T>
    static bool equalValues(const T &a, const T &b)
    {
        if constexpr (std::is_floating_point_v<T>) {
            // NaN stands for "automatic" in some computed values: two NaNs are the same value.
            if (std::isnan(a) && std::isnan(b))
                return true;
            return a == b;
        } else if constexpr (std::is_same_v<T, QString>) {
            // Absent and absent are equal; absent and empty are not (they mean different things).
            return a.isNull() == b.isNull() && a == b;
        } else {
            return a == b;
        }
    }
};

} // namespace Veltora::Data
