/*
 * Turns a navigation parameter into a heading and a detail line. For an article the title is
 * looked up by its id in the models of the feed and favourites pages, reached through their static
 * pointers, so no request is made for it.
 */
#include "InterimPage.h"

#include "Views/NewsList.h"
#include "data/NavigationServices.h"
#include "data/NewsSchema.h"
#include "platform/NavigationFrame.h"

namespace Veltora::Views {

InterimPage::InterimPage(const QString &pageType, const QString &heading, QObject *parent)
    : Page(pageType, QUrl(QStringLiteral("qrc:/Views/Interim/InterimPage.qml")), parent), m_heading(heading)
{
}

namespace {
// The feed is searched before the favourites, and in each the selected article before the list;
// the first match wins, and no match gives an empty string.
QString titleOf(const QString &pid)
{
    for (NewsListViewModel *model : {NewsList::NewsListViewModel.data(), FavoritesList::NewsListViewModel.data()}) {
        // Null until that page has been built, and again once its model is destroyed.
        if (!model)
            continue;
        if (auto *selected = model->ArticleModel()->SelectedItem(); selected && selected->PID() == pid)
            return selected->Title();
        for (const auto &item : model->ArticleModel()->ItemsList())
            if (item && item->PID() == pid)
                return item->Title();
    }
    return {};
}
} // namespace

void InterimPage::OnNavigatedTo(const Platform::NavigationEventArgs &args)
{
    m_parameter = args.Parameter;
    if (args.Parameter.canConvert<Data::PostNavigation>()) {
        const auto navigation = args.Parameter.value<Data::PostNavigation>();
        const QString title = titleOf(navigation.PostID);
        // Without a loaded title the id itself becomes the heading.
        m_heading = title.isEmpty() ? navigation.PostID : title;
        m_detail = navigation.CommentID;
    } else if (args.Parameter.typeId() == QMetaType::QString) {
        // A plain string changes only the detail; the heading stays as constructed.
        m_detail = args.Parameter.toString();
    }
    // Heading and Detail share this signal, so one emission refreshes both.
    emit HeadingChanged();
}

void InterimPage::registerMissingPageTypes()
{
    const QList<std::pair<QString, QString>> pages = {
    };
    for (const auto &[type, heading] : pages) {
        if (Platform::NavigationFrame::isPageTypeRegistered(type))
            continue;
        Platform::NavigationFrame::registerPageType(type, [type = type, heading = heading] {
            auto *page = new InterimPage(type, heading);
            if (type != QLatin1String("ArticleDetail"))
                page->setNavigationCacheMode(Platform::NavigationCacheMode::Required);
            return page;
        });
    }
}

} // namespace Veltora::Views
