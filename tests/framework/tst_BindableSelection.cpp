/*
 * Exercises the two-way link that SetBindableSelection makes between a ListSelection and a
 * collection object. The data-driven sync test fills both sides, binds them, applies one step to
 * one side and compares both afterwards. The other tests cover unbinding, rebinding, binding the
 * same collection twice, a collection that is refused, and the number of signals sent. Results are
 * compared as ordered string lists, so the order of items matters as much as their presence.
 */
#include "framework/BindableSelection.h"

#include <QtTest>

using namespace Veltora::Controls;

namespace {

QStringList texts(const QVariantList &items)
{
    QStringList out;
    for (const QVariant &v : items)
        out << v.toString();
    return out;
}

// Stores a QString, the same type the sync rows put into both sides, so values made either way
// compare alike and toString() gives the text back.
QVariant v(const char *s) { return QVariant(QString::fromLatin1(s)); }

// A collection that offers everything but the change signal.
class SilentCollection : public QObject
{
    Q_OBJECT
public:
    // Q_INVOKABLE puts these methods in the meta-object, so the class differs from a bindable
    // collection by its missing signal and not by missing methods.
    Q_INVOKABLE QVariantList Items() const { return {}; }
    Q_INVOKABLE bool Contains(const QVariant &) const { return false; }
    Q_INVOKABLE void Add(const QVariant &) {}
    Q_INVOKABLE bool Remove(const QVariant &) { return false; }
};

} // namespace

class tst_BindableSelection : public QObject
{
    Q_OBJECT

private slots:
    // Each row: starting selection and collection, one step, the outcome.
    void sync_data()
    {
        QTest::addColumn<QStringList>("selected");   // on the list before binding
        QTest::addColumn<QStringList>("collection"); // bound collection before binding
        QTest::addColumn<QString>("step");           // what happens after binding
        QTest::addColumn<QStringList>("expectedSelection");
        QTest::addColumn<QStringList>("expectedCollection");

        const QStringList ab{"A", "B"};
        // C is dropped from the list and is not added to the collection: at binding time data
        // flows from the collection to the list only.
        QTest::newRow("binding: the collection wins") << QStringList{"C"} << ab << "" << ab << ab;
        QTest::newRow("binding keeps items the list had too") << QStringList{"A", "C"} << ab << "" << ab << ab;
        QTest::newRow("user selects D") << QStringList{} << ab << "select D" << QStringList{"A", "B", "D"} << QStringList{"A", "B", "D"};
        QTest::newRow("user deselects A") << QStringList{} << ab << "deselect A" << QStringList{"B"} << QStringList{"B"};
        QTest::newRow("view model adds E") << QStringList{} << ab << "add E" << QStringList{"A", "B", "E"} << QStringList{"A", "B", "E"};
        QTest::newRow("view model removes B") << QStringList{} << ab << "remove B" << QStringList{"A"} << QStringList{"A"};
        QTest::newRow("view model clears") << QStringList{} << ab << "clear" << QStringList{} << QStringList{};
        // The two orders differ here. The collection swaps in place and becomes Y, B; the
        // selection loses A and gets Y at its end, giving B, Y.
        QTest::newRow("replace A by Y") << QStringList{} << ab << "replace 0 Y" << QStringList{"B", "Y"} << QStringList{"Y", "B"};
        // A move changes no membership, so the selection stays A, B while the collection becomes
        // B, A.
        QTest::newRow("move keeps both") << QStringList{} << ab << "move 0 1" << ab << QStringList{"B", "A"};
        QTest::newRow("user clears the selection") << QStringList{} << ab << "deselect all" << QStringList{} << QStringList{};
    }
    void sync()
    {
        QFETCH(QStringList, selected);
        QFETCH(QStringList, collection);
        QFETCH(QString, step);
        QFETCH(QStringList, expectedSelection);
        QFETCH(QStringList, expectedCollection);

        // Declared before bound, so at the end of a row bound is destroyed first, while the list
        // still has its handler.
        ListSelection list;
        for (const QString &s : selected)
            list.add(s);
        SelectionCollection bound;
        for (const QString &s : collection)
            bound.Add(s);
        // Binding comes after both sides are filled, so a row with an empty step shows the result
        // of the first synchronisation alone.
        ListViewSelectionExtensions::SetBindableSelection(&list, &bound);
        QVERIFY(ListViewSelectionExtensions::GetBindableSelectionHandler(&list));

        // For "replace 0 Y" the parts are "replace", "0" and "Y", so arguments start at index 1.
        // An empty step matches no branch below.
        const QStringList parts = step.split(QLatin1Char(' '));
        // The prefixes end in a space to match whole words. "deselect all" has to be compared
        // before the prefix "deselect ", which would match it too and remove an item called "all".
        if (step.startsWith(QLatin1String("select ")))
            list.add(parts[1]);
        else if (step == QLatin1String("deselect all"))
            list.clear();
        else if (step.startsWith(QLatin1String("deselect ")))
            list.remove(parts[1]);
        else if (step.startsWith(QLatin1String("add ")))
            bound.Add(parts[1]);
        else if (step.startsWith(QLatin1String("remove ")))
            bound.Remove(parts[1]);
        else if (step == QLatin1String("clear"))
            bound.Clear();
        else if (step.startsWith(QLatin1String("replace ")))
            bound.Replace(parts[1].toInt(), parts[2]);
        else if (step.startsWith(QLatin1String("move ")))
            bound.MoveItem(parts[1].toInt(), parts[2].toInt());

        QCOMPARE(texts(list.SelectedItems()), expectedSelection);
        QCOMPARE(texts(bound.Items()), expectedCollection);
    }

