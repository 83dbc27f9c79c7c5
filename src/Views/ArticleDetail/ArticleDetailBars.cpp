#include "ArticleDetail.h"

#include "Views/PageAddress.h"
#include "data/AppGlobals.h"

// The command bars. For now each bar holds its refresh command; the article's actions and the
// comment navigation belong here too.

namespace Veltora::Views {

namespace {
void prepareBar(Platform::CommandBar *bar)
{
    bar->setOpacity(0.9);
    bar->setClosedDisplayMode(Data::AppGlobals::Current().IsMobile() ? Platform::CommandBar::ClosedDisplayModeKind::Minimal
                                                                    : Platform::CommandBar::ClosedDisplayModeKind::Compact);
    bar->setVisible(true);
    bar->setVerticalAlignment(Platform::CommandBar::VerticalAlignmentKind::Bottom);
    bar->clearPrimaryCommands();
    bar->clearSecondaryCommands();
}
} // namespace

void ArticleDetail::SetupAppBars()
{
    if (_ispivot) {
        if (m_pivotIndex == 0)
            SetupArticleAppBar(m_cb3);
        else if (m_pivotIndex == 1)
            SetupCommentsAppBar(m_cb3);
        return;
    }
    SetupArticleAppBar(m_cb);
    SetupCommentsAppBar(m_cb1);
}

void ArticleDetail::SetupArticleAppBar(Platform::CommandBar *bar)
{
    prepareBar(bar);
    auto *refresh = new Platform::AppBarButton(0xE72C, QStringLiteral("Обновить"));
    connect(refresh, &Platform::AppBarButton::Click, this, [this] { RefreshArticle(); });
    bar->addPrimaryCommand(refresh);
}

void ArticleDetail::SetupCommentsAppBar(Platform::CommandBar *bar)
{
    prepareBar(bar);
    auto *refresh = new Platform::AppBarButton(0xE72C, QStringLiteral("Обновить"));
    connect(refresh, &Platform::AppBarButton::Click, this, [this] { RefreshComments(); });
    bar->addPrimaryCommand(refresh);
}

QCoro::Task<> ArticleDetail::RefreshArticle()
{
    if (!isContentId(_pid))
        co_return;
    QPointer<ArticleDetail> self(this);
    SetPostURL();
    co_await loadAndShow(1, true);
    if (!self)
        co_return;
    setLoadState(!selectFirstArticle(), std::nullopt);
    SetupAppBars();
}

QCoro::Task<> ArticleDetail::RefreshComments()
{
    if (!isContentId(_pid))
        co_return;
    SetCommentsURL();
    co_await loadAndShow(2, true);
}

} // namespace Veltora::Views
