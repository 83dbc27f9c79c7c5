/*
 * Keeps the push channel's bookkeeping as small JSON texts in a settings container. The current
 * registration sits under one fixed key, and each unregistration still to be confirmed under a key
 * hashed from its user and address. Reading goes through fromText(), so callers get a complete
 * entry or none. When a channel is dropped, the registered entry is moved to the pending ones;
 * sending them is left to the caller.
 */
#include "ChannelRecord.h"

#include "platform/AppData.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace Veltora::BackgroundTaskComponent {

namespace {

const QString RegisteredKey = QStringLiteral("PushRegistration");
const QString PendingPrefix = QStringLiteral("PushUnregistration/");

QString toText(const ChannelRecord::Entry &e, qint64 at)
{
    QJsonObject o{{QStringLiteral("uid"), e.uid},
                  {QStringLiteral("channelUri"), e.channelUri},
                  {QStringLiteral("setrep"), e.setrep}};
    // Written as decimal text, so the 64-bit value does not depend on the precision of JSON
    // numbers.
    if (at > 0)
        o.insert(QStringLiteral("at"), QString::number(at));
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Gives nullopt for an absent value, text that is no JSON object, or an empty uid or channelUri.
// It writes *at only on success, as 0 when the record has no time.
std::optional<ChannelRecord::Entry> fromText(const QVariant &stored, qint64 *at = nullptr)
{
    if (!stored.isValid())
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toString().toUtf8());
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    ChannelRecord::Entry e;
    e.uid = o.value(QStringLiteral("uid")).toString();
    e.channelUri = o.value(QStringLiteral("channelUri")).toString();
    e.setrep = o.value(QStringLiteral("setrep")).toBool();
    if (e.uid.isEmpty() || e.channelUri.isEmpty())
        return std::nullopt;
    if (at)
        *at = o.value(QStringLiteral("at")).toString().toLongLong();
    return e;
}

} // namespace

ChannelRecord::ChannelRecord(Platform::SettingsContainer &settings) : m_settings(settings) {}

ChannelRecord::ChannelRecord() : m_settings(Platform::AppData::localSettings()) {}

QString ChannelRecord::keyFor(const Entry &entry)
{
    // The newline separates the parts: without it "a" with "bc" and "ab" with "c" would share a
    // key.
    const QByteArray id = (entry.uid + QLatin1Char('\n') + entry.channelUri).toUtf8();
    return PendingPrefix
           + QString::fromLatin1(QCryptographicHash::hash(id, QCryptographicHash::Sha256).toHex().left(24));
}

void ChannelRecord::refresh()
{
    m_settings.sync();
}

std::optional<ChannelRecord::Entry> ChannelRecord::registered() const
{
    return fromText(m_settings.value(RegisteredKey));
}

void ChannelRecord::setRegistered(const Entry &entry)
{
    m_settings.setValue(RegisteredKey, toText(entry, 0));
}

void ChannelRecord::clearRegistered()
{
    m_settings.remove(RegisteredKey);
}

QList<ChannelRecord::Entry> ChannelRecord::pendingUnregistrations() const
{
    QList<std::pair<qint64, Entry>> found;
    for (const QString &key : m_settings.keys()) {
        if (!key.startsWith(PendingPrefix))
            continue;
        // Entries that cannot be read are passed over but stay in the settings.
        qint64 at = 0;
        if (const auto e = fromText(m_settings.value(key), &at))
            found.append({at, *e});
    }
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<Entry> out;
    for (const auto &f : found)
        out.append(f.second);
    return out;
}

void ChannelRecord::addPendingUnregistration(const Entry &entry)
{
    if (entry.uid.isEmpty() || entry.channelUri.isEmpty())
        return;
    const QString key = keyFor(entry);
    // An entry already waiting keeps its place in the order.
    qint64 at = 0;
    if (!fromText(m_settings.value(key), &at) || at <= 0) {
        static qint64 last = 0;
        // The factor leaves room to order entries made within one millisecond: two at millisecond
        // 5 get 5000 and 5001. The counter is per process.
        at = std::max(QDateTime::currentMSecsSinceEpoch() * 1000, last + 1);
        last = at;
    }
    // Also written for an entry already waiting, so a changed setrep is stored while its time
    // stays.
    m_settings.setValue(key, toText(entry, at));
}

void ChannelRecord::removePendingUnregistration(const Entry &entry)
{
    m_settings.remove(keyFor(entry));
}

void ChannelRecord::registrationDropped()
{
    // The other process may have changed the registration, so read its writes before deciding.
    refresh();
    const auto was = registered();
    if (!was)
        return;
    // Added before the clearing: a stop in between leaves the entry in both places instead of
    // losing it.
    addPendingUnregistration(*was);
    clearRegistered();
}

} // namespace Veltora::BackgroundTaskComponent
