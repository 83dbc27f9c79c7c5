// A QML ListView bound to the paged collections: the cached items show first, then the
// first page from the server, then the next page once the list is scrolled to its end.

#include "DataTestUtil.h"
#include "DevServerFixture.h"
#include "TestEnvironment.h"

#include "data/AppCache.h"
#include "data/PagingCollections.h"
#include "data/QmlTypes.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>


using namespace Veltora;
using namespace Veltora::Data;

namespace {
// Rows are 100 high in a view of 200, so two fit and a page of 20 reaches far below the edge. An
// absent property reads as undefined in QML, which lets one delegate show news by Title and
// comments by ComContent.
const char *kListQml = R"(
import QtQuick
ListView {
    id: list
    width: 300; height: 200
    model: collection
    delegate: Item {
        width: ListView.view.width; height: 100
        property string title: model.item.Title !== undefined ? model.item.Title : model.item.ComContent
        property string viaModelData: modelData.Title !== undefined ? modelData.Title : modelData.ComContent
    }
}
)";
} // namespace

// In each test the environment and server are declared before the collection, and the view last.
// Locals are destroyed in reverse, so the view goes first and never holds a model that is already
// gone.
class ListViewPagingTest : public QObject
{
    Q_OBJECT

private:
    // The texts the delegates that exist now show, in list order.
    static QStringList shownTexts(QQuickItem *list)
    {
        QStringList out;
        const int count = list->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QQuickItem *d = nullptr;
            // Called by name because ListView has no public C++ class. It gives null for rows
            // whose delegate does not exist at the moment, so the result can be shorter than the
            // list.
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, d), Q_ARG(int, i));
            if (d)
                out << d->property("title").toString();
        }
        return out;
    }
    static QString firstShownText(QQuickItem *list)
    {
        const QStringList shown = shownTexts(list);
        // Before the first layout there may be no delegates. An empty string then lets the polling
        // checks try again, where first() would fail.
        return shown.isEmpty() ? QString() : shown.first();
    }

    // A shown window with a ListView of the collection (list is null when QML failed).
    struct ListWindow
    {
        // The order of these members matters: they are destroyed from the last to the first, so
        // the list goes before the window that shows it and before the engine that created it.
        QQmlEngine engine;
        QQuickWindow window;
        std::unique_ptr<QQuickItem> list;

        explicit ListWindow(QObject *collection)
        {
            window.resize(300, 200);
            // Must be set before the component is created, since the model binding looks this name
            // up then.
            engine.rootContext()->setContextProperty(QStringLiteral("collection"), collection);
            QQmlComponent component(&engine);
            component.setData(kListQml, QUrl(QStringLiteral("qrc:/ListViewPaging.qml")));
            // Null when the QML has errors or its root is not a visual item. Tests check list
            // before using it.
            list.reset(qobject_cast<QQuickItem *>(component.create()));
            if (!list) {
                qWarning() << component.errors();
                return;
            }
            // Gives the list a place in the window's scene, without which it would not be drawn.
            // This is the visual parent only; the unique_ptr keeps ownership.
            list->setParentItem(window.contentItem());
            window.show();
        }
    };

    static ItemList<NewsSchema> cachedNews()
    {
        // Two rows fill the view exactly, so both have delegates while the first page is awaited.
        return {Test::news(QStringLiteral("c1"), QStringLiteral("Из кэша 1")),
                Test::news(QStringLiteral("c2"), QStringLiteral("Из кэша 2"))};
    }

