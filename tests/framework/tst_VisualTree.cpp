// Visual-tree walks, list scrolling helpers and the navigation helper, on small QML trees.
#include "framework/Extensions.h"
#include "framework/ListViewExtensions.h"
#include "framework/Utils.h"
#include "platform/NavigationFrame.h"
#include "platform/Page.h"

#include <QCoro/QCoroTask>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>
#include <QtTest>

using namespace Veltora;
using Controls::Extensions;
using Controls::ListViewExtensions;

namespace {
// root -> a (a1, a2), b (b1 (b1x), b2); names are the objectNames. The Rectangles are the "T" of
// the searches; plain Items are containers.
const char *kTree = R"(
import QtQuick
Item {
    objectName: "root"
    Item { objectName: "a"
        Rectangle { objectName: "a1" }
        Item { objectName: "a2" }
    }
    Rectangle { objectName: "b"
        Rectangle { objectName: "b1"
            Rectangle { objectName: "b1x" }
        }
        Item { objectName: "b2" }
    }
}
)";

// Content is 50 x 20 = 1000 high and 600 wide in a view of 200 x 100, so the offsets can reach 900
// down and 400 sideways. Both directions are needed to see whether a vertical scroll disturbs the
// horizontal offset.
const char *kList = R"(
import QtQuick
ListView {
    width: 200; height: 100
    contentWidth: 600
    flickableDirection: Flickable.HorizontalAndVerticalFlick
    model: 50
    delegate: Item { width: 600; height: 20 }
}
)";

// A null entry becomes "<null>", so a search that finds nothing can be stated as an expected value
// in a table row.
QStringList names(const QList<QQuickItem *> &items)
{
    QStringList out;
    for (QQuickItem *item : items)
        out << (item ? item->objectName() : QStringLiteral("<null>"));
    return out;
}
} // namespace

// One engine serves all tests. The items made with it are held in local variables of the tests, so
// they are destroyed before it.
class tst_VisualTree : public QObject
{
    Q_OBJECT

    QQmlEngine engine;

    // Builds the root item of a QML text and hands it to the caller, who owns it; it outlives the
    // local component. The result is null if the text does not compile or its root is not an Item,
    // so callers check it before use.
    std::unique_ptr<QQuickItem> make(const char *qml)
    {
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/test/Tree.qml")));
        std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem *>(component.create()));
        if (!item)
            qWarning() << component.errors();
        return item;
    }

