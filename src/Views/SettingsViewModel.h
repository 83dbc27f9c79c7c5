/*
 * Holds the state that the settings menu binds to. The selected page type is not stored but read
 * from the selected item, so the two stay in step, while the highlight is kept apart and can name
 * another page.
 */
#pragma once

#include "MainPage.h"
#include "data/BindableBase.h"
#include "data/ObservableCollection.h"

#include <QPointer>

namespace Veltora::Views {

// The settings menu: its items, the selected one and the highlighted sub-page.
class SettingsViewModel : public Data::BindableBase
{
    Q_OBJECT
    Q_PROPERTY(QObject *MenuItems READ menuItemsObject CONSTANT)
    Q_PROPERTY(QObject *SelectedMenuItem READ selectedObject WRITE setSelectedObject NOTIFY SelectedMenuItemChanged)
    Q_PROPERTY(QString SelectedPageType READ SelectedPageType WRITE setSelectedPageType NOTIFY SelectedPageTypeChanged)
    // The page type whose item is highlighted (empty: none).
    Q_PROPERTY(QString HighlightedPageType READ HighlightedPageType NOTIFY HighlightedPageTypeChanged)
public:
    explicit SettingsViewModel(QObject *parent = nullptr);
    ~SettingsViewModel() override;

    Data::ObservableCollection<MenuItem> &MenuItems() { return *m_menuItems; }
    MenuItem *SelectedMenuItem() const { return m_selected; }
    void setSelectedMenuItem(MenuItem *item);
    QString SelectedPageType() const { return m_selected ? m_selected->PageType() : QString(); }
    void setSelectedPageType(const QString &pageType);
    QString HighlightedPageType() const { return m_highlighted; }
    void Highlight(const QString &pageType);
    void UnHighlightAllItems() { Highlight(QString()); }

signals:
    void SelectedMenuItemChanged();
    void SelectedPageTypeChanged();
    void HighlightedPageTypeChanged();

private:
    QObject *menuItemsObject() const { return m_menuItems; }
    QObject *selectedObject() const { return m_selected; }
    // QML passes a plain QObject; null or an object of another type casts to null and clears the
    // selection.
    void setSelectedObject(QObject *o) { setSelectedMenuItem(qobject_cast<MenuItem *>(o)); }

    // Created in the constructor with this object as parent, so Qt deletes it; the pointer is not
    // replaced afterwards, which lets MenuItems be CONSTANT.
    Data::ObservableCollection<MenuItem> *m_menuItems;
    // Becomes null by itself if the item is destroyed, without a change signal; SelectedPageType
    // is then empty.
    QPointer<MenuItem> m_selected;
    QString m_highlighted;
};

} // namespace Veltora::Views
