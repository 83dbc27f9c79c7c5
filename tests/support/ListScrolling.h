#pragma once

#include "TestEnvironment.h"
#include "framework/ListViewExtensions.h"

#include <QQuickItem>
#include <QTest>

namespace Veltora::Test {

// Scrolls a list's view to its very end once it is laid out. Scrolled before its layout pass,
// a view clamps the offset to a stale height (and the next page is never asked for); an end
// worked out from estimated row heights may miss the last row.
inline bool scrollListToEnd(QQuickItem *list)
{
    QQuickItem *view = Controls::ListViewExtensions::scrollViewer(list);
    if (!view || !QTest::qWaitFor([view] { return view->property("contentHeight").toDouble() > view->height(); },
                                  LoadTimeoutMs))
        return false;
    return QMetaObject::invokeMethod(view, "positionViewAtEnd");
}

} // namespace Veltora::Test
