#pragma once

#include "JsonReader.h"
#include "ObservableCollection.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QSharedPointer>
#include <QString>

#include <optional>

namespace Veltora::Data {

// Lists kept as JSON text under cache keys: in memory for the life of the process and,
// when asked, in a file of the local folder named by the key. A list that belongs to the
// signed-in user (favourites, replies) is kept per user and not at all while nobody is
// signed in, so one user's list never shows to another.
class AppCache
{
public:
    template<class T>
    static QCoro::Task<std::optional<ItemList<T>>> GetItemsAsync(QString key)
    {
        const std::optional<QString> text = co_await getText(key);
        if (!text || text->isEmpty())
            co_return std::nullopt;
        co_return parseItems<T>(*text);
    }

    template<class T>
    static QCoro::Task<> AddItemsAsync(QString key, ItemList<T> data, bool useStorageCache)
    {
        QList<const QObject *> objects;
        objects.reserve(data.size());
        for (const auto &item : data) {
            if (item)
                objects.append(item.data());
        }
        // Named first: GCC 12 mis-destroys temporaries inside a co_await expression.
        const QString text = QString::fromUtf8(Json::write(Json::toJsonArray(objects)));
        co_await putText(key, text, useStorageCache);
    }

    // The JSON list text under a key (memory first, then the file, remembered either way).
    static QCoro::Task<std::optional<QString>> getText(QString key);
    static QCoro::Task<> putText(QString key, QString text, bool useStorageCache);

    // The name the key is stored under: the key itself, or key + "." + user id for the
    // lists of the signed-in user; empty when the key cannot be stored (empty, holds a
    // path separator or "..", or names a user list while nobody is signed in).
    static QString storageName(const QString &key);
    static bool isUserList(const QString &key);

    // Forgets what is held in memory (tests; a real process keeps it until it ends).
    static void clearMemoryForTests();

    template<class T>
    static std::optional<ItemList<T>> parseItems(const QString &text)
    {
        auto array = Json::parseArray(text.toUtf8());
        if (!array)
            return std::nullopt;
        ItemList<T> out;
        out.reserve(array->size());
        for (const QJsonValue &v : *array) {
            if (!v.isObject())
                return std::nullopt;
            auto item = QSharedPointer<T>::create();
            if (!Json::readInto(item.data(), v.toObject()))
                return std::nullopt;
            out.append(item);
        }
        return out;
    }

private:
    static QHash<QString, QString> &memory();
};

// A cached list with a time stamp (offered; the list pages keep plain lists).
template<class T>
struct CachedContent
{
    QDateTime TimeStamp;
    ItemList<T> Items;
};

} // namespace Veltora::Data
