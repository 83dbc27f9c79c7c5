#include "AppCache.h"

#include "AppGlobals.h"
#include "UserStorage.h"

namespace Veltora::Data {

namespace {
const QStringList &userListKeys()
{
    static const QStringList keys{QStringLiteral("favoritescache"), QStringLiteral("repliescache")};
    return keys;
}

bool isSafeName(const QString &name)
{
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QLatin1String(".."))
        && !name.contains(QChar(0)) && name != QLatin1String(".") && UserStorage::isAcceptableFileName(name);
}
} // namespace

QHash<QString, QString> &AppCache::memory()
{
    static QHash<QString, QString> cache;
    return cache;
}

bool AppCache::isUserList(const QString &key)
{
    return userListKeys().contains(key);
}

QString AppCache::storageName(const QString &key)
{
    if (!isSafeName(key))
        return {};
    if (!isUserList(key))
        return key;
    const auto &user = AppGlobals::Current().CurrentUser();
    if (!user || user->ID.isEmpty())
        return {};
    const QString name = key + u'.' + user->ID;
    // The joined name is checked again because the user ID may bring in characters the key lacked.
    // With user ID 42, "repliescache" is joined as "repliescache.42".
    return isSafeName(name) ? name : QString();
}

QCoro::Task<std::optional<QString>> AppCache::getText(QString key)
{
    const QString name = storageName(key);
    if (name.isEmpty())
        co_return std::nullopt;
    auto &mem = memory();
    auto it = mem.constFind(name);
    if (it != mem.constEnd())
        co_return it.value();

    // Only the name's own file, and not more than a list can hold.
    const QString text = UserStorage::readTextSync(name).value_or(QString());
    // Remembered also when nothing was found: the file is read once per process.
    mem.insert(name, text);
    co_return text;
}

QCoro::Task<> AppCache::putText(QString key, QString text, bool useStorageCache)
{
    const QString name = storageName(key);
    if (name.isEmpty())
        co_return;
    // Written aside and renamed into place: a crash mid-write leaves the old list, and a
    // link under the name is replaced, not written through.
    if (useStorageCache)
        UserStorage::writeTextSync(name, text);
    memory().insert(name, text);
}

void AppCache::clearMemoryForTests()
{
    memory().clear();
}

} // namespace Veltora::Data
