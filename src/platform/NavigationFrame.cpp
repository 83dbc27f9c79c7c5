/*
 * Moves one content slot between pages made by factories, which are registered by type name in a
 * table shared by all frames. Navigate and GoBack both run through navigateTo, which asks for
 * consent, obtains the page, updates the back stack and current fields, tells the old page, makes
 * the QML item, emits the signals and tells the new page. A flag marks that sequence as running,
 * and requests that arrive meanwhile go to the event loop. Cached pages are reused by type; others
 * are deleted later, once left.
 */
#include "NavigationFrame.h"

#include <QQmlEngine>
#include <QQuickItem>

namespace Veltora::Platform {

namespace {
QHash<QString, NavigationFrame::Factory> &registry()
{
    static QHash<QString, NavigationFrame::Factory> factories;
    return factories;
}
} // namespace

NavigationFrame::NavigationFrame(QObject *parent) : QObject(parent) {}

NavigationFrame::~NavigationFrame()
{
    // A cached current page is held in both places, so the pages are gathered without duplicates
    // first and each is deleted once.
    QList<Page *> pages;
    for (const auto &page : std::as_const(m_cache))
        if (page)
            pages.append(page);
    if (m_current && !pages.contains(m_current.data()))
        pages.append(m_current);
    qDeleteAll(pages);
}

void NavigationFrame::registerPageType(const QString &pageType, Factory factory)
{
    registry().insert(pageType, std::move(factory));
}

bool NavigationFrame::isPageTypeRegistered(const QString &pageType)
{
    return registry().contains(pageType);
}

void NavigationFrame::setEngine(QQmlEngine *engine)
{
    m_engine = engine;
    // A page shown before the engine was known gets its item now.
    if (m_current && m_engine && !m_current->Item()) {
        m_current->ensureItem(m_engine);
        emit ContentItemChanged();
    }
}

QQuickItem *NavigationFrame::ContentItem() const
{
    return m_current ? m_current->Item() : nullptr;
}

bool NavigationFrame::Navigate(const QString &pageType, const QVariant &parameter)
{
    return navigateTo(pageType, parameter, NavigationMode::New);
}

bool NavigationFrame::GoBack()
{
    if (m_backStack.isEmpty())
        return false;
    // This must be a copy: navigateTo takes references and removes the stack's own entry. A
    // cancelled or failed navigation leaves that entry in the stack.
    const PageStackEntry entry = m_backStack.last();
    return navigateTo(entry.SourcePageType, entry.Parameter, NavigationMode::Back);
}

void NavigationFrame::clearBackStack()
{
    if (m_backStack.isEmpty())
        return;
    m_backStack.clear();
    emit CanGoBackChanged();
}

void NavigationFrame::removeBackStackEntry(int index)
{
    if (index < 0 || index >= m_backStack.size())
        return;
    m_backStack.removeAt(index);
    emit CanGoBackChanged();
}

Page *NavigationFrame::pageFor(const QString &pageType)
{
    if (Page *cached = m_cache.value(pageType))
        return cached;
    const auto factory = registry().value(pageType);
    if (!factory)
        return nullptr;
    Page *page = factory();
    if (!page)
        return nullptr;
    // Required and Enabled are treated alike. The mode is read only when a page has just been
    // made, so a later change does not put that instance in the cache.
    if (page->NavigationCacheMode() != NavigationCacheMode::Disabled)
        m_cache.insert(pageType, page);
    return page;
}

bool NavigationFrame::navigateTo(const QString &pageType, const QVariant &parameter, NavigationMode mode)
{
    // A page that navigates from inside its own handlers gets its request queued after this one.
    if (m_navigating) {
        QMetaObject::invokeMethod(this, [this, pageType, parameter, mode] {
            // GoBack reads the stack anew when the queued call runs, since the top entry may have
            // changed by then. The true returned below means queued, not navigated.
            if (mode == NavigationMode::Back)
                GoBack();
            else
                navigateTo(pageType, parameter, mode);
        }, Qt::QueuedConnection);
        return true;
    }
    if (!registry().contains(pageType)) {
        emit NavigationFailed(pageType);
        return false;
    }
    m_navigating = true;
    NavigatingCancelEventArgs leaving{mode, pageType, parameter, false};
    emit Navigating(leaving);
    // Listeners of the signal decide first; once one has cancelled, the page itself is not asked.
    if (!leaving.Cancel && m_current)
        m_current->OnNavigatingFrom(leaving);
    if (leaving.Cancel) {
        m_navigating = false;
        return false;
    }

    // A page kept in the cache is reused; its instance is the same as the one left, when the
    // same page type is shown again.
    QPointer<Page> previous = m_current;
    const QString previousType = m_currentType;
    const QVariant previousParameter = m_currentParameter;
    Page *next = pageFor(pageType);
    if (!next) {
        m_navigating = false;
        emit NavigationFailed(pageType);
        return false;
    }
    next->setFrame(this);

    const bool backStackBefore = CanGoBack();
    // Going from A to B and then to C leaves A, B in the stack; GoBack shows B and leaves A. C is
    // not recorded, as there is no forward stack.
    if (mode == NavigationMode::Back) {
        m_backStack.removeLast();
    } else if (previous) {
        m_backStack.append({previousType, previousParameter});
    }

    // These change before OnNavigatedFrom, so the page being left already sees the new page as the
    // frame's Content.
    m_current = next;
    m_currentType = pageType;
    m_currentParameter = parameter;

    NavigationEventArgs args{mode, pageType, parameter};
    if (previous)
        previous->OnNavigatedFrom(args);

    if (m_engine)
        next->ensureItem(m_engine);
    emit ContentItemChanged();
    emit Navigated(args);
    if (backStackBefore != CanGoBack() || mode == NavigationMode::Back || previous)
        emit CanGoBackChanged(); // the depth changed even when the flag did not
    next->OnNavigatedTo(args);

    // A page that is not cached is dropped once it has been left.
    if (previous && previous != next && m_cache.value(previousType) != previous)
        previous->deleteLater();
    m_navigating = false;
    return true;
}

} // namespace Veltora::Platform
