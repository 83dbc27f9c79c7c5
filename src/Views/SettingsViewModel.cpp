/*
 * Keeps the selection as one item pointer and the highlight as a page type, and announces a change
 * only when the value differs. Setting a page type looks up an item and takes the same path as
 * setting the item.
 */
#include "SettingsViewModel.h"

namespace Veltora::Views {

SettingsViewModel::SettingsViewModel(QObject *parent)
    : BindableBase(parent), m_menuItems(new Data::ObservableCollection<MenuItem>(this))
{
}

SettingsViewModel::~SettingsViewModel()
{
    // The collection is a child object that QObject deletes later; it is emptied here while this
    // object's members still exist.
    m_menuItems->clear();
}

void SettingsViewModel::setSelectedMenuItem(MenuItem *item)
{
    if (m_selected == item)
        return;
    m_selected = item;
    OnPropertyChanged(QStringLiteral("SelectedMenuItem"));
    OnPropertyChanged(QStringLiteral("SelectedPageType"));
}

void SettingsViewModel::setSelectedPageType(const QString &pageType)
{
    setSelectedMenuItem(firstMenuItemFor(*m_menuItems, pageType));
}

void SettingsViewModel::Highlight(const QString &pageType)
{
    if (m_highlighted == pageType)
        return;
    m_highlighted = pageType;
    OnPropertyChanged(QStringLiteral("HighlightedPageType"));
}

} // namespace Veltora::Views
