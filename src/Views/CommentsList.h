#pragma once

#include "CommentsListViewModel.h"
#include "Controls/GoToTopButton/GoToTopButton.h"
#include "Controls/PullToRefresh/PullToRefreshListView.h"
#include "Controls/SimplePopup/SimplePopup.h"
#include "data/NavigationServices.h"
#include "platform/CommandBar.h"
#include "platform/Page.h"

#include <QCoro/QCoroTask>
#include <QPointer>

namespace Veltora::Views {

// The comment stream and the replies are twins: a cached page with a pull-to-refresh list of
// comments that pages as it scrolls, opening a comment at its place in its article, copying its
// link and showing its pictures. This is the page they share.
class CommentListPage : public Platform::Page
{
    Q_OBJECT
    Q_PROPERTY(QObject *ViewModel READ viewModelObject CONSTANT)
    Q_PROPERTY(QObject *cb READ commandBarObject CONSTANT)
    Q_PROPERTY(QObject *GoToTop READ goToTopObject CONSTANT)
    Q_PROPERTY(QObject *CommentListControl READ pullObject CONSTANT)
    Q_PROPERTY(QObject *PopupMessage READ popupObject CONSTANT)
public:
    CommentListPage(const QString &pageType, const QUrl &markup, QString url, QObject *parent = nullptr);

    CommentsListViewModel *ViewModel() const { return m_viewModel; }
    Platform::CommandBar *cb() const { return m_cb; }
    Controls::SimplePopup *PopupMessage() const { return m_popup; }
    bool initialized() const { return _initialized; }
    QString url() const { return _url; }

    void OnNavigatedTo(const Platform::NavigationEventArgs &args) override;
    void OnNavigatingFrom(Platform::NavigatingCancelEventArgs &args) override;
    // The navigation's work; awaitable for tests (the frame does not wait for it).
    QCoro::Task<> navigatedTo(Platform::NavigationEventArgs args);

    virtual void SetupAppBar() = 0;
    virtual void RefreshCall();

    Q_INVOKABLE void List_Loaded();
    Q_INVOKABLE void ListView_RefreshCommand();
    Q_INVOKABLE void Comments_SelectionChanged() {}
    // The item's handlers get its record.
    Q_INVOKABLE virtual void GoToComment(QObject *item);
    Q_INVOKABLE void GoToPost(QObject *item);
    Q_INVOKABLE void CopyCommentLink(const QString &tag);
    Q_INVOKABLE void CommentImageTapped(QObject *item, const QString &imageUrl);

signals:
    // The first load has been started (after its delay, for the replies).
    void FirstLoadStarted();

protected:
    virtual int perPage() const = 0;
    virtual int firstLoadDelayMs() const { return 0; }
    virtual Data::PostNavigationType openType() const = 0;
    QQuickItem *commentList() const;
    QCoro::Task<> openComment(Data::CommentsSchema *comment);

    CommentsListViewModel *m_viewModel;
    Platform::CommandBar *m_cb;
    Controls::GoToTopButton *m_goToTop;
    Controls::PullToRefreshListView *m_pull;
    Controls::SimplePopup *m_popup;
    QString _url;
    bool _initialized = false;

private:
    QObject *viewModelObject() const { return m_viewModel; }
    QObject *commandBarObject() const { return m_cb; }
    QObject *goToTopObject() const { return m_goToTop; }
    QObject *pullObject() const { return m_pull; }
    QObject *popupObject() const { return m_popup; }
};

// The site's comment stream, 20 a page.
class CommentsList : public CommentListPage
{
    Q_OBJECT
public:
    explicit CommentsList(QObject *parent = nullptr);

    static inline QPointer<Views::CommentsListViewModel> CommentsListViewModel;
    static constexpr int PageSize = 20;

    void SetupAppBar() override;
    QCoro::Task<> RefreshComments();
    // A "post" entry of the stream is an article: it opens the article.
    void GoToComment(QObject *item) override;

protected:
    int perPage() const override { return PageSize; }
    Data::PostNavigationType openType() const override { return Data::PostNavigationType::ToComment; }
};

} // namespace Veltora::Views
