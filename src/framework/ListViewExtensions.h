#pragma once

#include <QCoro/QCoroTask>
#include <QQuickItem>
#include <QVariant>

namespace Veltora::Controls {

// Scrolling helpers for QML lists (ListView, GridView or a control that holds one). Each call
// finds the list's scroll viewer anew: the list itself when it is a Flickable, else the first
// Flickable below it, breadth first. Offsets are measured from the top of the content.
class ListViewExtensions
{
public:
    static QQuickItem *scrollViewer(QQuickItem *list);

    // Brings the item (a record of the list's model, or its index as an int) to the leading edge;
    // completes on the first change of the view, or at once when the view does not move.
    static QCoro::Task<> ScrollIntoViewAsync(QQuickItem *list, QVariant item);
    static QCoro::Task<> ChangeViewAsync(QQuickItem *scrollViewer, std::optional<double> horizontalOffset,
                                         std::optional<double> verticalOffset, bool disableAnimation);
    static QCoro::Task<> SetVerticalOffsetAsync(QQuickItem *list, double offset, bool disableAnimation);
    static void SetVerticalOffset(QQuickItem *list, double offset, bool disableAnimation);
    static double GetVerticalOffset(QQuickItem *list);
    static double GetHorizontalOffset(QQuickItem *list);
    static void ScrollToBottom(QQuickItem *list);
    static QCoro::Task<> ScrollToIndex(QQuickItem *list, int index);
    static QCoro::Task<> ScrollToItem(QQuickItem *list, QVariant item);
    static void SetItemToBringIntoView(QQuickItem *list, const QVariant &item);

    // The row of a record in the list's model, -1 when it is not there.
    static int indexOf(QQuickItem *list, const QVariant &item);
    // Number of items of the list's view (its "count").
    static int itemCount(QQuickItem *list);
    // The index of the first item in view, -1 when there is none.
    static int GetFirstVisibleIndex(QQuickItem *list);

private:
    static void changeView(QQuickItem *scrollViewer, std::optional<double> x, std::optional<double> y, bool disableAnimation);
};

} // namespace Veltora::Controls
