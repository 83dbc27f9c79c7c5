/*
 * Holds a page's data context, its frame and the QML item built from its markup, through guarded
 * pointers that become null when the object is destroyed. ensureItem builds the item once, or
 * again after releaseItem, and the page deletes it in its destructor.
 */
#include "Page.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

namespace Veltora::Platform {

Page::Page(QString pageType, QUrl markup, QObject *parent)
    : QObject(parent), m_pageType(std::move(pageType)), m_markup(std::move(markup))
{
}

Page::~Page()
{
    if (m_item)
        delete m_item.data();
}

void Page::releaseItem()
{
    if (m_item)
        delete m_item.data();
}

void Page::setDataContext(QObject *context)
{
    if (m_dataContext == context)
        return;
    m_dataContext = context;
    emit DataContextChanged();
}

QQuickItem *Page::ensureItem(QQmlEngine *engine)
{
    if (m_item || !engine || m_markup.isEmpty())
        return m_item;
    QQmlComponent component(engine, m_markup);
    // Creating from a component that failed to load crashes in this Qt: report and stay without an item.
    if (!component.isReady()) {
        qWarning("Page %s: %s", qPrintable(m_pageType), qPrintable(component.errorString()));
        return nullptr;
    }
    QObject *made = component.createWithInitialProperties({{QStringLiteral("page"), QVariant::fromValue<QObject *>(this)}});
    auto *item = qobject_cast<QQuickItem *>(made);
    if (!item) {
        qWarning("Page %s: %s", qPrintable(m_pageType), qPrintable(component.errorString()));
        delete made;
        return nullptr;
    }
    // Explicit C++ ownership keeps the engine's garbage collector from deleting an item the page
    // still holds.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    m_item = item;
    // m_item is set before this hook, so findElement already works inside it; listeners of
    // ItemChanged and Loaded run after the page has taken its elements.
    OnItemCreated(item);
    emit ItemChanged();
    emit Loaded();
    return m_item;
}

QQuickItem *Page::findElement(const QString &name) const
{
    if (!m_item)
        return nullptr;
    // findChild searches only below the item, so the root's own name is compared separately.
    if (m_item->objectName() == name)
        return m_item;
    return m_item->findChild<QQuickItem *>(name);
}

} // namespace Veltora::Platform

#include "NavigationFrame.h"

namespace Veltora::Platform {

NavigationFrame *Page::Frame() const
{
    return m_frame;
}

void Page::setFrame(NavigationFrame *frame)
{
    m_frame = frame;
}

} // namespace Veltora::Platform
