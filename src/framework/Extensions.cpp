/*
 * Walks the tree of Qt Quick items below a given item and finds parts by class, condition or
 * object name. VisitDescendants is the breadth-first walk under the descendant searches and ends
 * when its callback returns false; FindChild, AllChildren and PrintVisualTree recurse depth first
 * on their own. Classes are compared by name through isOfType, so a type defined in QML can be
 * found without a C++ type for it. The template-part accessors throw through fail when a part is
 * absent, while searches such as FindChild return null. No state is kept between calls.
 */
#include "Extensions.h"

#include <QDebug>
#include <QQmlListProperty>
#include <QQueue>

namespace Veltora::Controls {

bool Extensions::isOfType(const QObject *object, const char *className)
{
    // Null matches no class, so FindVisualDescendant and GetStoryboard can pass in a lookup that
    // found nothing.
    if (!object)
        return false;
    if (object->inherits(className))
        return true;
    // QML types carry their own names ("PullToRefreshGridView_QMLTYPE_12").
    const QByteArray wanted(className);
    // inherits() compares whole class names and misses the generated suffix. For "ImageEx", the
    // name "ImageEx_QMLTYPE_3" matches by its prefix "ImageEx_QML", but "ImageExtra_QMLTYPE_3"
    // does not. Climbing superClass() lets a type based on the wanted one match as well.
    for (const QMetaObject *mo = object->metaObject(); mo; mo = mo->superClass()) {
        const QByteArray name(mo->className());
        if (name.startsWith(wanted + "_QML") || name == wanted)
            return true;
    }
    return false;
}

QList<QQuickItem *> Extensions::GetVisualChildren(QQuickItem *parent)
{
    return parent ? parent->childItems() : QList<QQuickItem *>();
}

void Extensions::VisitDescendants(QQuickItem *start, const std::function<bool(QQuickItem *)> &visit)
{
    if (!start)
        return;
    // The queue gives level order: with children A and B, and A1 inside A, the visits are A, B,
    // A1. It holds raw pointers, so visit must not delete items that are still waiting.
    QQueue<QQuickItem *> queue;
    queue.enqueue(start);
    while (!queue.isEmpty()) {
        QQuickItem *parent = queue.dequeue();
        const auto children = parent->childItems();
        for (QQuickItem *child : children) {
            // Returning here drops the whole queue, so false ends the walk for the remaining
            // siblings and all deeper levels too.
            if (!visit(child))
                return;
            queue.enqueue(child);
        }
    }
}

QList<QQuickItem *> Extensions::GetDescendants(QQuickItem *start)
{
    QList<QQuickItem *> all;
    VisitDescendants(start, [&](QQuickItem *item) {
        all.append(item);
        return true;
    });
    return all;
}

QList<QQuickItem *> Extensions::GetDescendantsOfType(QQuickItem *start, const char *className)
{
    QList<QQuickItem *> found;
    VisitDescendants(start, [&](QQuickItem *item) {
        if (isOfType(item, className))
            found.append(item);
        return true;
    });
    return found;
}

QQuickItem *Extensions::GetFirstDescendantOfType(QQuickItem *start, const char *className)
{
    QQuickItem *found = nullptr;
    VisitDescendants(start, [&](QQuickItem *item) {
        if (isOfType(item, className))
            found = item;
        // False after the first hit stops the walk, so a match on a nearer level wins over a
        // deeper one in an earlier branch.
        return found == nullptr;
    });
    return found;
}

std::optional<QList<QQuickItem *>> Extensions::EnumVisualDescendants(QQuickItem *parent, Condition condition,
                                                                     TreeTraversalMode mode)
{
    if (!parent)
        return std::nullopt;
    // Calling an empty std::function throws, so a missing condition is replaced by one that
    // accepts every item.
    if (!condition)
        condition = [](QQuickItem *) { return true; };
    QList<QQuickItem *> result;
    if (mode == TreeTraversalMode::BreadthFirst) {
        VisitDescendants(parent, [&](QQuickItem *item) {
            if (condition(item))
                result.append(item);
            return true;
        });
        return result;
    }
    // Each child's subtree after the child, the subtree itself level by level.
    const auto children = parent->childItems();
    for (QQuickItem *child : children) {
        if (condition(child))
            result.append(child);
        // The recursive call passes neither condition nor mode, so it returns the full subtree and
        // the filter runs here; a rejected child does not hide its accepted descendants. With
        // children A and C, A holding A1 and B1, and A1 holding A2, the order is A, A1, B1, A2, C.
        const auto below = EnumVisualDescendants(child);
        // The optional holds a list here because child is not null, so it is dereferenced without
        // a test.
        for (QQuickItem *item : *below)
            if (condition(item))
                result.append(item);
    }
    return result;
}

QQuickItem *Extensions::FindVisualDescendant(QQuickItem *parent, const char *className, Condition condition)
{
    if (!parent)
        return nullptr;
    // By default the class test is the condition. A caller's own condition may accept an item of
    // another class first; the final check then gives null and the search does not go on.
    if (!condition)
        condition = [className](QQuickItem *item) { return isOfType(item, className); };
    QQuickItem *first = nullptr;
    VisitDescendants(parent, [&](QQuickItem *item) {
        if (condition(item))
            first = item;
        return first == nullptr;
    });
    return isOfType(first, className) ? first : nullptr;
}

QQuickItem *Extensions::FindChild(QQuickItem *parent, const char *className, const QString &childName)
{
    if (!parent)
        return nullptr;
    const auto children = parent->childItems();
    for (QQuickItem *child : children) {
        if (isOfType(child, className)) {
            if (childName.isEmpty() || child->objectName() == childName)
                return child;
            continue;
        }
        // Reached for children of other classes only; a hit inside this branch returns before
        // later siblings are looked at.
        if (QQuickItem *found = FindChild(child, className, childName))
            return found;
    }
    return nullptr;
}

QList<QQuickItem *> Extensions::AllChildren(QQuickItem *parent)
{
    QList<QQuickItem *> list;
    if (!parent)
        return list;
    for (int i = 0; i < parent->childItems().size(); ++i) {
        QQuickItem *child = parent->childItems().at(i);
        if (isOfType(child, "QQuickControl"))
            list.append(child);
        // Runs for controls and plain items alike, so controls nested inside other controls are
        // listed too.
        list.append(AllChildren(child));
    }
    return list;
}

QQuickItem *Extensions::GetChild(QQuickItem *parentContainer, const QString &controlName)
{
    // Names are compared in the list's pre-order, so the first of several equal names wins. A null
    // container gives an empty list and ends in the throw.
    const auto controls = AllChildren(parentContainer);
    for (QQuickItem *control : controls)
        if (control->objectName() == controlName)
            return control;
    throw std::logic_error("Sequence contains no matching element");
}

namespace {
// Must not return: the accessors go on to return their part without another null check. A message
// that is not empty replaces the fallback entirely.
[[noreturn]] void fail(const QString &message, const QString &fallback)
{
    throw NullReferenceException((message.isEmpty() ? fallback : message).toStdString());
}
} // namespace

QQuickItem *Extensions::GetChildOfBorder(QQuickItem *border, const QString &message)
{
    // Only the first child item counts; a null border and one without children fail alike.
    QQuickItem *child = border && !border->childItems().isEmpty() ? border->childItems().first() : nullptr;
    if (!child)
        fail(message, QStringLiteral("%1's child should not be null! Check the default Generic.xaml.").arg(QStringLiteral("Border")));
    return child;
}

QQuickItem *Extensions::GetParent(QQuickItem *element, const QString &message)
{
    // parentItem() is the visual parent, which can differ from the QObject owner.
    QQuickItem *parent = element ? element->parentItem() : nullptr;
    if (!parent)
        fail(message, QStringLiteral("Parent element should not be null! Check the default Generic.xaml."));
    return parent;
}

QObject *Extensions::GetStoryboard(QQuickItem *element, const QString &name, const QString &message)
{
    QObject *found = nullptr;
    if (element) {
        // Animations are not items, so the search goes through the direct QObject children instead
        // of childItems(). It stops at the first object with the name, and if that is not an
        // animation the class check below fails.
        for (QObject *child : element->children())
            if (child->objectName() == name) {
                found = child;
                break;
            }
    }
    if (!isOfType(found, "QQuickAbstractAnimation"))
        fail(message, QStringLiteral("Storyboard '%1' cannot be found! Check the default Generic.xaml.").arg(name));
    return found;
}

QQuickTransform *Extensions::GetCompositeTransform(QQuickItem *element, const QString &message)
{
    QQuickTransform *transform = nullptr;
    if (element) {
        // QQuickTranslate is a private Qt class, hence the test by name and the cast to its public
        // base. The first one among the direct children is taken.
        for (QObject *child : element->children())
            if (isOfType(child, "QQuickTranslate")) {
                transform = qobject_cast<QQuickTransform *>(child);
                break;
            }
    }
    if (!transform)
        fail(message, QStringLiteral("%1's RenderTransform should be a CompositeTransform! Check the default Generic.xaml.")
                          .arg(element ? element->objectName() : QString()));
    return transform;
}

void Extensions::PrintVisualTree(int depth, QQuickItem *obj)
{
    if (!obj)
        return;
    // The item passed in is printed as well, and depth is the number of leading spaces, one more
    // per level.
    qDebug().noquote() << QString(depth, QLatin1Char(' ')) + QString::fromLatin1(obj->metaObject()->className())
                       << obj->objectName();
    for (QQuickItem *child : obj->childItems())
        PrintVisualTree(depth + 1, child);
}

} // namespace Veltora::Controls
