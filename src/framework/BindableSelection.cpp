/*
 * Holds a list's selection and an observable collection, and mirrors each into the other through a
 * handler. A change on either side is stored first and signalled afterwards, and the handler
 * applies the difference to the opposite side. That side signals in turn, but the handler then
 * finds the membership already equal and stops, which ends the echo. Collections are reached by
 * member name through Qt's meta-object system, so attaching checks for those members first. The
 * static functions at the end keep the bound collection and its handler as dynamic properties of
 * the list and swap handlers when the collection changes.
 */
#include "framework/BindableSelection.h"

#include <algorithm>
#include <stdexcept>

namespace Veltora::Controls {

// --- ListSelection

void ListSelection::add(const QVariant &item)
{
    // An item is selected at most once, and a repeated add emits nothing.
    if (m_items.contains(item))
        return;
    m_items.append(item);
    emit SelectionChanged({}, {item});
}

void ListSelection::remove(const QVariant &item)
{
    if (!m_items.removeOne(item))
        return;
    emit SelectionChanged({item}, {});
}

void ListSelection::clear()
{
    if (m_items.isEmpty())
        return;
    // The signal has to name what left, so the items are copied before the list is emptied.
    const QVariantList removed = m_items;
    m_items.clear();
    emit SelectionChanged(removed, {});
}

void ListSelection::toggle(const QVariant &item)
{
    if (contains(item))
        remove(item);
    else
        add(item);
}

// --- SelectionCollection

int SelectionCollection::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant SelectionCollection::data(const QModelIndex &index, int role) const
{
    // Only the single custom role carries data; Qt::DisplayRole and other roles yield an invalid
    // QVariant.
    if (!index.isValid() || index.row() >= m_items.size() || role != Qt::UserRole + 1)
        return {};
    return m_items.at(index.row());
}

QHash<int, QByteArray> SelectionCollection::roleNames() const
{
    return {{Qt::UserRole + 1, "modelData"}};
}

void SelectionCollection::Add(const QVariant &item)
{
    Insert(int(m_items.size()), item);
}

void SelectionCollection::Insert(int index, const QVariant &item)
{
    // Out-of-range positions are pulled to the nearest end: with three items, index 9 appends at 3
    // and index -1 inserts at 0.
    index = std::clamp(index, 0, int(m_items.size()));
    beginInsertRows({}, index, index);
    m_items.insert(index, item);
    endInsertRows();
    emit CollectionChanged(NotifyCollectionChanged::Add, {}, {item});
}

bool SelectionCollection::Remove(const QVariant &item)
{
    // Duplicates can be stored here, so one call takes out only the first equal item. False means
    // nothing matched and no signal was sent.
    const int i = int(m_items.indexOf(item));
    if (i < 0)
        return false;
    RemoveAt(i);
    return true;
}

void SelectionCollection::RemoveAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    beginRemoveRows({}, index, index);
    const QVariant old = m_items.takeAt(index);
    endRemoveRows();
    emit CollectionChanged(NotifyCollectionChanged::Remove, {old}, {});
}

void SelectionCollection::Replace(int index, const QVariant &item)
{
    if (index < 0 || index >= m_items.size())
        return;
    const QVariant old = m_items.at(index);
    m_items[index] = item;
    // The parameter hides QAbstractListModel::index(), hence the explicit this.
    emit dataChanged(this->index(index), this->index(index));
    emit CollectionChanged(NotifyCollectionChanged::Replace, {old}, {item});
}

void SelectionCollection::MoveItem(int from, int to)
{
    if (from < 0 || from >= m_items.size() || to < 0 || to >= m_items.size() || from == to)
        return;
    // Qt expects the row before which the item lands, counted before the move. Moving 0 to 2
    // therefore passes 3, while moving 2 to 0 passes 0. An equal from and to is turned away above
    // because Qt rejects such a move.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    m_items.move(from, to);
    endMoveRows();
    const QVariant item = m_items.at(to);
    emit CollectionChanged(NotifyCollectionChanged::Move, {item}, {item});
}

void SelectionCollection::Clear()
{
    // A reset is reported even when the collection was already empty, and it carries no items, so
    // receivers have to read the collection again.
    beginResetModel();
    m_items.clear();
    endResetModel();
    emit CollectionChanged(NotifyCollectionChanged::Reset, {}, {});
}

