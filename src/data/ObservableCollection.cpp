/*
 * Implements a list model over shared QObject records, with every change wrapped in the begin/end
 * calls Qt views rely on. Appending goes through insertObject(), so null checks, clamping and
 * ownership are settled in one place. Between Suspend and Resume the model sits inside one open
 * reset: edits touch only the list and set a flag, and Resume closes the reset and reports the
 * count.
 */
#include "ObservableCollection.h"

#include <QQmlEngine>

namespace Veltora::Data {

ObservableCollectionBase::ObservableCollectionBase(QObject *parent) : QAbstractListModel(parent) {}

ObservableCollectionBase::~ObservableCollectionBase() = default;

int ObservableCollectionBase::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant ObservableCollectionBase::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_items.size())
        return {};
    // Hands out the bare pointer; the list's shared pointer is what keeps the record alive.
    if (role == ItemRole || role == ModelDataRole || role == Qt::DisplayRole)
        return QVariant::fromValue(m_items.at(index.row()).data());
    return {};
}

QHash<int, QByteArray> ObservableCollectionBase::roleNames() const
{
    return {{ItemRole, "item"}, {ModelDataRole, "modelData"}};
}

QObject *ObservableCollectionBase::get(int index) const
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.at(index).data();
}

void ObservableCollectionBase::appendObject(QSharedPointer<QObject> item)
{
    insertObject(int(m_items.size()), std::move(item));
}

void ObservableCollectionBase::insertObject(int index, QSharedPointer<QObject> item)
{
    if (!item)
        return;
    // A position out of range is moved to the nearest end: 9 in a list of three becomes 3, and -1
    // becomes 0. removeAt() ignores such positions instead.
    index = std::clamp(index, 0, int(m_items.size()));
    // The list keeps its records alive; QML must never collect them.
    QQmlEngine::setObjectOwnership(item.data(), QQmlEngine::CppOwnership);
    // No row signals here: the reset opened on suspending is still running, and the two must not
    // be nested.
    if (m_suspended) {
        m_items.insert(index, std::move(item));
        m_changedWhileSuspended = true;
        return;
    }
    beginInsertRows(QModelIndex(), index, index);
    m_items.insert(index, std::move(item));
    endInsertRows();
    emit countChanged();
}

void ObservableCollectionBase::removeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    if (m_suspended) {
        m_items.removeAt(index);
        m_changedWhileSuspended = true;
        return;
    }
    beginRemoveRows(QModelIndex(), index, index);
    const auto keep = m_items.takeAt(index); // released after the views are told
    endRemoveRows();
    emit countChanged();
}

void ObservableCollectionBase::clear()
{
    if (m_suspended) {
        m_items.clear();
        m_changedWhileSuspended = true;
        return;
    }
    beginResetModel();
    // The old records live on in keep until the function returns, so views and countChanged
    // handlers never meet a destroyed one.
    const auto keep = std::exchange(m_items, {});
    endResetModel();
    emit countChanged();
}

void ObservableCollectionBase::SuspendCollectionChangeNotification()
{
    // Suspensions are not counted: a second call does nothing, and the first Resume ends them all.
    if (m_suspended)
        return;
    m_suspended = true;
    m_changedWhileSuspended = false;
    // Views must not look at rows while they change unannounced.
    beginResetModel();
}

void ObservableCollectionBase::ResumeCollectionChangeNotification()
{
    if (!m_suspended)
        return;
    m_suspended = false;
    // Closes the reset even when nothing changed, because each beginResetModel() needs its end;
    // only countChanged depends on the flag.
    endResetModel();
    if (m_changedWhileSuspended)
        emit countChanged();
    m_changedWhileSuspended = false;
}

} // namespace Veltora::Data
