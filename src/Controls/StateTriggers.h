#pragma once

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>

namespace Veltora::Controls {

namespace detail {

// The body of WeakEventListener for events that carry Args (one or none);
// Self is the listener type the detach action is handed.
template<class Self, class TInstance, class TSource, class... Args>
class WeakEventListenerCore
{
public:
    using EventAction = std::function<void(TInstance *, TSource *, const Args &...)>;
    using DetachAction = std::function<void(TInstance *, Self *)>;

    explicit WeakEventListenerCore(TInstance *instance)
    {
        if (!instance)
            throw std::invalid_argument("instance");
        _weakInstance = instance;
    }

    EventAction OnEventAction;
    DetachAction OnDetachAction;

    void OnEvent(TSource *source, const Args &...eventArgs)
    {
        if (TInstance *target = _weakInstance.data()) {
            if (OnEventAction)
                OnEventAction(target, source, eventArgs...);
        } else {
            Detach();
        }
    }

    void Detach()
    {
        if (OnDetachAction) {
            DetachAction action = std::move(OnDetachAction);
            OnDetachAction = nullptr;
            action(_weakInstance.data(), static_cast<Self *>(this));
        }
    }

private:
    QPointer<TInstance> _weakInstance;
};

} // namespace detail

// Holds an instance only weakly and forwards a source's events to it while it
// lives; once it is gone, the next event detaches the listener from the source.
template<class TInstance, class TSource, class TEventArgs = void>
class WeakEventListener
    : public detail::WeakEventListenerCore<WeakEventListener<TInstance, TSource, TEventArgs>, TInstance, TSource, TEventArgs>
{
    using Core = detail::WeakEventListenerCore<WeakEventListener, TInstance, TSource, TEventArgs>;

public:
    using Core::Core;
};

// The same for events without arguments.
template<class TInstance, class TSource>
class WeakEventListener<TInstance, TSource, void>
    : public detail::WeakEventListenerCore<WeakEventListener<TInstance, TSource, void>, TInstance, TSource>
{
    using Core = detail::WeakEventListenerCore<WeakEventListener, TInstance, TSource>;

public:
    using Core::Core;
};

// A trigger that a visual state follows through IsActive ("when:" in QML).
class StateTriggerBase : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool IsActive READ IsActive NOTIFY IsActiveChanged)
    Q_PROPERTY(bool active READ IsActive NOTIFY IsActiveChanged)
public:
    using QObject::QObject;
    bool IsActive() const { return m_IsActive; }

signals:
    void IsActiveChanged();

protected:
    // Stores and announces a new value; an unchanged one does nothing.
    void SetActive(bool value);

private:
    bool m_IsActive = false;
};

class DeviceFamilyStateTrigger : public StateTriggerBase
{
    Q_OBJECT
    Q_PROPERTY(DeviceFamilies DeviceFamily READ DeviceFamily WRITE setDeviceFamily NOTIFY DeviceFamilyChanged)
    // For markup: QML reads an upper-case name in a binding as a type.
    Q_PROPERTY(DeviceFamilies family READ DeviceFamily WRITE setDeviceFamily NOTIFY DeviceFamilyChanged)
public:
    enum class DeviceFamilies { Unknown = 0, Desktop = 1, Mobile = 2, Team = 3, IoT = 4, Xbox = 5, Holographic = 6 };
    Q_ENUM(DeviceFamilies)

    using StateTriggerBase::StateTriggerBase;
    DeviceFamilies DeviceFamily() const { return m_deviceFamily; }
    void setDeviceFamily(DeviceFamilies v);

    // Whether a trigger for v is active on a device of this family name.
    static bool IsActiveOn(const QString &familyName, DeviceFamilies v);
    // The running device's family name, read once.
    static QString deviceFamily();

signals:
    void DeviceFamilyChanged();

private:
    void OnDeviceTypePropertyChanged();
    DeviceFamilies m_deviceFamily = DeviceFamilies::Unknown;
};

class OrientationStateTrigger : public StateTriggerBase
{
    Q_OBJECT
    Q_PROPERTY(Orientations Orientation READ Orientation WRITE setOrientation NOTIFY OrientationChanged)
    // For markup (see DeviceFamilyStateTrigger::family).
    Q_PROPERTY(Orientations orientation READ Orientation WRITE setOrientation NOTIFY OrientationChanged)
public:
    enum class Orientations { None = 0, Landscape = 1, Portrait = 2 };
    Q_ENUM(Orientations)

    // Follows the given screen (the primary one when none is given).
    explicit OrientationStateTrigger(QObject *parent = nullptr, QScreen *screen = nullptr);
    ~OrientationStateTrigger() override;

    Orientations Orientation() const { return m_orientation; }
    void setOrientation(Orientations v);

    // The rule for a display orientation.
    void UpdateTrigger(Qt::ScreenOrientation orientation);

signals:
    void OrientationChanged();

private:
    Orientations m_orientation = Orientations::None;
    QPointer<QScreen> m_screen;
    // Shared with the screen connection, which outlives nothing it must not.
    std::shared_ptr<WeakEventListener<OrientationStateTrigger, QScreen, Qt::ScreenOrientation>> m_listener;
};

} // namespace Veltora::Controls