    void unbindingLeavesBothIndependent()
    {
        ListSelection list;
        SelectionCollection bound;
        bound.Add(v("A"));
        ListViewSelectionExtensions::SetBindableSelection(&list, &bound);
        // A null collection takes the handler away but does not undo the synchronisation: the A
        // that came from bound stays selected. Afterwards B reaches only the list and C only the
        // collection.
        ListViewSelectionExtensions::SetBindableSelection(&list, nullptr);
        QVERIFY(!ListViewSelectionExtensions::GetBindableSelectionHandler(&list));
        QCOMPARE(texts(list.SelectedItems()), QStringList{"A"});
        list.add(v("B"));
        bound.Add(v("C"));
        QCOMPARE(texts(list.SelectedItems()), (QStringList{"A", "B"}));
        QCOMPARE(texts(bound.Items()), (QStringList{"A", "C"}));
    }

    void secondCollectionReplacesFirst()
    {
        ListSelection list;
        SelectionCollection first, second;
        first.Add(v("A"));
        second.Add(v("X"));
        ListViewSelectionExtensions::SetBindableSelection(&list, &first);
        // The list goes from A to X here. If the first handler were still attached while that
        // happens, the removal of A would be passed on and first would lose its item.
        ListViewSelectionExtensions::SetBindableSelection(&list, &second);
        QCOMPARE(texts(list.SelectedItems()), QStringList{"X"});
        QCOMPARE(texts(first.Items()), QStringList{"A"});
        list.add(v("Y"));
        // Tests the other direction of the old link: Z must not appear in the list or in second.
        first.Add(v("Z"));
        QCOMPARE(texts(first.Items()), (QStringList{"A", "Z"}));
        QCOMPARE(texts(second.Items()), (QStringList{"X", "Y"}));
        QCOMPARE(texts(list.SelectedItems()), (QStringList{"X", "Y"}));
    }

    void sameCollectionKeepsHandler()
    {
        ListSelection list;
        SelectionCollection bound;
        ListViewSelectionExtensions::SetBindableSelection(&list, &bound);
        auto *handler = ListViewSelectionExtensions::GetBindableSelectionHandler(&list);
        ListViewSelectionExtensions::SetBindableSelection(&list, &bound);
        // The same pointer is expected, so a repeated bind must leave the existing handler
        // attached.
        QCOMPARE(ListViewSelectionExtensions::GetBindableSelectionHandler(&list), handler);
    }

    void collectionWithoutChangeSignalIsRefused()
    {
        ListSelection list;
        // Since bound reports no items, a binding that synchronised before it checked for the
        // signal would have removed C. Finding C afterwards shows that the refusal comes before
        // any change to the list.
        list.add(v("C"));
        SilentCollection bound;
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 ListViewSelectionExtensions::SetBindableSelection(&list, &bound));
        QVERIFY(!ListViewSelectionExtensions::GetBindableSelectionHandler(&list));
        QCOMPARE(texts(list.SelectedItems()), QStringList{"C"});
    }

    void changesAreReportedOnce()
    {
        ListSelection list;
        SelectionCollection bound;
        ListViewSelectionExtensions::SetBindableSelection(&list, &bound);
        // The spies are attached after binding, so signals sent during the first synchronisation
        // are not counted.
        QSignalSpy listSpy(&list, &ListSelection::SelectionChanged);
        QSignalSpy boundSpy(&bound, &SelectionCollection::CollectionChanged);
        // A change on one side is mirrored to the other, which then sends its own signal. One
        // signal per side shows that the mirrored change does not echo back; an echo would raise a
        // count above 1 here or above 2 after B.
        list.add(v("A"));
        QCOMPARE(listSpy.count(), 1);
        QCOMPARE(boundSpy.count(), 1);
        bound.Add(v("B"));
        QCOMPARE(listSpy.count(), 2);
        QCOMPARE(boundSpy.count(), 2);
    }
};

// The moc output is included below because the Q_OBJECT classes are defined in this source file
// and not in a header.
QTEST_MAIN(tst_BindableSelection)
#include "tst_BindableSelection.moc"
