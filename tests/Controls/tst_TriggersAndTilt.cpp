/*
 * Runs Qt Test checks on two state triggers, a weak event listener and a tilt effect for Qt Quick
 * items. The table-driven slots fetch their rows from the function of the same name with a _data
 * suffix. Static rules such as IsActiveOn and TiltFor are fed plain values, while the other slots
 * drive live objects and watch their signals, properties or transforms. Two slots also build their
 * object from markup, which depends on the type registration done in initTestCase. Each slot makes
 * its own objects, so no state passes from one to the next.
 */
#include "Controls/MetroInMotion.h"
#include "Controls/StateTriggers.h"
#include "Controls/ViewerQmlTypes.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

using namespace Veltora::Controls;
using Family = DeviceFamilyStateTrigger::DeviceFamilies;
using Orientations = OrientationStateTrigger::Orientations;

// QTest::addColumn and QFETCH identify a column's type by its meta type, so the enums used as
// columns are declared here. The macro has to stand outside any namespace, hence before the
// anonymous one.
Q_DECLARE_METATYPE(Family)
Q_DECLARE_METATYPE(Orientations)
Q_DECLARE_METATYPE(Qt::ScreenOrientation)

namespace {
// An object that counts the events a weak listener hands it.
class Counter : public QObject
{
    Q_OBJECT
public:
    // Holds the sum of the event arguments, not the number of calls: one event carrying 2 brings
    // it to 2.
    int events = 0;
};
} // namespace

