#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <QQmlEngine>
#include <QQuickItem>

namespace Veltora::Platform {

class NavigationFrame;

enum class NavigationMode { New = 0, Back = 1, Forward = 2, Refresh = 3 };

// What a page is told when it becomes, or stops being, the frame's content.
struct NavigationEventArgs
{
    Veltora::Platform::NavigationMode NavigationMode = Veltora::Platform::NavigationMode::New;
    QString SourcePageType;
    QVariant Parameter;
};

// Told before the frame leaves a page; setting Cancel keeps the page.
struct NavigatingCancelEventArgs
{
    Veltora::Platform::NavigationMode NavigationMode = Veltora::Platform::NavigationMode::New;
    QString SourcePageType; // the page that is about to be shown
    QVariant Parameter;
    bool Cancel = false;
};

enum class NavigationCacheMode { Disabled = 0, Required = 1, Enabled = 2 };

// The code part of a page: state and handlers in C++, its layout in one QML file whose
// root item receives this object as its "page" property.
class Page : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString PageType READ PageType CONSTANT)
    Q_PROPERTY(QObject *DataContext READ DataContext NOTIFY DataContextChanged)
    Q_PROPERTY(QQuickItem *Item READ Item NOTIFY ItemChanged)
public:
    explicit Page(QString pageType, QUrl markup = {}, QObject *parent = nullptr);
    ~Page() override;

    QString PageType() const { return m_pageType; }
    QUrl Markup() const { return m_markup; }

    Veltora::Platform::NavigationCacheMode NavigationCacheMode() const { return m_cacheMode; }
    void setNavigationCacheMode(Veltora::Platform::NavigationCacheMode mode) { m_cacheMode = mode; }

    // The frame that shows the page (null before its first navigation).
    NavigationFrame *Frame() const;
    void setFrame(NavigationFrame *frame);

    QObject *DataContext() const { return m_dataContext; }
    void setDataContext(QObject *context);

    // The page's QML item, made on first use when an engine is known; null in tests without QML.
    QQuickItem *Item() const { return m_item; }
    QQuickItem *ensureItem(QQmlEngine *engine);
    // Finds a named element of the page's markup (objectName), or null.
    QQuickItem *findElement(const QString &name) const;

    virtual void OnNavigatedTo(const NavigationEventArgs &args) { Q_UNUSED(args); }
    virtual void OnNavigatingFrom(NavigatingCancelEventArgs &args) { Q_UNUSED(args); }
    virtual void OnNavigatedFrom(const NavigationEventArgs &args) { Q_UNUSED(args); }

signals:
    void DataContextChanged();
    void ItemChanged();
    // Raised once the markup's item exists (the platform's Loaded).
    void Loaded();

protected:
    // Drops the QML item now (a page whose markup binds to its children removes it first).
    void releaseItem();
    // Called once the QML item exists, so the page can take its named elements.
    virtual void OnItemCreated(QQuickItem *item) { Q_UNUSED(item); }

private:
    QString m_pageType;
    QUrl m_markup;
    Veltora::Platform::NavigationCacheMode m_cacheMode = NavigationCacheMode::Disabled;
    QPointer<NavigationFrame> m_frame;
    QPointer<QObject> m_dataContext;
    QPointer<QQuickItem> m_item;
};

} // namespace Veltora::Platform
