/*
 * Drives a GoToTopButton by setting contentY on a real ListView and watches the opacity of a plain
 * layout root item. Each data row gets a new engine, list, root and button from init(), and
 * cleanup() takes them down again. The test reads the fade from outside, through the running
 * animations that running() finds under the root and the opacity it settles on.
 */
#include "Controls/GoToTopButton/GoToTopButton.h"

#include <QAbstractAnimation>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtTest>

using namespace Veltora::Controls;

// The go-to-top button's fade while its list moves.
class TestGoToTopButton : public QObject
{
    Q_OBJECT

    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickItem> list;
    std::unique_ptr<QQuickItem> root;
    std::unique_ptr<GoToTopButton> button;

    QList<QAbstractAnimation *> running() const
    {
        QList<QAbstractAnimation *> out;
        // Direct children only: a fade is counted only if the root itself is its parent.
        for (auto *a : root->findChildren<QAbstractAnimation *>(Qt::FindDirectChildrenOnly))
            if (a->state() == QAbstractAnimation::Running)
                out << a;
        return out;
    }

private slots:
    void init()
    {
        engine = std::make_unique<QQmlEngine>();
        QQmlComponent component(engine.get());
        // 100 rows of 40 make 4000 of content in a view of 100, so steps up to 140 stay within the
        // scroll range.
        component.setData("import QtQuick\nListView { width: 100; height: 100; model: 100; "
                          "delegate: Item { width: 100; height: 40 } }",
                          QUrl());
        list.reset(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(list, qPrintable(component.errorString()));
        root = std::make_unique<QQuickItem>();
        root->setOpacity(0);
        GoToTopButton::setWindowHeightForTests(100);
        button = std::make_unique<GoToTopButton>();
        button->setLayoutRoot(root.get());
        button->setUiElement(list.get());
    }
    void cleanup()
    {
        // The button goes first because it was handed raw pointers to the root and the list; the
        // engine outlives the list it created.
        button.reset();
        root.reset();
        list.reset();
        engine.reset();
        GoToTopButton::setWindowHeightForTests(0);
    }

    // Steps of a list that keeps moving: one fade runs to its end, however many steps come
    // while it runs (restarted at each step it would never end); a step the other way turns it.
    void fadeRunsOnWhileTheListMoves_data()
    {
        QTest::addColumn<QList<double>>("steps");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<bool>("sameFade");
        QTest::newRow("down, on and on") << QList<double>{60, 80, 100, 120, 140} << 0.8 << true;
        QTest::newRow("down, then back to the top") << QList<double>{60, 80, 10, 0} << 0.0 << false;
    }
    void fadeRunsOnWhileTheListMoves()
    {
        QFETCH(QList<double>, steps);
        QFETCH(double, opacity);
        QFETCH(bool, sameFade);
        list->setProperty("contentY", steps.first());
        // Checked with no event loop in between, so the fade must start within the contentY change
        // itself.
        QCOMPARE(running().size(), 1);
        QAbstractAnimation *first = running().first();
        for (double y : steps) {
            list->setProperty("contentY", y);
            QVERIFY2(running().size() <= 1, qPrintable(QStringLiteral("%1 fades at %2").arg(running().size()).arg(y)));
        }
        // Compared by pointer, never dereferenced: after a turn the first fade may no longer
        // exist.
        if (sameFade)
            QCOMPARE(running(), QList<QAbstractAnimation *>{first});
        QTRY_COMPARE(root->opacity(), opacity);
        QTRY_VERIFY(running().isEmpty());
    }
};

QTEST_MAIN(TestGoToTopButton)
#include "tst_GoToTopButton.moc"
