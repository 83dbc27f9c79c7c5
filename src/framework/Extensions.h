#pragma once

#include <QList>
#include <QQuickItem>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

class QQuickTransform;

namespace Veltora::Controls {

// Raised when a template lacks a part the code relies on.
class NullReferenceException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Walks of the visual tree of Qt Quick items (children in their stacking order) and accessors of
// the named parts of our templates that fail with a descriptive message.
class Extensions
{
public:
    enum class TreeTraversalMode { DepthFirst = 0, BreadthFirst = 1 };
    using Condition = std::function<bool(QQuickItem *)>;

    static QList<QQuickItem *> GetVisualChildren(QQuickItem *parent);
    // Breadth first, the start itself excluded.
    static QList<QQuickItem *> GetDescendants(QQuickItem *start);
    // Visits GetDescendants' order until visit returns false.
    static void VisitDescendants(QQuickItem *start, const std::function<bool(QQuickItem *)> &visit);

    // Items whose class (C++ or QML type) inherits className, e.g. "QQuickFlickable".
    static QList<QQuickItem *> GetDescendantsOfType(QQuickItem *start, const char *className);
    static QQuickItem *GetFirstDescendantOfType(QQuickItem *start, const char *className);
    template<class T>
    static T *GetFirstDescendantOfType(QQuickItem *start)
    {
        T *found = nullptr;
        VisitDescendants(start, [&](QQuickItem *item) {
            found = qobject_cast<T *>(item);
            return found == nullptr;
        });
        return found;
    }

    // nullopt for a null parent (there is no sequence at all).
    static std::optional<QList<QQuickItem *>> EnumVisualDescendants(QQuickItem *parent, Condition condition = {},
                                                                    TreeTraversalMode mode = TreeTraversalMode::BreadthFirst);
    // The first descendant (breadth first) the condition accepts, if it inherits className; else null.
    static QQuickItem *FindVisualDescendant(QQuickItem *parent, const char *className, Condition condition = {});
    // Depth first, pre-order: the first item of the class whose objectName is childName (any name
    // when childName is empty); a matching class with another name hides its own subtree.
    static QQuickItem *FindChild(QQuickItem *parent, const char *className, const QString &childName);
    // Every control (QQuickControl) below parent, depth first, pre-order.
    static QList<QQuickItem *> AllChildren(QQuickItem *parent);
    // The control named controlName; throws std::logic_error when none has that name.
    static QQuickItem *GetChild(QQuickItem *parentContainer, const QString &controlName);

    // Template-part accessors.
    static QQuickItem *GetChildOfBorder(QQuickItem *border, const QString &message = {});
    static QQuickItem *GetParent(QQuickItem *element, const QString &message = {});
    static QObject *GetStoryboard(QQuickItem *element, const QString &name, const QString &message = {});
    static QQuickTransform *GetCompositeTransform(QQuickItem *element, const QString &message = {});

    static void PrintVisualTree(int depth, QQuickItem *obj);

    static bool isOfType(const QObject *object, const char *className);
};

} // namespace Veltora::Controls
