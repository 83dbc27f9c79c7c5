#pragma once

#include "CommentsSchema.h"
#include "LoadFailure.h"
#include "NewsSchema.h"
#include "ObservableCollection.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

namespace Veltora::Data {

// Loads a list from an address once and hands it out until refreshed; a failed load hands
// out the last list that loaded, or nothing when none ever did.
// Owned through std::shared_ptr: a load in flight keeps its source alive.
template<class T>
class IDataSource : public std::enable_shared_from_this<IDataSource<T>>
{
public:
    virtual ~IDataSource() = default;
    virtual QCoro::Task<std::optional<ItemList<T>>> LoadData() = 0;
    virtual QCoro::Task<std::optional<ItemList<T>>> Refresh() = 0;
    virtual void setURL(const QString &url) = 0;
    // Why the last load downloaded nothing (None when it did, or needed no download); the
    // list it handed out is then the last good one.
    virtual LoadFailure LastFailure() const { return LoadFailure::None; }
};

// What a provider's load gives: the list, or why there is none.
template<class T>
struct ProviderResult
{
    std::optional<ItemList<T>> items;
    QString error;
    LoadFailure failure = LoadFailure::None;
};

// A GET with no headers of our own; the body of a 2xx reply, or the reason there is none.
struct DownloadResult
{
    std::optional<QByteArray> text;
    QString error;
    LoadFailure failure = LoadFailure::None;
};

class NewsDataProvider
{
public:
    explicit NewsDataProvider(const QString &url);
    QCoro::Task<ProviderResult<NewsSchema>> Load();

private:
    QUrl _uri;
};

class CommentsDataProvider
{
public:
    explicit CommentsDataProvider(const QString &url);
    QCoro::Task<ProviderResult<CommentsSchema>> Load();

private:
    QUrl _uri;
};

// Downloads of the data sources. The server gives no time-out; a lost connection must
// not keep a page waiting for good.
inline constexpr std::chrono::milliseconds DataSourceTimeout{60000};
QCoro::Task<DownloadResult> DownloadAsync(QUrl url);

// The shared logic of the two sources.
template<class T, class Provider>
class ListDataSource : public IDataSource<T>
{
public:
    explicit ListDataSource(QString logSource) : m_logSource(std::move(logSource)) {}

    QCoro::Task<std::optional<ItemList<T>>> LoadData() override
    {
        m_lastFailure = LoadFailure::None;
        if (_data)
            co_return std::optional<ItemList<T>>(_data); // a copy: co_return moves from what it is given
        const auto keepAlive = this->weak_from_this().lock();
        Provider provider(_url);
        ProviderResult<T> result = co_await provider.Load();
        if (result.items) {
            _data = result.items;
            _tempdata = result.items;
        } else {
            _data = _tempdata;
            m_lastFailure = result.failure == LoadFailure::None ? LoadFailure::Server : result.failure;
            logFailure(result.error);
        }
        co_return std::optional<ItemList<T>>(_data);
    }

    QCoro::Task<std::optional<ItemList<T>>> Refresh() override
    {
        const auto keepAlive = this->weak_from_this().lock();
        _data.reset();
        co_return co_await LoadData();
    }

    void setURL(const QString &url) override { _url = url; }
    QString URL() const { return _url; }
    LoadFailure LastFailure() const override { return m_lastFailure; }

private:
    void logFailure(const QString &error) const;

    QString m_logSource;
    QString _url;
    std::optional<ItemList<T>> _data;
    std::optional<ItemList<T>> _tempdata;
    LoadFailure m_lastFailure = LoadFailure::None;
};

void logDataSourceFailure(const QString &source, const QString &error);

template<class T, class Provider>
void ListDataSource<T, Provider>::logFailure(const QString &error) const
{
    logDataSourceFailure(m_logSource, error);
}

class ArticlesDataSource : public ListDataSource<NewsSchema, NewsDataProvider>
{
public:
    ArticlesDataSource() : ListDataSource(QStringLiteral("NewsListDataSourceDataSource.LoadData")) {}
};

class CommentsDataSource : public ListDataSource<CommentsSchema, CommentsDataProvider>
{
public:
    CommentsDataSource() : ListDataSource(QStringLiteral("CommentsDataSourceDataSource.LoadData")) {}
};

} // namespace Veltora::Data
