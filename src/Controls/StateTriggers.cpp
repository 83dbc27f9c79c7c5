/*
 * Turns the device family and the screen's orientation into the IsActive flag that visual states
 * follow. Both triggers compare a wanted value with the current one and pass the result to
 * SetActive, which signals only a real change. The family name is cached for the process, so that
 * trigger is evaluated when its property changes; the orientation trigger also listens to its
 * screen through a weak listener.
 */
#include "Controls/StateTriggers.h"

#include "platform/DeviceInfo.h"

#include <QGuiApplication>

namespace Veltora::Controls {

void StateTriggerBase::SetActive(bool value)
{
    if (m_IsActive == value)
        return;
    m_IsActive = value;
    emit IsActiveChanged();
}

// --- DeviceFamilyStateTrigger

QString DeviceFamilyStateTrigger::deviceFamily()
{
    static const QString family = Platform::DeviceInfo::deviceFamily();
    return family;
}

bool DeviceFamilyStateTrigger::IsActiveOn(const QString &familyName, DeviceFamilies v)
{
    if (familyName == QLatin1String("Windows.Mobile"))
        return v == DeviceFamilies::Mobile;
    if (familyName == QLatin1String("Windows.Desktop"))
        return v == DeviceFamilies::Desktop;
    if (familyName == QLatin1String("Windows.Team"))
        return v == DeviceFamilies::Team;
    if (familyName == QLatin1String("Windows.IoT"))
        return v == DeviceFamilies::IoT;
    if (familyName == QLatin1String("Windows.Holographic"))
        return v == DeviceFamilies::Holographic;
    if (familyName == QLatin1String("Windows.Xbox"))
        return v == DeviceFamilies::Xbox;
    // Any other name, an empty one included, counts as Unknown; the comparisons above are exact
    // and case-sensitive.
    return v == DeviceFamilies::Unknown;
}

void DeviceFamilyStateTrigger::setDeviceFamily(DeviceFamilies v)
{
    if (m_deviceFamily == v)
        return;
    m_deviceFamily = v;
    emit DeviceFamilyChanged();
    OnDeviceTypePropertyChanged();
}

void DeviceFamilyStateTrigger::OnDeviceTypePropertyChanged()
{
    SetActive(IsActiveOn(deviceFamily(), m_deviceFamily));
}

// --- OrientationStateTrigger

OrientationStateTrigger::OrientationStateTrigger(QObject *parent, QScreen *screen)
    : StateTriggerBase(parent), m_screen(screen ? screen : QGuiApplication::primaryScreen())
{
    // Without a screen nothing is connected, and setOrientation only stores and announces its
    // value.
    if (!m_screen)
        return;
    m_listener = std::make_shared<WeakEventListener<OrientationStateTrigger, QScreen, Qt::ScreenOrientation>>(this);
    m_listener->OnEventAction = [](OrientationStateTrigger *trigger, QScreen *source, const Qt::ScreenOrientation &) {
        trigger->UpdateTrigger(source->orientation());
    };
    // The screen holds the listener, not the trigger: the connection lives on
    // the screen and is cut by the listener's own detach.
    auto connection = std::make_shared<QMetaObject::Connection>();
    // The lambda's copy keeps the listener alive after the trigger has dropped its own, so the
    // next rotation can find the instance gone and detach.
    auto listener = m_listener;
    QPointer<QScreen> screenPtr = m_screen;
    *connection = QObject::connect(m_screen, &QScreen::orientationChanged, m_screen,
                                   [listener, screenPtr](Qt::ScreenOrientation o) {
                                       if (screenPtr)
                                           listener->OnEvent(screenPtr, o);
                                   });
    // Disconnecting also releases the lambda and with it its hold on the listener.
    m_listener->OnDetachAction = [connection](OrientationStateTrigger *, auto *) { QObject::disconnect(*connection); };
}

OrientationStateTrigger::~OrientationStateTrigger() = default;

void OrientationStateTrigger::setOrientation(Orientations v)
{
    if (m_orientation == v)
        return;
    m_orientation = v;
    emit OrientationChanged();
    // The wanted value changed, not the screen, so no orientation event would come to bring
    // IsActive up to date.
    if (m_screen)
        UpdateTrigger(m_screen->orientation());
}

void OrientationStateTrigger::UpdateTrigger(Qt::ScreenOrientation orientation)
{
    switch (orientation) {
    // This value names no direction, so neither a landscape nor a portrait trigger matches it.
    case Qt::PrimaryOrientation:
        SetActive(false);
        break;
    case Qt::LandscapeOrientation:
    case Qt::InvertedLandscapeOrientation:
        // Both landscape directions count alike. A trigger left at None matches neither this case
        // nor the portrait one.
        SetActive(m_orientation == Orientations::Landscape);
        break;
    case Qt::PortraitOrientation:
    case Qt::InvertedPortraitOrientation:
        SetActive(m_orientation == Orientations::Portrait);
        break;
    }
}

} // namespace Veltora::Controls
