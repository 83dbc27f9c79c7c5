/*
 * Scrolls Qt Quick lists and reads their position by property and method name, so it needs no C++
 * type of the views. Calls that take a list first resolve its Flickable with scrollViewer. Offsets
 * count from originX and originY: changeView adds the origin and the getters subtract it, so
 * values can pass between them unchanged. ChangeViewAsync adds waiting for the first movement, and
 * ScrollToIndex builds on both to reach rows that have no item yet.
 */
#include "ListViewExtensions.h"

#include "Extensions.h"

#include <QAbstractItemModel>
#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QPropertyAnimation>

namespace Veltora::Controls {

namespace {
// Turns a QML item's change signal (reached by name only) into one we can await.
class ViewChangeWatcher : public QObject
{
    Q_OBJECT
public:
    // The viewer becomes the parent, so the watcher dies with it unless it is deleted earlier.
    explicit ViewChangeWatcher(QObject *viewer) : QObject(viewer)
    {
        const QMetaObject *mo = viewer->metaObject();
        // The slot is found by its signature text, so renaming fire() would break the connection
        // at run time without a compile error.
        const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("fire()"));
        for (const char *signal : {"contentYChanged()", "contentXChanged()"}) {
            const int index = mo->indexOfSignal(signal);
            // A negative index means the viewer has no such signal; it is skipped and the other
            // one can still be connected.
            if (index >= 0)
                connect(viewer, mo->method(index), this, slot);
        }
    }
public slots:
    void fire() { emit changed(); }
signals:
    void changed();
};

// A ListView's content does not have to begin at 0, as its origin can shift when items are added
// or sizes are estimated again. An item without the property gives 0.
double originY(QQuickItem *v) { return v->property("originY").toDouble(); }
double originX(QQuickItem *v) { return v->property("originX").toDouble(); }
} // namespace

QQuickItem *ListViewExtensions::scrollViewer(QQuickItem *list)
{
    if (!list)
        return nullptr;
    // The list itself is tested first because the descendant search leaves out its start.
    if (Extensions::isOfType(list, "QQuickFlickable"))
        return list;
    return Extensions::GetFirstDescendantOfType(list, "QQuickFlickable");
}

// An axis given as nullopt keeps its current position. With content 1000 high in a view of 300,
// the largest y is 700; a request for 900 with originY at -50 therefore ends at contentY 650.
void ListViewExtensions::changeView(QQuickItem *viewer, std::optional<double> x, std::optional<double> y, bool disableAnimation)
{
    const double targetX = x ? originX(viewer) + *x : viewer->property("contentX").toDouble();
    // The floor of 0 covers content shorter than the view and keeps the upper bound of qBound from
    // falling below the lower one.
    const double maxY = qMax(0.0, viewer->property("contentHeight").toDouble() - viewer->height());
    const double targetY = y ? originY(viewer) + qBound(0.0, *y, maxY) : viewer->property("contentY").toDouble();
    if (disableAnimation) {
        viewer->setProperty("contentX", targetX);
        viewer->setProperty("contentY", targetY);
        return;
    }
    viewer->setProperty("contentX", targetX);
    // Only contentY is animated, while contentX has already jumped. No start value is set, so the
    // animation begins at the current contentY. The viewer owns it and it deletes itself when it
    // stops, so no pointer may be kept.
    auto *animation = new QPropertyAnimation(viewer, "contentY", viewer);
    animation->setEndValue(targetY);
    animation->setDuration(250);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QCoro::Task<> ListViewExtensions::ChangeViewAsync(QQuickItem *viewer, std::optional<double> horizontalOffset,
                                                  std::optional<double> verticalOffset, bool disableAnimation)
{
    if (!viewer)
        co_return;
    QPointer<QQuickItem> guard(viewer);
    auto *watcher = new ViewChangeWatcher(viewer);
    QPointer<ViewChangeWatcher> watch(watcher);
    const double beforeX = viewer->property("contentX").toDouble();
    const double beforeY = viewer->property("contentY").toDouble();
    changeView(viewer, horizontalOffset, verticalOffset, disableAnimation);
    // Changes made directly inside changeView fire before anyone awaits the watcher, so they are
    // detected by comparing with the values read beforehand.
    const bool moved = beforeX != viewer->property("contentX").toDouble() || beforeY != viewer->property("contentY").toDouble();
    // A view that is already where it was asked to be raises no change: end the wait at once.
    const bool animating = !disableAnimation && verticalOffset
                           && originY(viewer) + *verticalOffset != beforeY;
    // Ends with the first change of either coordinate or after 1000 ms, so the 250 ms animation
    // may still be running when the caller continues.
    if (!moved && animating && watch)
        co_await qCoro(watcher, &ViewChangeWatcher::changed, std::chrono::milliseconds(1000));
    // If the viewer was destroyed during the wait, it took the watcher along; the QPointer is then
    // null and prevents a second delete.
    if (watch)
        delete watcher;
}

QCoro::Task<> ListViewExtensions::SetVerticalOffsetAsync(QQuickItem *list, double offset, bool disableAnimation)
{
    QQuickItem *viewer = scrollViewer(list);
    if (!viewer)
        co_return;
    // The 0.0 moves the view back to its left origin; nullopt would keep the horizontal position.
    co_await ChangeViewAsync(viewer, 0.0, offset, disableAnimation);
}

void ListViewExtensions::SetVerticalOffset(QQuickItem *list, double offset, bool disableAnimation)
{
    if (QQuickItem *viewer = scrollViewer(list))
        changeView(viewer, 0.0, offset, disableAnimation);
}

double ListViewExtensions::GetVerticalOffset(QQuickItem *list)
{
    QQuickItem *viewer = scrollViewer(list);
    // Undoes the shift of changeView: contentY 650 with originY -50 gives 700.
    return viewer ? viewer->property("contentY").toDouble() - originY(viewer) : 0.0;
}

double ListViewExtensions::GetHorizontalOffset(QQuickItem *list)
{
    QQuickItem *viewer = scrollViewer(list);
    return viewer ? viewer->property("contentX").toDouble() - originX(viewer) : 0.0;
}

void ListViewExtensions::ScrollToBottom(QQuickItem *list)
{
    QQuickItem *viewer = scrollViewer(list);
    if (!viewer)
        return;
    // This is the same limit that changeView clamps to, so the target passes through unchanged.
    const double scrollable = qMax(0.0, viewer->property("contentHeight").toDouble() - viewer->height());
    changeView(viewer, std::nullopt, scrollable, false);
}

int ListViewExtensions::itemCount(QQuickItem *list)
{
    QQuickItem *viewer = scrollViewer(list);
    // A plain Flickable has no "count", and the missing property converts to 0.
    return viewer ? viewer->property("count").toInt() : 0;
}

int ListViewExtensions::indexOf(QQuickItem *list, const QVariant &item)
{
    // An int is taken as the row itself and returned without a range check or a look at the model.
    if (item.typeId() == QMetaType::Int)
        return item.toInt();
    QQuickItem *viewer = scrollViewer(list);
    if (!viewer)
        return -1;
    // The property may hold the model pointer directly or as a plain QObject, so both are tried.
    // Other kinds of model, such as a number, give -1.
    auto *model = qvariant_cast<QAbstractItemModel *>(viewer->property("model"));
    if (!model)
        model = qobject_cast<QAbstractItemModel *>(qvariant_cast<QObject *>(viewer->property("model")));
    if (!model)
        return -1;
    QObject *wanted = qvariant_cast<QObject *>(item);
    const QHash<int, QByteArray> roles = model->roleNames();
    // The role called "item" is preferred, then "modelData", then the display role.
    const int role = roles.key("item", roles.key("modelData", Qt::DisplayRole));
    for (int row = 0; row < model->rowCount(); ++row) {
        const QVariant value = model->data(model->index(row, 0), role);
        // Objects are matched by identity, other values by QVariant equality.
        if ((wanted && qvariant_cast<QObject *>(value) == wanted) || (!wanted && value == item))
            return row;
    }
    return -1;
}

int ListViewExtensions::GetFirstVisibleIndex(QQuickItem *list)
{
    QQuickItem *viewer = scrollViewer(list);
    if (!viewer || itemCount(list) == 0)
        return -1;
    int index = -1;
    const double x = viewer->property("contentX").toDouble() + 1;
    const double y = viewer->property("contentY").toDouble() + 1;
    // indexAt expects content coordinates, so the origin is not subtracted here. The index stays
    // -1 when the call fails.
    QMetaObject::invokeMethod(viewer, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, x), Q_ARG(qreal, y));
    return index;
}

