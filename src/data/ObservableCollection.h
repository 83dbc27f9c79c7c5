#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QObject>
#include <QSharedPointer>

#include <algorithm>
#include <memory>

namespace Veltora::Data {

// An ordered list of view records (QObjects) for QML views. Every insertion, removal and
// clearing is announced through the model signals; delegates read the record as the role
// "item" (or "modelData"): `model.item.Title`, `modelData.Title`.
//
// Records are shared: the same record may sit in a cached copy and in the shown list.
class ObservableCollectionBase : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Roles { ItemRole = Qt::UserRole + 1, ModelDataRole };

    explicit ObservableCollectionBase(QObject *parent = nullptr);
    ~ObservableCollectionBase() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_items.size()); }
    Q_INVOKABLE QObject *get(int index) const;

    QSharedPointer<QObject> objectAt(int index) const { return m_items.value(index); }
    const QList<QSharedPointer<QObject>> &objects() const { return m_items; }

    void appendObject(QSharedPointer<QObject> item);
    void insertObject(int index, QSharedPointer<QObject> item);
    void removeAt(int index);
    void clear();

    // While suspended, changes are not announced one by one. Resuming announces one reset,
    // because a Qt view that missed row changes would read a list that no longer matches.
    void SuspendCollectionChangeNotification();
    void ResumeCollectionChangeNotification();
    bool isNotificationSuspended() const { return m_suspended; }

signals:
    void countChanged();

private:
    QList<QSharedPointer<QObject>> m_items;
    bool m_suspended = false;
    bool m_changedWhileSuspended = false;
};

// The typed face of the list: the records are all of type T.
template<class T>
class ObservableCollection : public ObservableCollectionBase
{
public:
    using Item = QSharedPointer<T>;

    explicit ObservableCollection(QObject *parent = nullptr) : ObservableCollectionBase(parent) {}
    explicit ObservableCollection(const QList<Item> &items, QObject *parent = nullptr)
        : ObservableCollectionBase(parent)
    {
        for (const Item &i : items)
            Add(i);
    }

    void Add(const Item &item) { appendObject(item); }
    void Insert(int index, const Item &item) { insertObject(index, item); }
    Item at(int index) const { return objectAt(index).template staticCast<T>(); }
    Item operator[](int index) const { return at(index); }
    int size() const { return count(); }
    bool isEmpty() const { return count() == 0; }
    QList<Item> items() const
    {
        QList<Item> out;
        out.reserve(count());
        for (const auto &o : objects())
            out.append(o.template staticCast<T>());
        return out;
    }
};

template<class T>
using ItemList = QList<QSharedPointer<T>>;

} // namespace Veltora::Data