// --- ListViewBindableSelectionHandler

ListViewBindableSelectionHandler::ListViewBindableSelectionHandler(ListSelection *listView, QObject *boundSelection)
{
    Attach(listView, boundSelection);
}

ListViewBindableSelectionHandler::~ListViewBindableSelectionHandler()
{
    Detach();
}

QMetaMethod ListViewBindableSelectionHandler::collectionChangedSignal(QObject *bound) const
{
    const QMetaObject *mo = bound->metaObject();
    // The lookup compares the normalized signature text, so the parameter types must be spelled
    // exactly like this in the collection's own declaration.
    const int i = mo->indexOfSignal("CollectionChanged(int,QVariantList,QVariantList)");
    if (i < 0)
        throw std::invalid_argument("The bound selection has no CollectionChanged event");
    return mo->method(i);
}

void ListViewBindableSelectionHandler::Attach(ListSelection *listView, QObject *boundSelection)
{
    if (!listView || !boundSelection)
        throw std::invalid_argument("A list and a collection are needed");
    // Look everything up before anything changes, so that a collection that
    // cannot serve leaves the list as it was.
    const QMetaMethod changed = collectionChangedSignal(boundSelection);
    const QMetaObject *mo = boundSelection->metaObject();
    // Names and parameter types are compared here, but return types are not part of the signature
    // and go unchecked.
    for (const char *sig : {"Items()", "Contains(QVariant)", "Add(QVariant)", "Remove(QVariant)"}) {
        if (mo->indexOfMethod(sig) < 0)
            throw std::invalid_argument(std::string("The bound selection lacks ") + sig);
    }

    m_listView = listView;
    m_boundSelection = boundSelection;
    // The collection wins: the list's old selection is dropped before the
    // list is followed, so its report cannot remove items from the collection.
    listView->clear();
    // Following the list before it is filled is harmless: each add is reported back, but the
    // collection already contains the item, so nothing is written to it.
    m_listConnection = connect(listView, &ListSelection::SelectionChanged, this,
                               &ListViewBindableSelectionHandler::OnListViewSelectionChanged);
    // boundItems() returns its own list, so the loop does not depend on the collection staying
    // unchanged. Items stored twice in the collection are selected once.
    for (const QVariant &item : boundItems()) {
        if (!listView->contains(item))
            listView->add(item);
    }
    // The collection's type is known only at run time, so the signal is a QMetaMethod, and that
    // overload of connect needs the slot as a QMetaMethod too.
    const QMetaMethod slot = metaObject()->method(
        metaObject()->indexOfSlot("OnBoundSelectionChanged(int,QVariantList,QVariantList)"));
    m_boundConnection = connect(boundSelection, changed, this, slot);
}

void ListViewBindableSelectionHandler::Detach()
{
    // Calling this twice is fine, as happens when the handler is detached and then destroyed:
    // disconnecting empties the connection handle, so the second call skips it. Neither side's
    // items are touched.
    if (m_listConnection)
        disconnect(m_listConnection);
    m_listView = nullptr;
    if (m_boundConnection)
        disconnect(m_boundConnection);
    m_boundSelection = nullptr;
}

QVariantList ListViewBindableSelectionHandler::boundItems() const
{
    QVariantList items;
    // A direct call runs before invokeMethod returns, so the result is ready on the next line. If
    // the collection has been destroyed, the result stays empty.
    if (m_boundSelection)
        QMetaObject::invokeMethod(m_boundSelection, "Items", Qt::DirectConnection, Q_RETURN_ARG(QVariantList, items));
    return items;
}

bool ListViewBindableSelectionHandler::boundContains(const QVariant &item) const
{
    bool contains = false;
    if (m_boundSelection)
        QMetaObject::invokeMethod(m_boundSelection, "Contains", Qt::DirectConnection, Q_RETURN_ARG(bool, contains),
                                  Q_ARG(QVariant, item));
    return contains;
}

void ListViewBindableSelectionHandler::boundCall(const char *name, const QVariant &item) const
{
    if (m_boundSelection)
        QMetaObject::invokeMethod(m_boundSelection, name, Qt::DirectConnection, Q_ARG(QVariant, item));
}

