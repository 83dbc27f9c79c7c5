#pragma once

// What the article page's shell suites do as a reader: open an article, wait for it, click an
// item of the page where it is shown, find a link in the article's text, read the bars as drawn.
// Header only, like ShellHarness.h.
#include "ShellHarness.h"
#include "Controls/ImageViewer/ImageViewer.h"
#include "MainPage.h"
#include "Views/ArticleDetail/ArticleDetail.h"
#include "framework/ListViewExtensions.h"
#include "platform/Http.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <QCoreApplication>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

namespace Veltora::Test {

// Counts the answers to one server path that reached the client.
class AnswersSeen : public QObject
{
public:
    explicit AnswersSeen(const QString &path)
    {
        connect(Platform::Http::manager(), &QNetworkAccessManager::finished, this, [this, path](QNetworkReply *reply) {
            if (reply->url().path() == path)
                ++count;
        });
    }
    int count = 0;
};

struct ArticlePage
{
    static Views::ArticleDetail *current() { return ShellHarness::current<Views::ArticleDetail>(); }

    static void open(const QString &pid, const QString &cid = {},
                     Data::PostNavigationType type = Data::PostNavigationType::Unknown)
    {
        Data::PostNavigation navigation;
        navigation.PostID = pid;
        navigation.CommentID = cid;
        navigation.NavType = type;
        ShellHarness::frame()->Navigate(QStringLiteral("ArticleDetail"), QVariant::fromValue(navigation));
    }

    // The current article page once its navigation is over; null when it did not come.
    static Views::ArticleDetail *settled(const QString &pid)
    {
        Views::ArticleDetail *page = nullptr;
        const bool ok = QTest::qWaitFor([&] {
            page = current();
            return page && page->pid() == pid && page->navigationDone();
        }, LoadTimeoutMs);
        return ok ? page : nullptr;
    }

    // The first item of that name below root (root included).
    static QQuickItem *findIn(QQuickItem *root, const QString &name)
    {
        QList<QQuickItem *> pending{root};
        while (!pending.isEmpty()) {
            QQuickItem *next = pending.takeFirst();
            if (!next)
                continue;
            if (next->objectName() == name)
                return next;
            pending.append(next->childItems());
        }
        return nullptr;
    }

    // Clicks at a point of the window as a user would, once the next frame has laid it out.
    static bool clickAt(const ShellHarness &shell, QPointF scenePoint)
    {
        QSignalSpy drawn(shell.window(), &QQuickWindow::frameSwapped);
        shell.window()->update();
        if (!drawn.wait(LoadTimeoutMs))
            return false;
        const QPoint at = scenePoint.toPoint();
        QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
        QTest::mouseMove(shell.window(), at);
        QTest::mousePress(shell.window(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(shell.window(), Qt::LeftButton, {}, at);
        return true;
    }
    // Clicks the middle of an item where the next frame lays it out; false when it is not shown,
    // not enabled or has no size.
    static bool click(const ShellHarness &shell, QQuickItem *item)
    {
        if (!item || item->width() <= 0 || item->height() <= 0)
            return false;
        return shell.clickItem(item);
    }

    // Waits for a named item below root to be shown, then clicks it.
    static bool clickWhenShown(const ShellHarness &shell, QQuickItem *root, const QString &name)
    {
        QQuickItem *item = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            item = findIn(root, name);
            return item && item->isVisible() && item->isEnabled() && item->width() > 0 && item->height() > 0;
        }, LoadTimeoutMs);
        return shown && click(shell, item);
    }

    // The labels of the buttons a bar of the page shows, in order.
    static QStringList shownBar(const ShellHarness &shell, const QString &barName)
    {
        QStringList labels;
        QQuickItem *bar = shell.findInWindow(barName);
        if (!bar || !bar->isVisible())
            return labels;
        QList<QQuickItem *> pending{bar};
        QList<QQuickItem *> buttons;
        while (!pending.isEmpty()) {
            QQuickItem *next = pending.takeFirst();
            if (next->objectName().startsWith(QLatin1String("AppBarButton_")) && next->isVisible())
                buttons.append(next);
            pending.append(next->childItems());
        }
        std::sort(buttons.begin(), buttons.end(), [](QQuickItem *a, QQuickItem *b) { return a->x() < b->x(); });
        for (QQuickItem *b : std::as_const(buttons))
            labels << b->objectName().mid(int(qstrlen("AppBarButton_")));
        return labels;
    }
    static QQuickItem *shownBarButton(const ShellHarness &shell, const QString &barName, const QString &label)
    {
        QQuickItem *bar = shell.findInWindow(barName);
        QQuickItem *button = bar ? findIn(bar, QStringLiteral("AppBarButton_") + label) : nullptr;
        return button && button->isVisible() ? button : nullptr;
    }

