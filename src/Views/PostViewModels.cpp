/*
 * Holds the state of an article page and loads the article and its comments, together or apart.
 * The inner models are made on demand, the article model already in the constructor, where it
 * becomes the first selection.
 */
#include "PostViewModels.h"

#include <exception>

namespace Veltora::Views {

PostViewModels::PostViewModels(QObject *parent)
    : BindableBase(parent), m_selectedPhotos(new Photos(this)), m_commentText(QStringLiteral("")),
      m_replyToText(QStringLiteral(""))
{
    // The initial selection is the article model itself, stored without a notification.
    m_selectedItem = PostModel();
}

ArticleViewModel *PostViewModels::PostModel()
{
    if (!m_postModel)
        m_postModel = new ArticleViewModel(this);
    return m_postModel;
}

void PostViewModels::setPostModel(ArticleViewModel *model)
{
    m_postModel = model;
}

CommentsViewModel *PostViewModels::CommentsModel()
{
    if (!m_commentsModel)
        m_commentsModel = new Views::CommentsViewModel(this);
    return m_commentsModel;
}

void PostViewModels::setCommentsModel(Views::CommentsViewModel *model)
{
    m_commentsModel = model;
}

void PostViewModels::setSelectedPhotos(Photos *photos)
{
    if (m_selectedPhotos == photos)
        return;
    m_selectedPhotos = photos;
    OnPropertyChanged(QStringLiteral("SelectedPhotos"));
}

void PostViewModels::setSelectedItem(QObject *item)
{
    if (m_selectedItem == item)
        return;
    m_selectedItem = item;
    OnPropertyChanged(QStringLiteral("SelectedItem"));
}

QCoro::Task<> PostViewModels::LoadPostComments(int postloadtype, bool dorefresh)
{
    // The objects can be destroyed during a wait, so these guards are tested before the progress
    // bar is touched again. At this point post and comments are set, since their getters create
    // them.
    QPointer<PostViewModels> self(this);
    QPointer<ArticleViewModel> post(PostModel());
    QPointer<Views::CommentsViewModel> comments(CommentsModel());
    post->setProgressBarVisibility(Data::Visibility::Visible);
    std::exception_ptr failure;
    try {
        if (postloadtype == 0) {
            // Both start before either is awaited.
            QCoro::Task<> article = post->LoadItem(dorefresh);
            QCoro::Task<> list = comments->LoadPostComments(dorefresh);
            // An article failure is held back so that the comment load is still awaited; otherwise
            // the bar would be hidden while the comments are loading.
            try {
                co_await article;
            } catch (...) {
                failure = std::current_exception();
            }
            co_await list;
        } else if (postloadtype == 1) {
            co_await post->LoadItem(dorefresh);
        } else if (postloadtype == 2) {
            co_await comments->LoadPostComments(dorefresh);
        }
    } catch (...) {
        // The first failure wins: if both loads fail, the article's exception is rethrown and the
        // comments' one is dropped.
        if (!failure)
            failure = std::current_exception();
    }
    if (self && post)
        post->setProgressBarVisibility(Data::Visibility::Collapsed);
    // Needs only the local variable, so the caller hears of the failure even when this object is
    // gone.
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace Veltora::Views