void ListViewBindableSelectionHandler::OnListViewSelectionChanged(const QVariantList &removedItems,
                                                                  const QVariantList &addedItems)
{
    // The membership tests end the echo. When a tap selects x, x is added to the collection, whose
    // signal leads to OnBoundSelectionChanged(), which finds x already selected and does nothing.
    for (const QVariant &item : removedItems) {
        if (boundContains(item))
            boundCall("Remove", item);
    }
    for (const QVariant &item : addedItems) {
        if (!boundContains(item))
            boundCall("Add", item);
    }
}

void ListViewBindableSelectionHandler::OnBoundSelectionChanged(int action, const QVariantList &oldItems,
                                                               const QVariantList &newItems)
{
    if (!m_listView)
        return;
    if (action == NotifyCollectionChanged::Move)
        return; // membership is unchanged; deselecting would drop the moved item from the collection
    // Add, Remove and Replace share this path because an Add has no old items and a Remove no new
    // ones. For a Replace, the old item is deselected before the new one is selected.
    if (action != NotifyCollectionChanged::Reset) {
        for (const QVariant &item : oldItems) {
            if (m_listView->contains(item))
                m_listView->remove(item);
        }
        for (const QVariant &item : newItems) {
            if (m_listView && !m_listView->contains(item))
                m_listView->add(item);
        }
        return;
    }
    // Rebuilt from the collection. The list is not followed while it clears,
    // or its report would take the kept items out of the collection again.
    const QVariantList items = boundItems();
    QPointer<ListSelection> list = m_listView;
    disconnect(m_listConnection);
    list->clear();
    m_listConnection = connect(list, &ListSelection::SelectionChanged, this,
                               &ListViewBindableSelectionHandler::OnListViewSelectionChanged);
    // The list is followed again by now, but these adds write nothing back, since the collection
    // already holds the items. Other listeners see one removal report and then one report per
    // item.
    for (const QVariant &item : items) {
        if (!list->contains(item))
            list->add(item);
    }
}

// --- ListViewSelectionExtensions

namespace {
// Neither name is declared as a Q_PROPERTY on ListSelection, so setProperty() stores them as
// dynamic properties and the binding lives and dies with the list.
const char *kBindableSelection = "_veltora_BindableSelection";
const char *kBindableSelectionHandler = "_veltora_BindableSelectionHandler";
} // namespace

QObject *ListViewSelectionExtensions::GetBindableSelection(ListSelection *list)
{
    return list ? list->property(kBindableSelection).value<QObject *>() : nullptr;
}

ListViewBindableSelectionHandler *ListViewSelectionExtensions::GetBindableSelectionHandler(ListSelection *list)
{
    return list ? qobject_cast<ListViewBindableSelectionHandler *>(
                      list->property(kBindableSelectionHandler).value<QObject *>())
                : nullptr;
}

void ListViewSelectionExtensions::SetBindableSelection(ListSelection *list, QObject *collection)
{
    if (!list)
        return;
    QObject *old = GetBindableSelection(list);
    if (old == collection)
        return; // the same value raises no change and keeps the handler
    // The new value is stored before the handlers are swapped. A null collection only unbinds and
    // leaves the current selection in place.
    list->setProperty(kBindableSelection, QVariant::fromValue<QObject *>(collection));
    OnBindableSelectionChanged(list, old, collection);
}

void ListViewSelectionExtensions::OnBindableSelectionChanged(ListSelection *list, QObject *oldValue,
                                                             QObject *newValue)
{
    if (oldValue) {
        if (auto *handler = GetBindableSelectionHandler(list)) {
            // The property is cleared before the handler is deleted, so a lookup made meanwhile
            // gets null instead of a dying object.
            list->setProperty(kBindableSelectionHandler, QVariant::fromValue<QObject *>(nullptr));
            handler->Detach();
            delete handler;
        }
    }
    if (newValue) {
        auto *handler = new ListViewBindableSelectionHandler(list, newValue);
        // The list owns the handler from here on and deletes it along with itself unless it is
        // replaced earlier.
        handler->setParent(list);
        list->setProperty(kBindableSelectionHandler, QVariant::fromValue<QObject *>(handler));
    }
}

} // namespace Veltora::Controls
