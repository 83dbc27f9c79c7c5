#pragma once

#include "NavigationServices.h"

#include <QBrush>
#include <QColor>
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QQuickItem>
#include <QQueue>
#include <QString>
#include <QTime>
#include <QUrl>
#include <algorithm>
#include <optional>

namespace Veltora::Data {

// Static helpers shared by the data layer, the controls and the pages.
class Utility
{
public:
    // ---- time stamps ----
    // Seconds since 1970-01-01 00:00:00 UTC, as local time (to the millisecond).
    static QDateTime UnixTimeStampToDateTime(double seconds);
    // Whole seconds between 1970-01-01 00:00:00 and the date-time's own date
    // and time fields (its time zone is not converted), truncated toward zero.
    static qint64 DateTimeToUnixTimestamp(const QDateTime &dateTime);

    // ---- the stored "id::password" pair ----
    // Null for a null text, and (our choice) for a text without "::".
    static QString parseUserID(const QString &text);
    // The second of exactly two non-empty pieces between "::", else null.
    static QString parseUserPass(const QString &text);

    // "major.minor.build.revision" of the application.
    static QString GetAppVersion();

    // ---- addresses and texts ----
    // None for an empty text, and where the text cannot be the kind of
    // address (relative or absolute) the rule asks for.
    static std::optional<QUrl> ConvertToUri(const QString &text);
    static std::optional<QUrl> StrToUri(const QString &text);
    static QString Truncate(const QString &text, int length, bool useEllipsis);
    static bool EqualNoCase(const QString &a, const QString &b);
    // The src of an HTML img tag; null for a QR-code picture (alt="qr:...")
    // and when no complete src attribute is there.
    static QString findImageSource(const QString &tag);
    // Items [start, end) of the list; indexes are kept inside the list.
    template<class T>
    static QList<T> Sublist(const QList<T> &list, qsizetype start, qsizetype end)
    {
        start = std::clamp<qsizetype>(start, 0, list.size());
        end = std::clamp<qsizetype>(end, 0, list.size());
        if (start >= end)
            return {};
        return list.mid(start, end - start);
    }

    // ---- colours ----
    // Alpha 255; red, green and blue each lose 40 per cent (truncated).
    static QColor GetDarkerColor(const QColor &color);
    static QBrush GetDarkerColor(const QBrush &brush);
    // "#AARRGGBB" (every "#" removed first); an invalid colour for anything
    // that is not eight hexadecimal digits.
    static QColor GetSolidColorBrushFromHex(const QString &text);
    // The colour as "#AARRGGBB" with upper-case digits.
    static QString ColorToHex(const QColor &color);

    // ---- device and environment ----
    // An identifier of this machine for this application: a salted SHA-256
    // of the machine id as 64 upper-case hexadecimal digits (the raw machine
    // id never leaves the device). Empty when the machine has no id.
    static QString getDeviceId();
    // Whether now lies inside the quiet hours of the local settings
    // "IsSilentEnabled", "SilentStartTime" and "SilentEndTime". A missing or
    // unreadable time counts as no quiet hours.
    static bool CheckSilent();
    // The rule itself: bounds exclusive, equal bounds quiet all day, a window
    // crossing midnight; only hours and minutes count.
    static bool CheckSilent(const QTime &now, const QTime &start, const QTime &end);
    // A stored time span since midnight: QTime, "hh:mm[:ss]" text, or a
    // number of seconds. Invalid QTime when it cannot be read.
    static QTime timeOfDayFromSetting(const QVariant &value);

    // Opens the address in the browser ("http://" in front when it has no
    // http or https scheme). Never throws; failures go to the log.
    static QCoro::Task<> OpenUrl(QString url);
    // The address OpenUrl would launch; invalid when it launches nothing.
    static QUrl urlToOpen(const QString &url);

    // ---- visual tree (Qt Quick items, children in childItems() order) ----
    // Depth-first, pre-order; the start element is not tested.
    template<class T>
    static T *FindVisualChild(QQuickItem *element)
    {
        if (!element)
            return nullptr;
        for (QQuickItem *child : element->childItems()) {
            if (T *t = qobject_cast<T *>(child))
                return t;
            if (T *t = FindVisualChild<T>(child))
                return t;
        }
        return nullptr;
    }

    // Depth-first: a T matches when childName is empty or equals its
    // objectName; a T that does not match is not searched further.
    template<class T>
    static T *FindChild(QQuickItem *parent, const QString &childName)
    {
        if (!parent)
            return nullptr;
        for (QQuickItem *child : parent->childItems()) {
            if (T *t = qobject_cast<T *>(child)) {
                if (childName.isEmpty() || child->objectName() == childName)
                    return t;
            } else if (T *found = FindChild<T>(child, childName)) {
                return found;
            }
        }
        return nullptr;
    }

    // Breadth-first, children first to last; the root is not tested.
    template<class T>
    static T *FindChildOfType(QQuickItem *root)
    {
        return breadthFirst<T>(root, false, false);
    }

    // Breadth-first, last child first; the root is not tested.
    template<class T>
    static T *FindFirstChildOfType(QQuickItem *root)
    {
        return breadthFirst<T>(root, false, true);
    }

    // Breadth-first; the root itself is tested first.
    template<class T>
    static T *FindVisualElement(QQuickItem *root)
    {
        return breadthFirst<T>(root, true, false);
    }

    // The model index of the first delegate of a ListView/GridView that lies
    // inside the view; -1 for no view, no items, a view without size or no
    // delegate in view.
    static int GetFirstVisibleIndex(QQuickItem *itemsControl);

    // Clears an Image item's source; null is ignored.
    static void ClearImage(QQuickItem *image);

private:
    template<class T>
    static T *breadthFirst(QQuickItem *root, bool testRoot, bool lastFirst)
    {
        if (!root)
            return nullptr;
        QQueue<QQuickItem *> queue;
        const auto enqueueChildren = [&](QQuickItem *item) {
            const QList<QQuickItem *> children = item->childItems();
            if (lastFirst) {
                for (auto it = children.crbegin(); it != children.crend(); ++it)
                    queue.enqueue(*it);
            } else {
                for (QQuickItem *c : children)
                    queue.enqueue(c);
            }
        };
        if (testRoot)
            queue.enqueue(root);
        else
            enqueueChildren(root);
        while (!queue.isEmpty()) {
            QQuickItem *item = queue.dequeue();
            if (T *t = qobject_cast<T *>(item))
                return t;
            enqueueChildren(item);
        }
        return nullptr;
    }
};

// A small keeper of a two-frame navigation history. Nothing uses it; it is
// kept with the utilities.
class SimpleHelper
{
public:
    static SimpleHelper &Current();

    FrameType CurrentFrameType = FrameType::Left;
    QString CurrentType;
    QPointer<Platform::NavigationFrame> CurrentFrame;
    std::optional<Navigate> CurrentNavigate;
    std::optional<Navigate> PreviousNavigate;
    QList<Navigate> Navigation;

    void AddNavigation(const QString &pageType, Platform::NavigationFrame *leftFrame,
                       Platform::NavigationFrame *rightFrame, bool skip);
    // When nothing is left to become current, the current members are
    // cleared (frame type back to Left).
    void RemoveCurrentNavigation();
    void RemovePreviousNavigation();

private:
    void removeAndPromote(const std::optional<Navigate> &entry);
};

} // namespace Veltora::Data
