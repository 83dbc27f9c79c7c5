#pragma once

#include "Page.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <functional>

class QQmlEngine;

namespace Veltora::Platform {

// One entry of the frame's back stack.
struct PageStackEntry
{
    QString SourcePageType;
    QVariant Parameter;
};

// The content frame: shows one page at a time, keeps a back stack of (page type, parameter),
// keeps one instance per page type for pages whose cache mode is Required and makes a new one
// otherwise, and tells the pages about navigations in the platform's order.
class NavigationFrame : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *Content READ ContentObject NOTIFY Navigated)
    Q_PROPERTY(QQuickItem *ContentItem READ ContentItem NOTIFY ContentItemChanged)
    Q_PROPERTY(QString SourcePageType READ SourcePageType NOTIFY Navigated)
    Q_PROPERTY(bool CanGoBack READ CanGoBack NOTIFY CanGoBackChanged)
    Q_PROPERTY(int BackStackDepth READ BackStackDepth NOTIFY CanGoBackChanged)
public:
    using Factory = std::function<Page *()>;

    explicit NavigationFrame(QObject *parent = nullptr);
    ~NavigationFrame() override;

    // Page types are names ("NewsList"); each is registered once with a factory.
    static void registerPageType(const QString &pageType, Factory factory);
    static bool isPageTypeRegistered(const QString &pageType);

    // The engine that makes the pages' QML items; none in tests that drive pages without QML.
    void setEngine(QQmlEngine *engine);
    QQmlEngine *engine() const { return m_engine; }

    Q_INVOKABLE bool Navigate(const QString &pageType, const QVariant &parameter = {});
    Q_INVOKABLE bool GoBack();

    bool CanGoBack() const { return !m_backStack.isEmpty(); }
    int BackStackDepth() const { return int(m_backStack.size()); }
    const QList<PageStackEntry> &BackStack() const { return m_backStack; }
    void clearBackStack();
    void removeBackStackEntry(int index);

    Page *Content() const { return m_current; }
    QObject *ContentObject() const { return m_current; }
    QQuickItem *ContentItem() const;
    QString SourcePageType() const { return m_currentType; }
    QVariant CurrentParameter() const { return m_currentParameter; }

    // The cached instance of a page type, if one is kept.
    Page *cachedPage(const QString &pageType) const { return m_cache.value(pageType); }

signals:
    void Navigating(Veltora::Platform::NavigatingCancelEventArgs &args);
    void Navigated(const Veltora::Platform::NavigationEventArgs &args);
    void NavigationFailed(const QString &pageType);
    void CanGoBackChanged();
    void ContentItemChanged();

private:
    bool navigateTo(const QString &pageType, const QVariant &parameter, NavigationMode mode);
    Page *pageFor(const QString &pageType);

    QPointer<QQmlEngine> m_engine;
    QList<PageStackEntry> m_backStack;
    QHash<QString, QPointer<Page>> m_cache;
    QPointer<Page> m_current;
    QString m_currentType;
    QVariant m_currentParameter;
    bool m_navigating = false;
};

} // namespace Veltora::Platform