    // The shown item of a list's row, when it lies inside the list's visible area.
    static QQuickItem *rowInView(QQuickItem *list, const QString &rowName)
    {
        QQuickItem *view = Controls::ListViewExtensions::scrollViewer(list);
        QQuickItem *row = view ? findIn(view, rowName) : nullptr;
        if (!row || !row->isVisible())
            return nullptr;
        const QRectF shown = row->mapRectToItem(view, QRectF(0, 0, row->width(), row->height()));
        return shown.bottom() > 0 && shown.top() < view->height() ? row : nullptr;
    }

    // Whether an item lies whole inside a list's visible area (where a click reaches it).
    static bool wholeInView(QQuickItem *list, QQuickItem *item)
    {
        QQuickItem *view = Controls::ListViewExtensions::scrollViewer(list);
        if (!view || !item)
            return false;
        const QRectF shown = item->mapRectToItem(view, QRectF(0, 0, item->width(), item->height()));
        return shown.top() >= 0 && shown.bottom() <= view->height();
    }

    // The list is not moving (a press on a moving list only stops it).
    static bool still(QQuickItem *list)
    {
        QQuickItem *view = Controls::ListViewExtensions::scrollViewer(list);
        return view && !view->property("moving").toBool() && !view->property("flicking").toBool();
    }

    // A point on a link of the article's text whose address contains part, after scrolling its
    // paragraph into view; nothing when the article has no such link.
    static std::optional<QPointF> linkInArticle(QQuickItem *postItem, const QString &part)
    {
        QQuickItem *scroll = findIn(postItem, QStringLiteral("RootScroll"));
        auto *blocks = postItem ? postItem->property("Blocks").value<QAbstractItemModel *>() : nullptr;
        if (!scroll || !blocks)
            return std::nullopt;
        for (int row = 0; row < blocks->rowCount(); ++row) {
            QMetaObject::invokeMethod(scroll, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, 0));
            QMetaObject::invokeMethod(scroll, "forceLayout");
            QQuickItem *block = findIn(scroll, QStringLiteral("Block%1").arg(row));
            QQuickItem *text = block ? findIn(block, QStringLiteral("Paragraph")) : nullptr;
            if (!text || !text->property("text").toString().contains(part))
                continue;
            for (qreal y = 2; y < text->height(); y += 4)
                for (qreal x = 2; x < text->width(); x += 4) {
                    QString link;
                    QMetaObject::invokeMethod(text, "linkAt", Q_RETURN_ARG(QString, link), Q_ARG(qreal, x), Q_ARG(qreal, y));
                    if (link.contains(part))
                        return text->mapToScene(QPointF(x, y));
                }
        }
        return std::nullopt;
    }

    // A picture of the article's text, scrolled into view; null when it has none.
    static QQuickItem *pictureInArticle(QQuickItem *postItem)
    {
        QQuickItem *scroll = findIn(postItem, QStringLiteral("RootScroll"));
        auto *blocks = postItem ? postItem->property("Blocks").value<QAbstractItemModel *>() : nullptr;
        if (!scroll || !blocks)
            return nullptr;
        for (int row = 0; row < blocks->rowCount(); ++row) {
            QMetaObject::invokeMethod(scroll, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, 0));
            QMetaObject::invokeMethod(scroll, "forceLayout");
            QQuickItem *block = findIn(scroll, QStringLiteral("Block%1").arg(row));
            QQuickItem *picture = block ? findIn(block, QStringLiteral("Picture")) : nullptr;
            if (picture && picture->isVisible() && picture->width() > 0 && picture->height() > 0)
                return picture;
        }
        return nullptr;
    }

    // The picture viewer, opened by a click on a picture of the article's text; null when it
    // did not open.
    static Controls::ImageViewer *openViewer(const ShellHarness &shell, Views::ArticleDetail *page)
    {
        Controls::ImageViewer *viewer = nullptr;
        const bool opened = page && QTest::qWaitFor([&] { return click(shell, pictureInArticle(page->postItem())); }, LoadTimeoutMs)
                            && QTest::qWaitFor([&] {
                                   viewer = qobject_cast<Controls::ImageViewer *>(Views::App::RootPage->IV());
                                   return viewer != nullptr;
                               }, LoadTimeoutMs);
        return opened ? viewer : nullptr;
    }

    // Lets the event loop run what was queued so far, and what that queued in turn.
    static bool drainEvents(int rounds = 3)
    {
        for (int i = 0; i < rounds; ++i) {
            bool ran = false;
            QMetaObject::invokeMethod(qApp, [&ran] { ran = true; }, Qt::QueuedConnection);
            if (!QTest::qWaitFor([&ran] { return ran; }, LoadTimeoutMs))
                return false;
        }
        return true;
    }
};

} // namespace Veltora::Test