private slots:
    void initTestCase() { registerDataQmlTypes(); }

    void newsCollectionPagesAsTheListScrolls()
    {
        Test::TestEnvironment env;
        Test::DevServerFixture site;
        QVERIFY(site.ok());
        AppCache::clearMemoryForTests();

        NewsCollection collection(site.url(QStringLiteral("/client/main/get_all.php?isuwp=1")), QString(), cachedNews());
        // The spies must exist before the view does, because the view starts the first load
        // without being asked.
        QSignalSpy completed(&collection, &IncrementalLoadingCollectionBase::LoadingCompleted);
        QSignalSpy inserted(&collection, &QAbstractItemModel::rowsInserted);

        ListWindow view(&collection);
        QVERIFY(view.list);
        QQuickItem *list = view.list.get();

        // The view asks for the first page by itself; the cached items are in first.
        QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, Test::LoadTimeoutMs);
        QVERIFY(inserted.count() >= 1);
        const auto firstInsert = inserted.first();
        // The arguments of rowsInserted are parent, first row and last row, so this is the first
        // row: the list was filled from the top.
        QCOMPARE(firstInsert.at(1).toInt(), 0);
        QCOMPARE(completed.first().first().toUInt(), 20u);
        // 20 and not 22: the page replaced the two cached items.
        QCOMPARE(collection.count(), 20);
        QCOMPARE(collection.CurrentPage(), 1u);
        QVERIFY(!collection.items().isEmpty());
        QVERIFY(collection.at(0)->PID() != QLatin1String("c1"));

        // The view builds its delegates on its next layout pass, not inside the model's change.
        QTRY_COMPARE_WITH_TIMEOUT(firstShownText(list), collection.at(0)->Title(), Test::LoadTimeoutMs);

        const auto requests = site->journalFor(QStringLiteral("/client/main/get_all.php"));
        // One request also shows that the inserts and the clear during the first load did not make
        // the view ask twice.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().queryValue(QStringLiteral("offset")), QStringLiteral("0"));

        // Nothing more until the list is scrolled to its end.
        QCoreApplication::processEvents();
        // The 20 rows are 2000 high and the view shows the top 200, so the end is not near and no
        // page is due.
        QCOMPARE(site->journalFor(QStringLiteral("/client/main/get_all.php")).size(), 1);

        // Bringing the last row into view makes ListView ask the model for more, through
        // canFetchMore and fetchMore.
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 2, Test::LoadTimeoutMs);
        QCOMPARE(completed.at(1).first().toUInt(), 20u);
        QCOMPARE(collection.count(), 40);
        QCOMPARE(collection.CurrentPage(), 2u);
        const auto after = site->journalFor(QStringLiteral("/client/main/get_all.php"));
        QCOMPARE(after.size(), 2);
        // The offset counts items, not pages: the second page starts after the 20 already loaded.
        QCOMPARE(after.at(1).queryValue(QStringLiteral("offset")), QStringLiteral("20"));
    }

    void cachedItemsShowBeforeTheFirstPage()
    {
        Test::TestEnvironment env;
        Test::DevServerFixture site;
        QVERIFY(site.ok());
        // A slow first page: the cached items are what the list shows meanwhile.
        site->setFault(QStringLiteral("/client/main/get_all.php"), DevServer::Fault::delay(300));

        NewsCollection collection(site.url(QStringLiteral("/client/main/get_all.php?isuwp=1")), QString(), cachedNews());
        QSignalSpy started(&collection, &IncrementalLoadingCollectionBase::LoadingStarted);
        QSignalSpy completed(&collection, &IncrementalLoadingCollectionBase::LoadingCompleted);

        ListWindow view(&collection);
        QVERIFY(view.list);
        QQuickItem *list = view.list.get();

        QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, Test::LoadTimeoutMs);
        // The delayed answer leaves time for this check and the next; with a quick one the page
        // could replace the cached items before they are seen.
        QCOMPARE(completed.count(), 0);
        // Polled, because delegates appear on a later layout pass than the model's inserts.
        QTRY_COMPARE_WITH_TIMEOUT(shownTexts(list), (QStringList{QStringLiteral("Из кэша 1"), QStringLiteral("Из кэша 2")}), Test::LoadTimeoutMs);
        // While the page is on its way the view gets a refusal, although its two rows end exactly
        // at the lower edge.
        QVERIFY(!collection.canFetchMore(QModelIndex()));

        QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, Test::LoadTimeoutMs);
        // Polled as well: the model has changed when the signal comes, but old delegates can stay
        // until the next layout.
        QTRY_VERIFY_WITH_TIMEOUT(!shownTexts(list).contains(QStringLiteral("Из кэша 1")), Test::LoadTimeoutMs);
        QCOMPARE(collection.count(), 20);
    }

    void commentsCollectionPagesWithItsPageSize()
    {
        Test::TestEnvironment env;
        Test::DevServerFixture site;
        QVERIFY(site.ok());

        ItemList<CommentsSchema> cached{Test::comment(QStringLiteral("k1"))};
        // The last argument is the page size. It must show up both as the limit sent to the server
        // and as the step between offsets.
        CommentsCollection collection(site.url(QStringLiteral("/client/main/get_commentlist.php?isuwp=1")), cached, 10);
        QSignalSpy completed(&collection, &IncrementalLoadingCollectionBase::LoadingCompleted);
        QSignalSpy inserted(&collection, &QAbstractItemModel::rowsInserted);

        ListWindow view(&collection);
        QVERIFY(view.list);
        QQuickItem *list = view.list.get();

        QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, Test::LoadTimeoutMs);
        QCOMPARE(completed.first().first().toUInt(), 10u);
        QCOMPARE(collection.count(), 10);
        QCOMPARE(inserted.first().at(1).toInt(), 0); // the cached comment went in first
        auto requests = site->journalFor(QStringLiteral("/client/main/get_commentlist.php"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().queryValue(QStringLiteral("offset")), QStringLiteral("0"));
        QCOMPARE(requests.first().queryValue(QStringLiteral("limit")), QStringLiteral("10"));
        // For comments the delegate falls back from Title to ComContent, so this also checks that
        // branch of the QML.
        QTRY_COMPARE_WITH_TIMEOUT(firstShownText(list), collection.at(0)->ComContent(), Test::LoadTimeoutMs);

        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 2, Test::LoadTimeoutMs);
        QCOMPARE(collection.count(), 20);
        // Fetched again because requests is a copy taken after the first page and does not grow.
        requests = site->journalFor(QStringLiteral("/client/main/get_commentlist.php"));
        QCOMPARE(requests.size(), 2);
        // With pages of 10 the second one starts at 10; an offset of 20 would mean that the news
        // page size had been used.
        QCOMPARE(requests.at(1).queryValue(QStringLiteral("offset")), QStringLiteral("10"));
        QCOMPARE(requests.at(1).queryValue(QStringLiteral("limit")), QStringLiteral("10"));
    }
};

QTEST_MAIN(ListViewPagingTest)
#include "tst_ListViewPaging.moc"

