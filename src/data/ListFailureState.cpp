/*
 * Keeps one failure state for a paged list and turns it into the notice text, the button label and
 * the retry action. Failures come in through loadCompleted, showOffline and showRefreshFailed, and
 * set stores them and signals the change. Message and RetryText are worked out from the stored
 * fields on each call, so they hold no state of their own.
 */
#include "ListFailureState.h"

#include "IncrementalLoadingCollection.h"
#include "Network.h"

namespace Veltora::Data {

namespace {
QString lowerFirst(QString text)
{
    // Indexing an empty string would be out of range, so it is returned as it came.
    if (!text.isEmpty())
        text[0] = text.at(0).toLower();
    return text;
}
} // namespace

ListFailureState::ListFailureState(QObject *parent) : BindableBase(parent) {}

QString ListFailureState::reasonText(LoadFailure failure)
{
    switch (failure) {
    case LoadFailure::None:
        break;
    case LoadFailure::Offline:
        return QStringLiteral("Нет подключения к интернету");
    case LoadFailure::Connection:
        return QStringLiteral("Не удалось связаться с сервером");
    case LoadFailure::Timeout:
        return QStringLiteral("Сервер не отвечает");
    case LoadFailure::Server:
        return QStringLiteral("Сервер ответил ошибкой");
    }
    return {};
}

QString ListFailureState::Message() const
{
    if (m_failure == LoadFailure::None)
        return {};
    const QString reason = reasonText(m_failure);
    if (!m_firstPage)
        return QStringLiteral("Продолжение не загрузилось: ") + lowerFirst(reason);
    // Tested before the refresh flag: when a refresh fails over a saved copy both are set, and the
    // saved copy wording wins.
    if (m_savedCopy)
        return QStringLiteral("Показан сохранённый список: ") + lowerFirst(reason);
    if (m_refreshFailed)
        return QStringLiteral("Список не обновлён: ") + lowerFirst(reason);
    return reason;
}

QString ListFailureState::RetryText() const
{
    if (m_failure == LoadFailure::None)
        return {};
    return m_firstPage ? QStringLiteral("Обновить") : QStringLiteral("Повторить");
}

void ListFailureState::set(LoadFailure failure, bool firstPage, bool savedCopy, bool refreshFailed)
{
    // An unchanged state emits nothing. Otherwise all four fields are stored before Changed, so a
    // slot reading Message sees a consistent state.
    if (m_failure == failure && m_firstPage == firstPage && m_savedCopy == savedCopy
        && m_refreshFailed == refreshFailed)
        return;
    m_failure = failure;
    m_firstPage = firstPage;
    m_savedCopy = savedCopy;
    m_refreshFailed = refreshFailed;
    emit Changed();
}

void ListFailureState::clear()
{
    set(LoadFailure::None, true, false);
}

void ListFailureState::showOffline(bool savedCopyShown)
{
    set(LoadFailure::Offline, true, savedCopyShown);
}

void ListFailureState::showRefreshFailed(LoadFailure failure)
{
    if (failure == LoadFailure::None)
        return;
    set(failure, true, ShowsSavedCopy(), true);
}

void ListFailureState::watch(IncrementalLoadingCollectionBase *collection)
{
    // A new list shown starts clean, also a plain one after another plain one.
    clear();
    if (m_collection == collection)
        return;
    // Without this, loads of the previous collection would still change this state.
    if (m_collection)
        disconnect(m_collection, nullptr, this, nullptr);
    m_collection = collection;
    if (!collection)
        return;
    // While a page loads the list shows its progress, not the last failure.
    connect(collection, &IncrementalLoadingCollectionBase::LoadingStarted, this, [this] {
        // A first-page or refresh failure has m_firstPage set, so its line stays up while the load
        // runs.
        if (LaterPageFailed())
            clear();
    });
    connect(collection, &IncrementalLoadingCollectionBase::LoadingCompleted, this, &ListFailureState::loadCompleted);
}

void ListFailureState::loadCompleted()
{
    if (!m_collection)
        return;
    const LoadFailure failure = m_collection->LastFailure();
    if (failure == LoadFailure::None) {
        // A later page of the list shown does not renew it: a failed refresh still stands.
        if (!RefreshFailed())
            clear();
        return;
    }
    // FailedPage 3 gives the end-of-list notice whatever the count; FailedPage 1 with 20 items
    // held is reported as a saved copy.
    const bool firstPage = m_collection->FailedPage() <= 1;
    set(failure, firstPage, firstPage && m_collection->count() > 0);
}

void ListFailureState::Retry()
{
    // A load already running also takes the RetryRequested path.
    if (!RefreshFailed() && m_collection && !m_collection->IsLoading() && Network::isConnected()) {
        m_collection->LoadMoreItemsAsync(IncrementalLoadingCollectionBase::FetchCount);
        return;
    }
    emit RetryRequested();
}

} // namespace Veltora::Data
