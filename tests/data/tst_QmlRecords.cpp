// What QML delegates and pages read of the records and the view models, as they are.

#include "DataTestUtil.h"
#include "DevServerFixture.h"
#include "TestEnvironment.h"

#include "data/AppCache.h"
#include "data/QmlTypes.h"
#include "data/ViewModelBases.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

using namespace Veltora;
using namespace Veltora::Data;

namespace {
// The smallest concrete view model the list test can drive: articles come from the ordinary
// ArticlesDataSource, and selecting an item leads nowhere.
class FeedModel : public ArticleBase<NewsSchema>
{
protected:
    void NavigateToSelectedItem(NewsSchema *) override {}
    std::shared_ptr<IDataSource<NewsSchema>> CreateDataSource() override { return std::make_shared<ArticlesDataSource>(); }
};

// Builds an object from QML text. On a QML error it prints the errors and returns null, so callers
// check the result before reading properties. The object outlives the local component but not the
// engine, which must be declared before it.
std::unique_ptr<QObject> create(QQmlEngine &engine, const QByteArray &qml)
{
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/QmlRecords.qml")));
    std::unique_ptr<QObject> o(component.create());
    if (!o)
        qWarning() << component.errors();
    return o;
}
} // namespace

// Checks C++ records and view models through real QML bindings: an object is put into the engine's
// root context, a small QML snippet binds to it, and the test reads the snippet's properties back.
class QmlRecordsTest : public QObject
{
    Q_OBJECT

private slots:
    // The types have to be registered before any snippet is compiled, because each one imports
    // Veltora 1.0.
    void initTestCase() { registerDataQmlTypes(); }

    void recordValuesReadInQml()
    {
        Test::TestEnvironment env;
        CommentsSchema c;
        c.setComLevel(3);
        // The item type decides which of the two visibilities is on: "post" shows postVis and
        // hides comVis.
        c.setItemType(QStringLiteral("post"));
        c.setCR(4);
        Photo p;
        p.url = QStringLiteral("full.jpg");
        p.turl = QStringLiteral("small.jpg");
        p.width = 640;
        c.setPhotos({p});

        QQmlEngine engine;
        // A context property is not owned by the engine. The record is declared before the engine
        // and so is destroyed after it.
        engine.rootContext()->setContextProperty(QStringLiteral("record"), &c);
        auto o = create(engine, R"(
import QtQml
import Veltora 1.0
QtObject {
    property real margin: record.ComMargin.Left
    property bool postShown: record.postVis === Visibility.Visible
    property bool commentShown: record.comVis === Visibility.Visible
    property string rating: record.ComRating
    property int photoCount: record.Photos.length
    property string firstPhoto: record.Photos.length > 0 ? record.Photos[0].turl : ""
    property int firstWidth: record.Photos.length > 0 ? record.Photos[0].width : 0
}
)");
        QVERIFY(o);
        QCOMPARE(o->property("margin").toDouble(), 21.0);
        QCOMPARE(o->property("postShown").toBool(), true);
        QCOMPARE(o->property("commentShown").toBool(), false);
        QCOMPARE(o->property("rating").toString(), QStringLiteral("+4"));
        QCOMPARE(o->property("photoCount").toInt(), 1);
        QCOMPARE(o->property("firstPhoto").toString(), QStringLiteral("small.jpg"));
        QCOMPARE(o->property("firstWidth").toInt(), 640);

        // A change of the rating refreshes the binding on its text.
        c.setCR(-1);
        // The text is built from the number: 4 reads "+4" and -1 reads "-1". The binding follows
        // only if the setter announces the change of ComRating.
        QCOMPARE(o->property("rating").toString(), QStringLiteral("-1"));
    }

    void viewModelListShowsTheCacheThenTheServer()
    {
        Test::TestEnvironment env;
        Test::DevServerFixture site;
        QVERIFY(site.ok());
        // The memory cache is static and could still hold entries from elsewhere.
        AppCache::clearMemoryForTests();
        // Stored under the same key the view model gets below. The title marks the item as coming
        // from the cache.
        Test::await(AppCache::AddItemsAsync<NewsSchema>(QStringLiteral("maincache"),
                                                          {Test::news(QStringLiteral("c1"), QStringLiteral("Из кэша"))}, true));
        // Without the 200 ms delay the server's page could replace the cached item before the
        // checks see it.
        site->setFault(QStringLiteral("/client/main/get_all.php"), DevServer::Fault::delay(200));

        FeedModel vm;
        vm.SetData(site.url(QStringLiteral("/client/main/get_all.php?isuwp=1")), QString());
        vm.setCacheKey(QStringLiteral("maincache"));

        QQmlEngine engine;
        engine.rootContext()->setContextProperty(QStringLiteral("vm"), &vm);
        QQuickWindow window;
        window.resize(300, 300);
        auto o = create(engine, R"(
import QtQuick
import Veltora 1.0
ListView {
    width: 300; height: 300
    model: vm.Items
    property bool busy: vm.ProgressBarVisibility === Visibility.Visible
    property string firstTitle: count > 0 ? itemAtIndex(0).title : ""
    delegate: Item { width: 300; height: 100; property string title: model.item.Title }
}
)");
        QVERIFY(o);
        auto *list = qobject_cast<QQuickItem *>(o.get());
        // A ListView lays out its delegates only inside a window, and itemAtIndex needs a live
        // delegate.
        list->setParentItem(window.contentItem());
        window.show();

        auto task = vm.LoadItems(true, true);
        // This does not wait for the server's page: the checks that follow still expect the cached
        // title.
        Test::await(std::move(task));
        QTRY_COMPARE(list->property("firstTitle").toString(), QStringLiteral("Из кэша"));
        // Busy must be seen on before it is seen off, or the next check could pass before the
        // request had begun.
        QTRY_VERIFY(list->property("busy").toBool());
        QTRY_VERIFY(!list->property("busy").toBool());
        QVERIFY(list->property("firstTitle").toString() != QLatin1String("Из кэша"));
        // The server's page of 20 replaces the cached item instead of adding to it.
        QCOMPARE(list->property("count").toInt(), 20);
    }
};

QTEST_MAIN(QmlRecordsTest)
#include "tst_QmlRecords.moc"
