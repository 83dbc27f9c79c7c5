#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QMetaMethod>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantList>

namespace Veltora::Controls {

// What a collection reports when it changes.
class NotifyCollectionChanged
{
    Q_GADGET
public:
    enum Action { Add = 0, Remove = 1, Replace = 2, Move = 3, Reset = 4 };
    Q_ENUM(Action)
};

// The multiple selection of a list as the list's delegates drive it. Every
// change, the user's or the code's, is reported once with what left and what
// joined the selection.
class ListSelection : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList SelectedItems READ SelectedItems NOTIFY SelectionChanged)
    Q_PROPERTY(int count READ count NOTIFY SelectionChanged)
public:
    using QObject::QObject;

    QVariantList SelectedItems() const { return m_items; }
    int count() const { return int(m_items.size()); }
    Q_INVOKABLE bool contains(const QVariant &item) const { return m_items.contains(item); }
    Q_INVOKABLE void add(const QVariant &item);
    Q_INVOKABLE void remove(const QVariant &item);
    Q_INVOKABLE void clear();
    // A tap on an item in multiple-selection mode.
    Q_INVOKABLE void toggle(const QVariant &item);

signals:
    void SelectionChanged(const QVariantList &removedItems, const QVariantList &addedItems);

private:
    QVariantList m_items;
};

// An observable list of values that view models bind to a list's selection.
// It offers what the selection handler looks up by name: Items, Contains,
// Add, Remove and the CollectionChanged signal.
class SelectionCollection : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY CollectionChanged)
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_items.size()); }
    Q_INVOKABLE QVariantList Items() const { return m_items; }
    Q_INVOKABLE bool Contains(const QVariant &item) const { return m_items.contains(item); }
    Q_INVOKABLE void Add(const QVariant &item);
    Q_INVOKABLE bool Remove(const QVariant &item);
    Q_INVOKABLE void Insert(int index, const QVariant &item);
    Q_INVOKABLE void RemoveAt(int index);
    Q_INVOKABLE void Replace(int index, const QVariant &item);
    Q_INVOKABLE void MoveItem(int from, int to);
    Q_INVOKABLE void Clear();

signals:
    void CollectionChanged(int action, const QVariantList &oldItems, const QVariantList &newItems);

private:
    QVariantList m_items;
};

// Keeps a list's selection and a bound collection equal in both directions.
// The collection is reached only through members looked up by name, so any
// collection offering them works.
class ListViewBindableSelectionHandler : public QObject
{
    Q_OBJECT
public:
    // Throws std::invalid_argument when the collection lacks a needed member.
    ListViewBindableSelectionHandler(ListSelection *listView, QObject *boundSelection);
    ~ListViewBindableSelectionHandler() override;

    void Detach();
    ListSelection *listView() const { return m_listView; }
    QObject *boundSelection() const { return m_boundSelection; }

private slots:
    void OnListViewSelectionChanged(const QVariantList &removedItems, const QVariantList &addedItems);
    void OnBoundSelectionChanged(int action, const QVariantList &oldItems, const QVariantList &newItems);

private:
    void Attach(ListSelection *listView, QObject *boundSelection);
    QVariantList boundItems() const;
    bool boundContains(const QVariant &item) const;
    void boundCall(const char *name, const QVariant &item) const;
    QMetaMethod collectionChangedSignal(QObject *bound) const;

    QPointer<ListSelection> m_listView;
    QPointer<QObject> m_boundSelection;
    QMetaObject::Connection m_listConnection;
    QMetaObject::Connection m_boundConnection;
};

// The list's "BindableSelection": setting a collection attaches a handler,
// changing or clearing it detaches the old one first. One handler per list.
class ListViewSelectionExtensions
{
public:
    static QObject *GetBindableSelection(ListSelection *list);
    static void SetBindableSelection(ListSelection *list, QObject *collection);
    static ListViewBindableSelectionHandler *GetBindableSelectionHandler(ListSelection *list);

private:
    static void OnBindableSelectionChanged(ListSelection *list, QObject *oldValue, QObject *newValue);
};

} // namespace Veltora::Controls
