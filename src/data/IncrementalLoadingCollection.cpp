/*
 * Drives paged loading for a list model: it advances the page number, asks the subclass for that
 * page, and then either appends the items or steps the number back. LoadMoreItemsAsync is the one
 * path for this, whether a view starts it through fetchMore or C++ code awaits it. m_loading keeps
 * loads from overlapping, and a page loader gives its reason through noteFailure while the load is
 * running.
 */
#include "IncrementalLoadingCollection.h"

#include "data/AppLogs.h"
#include "data/Network.h"

#include <exception>

namespace Veltora::Data {

IncrementalLoadingCollectionBase::IncrementalLoadingCollectionBase(QObject *parent)
    : ObservableCollectionBase(parent)
{
}

IncrementalLoadingCollectionBase::~IncrementalLoadingCollectionBase() = default;

QString IncrementalLoadingCollectionBase::logSource() const
{
    return QStringLiteral("LoadMoreItemsAsync");
}

bool IncrementalLoadingCollectionBase::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_loading && HasMoreItemsOverride();
}

void IncrementalLoadingCollectionBase::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || m_loading)
        return;
    LoadMoreItemsAsync(FetchCount); // runs on; the collection guards itself
}

void IncrementalLoadingCollectionBase::DisposeCurrentPage()
{
    // The number is unsigned, so going below 0 would wrap round to a huge page.
    if (m_currentPage > 0) {
        --m_currentPage;
        emit CurrentPageChanged();
    }
}

void IncrementalLoadingCollectionBase::noteFailure(LoadFailure failure)
{
    if (m_loading && m_pendingFailure == LoadFailure::None)
        m_pendingFailure = failure;
}

void IncrementalLoadingCollectionBase::setLoading(bool on)
{
    if (m_loading == on)
        return;
    m_loading = on;
    emit IsLoadingChanged();
}

QCoro::Task<quint32> IncrementalLoadingCollectionBase::LoadMoreItemsAsync(quint32 count)
{
    if (m_loading || !Network::isConnected())
        co_return 0u;

    QPointer<IncrementalLoadingCollectionBase> self(this);
    setLoading(true);
    // Taken before anything changes, to tell at the end whether HasMoreItemsChanged is due.
    const bool hadMore = HasMoreItemsOverride();
    ++m_currentPage;
    emit CurrentPageChanged();

    // The cached copy shows until the first page replaces it; it is put in once, also when
    // the first page has to be asked for again.
    if (m_currentPage == 1 && !m_cachedShown) {
        if (auto cached = cachedObjects()) {
            for (const auto &item : *cached)
                appendObject(item);
            m_cachedShown = true;
        }
    }

    if (!HasMoreItemsOverride()) {
        DisposeCurrentPage();
        setLoading(false);
        co_return 0u;
    }

    m_pendingFailure = LoadFailure::None;
    emit LoadingStarted(count);
    if (!self)
        co_return 0u;

    std::optional<QList<QSharedPointer<QObject>>> page;
    QString failure;
    try {
        page = co_await loadPageObjects(m_currentPage);
    } catch (const std::exception &e) {
        failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown failure");
    }
    // The collection may have been destroyed during the wait, so no member may be touched before
    // this test.
    if (!self)
        co_return 0u;

    if (!failure.isEmpty()) {
        AppLogs::WriteError(logSource(), failure);
        noteFailure(LoadFailure::Server);
    }
    // Kept before DisposeCurrentPage lowers the number: when page 3 fails, m_currentPage goes back
    // to 2 while m_failedPage becomes 3.
    const quint32 askedPage = m_currentPage;

    quint32 added = 0;
    if (!page) {
        // Nothing came: the same page is asked for again by the next load.
        DisposeCurrentPage();
    } else if (!page->isEmpty()) {
        added = quint32(page->size());
        // Drops the cached items, but only when page 1 brought something; an empty first page
        // leaves them showing.
        if (m_currentPage == 1)
            clear();
        for (const auto &item : *page)
            appendObject(item);
    }

    m_lastFailure = page ? LoadFailure::None : m_pendingFailure;
    m_failedPage = m_lastFailure == LoadFailure::None ? 0 : askedPage;
    m_pendingFailure = LoadFailure::None;
    // Loading ends before the closing signals, so a handler of LoadingCompleted can start the next
    // load.
    setLoading(false);
    if (hadMore != HasMoreItemsOverride())
        emit HasMoreItemsChanged();
    emit LoadingCompleted(added);
    co_return added;
}

} // namespace Veltora::Data
