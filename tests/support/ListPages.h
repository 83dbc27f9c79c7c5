#pragma once

// What the list-page suites do as a reader: find what is on screen below an item, click it, pull
// a list, open a list by its menu entry; and what a list page shows. Header only, like the
// shell harness.
#include "ShellHarness.h"
#include "Views/CommentsList.h"
#include "data/CommentsSchema.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

namespace Veltora::Test {

inline QList<Data::CommentsSchema *> shownComments(Views::CommentListPage *page)
{
    QList<Data::CommentsSchema *> out;
    auto *list = page ? page->ViewModel()->CommentsModel()->Comments() : nullptr;
    for (int i = 0; list && i < list->count(); ++i)
        out.append(qobject_cast<Data::CommentsSchema *>(list->get(i)));
    return out;
}

inline QStringList idsOf(const QList<Data::CommentsSchema *> &comments)
{
    QStringList ids;
    for (auto *c : comments)
        ids << c->ComID();
    return ids;
}

inline QStringList shownArticleIds(Views::ArticleListPage *page)
{
    QStringList ids;
    auto *list = page->ViewModel()->ArticleModel()->Items();
    for (int i = 0; list && i < list->count(); ++i)
        ids << qobject_cast<Data::NewsSchema *>(list->get(i))->PID();
    return ids;
}

// A named item below root that is on screen (visible, with a size); null when there is none.
inline QQuickItem *shownBelow(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> pending{root};
    while (!pending.isEmpty()) {
        QQuickItem *next = pending.takeFirst();
        if (next->objectName() == name && next->isVisible() && next->width() > 0 && next->height() > 0)
            return next;
        pending.append(next->childItems());
    }
    return nullptr;
}

inline QString textBelow(QQuickItem *root, const QString &name)
{
    QQuickItem *item = root ? shownBelow(root, name) : nullptr;
    return item ? item->property("text").toString() : QString();
}

// Clicks an item where the user sees it, once the window has laid it out.
inline bool clickItem(QQuickWindow *window, QQuickItem *item)
{
    if (!item || !window || !item->isVisible() || !item->isEnabled())
        return false;
    QSignalSpy drawn(window, &QQuickWindow::frameSwapped);
    window->update();
    if (!drawn.wait(LoadTimeoutMs))
        return false;
    const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
    QTest::mouseMove(window, centre);
    QTest::mousePress(window, Qt::LeftButton, {}, centre);
    QTest::mouseRelease(window, Qt::LeftButton, {}, centre);
    return true;
}

// A finger drags a list at its top well down and lets go: the pull that refreshes.
inline void pullDown(QQuickWindow *window, QQuickItem *list)
{
    static QPointingDevice *finger = QTest::createTouchDevice();
    const QPointF top = list->mapToScene(QPointF(list->width() / 2, 40));
    const int x = int(top.x());
    int y = int(top.y());
    QTest::touchEvent(window, finger).press(0, QPoint(x, y));
    for (int i = 0; i < 30; ++i) {
        y += 10;
        QTest::touchEvent(window, finger).move(0, QPoint(x, y));
        QTest::qWait(16); // one frame each, as a finger moves
    }
    QTest::touchEvent(window, finger).release(0, QPoint(x, y));
}

// Opens a list by its menu entry, as the user clicks it; the page once it is shown.
inline Platform::Page *openFromMenu(const ShellHarness &shell, const QString &pageType)
{
    if (!clickItem(shell.window(), shell.find(QStringLiteral("MenuEntry_") + pageType)))
        return nullptr;
    if (!QTest::qWaitFor([&] { return ShellHarness::frame()->SourcePageType() == pageType; }, LoadTimeoutMs))
        return nullptr;
    return qobject_cast<Platform::Page *>(ShellHarness::frame()->Content());
}

// Waits until a signed-in user's menu entry shows.
inline bool menuEntryShown(const ShellHarness &shell, const QString &pageType)
{
    return QTest::qWaitFor([&] {
        QQuickItem *entry = shell.find(QStringLiteral("MenuEntry_") + pageType);
        return entry && entry->isVisible();
    }, LoadTimeoutMs);
}

} // namespace Veltora::Test