QCoro::Task<> ListViewExtensions::ScrollIntoViewAsync(QQuickItem *list, QVariant item)
{
    QQuickItem *viewer = scrollViewer(list);
    if (!viewer)
        co_return;
    const int index = indexOf(list, item);
    if (index < 0)
        co_return;
    // positionViewAtIndex moves the view before it returns, so this coroutine ends without
    // suspending.
    QMetaObject::invokeMethod(viewer, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 0 /* Beginning */));
    co_return;
}

QCoro::Task<> ListViewExtensions::ScrollToIndex(QQuickItem *list, int index)
{
    QQuickItem *viewer = scrollViewer(list);
    if (!viewer)
        co_return;
    QPointer<QQuickItem> guard(viewer);
    QQuickItem *container = nullptr;
    QMetaObject::invokeMethod(viewer, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, container), Q_ARG(int, index));
    double previousX = 0, previousY = 0;
    // A row outside the view may have no delegate yet and so no position. The view jumps to the
    // row to create it, reads its place, goes back to the earlier offsets and scrolls from there,
    // so that the animation starts where the view was.
    const bool isVirtualizing = container == nullptr;
    if (isVirtualizing) {
        previousX = GetHorizontalOffset(viewer);
        previousY = GetVerticalOffset(viewer);
        // Named first: GCC 12 mis-destroys temporaries inside a co_await expression.
        const QVariant target(index);
        co_await ScrollIntoViewAsync(viewer, target);
        if (!guard)
            co_return;
        QMetaObject::invokeMethod(viewer, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, container), Q_ARG(int, index));
        if (!container)
            co_return;
    }
    // Read before the view moves back, since that may release the container.
    const double positionX = container->x() - originX(viewer);
    const double positionY = container->y() - originY(viewer);
    if (isVirtualizing)
        co_await ChangeViewAsync(viewer, previousX, previousY, true);
    if (guard)
        changeView(viewer, positionX, positionY, false);
}

QCoro::Task<> ListViewExtensions::ScrollToItem(QQuickItem *list, QVariant item)
{
    // An item that is not found gives -1, for which there is no container, so the view stays where
    // it is.
    co_await ScrollToIndex(list, indexOf(list, item));
}

void ListViewExtensions::SetItemToBringIntoView(QQuickItem *list, const QVariant &item)
{
    if (item.isNull() || !item.isValid())
        return;
    // The task can be dropped because QCoro tasks start at once and this one finishes before the
    // call returns.
    ScrollIntoViewAsync(list, item);
}

} // namespace Veltora::Controls

#include "ListViewExtensions.moc"