private slots:
    // The first column names the call that walks() makes on the tree above, the second the
    // objectNames it must return, in order.
    void walks_data()
    {
        QTest::addColumn<QString>("walk");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("descendants, level by level") << "descendants"
                                                     << QStringList{"a", "b", "a1", "a2", "b1", "b2", "b1x"};
        // This is not a plain pre-order walk, which would put b1x directly after b1. Below b, the
        // whole level b1, b2 comes before b1x.
        QTest::newRow("depth first, each subtree level by level")
            << "depthFirst" << QStringList{"a", "a1", "a2", "b", "b1", "b2", "b1x"};
        QTest::newRow("descendants of a type") << "ofType" << QStringList{"b", "a1", "b1", "b1x"};
        // Here b wins because it is one level higher than a1. The next row searches the same tree
        // by branch, goes down into a first and so meets a1 before b.
        QTest::newRow("first of a type, breadth first") << "firstOfType" << QStringList{"b"};
        QTest::newRow("find child, any name: first in pre-order") << "findAny" << QStringList{"a1"};
        QTest::newRow("find child by name") << "findB1" << QStringList{"<null>"};
        // The parent of a1 is a plain Item, which does not match the type, so the search passes
        // through it.
        QTest::newRow("find child by name, not hidden") << "findA1" << QStringList{"a1"};
        // The condition chooses the item and the type is checked afterwards. The first name
        // starting with "a" is the plain Item a, so the result is null although the Rectangle a1
        // would satisfy both.
        QTest::newRow("condition accepts another type first") << "conditionOtherType" << QStringList{"<null>"};
        QTest::newRow("condition accepts the type") << "conditionType" << QStringList{"b1"};
    }
    void walks()
    {
        QFETCH(QString, walk);
        QFETCH(QStringList, expected);
        auto root = make(kTree);
        QVERIFY(root);
        QList<QQuickItem *> got;
        // Types are given by their C++ class name, not by the QML name Rectangle.
        const char *rect = "QQuickRectangle";
        // The depth-first result is dereferenced without a check because root is known not to be
        // null; a null element gives no sequence at all.
        if (walk == QLatin1String("descendants"))
            got = Extensions::GetDescendants(root.get());
        else if (walk == QLatin1String("depthFirst"))
            got = *Extensions::EnumVisualDescendants(root.get(), {}, Extensions::TreeTraversalMode::DepthFirst);
        else if (walk == QLatin1String("ofType"))
            got = Extensions::GetDescendantsOfType(root.get(), rect);
        else if (walk == QLatin1String("firstOfType"))
            got = {Extensions::GetFirstDescendantOfType(root.get(), rect)};
        else if (walk == QLatin1String("findAny"))
            got = {Extensions::FindChild(root.get(), rect, QString())};
        else if (walk == QLatin1String("findB1"))
            // "b" is a Rectangle with another name: it hides "b1" below it.
            got = {Extensions::FindChild(root.get(), rect, QStringLiteral("b1"))};
        else if (walk == QLatin1String("findA1"))
            got = {Extensions::FindChild(root.get(), rect, QStringLiteral("a1"))};
        else if (walk == QLatin1String("conditionOtherType"))
            got = {Extensions::FindVisualDescendant(root.get(), rect,
                                                    [](QQuickItem *i) { return i->objectName().startsWith('a'); })};
        else if (walk == QLatin1String("conditionType"))
            got = {Extensions::FindVisualDescendant(root.get(), rect,
                                                    [](QQuickItem *i) { return i->objectName() == QLatin1String("b1"); })};
        QCOMPARE(names(got), expected);
    }

    void elementWithoutChildren()
    {
        auto leaf = make("import QtQuick\nItem {}");
        QVERIFY(leaf);
        QVERIFY(Extensions::GetDescendants(leaf.get()).isEmpty());
        QVERIFY(Extensions::EnumVisualDescendants(leaf.get())->isEmpty());
        // The leaf is itself a QQuickItem, so a null result here and in the next check shows that
        // the searches do not consider the element they start from.
        QVERIFY(!Extensions::FindChild(leaf.get(), "QQuickItem", QString()));
        QVERIFY(!Extensions::GetFirstDescendantOfType(leaf.get(), "QQuickItem"));
        QVERIFY(Extensions::AllChildren(leaf.get()).isEmpty());
        QVERIFY(!Extensions::EnumVisualDescendants(nullptr)); // no sequence at all
    }

    void offsets_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<double>("expectedX");
        QTest::addColumn<double>("expectedY");
        // The list starts at 150 sideways, so 0 shows that setting the vertical offset also resets
        // the horizontal one.
        QTest::newRow("vertical offset returns to the left edge") << "setVertical" << 0.0 << 100.0;
        // The bottom is the content height less the view height, 1000 - 100 = 900.
        QTest::newRow("scroll to bottom keeps the sideways offset") << "bottom" << 150.0 << 900.0;
    }
    void offsets()
    {
        QFETCH(QString, call);
        QFETCH(double, expectedX);
        QFETCH(double, expectedY);
        // Declared before the list, so the list is destroyed first and leaves the window while
        // that still exists.
        QQuickWindow window;
        auto list = make(kList);
        QVERIFY(list);
        // Sets the visual parent only; the unique_ptr still owns the list.
        list->setParentItem(window.contentItem());
        window.resize(200, 100);
        window.show();
        // The list has to be shown in a window before it lays out its rows, so the offsets are
        // touched only after this.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        list->setProperty("contentX", 150.0);
        QCOMPARE(ListViewExtensions::GetHorizontalOffset(list.get()), 150.0);
        if (call == QLatin1String("setVertical"))
            ListViewExtensions::SetVerticalOffset(list.get(), 100, true);
        else
            ListViewExtensions::ScrollToBottom(list.get());
        // Polled, as the list may reach the offset only after further events have run; the
        // sideways offset is read once that has happened.
        QTRY_COMPARE(ListViewExtensions::GetVerticalOffset(list.get()), expectedY);
        QCOMPARE(ListViewExtensions::GetHorizontalOffset(list.get()), expectedX);
        // 50 rows of 20 in a view 100 high: row 5 starts at the top at offset 100.
        if (call == QLatin1String("setVertical"))
            QCOMPARE(ListViewExtensions::GetFirstVisibleIndex(list.get()), 5);
    }

    // A row far below the built ones: the list is moved to it to build it, back, then scrolled to it.
    void scrollToARowNotYetBuilt()
    {
        QQuickWindow window;
        auto list = make(kList);
        QVERIFY(list);
        // With a cache buffer the list may build rows beyond the visible ones, and row 30 could
        // exist before the scroll.
        list->setProperty("cacheBuffer", 0);
        list->setParentItem(window.contentItem());
        window.resize(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QQuickItem *row = nullptr;
        // Called by name because the C++ class of ListView is private to Qt. It gives null for a
        // row that has not been built, which confirms the starting condition.
        QMetaObject::invokeMethod(list.get(), "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, 30));
        QVERIFY(!row);
        // waitFor runs an event loop until the task ends, so the list can build rows in between.
        // Row 30 starts at 30 x 20 = 600, short of the limit of 900, so it can be brought to the
        // top of the view.
        QCoro::waitFor(ListViewExtensions::ScrollToIndex(list.get(), 30));
        QTRY_COMPARE(ListViewExtensions::GetVerticalOffset(list.get()), 600.0);
        QCOMPARE(ListViewExtensions::GetFirstVisibleIndex(list.get()), 30);
    }

    void listWithoutScrollViewer()
    {
        auto plain = make("import QtQuick\nItem { Item {} }");
        QVERIFY(plain);
        QCOMPARE(ListViewExtensions::GetVerticalOffset(plain.get()), 0.0);
        // Without a Flickable the index is -1, since 0 would mean the first row; offsets fall back
        // to 0, also for a null list.
        QCOMPARE(ListViewExtensions::GetFirstVisibleIndex(plain.get()), -1);
        QCOMPARE(ListViewExtensions::GetVerticalOffset(nullptr), 0.0);
    }

    // A plain coroutine function: a coroutine lambda's captures die with the lambda.
    static QCoro::Task<> navigateThenMark(QString page, QThread *const *navigatedOn, std::atomic<bool> *navigatedFirst,
                                          std::atomic<bool> *finished)
    {
        // This local and the by-value page live in the coroutine frame, so they stay valid while
        // it is suspended. The pointers refer to variables of the test, which must keep them alive
        // until finished is set.
        const QVariant parameter(QStringLiteral("42"));
        // The lines below run once the navigation has been awaited. The first records whether the
        // page had been created by then, and finished is set last, so a reader that sees it true
        // can rely on the other flag.
        co_await Controls::Utils::NavigateAsync(page, parameter);
        *navigatedFirst = *navigatedOn != nullptr;
        *finished = true;
    }

    void navigationFromAWorkerRunsOnTheInterfaceThread()
    {
        // Static because the function registered below stays registered after this test returns
        // and must not write to a dead local variable.
        static QThread *navigatedOn = nullptr;
        const QString type = QStringLiteral("VisualTreeProbe");
        if (!Platform::NavigationFrame::isPageTypeRegistered(type))
            Platform::NavigationFrame::registerPageType(type, [type] {
                navigatedOn = QThread::currentThread();
                return new Platform::Page(type);
            });
        Platform::NavigationFrame frame;
        // Set before the worker starts, since NavigateAsync is given no frame and the worker
        // begins at once.
        Controls::Utils::setRootFrame(&frame);
        navigatedOn = nullptr;
        std::atomic<bool> finished = false;
        std::atomic<bool> navigatedBeforeFinish = false;
        // The thread function can return as soon as the coroutine suspends, so the end of the
        // worker does not mean that navigation is done; the finished flag tells that.
        std::unique_ptr<QThread> worker(QThread::create([&] {
            navigateThenMark(type, &navigatedOn, &navigatedBeforeFinish, &finished);
        }));
        worker->start();
        // Polling keeps the event loop of this thread running, which the navigation needs to get
        // here from the worker. Blocking in wait() first would stop that loop and leave a
        // navigation that had not yet run waiting.
        QTRY_VERIFY(finished);
        worker->wait();
        // The frame is a local variable, so the shared pointer to it is cleared before it goes
        // away.
        Controls::Utils::setRootFrame(nullptr);
        // The page factory noted its thread; it has to be this one and not the worker that asked
        // for the navigation.
        QCOMPARE(navigatedOn, QThread::currentThread());
        QVERIFY(navigatedBeforeFinish);
        QCOMPARE(frame.SourcePageType(), type);
        QCOMPARE(frame.CurrentParameter().toString(), QStringLiteral("42"));
    }

    void measureEmptyText() { QCOMPARE(Controls::Utils::MeasureWidth(QString()), 0.0); }
};

QTEST_MAIN(tst_VisualTree)
#include "tst_VisualTree.moc"
