#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace Veltora::Platform {
class SettingsContainer;
}

namespace Veltora::BackgroundTaskComponent {

// What the site's server was told about this device's push channel, kept in the local settings
// that the application and its push agent share: the user the channel is registered for (the
// agent offers a reply box only to that user) and the unregistrations the server has not
// confirmed yet (sent again until it does). Each unregistration has a key of its own, so that
// the two processes never overwrite each other's.
class ChannelRecord
{
public:
    struct Entry
    {
        QString uid;
        QString channelUri;
        bool setrep = false;
        bool operator==(const Entry &o) const { return uid == o.uid && channelUri == o.channelUri; }
    };

    explicit ChannelRecord(Platform::SettingsContainer &settings);
    // On the local settings of this process.
    ChannelRecord();

    // The user whose registration the server answered last; nullopt after an unregistration.
    std::optional<Entry> registered() const;
    void setRegistered(const Entry &entry);
    void clearRegistered();

    // Oldest first.
    QList<Entry> pendingUnregistrations() const;
    // One per user and channel address: a newer one replaces an older.
    void addPendingUnregistration(const Entry &entry);
    void removePendingUnregistration(const Entry &entry);

    // The distributor dropped the channel: the registration becomes an unregistration to send.
    void registrationDropped();

    // Reads what the other process wrote.
    void refresh();

private:
    static QString keyFor(const Entry &entry);
    Platform::SettingsContainer &m_settings;
};

} // namespace Veltora::BackgroundTaskComponent
