/*
 * Keeps passwords in a hash under a key joined from resource and user name, with each method
 * taking the same mutex. Add, Retrieve and Remove obey the availability flag, while count,
 * contains, peek and clear ignore it, so a test can look at the entries while the store plays
 * unavailable. Switching the flag leaves the entries in place.
 */
#include "MemoryCredentialStore.h"

#include <QMutexLocker>

namespace Veltora::Platform {

namespace {
QString entryKey(const QString &resource, const QString &userName)
{
    // The line break keeps apart pairs that plain joining would merge, such as ("ab", "c") and
    // ("a", "bc"); this relies on resources without line breaks.
    return resource + QLatin1Char('\n') + userName;
}
} // namespace

QCoro::Task<bool> MemoryCredentialStore::Add(QString resource, QString userName, QString password)
{
    QMutexLocker lock(&m_mutex);
    if (!m_available || resource.isEmpty() || userName.isEmpty())
        co_return false;
    // An existing pair gets the new password, so adding it twice leaves count() unchanged.
    m_entries.insert(entryKey(resource, userName), password);
    co_return true;
}

QCoro::Task<std::optional<QString>> MemoryCredentialStore::Retrieve(QString resource, QString userName)
{
    QMutexLocker lock(&m_mutex);
    if (!m_available)
        co_return std::nullopt;
    const auto it = m_entries.constFind(entryKey(resource, userName));
    if (it == m_entries.constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<bool> MemoryCredentialStore::Remove(QString resource, QString userName)
{
    QMutexLocker lock(&m_mutex);
    if (!m_available)
        co_return false;
    m_entries.remove(entryKey(resource, userName));
    // Removing an absent pair also gives true; false means only that the store is unavailable.
    co_return true;
}

void MemoryCredentialStore::setAvailable(bool available)
{
    QMutexLocker lock(&m_mutex);
    m_available = available;
}

int MemoryCredentialStore::count() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_entries.size());
}

bool MemoryCredentialStore::contains(const QString &resource, const QString &userName) const
{
    QMutexLocker lock(&m_mutex);
    return m_entries.contains(entryKey(resource, userName));
}

std::optional<QString> MemoryCredentialStore::peek(const QString &resource, const QString &userName) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_entries.constFind(entryKey(resource, userName));
    if (it == m_entries.constEnd())
        return std::nullopt;
    return *it;
}

void MemoryCredentialStore::clear()
{
    QMutexLocker lock(&m_mutex);
    m_entries.clear();
}

} // namespace Veltora::Platform
