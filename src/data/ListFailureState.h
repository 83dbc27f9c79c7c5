#pragma once

#include "BindableBase.h"
#include "LoadFailure.h"

#include <QPointer>
#include <QString>

namespace Veltora::Data {

class IncrementalLoadingCollectionBase;

// What a paged list page shows when its pages fail, shared by every such page: the list view
// models own one (LoadFailure) and point it at the collection they show.
//  - the first page failed: one line over the list saying why (and, when a saved copy of the
//    list shows, that it is that copy), with "Обновить";
//  - a later page failed: the list keeps its items and a short notice with a retry sits at
//    its end;
//  - a refresh failed over a list the reader sees: the list stays, the line over it says the
//    list was not renewed, and its button asks for the refresh again.
// They clear when a load of that collection succeeds (a failed refresh only with the next
// refresh) or a new list is shown.
class ListFailureState : public BindableBase
{
    Q_OBJECT
    Q_PROPERTY(int Failure READ failureValue NOTIFY Changed)
    Q_PROPERTY(bool FirstPageFailed READ FirstPageFailed NOTIFY Changed)
    Q_PROPERTY(bool LaterPageFailed READ LaterPageFailed NOTIFY Changed)
    Q_PROPERTY(bool ShowsSavedCopy READ ShowsSavedCopy NOTIFY Changed)
    Q_PROPERTY(bool RefreshFailed READ RefreshFailed NOTIFY Changed)
    Q_PROPERTY(QString Message READ Message NOTIFY Changed)
    Q_PROPERTY(QString RetryText READ RetryText NOTIFY Changed)
public:
    explicit ListFailureState(QObject *parent = nullptr);

    LoadFailure Failure() const { return m_failure; }
    bool FirstPageFailed() const { return m_failure != LoadFailure::None && m_firstPage; }
    bool LaterPageFailed() const { return m_failure != LoadFailure::None && !m_firstPage; }
    bool ShowsSavedCopy() const { return FirstPageFailed() && m_savedCopy; }
    bool RefreshFailed() const { return m_failure != LoadFailure::None && m_refreshFailed; }
    QString Message() const;
    QString RetryText() const;

    // A new list is shown: starts clean and follows the loads of that collection (null: a
    // plain list, nothing to follow).
    void watch(IncrementalLoadingCollectionBase *collection);
    // Offline at the first load: nothing is asked of the server.
    void showOffline(bool savedCopyShown);
    // A refresh brought no list; the one shown stays (a saved copy is still called so).
    void showRefreshFailed(LoadFailure failure);
    void clear();

    // The notice's button: asks the failed page again; after a failed refresh, without a
    // collection to ask, or offline, the page's own refresh runs through RetryRequested.
    Q_INVOKABLE void Retry();

    // The reason in one short line.
    static QString reasonText(LoadFailure failure);

signals:
    void Changed();
    void RetryRequested();

private:
    int failureValue() const { return int(m_failure); }
    void set(LoadFailure failure, bool firstPage, bool savedCopy, bool refreshFailed = false);
    void loadCompleted();

    QPointer<IncrementalLoadingCollectionBase> m_collection;
    LoadFailure m_failure = LoadFailure::None;
    bool m_firstPage = true;
    bool m_savedCopy = false;
    bool m_refreshFailed = false;
};

} // namespace Veltora::Data
