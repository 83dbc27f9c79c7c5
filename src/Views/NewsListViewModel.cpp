/*
 * Fetches an article list through an inner model made on first use and opens the article selected
 * in it; the outer model forwards load and address calls to that inner model.
 */
#include "NewsListViewModel.h"

#include "App.h"
#include "data/DataSources.h"
#include "data/NavigationServices.h"
#include "framework/Utils.h"

namespace Veltora::Views {

void ArticleViewModel::NavigateToSelectedItem(Data::NewsSchema *selecteditem)
{
    // The argument is ignored: the id comes from this model's own SelectedItem(), so a call made
    // while nothing is selected opens nothing.
    Q_UNUSED(selecteditem);
    if (!App::RootPage || !SelectedItem())
        return;
    Data::PostNavigation navigation;
    navigation.PostID = SelectedItem()->PID();
    Controls::Utils::NavigateAsync(QStringLiteral("ArticleDetail"), QVariant::fromValue(navigation));
}

std::shared_ptr<Data::IDataSource<Data::NewsSchema>> ArticleViewModel::CreateDataSource()
{
    return std::make_shared<Data::ArticlesDataSource>();
}

ArticleViewModel *NewsListViewModel::ArticleModel()
{
    if (!m_articleModel)
        m_articleModel = new ArticleViewModel(this);
    return m_articleModel;
}

void NewsListViewModel::setSelectedItem(QObject *item)
{
    if (m_selectedItem == item)
        return;
    m_selectedItem = item;
    OnPropertyChanged(QStringLiteral("SelectedItem"));
}

QCoro::Task<> NewsListViewModel::LoadData(bool isNetworkAvailable)
{
    co_await ArticleModel()->LoadItems(isNetworkAvailable, true);
}

void NewsListViewModel::SetURL(const QString &url)
{
    ArticleModel()->SetURL(url);
}

} // namespace Veltora::Views