class tst_TriggersAndTilt : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all other slots; the markup slots import Veltora and could not create their
    // objects without it.
    void initTestCase() { registerViewerQmlTypes(); }

    void deviceFamily_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<Family>("wanted");
        QTest::addColumn<bool>("active");
        QTest::newRow("phone for mobile") << "Windows.Mobile" << Family::Mobile << true;
        QTest::newRow("phone for desktop") << "Windows.Mobile" << Family::Desktop << false;
        QTest::newRow("desktop") << "Windows.Desktop" << Family::Desktop << true;
        QTest::newRow("team") << "Windows.Team" << Family::Team << true;
        QTest::newRow("iot") << "Windows.IoT" << Family::IoT << true;
        QTest::newRow("xbox") << "Windows.Xbox" << Family::Xbox << true;
        QTest::newRow("holographic") << "Windows.Holographic" << Family::Holographic << true;
        // Unknown is a family of its own and not a wildcard: it matches a name outside the known
        // ones, such as Linux.Box, but not Windows.Desktop in the next row.
        QTest::newRow("unknown name, unknown wanted") << "Linux.Box" << Family::Unknown << true;
        QTest::newRow("known name, unknown wanted") << "Windows.Desktop" << Family::Unknown << false;
        QTest::newRow("comparison is exact") << "windows.desktop" << Family::Desktop << false;
    }
    void deviceFamily()
    {
        QFETCH(QString, family);
        QFETCH(Family, wanted);
        QFETCH(bool, active);
        QCOMPARE(DeviceFamilyStateTrigger::IsActiveOn(family, wanted), active);
    }

    void deviceFamilyTriggerAnnouncesChanges()
    {
        DeviceFamilyStateTrigger trigger;
        // Attached before the first setter call, as a spy does not see signals sent before it was
        // made.
        QSignalSpy spy(&trigger, &StateTriggerBase::IsActiveChanged);
        const QString family = DeviceFamilyStateTrigger::deviceFamily();
        // The wanted family follows the machine the test runs on. Any name other than
        // Windows.Mobile is taken as desktop, so the check below needs deviceFamily() to report
        // one of those two names.
        const Family mine = family == QLatin1String("Windows.Mobile") ? Family::Mobile : Family::Desktop;
        trigger.setDeviceFamily(mine);
        QVERIFY(trigger.IsActive());
        QCOMPARE(spy.count(), 1);
        // Becoming inactive is a change as well, so the count rises from 1 to 2 here, although it
        // is only read after the next call.
        trigger.setDeviceFamily(Family::Xbox);
        QVERIFY(!trigger.IsActive());
        trigger.setDeviceFamily(Family::Holographic); // still inactive: no announcement
        QCOMPARE(spy.count(), 2);
    }

    void orientation_data()
    {
        QTest::addColumn<Orientations>("wanted");
        QTest::addColumn<Qt::ScreenOrientation>("display");
        QTest::addColumn<bool>("active");
        QTest::newRow("none is never active") << Orientations::None << Qt::LandscapeOrientation << false;
        QTest::newRow("none in portrait") << Orientations::None << Qt::PortraitOrientation << false;
        QTest::newRow("landscape") << Orientations::Landscape << Qt::LandscapeOrientation << true;
        QTest::newRow("landscape flipped") << Orientations::Landscape << Qt::InvertedLandscapeOrientation << true;
        QTest::newRow("landscape in portrait") << Orientations::Landscape << Qt::PortraitOrientation << false;
        QTest::newRow("portrait flipped") << Orientations::Portrait << Qt::InvertedPortraitOrientation << true;
        // Qt::PrimaryOrientation names neither portrait nor landscape, so it must not satisfy a
        // trigger that wants portrait.
        QTest::newRow("no orientation") << Orientations::Portrait << Qt::PrimaryOrientation << false;
    }
    void orientation()
    {
        QFETCH(Orientations, wanted);
        QFETCH(Qt::ScreenOrientation, display);
        QFETCH(bool, active);
        OrientationStateTrigger trigger;
        trigger.setOrientation(wanted);
        // The display orientation is passed in, so the result does not hang on how the screen of
        // the test machine stands. The wanted value is set first, as this call judges the display
        // against it.
        trigger.UpdateTrigger(display);
        QCOMPARE(trigger.IsActive(), active);
    }

    void markupSetsTheTrigger()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Veltora 1.0\nOrientationStateTrigger { orientation: OrientationStateTrigger.Portrait }",
                          QUrl("qrc:/test/Trigger.qml"));
        // create() returns null when the markup has an error. The check on the next line must
        // therefore come before the cast result is used, and it prints the reason.
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *trigger = qobject_cast<OrientationStateTrigger *>(object.get());
        QCOMPARE(trigger->Orientation(), Orientations::Portrait);
        trigger->UpdateTrigger(Qt::PortraitOrientation);
        // Read by property name and not through the accessor, because this is the name that markup
        // bindings see.
        QVERIFY(trigger->property("active").toBool());
    }

    void weakListener()
    {
        // Allocated by hand so that the test can destroy it while the listener is still alive.
        auto *counter = new Counter;
        QObject source;
        bool detached = false;
        WeakEventListener<Counter, QObject, int> listener(counter);
        listener.OnEventAction = [](Counter *c, QObject *, const int &n) { c->events += n; };
        int detachCalls = 0;
        // The action is given the instance as it stands when detaching. Once the counter is
        // deleted that is null, which is what the flag records.
        listener.OnDetachAction = [&](Counter *c, auto *) {
            ++detachCalls;
            detached = (c == nullptr);
        };
        listener.OnEvent(&source, 2);
        QCOMPARE(counter->events, 2);
        delete counter;
        // The instance is gone: the next event detaches and runs no instance code.
        listener.OnEvent(&source, 5);
        QCOMPARE(detachCalls, 1);
        QVERIFY(detached);
        // Detaching happens once: neither another event nor an explicit Detach() runs the action
        // again, so the count stays 1.
        listener.OnEvent(&source, 5);
        listener.Detach();
        QCOMPARE(detachCalls, 1);
        // A null instance is refused at construction. The inner parentheses keep the comma between
        // the template arguments from splitting the macro's own arguments.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, (WeakEventListener<Counter, QObject>(nullptr)));
    }

    void tiltGeometry_data()
    {
        QTest::addColumn<QPointF>("press");
        QTest::addColumn<QVector3D>("axis");
        // 100 x 50 element: centre (50, 25, -10).
        QTest::newRow("centre tilts about nothing sideways") << QPointF(50, 25) << QVector3D(0, 0, 0);
        // From the centre (50, 25, -10) to the press at depth 0 the vector is (50, 0, 10), with
        // length sqrt(2500 + 100). Normalised and crossed with (0, 0, 1) it gives (0, -50 /
        // sqrt(2600), 0).
        QTest::newRow("right edge") << QPointF(100, 25) << QVector3D(0, -50.0f / std::sqrt(2600.0f), 0);
        // Here the vector is (0, -25, 10) with length sqrt(725), and the same cross product leaves
        // only the x part. A press in the centre gives (0, 0, 10), whose cross product is zero.
        QTest::newRow("top edge") << QPointF(50, 0) << QVector3D(-25.0f / std::sqrt(725.0f), 0, 0);
    }
    void tiltGeometry()
    {
        QFETCH(QPointF, press);
        QFETCH(QVector3D, axis);
        const TiltState s = MetroInMotion::TiltFor(QSizeF(100, 50), press);
        QCOMPARE(s.CenterPoint, QVector3D(50, 25, -10));
        // qFuzzyCompare works relative to the size of its operands and is of no use against zero,
        // so 1 is added to every component on both sides.
        QVERIFY(qFuzzyCompare(s.RotationAxis + QVector3D(1, 1, 1), axis + QVector3D(1, 1, 1)));
        // The angle does not depend on where the press lands; the centre row expects 20 too, with
        // a zero axis.
        QCOMPARE(s.RotationAngleInDegrees, 20.0);
    }

    void tiltOnAnItem()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Veltora 1.0\nRectangle { width: 100; height: 50; MetroInMotion.tilted: true }",
                          QUrl("qrc:/test/Tilt.qml"));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *item = qobject_cast<QQuickItem *>(object.get());
        QVERIFY(MetroInMotion::GetTilted(item));
        QCOMPARE(MetroInMotion::handlersOf(item).size(), 1);
        QQuickWindow window;
        // This sets the visual parent only; the unique_ptr still owns the item.
        item->setParentItem(window.contentItem());
        TiltHandler *handler = MetroInMotion::handlersOf(item).first();
        handler->Press(QPointF(100, 25));
        QCOMPARE(handler->state().RotationAngleInDegrees, 20.0);
        QQmlListReference transforms(item, "transform");
        QCOMPARE(transforms.count(), 1);
        QCOMPARE(transforms.at(0)->property("angle").toDouble(), 20.0);
        handler->Release();
        // Release sets the angle back to 0 but leaves the transform in the item's list, so the
        // same entry can be read again.
        QCOMPARE(transforms.at(0)->property("angle").toDouble(), 0.0);
        // False keeps the handler; true again adds a second one.
        MetroInMotion::SetTilted(item, false);
        QCOMPARE(MetroInMotion::handlersOf(item).size(), 1);
        MetroInMotion::SetTilted(item, true);
        QCOMPARE(MetroInMotion::handlersOf(item).size(), 2);
        // The window was declared after the item and is destroyed first, so the item leaves its
        // scene before that.
        item->setParentItem(nullptr);
    }

    void tiltNeedsAnItem()
    {
        QObject plain;
        try {
            MetroInMotion::SetTilted(&plain, true);
            // Reached only if SetTilted returned without throwing, which would mean that the
            // handler was attached to something that is no item.
            QFAIL("accepted a plain object");
        } catch (const std::logic_error &e) {
            QCOMPARE(QString::fromLatin1(e.what()), QStringLiteral("TiltBehavior can only be attached to types inheriting UIElement"));
        }
    }
};

QTEST_MAIN(tst_TriggersAndTilt)
#include "tst_TriggersAndTilt.moc"
