#pragma once

#include "platform/Page.h"

namespace Veltora::Views {

// The reply-notification switch ("SetRep"), registered with the server through the push channel.
class NotificationsPage : public Platform::Page
{
    Q_OBJECT
    Q_PROPERTY(bool RepliesOn READ RepliesOn NOTIFY SwitchChanged)
    Q_PROPERTY(bool RepliesEnabled READ RepliesEnabled NOTIFY SwitchChanged)
public:
    explicit NotificationsPage(QObject *parent = nullptr);

    bool RepliesOn() const { return m_on; }
    bool RepliesEnabled() const { return m_enabled; }

    void OnNavigatedTo(const Platform::NavigationEventArgs &args) override;
    void OnNavigatingFrom(Platform::NavigatingCancelEventArgs &args) override;

    // The user moved the switch (loading the stored value does not come here).
    Q_INVOKABLE void RepliesToggle_Toggled(bool on);

    static bool storedSetRep();

signals:
    void SwitchChanged();

private:
    bool m_on = false;
    bool m_enabled = false;
    // The stored value when the page was opened (or last reported on leaving).
    bool m_shownValue = false;
};

} // namespace Veltora::Views
