/*
 * Declares an article list model that brings its own data source and navigation, and a page model
 * that creates one and forwards to it.
 */
#pragma once

#include "data/BindableBase.h"
#include "data/ViewModelBases.h"

#include <QCoro/QCoroTask>
#include <QPointer>

namespace Veltora::Views {

// The article list model of the feed and favourites pages.
class ArticleViewModel : public Data::ArticleBase<Data::NewsSchema>
{
    Q_OBJECT
public:
    using ArticleBase::ArticleBase;

protected:
    void NavigateToSelectedItem(Data::NewsSchema *selecteditem) override;
    std::shared_ptr<Data::IDataSource<Data::NewsSchema>> CreateDataSource() override;
};

class NewsListViewModel : public Data::BindableBase
{
    Q_OBJECT
    Q_PROPERTY(QObject *ArticleModel READ articleModelObject CONSTANT)
    Q_PROPERTY(QObject *SelectedItem READ SelectedItem WRITE setSelectedItem NOTIFY SelectedItemChanged)
public:
    using BindableBase::BindableBase;

    ArticleViewModel *ArticleModel();
    QObject *SelectedItem() const { return m_selectedItem; }
    void setSelectedItem(QObject *item);

    QCoro::Task<> LoadData(bool isNetworkAvailable);
    void SetURL(const QString &url);

signals:
    void SelectedItemChanged();

private:
    QObject *articleModelObject() { return ArticleModel(); }

    // Made by ArticleModel() with this object as its parent. It reads null once the model is
    // destroyed, and the next call would then make another.
    QPointer<ArticleViewModel> m_articleModel;
    // Not owned. It turns null by itself when the selected object is destroyed, and no
    // SelectedItemChanged comes with that.
    QPointer<QObject> m_selectedItem;
};

} // namespace Veltora::Views
