/*
 * Gives an article page one object to bind to, with two inner models, a selection, the chosen
 * pictures and the state of a comment form. The form's setters go through the base class's
 * SetProperty, while the picture and selection setters compare and announce the change themselves.
 * The send button's state and the upload progress are plain stored values: nothing in this class
 * computes them.
 */
#pragma once

#include "CommentsViewModel.h"
#include "NewsListViewModel.h"
#include "data/BindableBase.h"
#include "data/ObservableCollection.h"
#include "data/PictureItem.h"
#include "data/ViewTypes.h"

#include <QCoro/QCoroTask>
#include <QPointer>

namespace Veltora::Views {

// The article page's view model: the article, its comments and the comment form's state.
class PostViewModels : public Data::BindableBase
{
    Q_OBJECT
    Q_PROPERTY(QObject *PostModel READ postModelObject CONSTANT)
    Q_PROPERTY(QObject *CommentsModel READ commentsModelObject CONSTANT)
    Q_PROPERTY(Veltora::Data::ObservableCollectionBase *SelectedPhotos READ SelectedPhotos NOTIFY SelectedPhotosChanged)
    Q_PROPERTY(QObject *SelectedItem READ SelectedItem WRITE setSelectedItem NOTIFY SelectedItemChanged)
    Q_PROPERTY(QString CommentText READ CommentText WRITE setCommentText NOTIFY CommentTextChanged)
    Q_PROPERTY(QString ReplyToText READ ReplyToText WRITE setReplyToText NOTIFY ReplyToTextChanged)
    Q_PROPERTY(bool IsSendButtonEnabled READ IsSendButtonEnabled WRITE setIsSendButtonEnabled NOTIFY IsSendButtonEnabledChanged)
    Q_PROPERTY(Veltora::Data::Visibility ReplyToVisibility READ ReplyToVisibility WRITE setReplyToVisibility NOTIFY ReplyToVisibilityChanged)
    Q_PROPERTY(Veltora::Data::Visibility UploadProgressVisibility READ UploadProgressVisibility WRITE setUploadProgressVisibility NOTIFY UploadProgressVisibilityChanged)
    Q_PROPERTY(double UploadProgressValue READ UploadProgressValue WRITE setUploadProgressValue NOTIFY UploadProgressValueChanged)
public:
    using Photos = Data::ObservableCollection<Data::PictureItem>;

    explicit PostViewModels(QObject *parent = nullptr);

    // Both made on the first read; the setters only store.
    ArticleViewModel *PostModel();
    // No signal follows, and the property is CONSTANT, so a binding that has already read the old
    // model is not told of the new one. The selected item is not changed either.
    void setPostModel(ArticleViewModel *model);
    Views::CommentsViewModel *CommentsModel();
    void setCommentsModel(Views::CommentsViewModel *model);

    Photos *SelectedPhotos() const { return m_selectedPhotos; }
    // Takes no ownership: a collection passed in stays with its owner, and the one made in the
    // constructor keeps this object as its parent.
    void setSelectedPhotos(Photos *photos);
    QObject *SelectedItem() const { return m_selectedItem; }
    void setSelectedItem(QObject *item);
    QString CommentText() const { return m_commentText; }
    void setCommentText(const QString &text) { SetProperty(m_commentText, text, "CommentText"); }
    QString ReplyToText() const { return m_replyToText; }
    void setReplyToText(const QString &text) { SetProperty(m_replyToText, text, "ReplyToText"); }
    bool IsSendButtonEnabled() const { return m_isSendButtonEnabled; }
    // Not derived from the text or the pictures: whoever changes those has to set this flag too.
    void setIsSendButtonEnabled(bool v) { SetProperty(m_isSendButtonEnabled, v, "IsSendButtonEnabled"); }
    Data::Visibility ReplyToVisibility() const { return m_replyToVisibility; }
    void setReplyToVisibility(Data::Visibility v) { SetProperty(m_replyToVisibility, v, "ReplyToVisibility"); }
    Data::Visibility UploadProgressVisibility() const { return m_uploadProgressVisibility; }
    void setUploadProgressVisibility(Data::Visibility v) { SetProperty(m_uploadProgressVisibility, v, "UploadProgressVisibility"); }
    double UploadProgressValue() const { return m_uploadProgressValue; }
    // Stored as given, without clamping. Showing or hiding the progress is a separate property.
    void setUploadProgressValue(double v) { SetProperty(m_uploadProgressValue, v, "UploadProgressValue"); }

    // 0 the article and its comments (both at once), 1 the article, 2 the comments; any other
    // value loads nothing. The article's progress bar shows while it runs and is hidden
    // afterwards, also when a load fails (the failure then reaches the caller).
    QCoro::Task<> LoadPostComments(int postloadtype, bool dorefresh);

signals:
    // No setter here emits these by hand: each notifying setter passes its property's name to the
    // base class as a string, so renaming a property means changing that string as well.
    void SelectedPhotosChanged();
    void SelectedItemChanged();
    void CommentTextChanged();
    void ReplyToTextChanged();
    void IsSendButtonEnabledChanged();
    void ReplyToVisibilityChanged();
    void UploadProgressVisibilityChanged();
    void UploadProgressValueChanged();

private:
    QObject *postModelObject() { return PostModel(); }
    // Reading the property is enough to create the comments model.
    QObject *commentsModelObject() { return CommentsModel(); }

    // These four read null after their object is destroyed. PostModel() and CommentsModel() then
    // make a new one, while SelectedPhotos() and SelectedItem() return null.
    QPointer<ArticleViewModel> m_postModel;
    QPointer<Views::CommentsViewModel> m_commentsModel;
    QPointer<Photos> m_selectedPhotos;
    QPointer<QObject> m_selectedItem;
    QString m_commentText;
    QString m_replyToText;
    // A new form starts with sending disabled and with the reply line and the upload progress
    // hidden.
    bool m_isSendButtonEnabled = false;
    Data::Visibility m_replyToVisibility = Data::Visibility::Collapsed;
    Data::Visibility m_uploadProgressVisibility = Data::Visibility::Collapsed;
    double m_uploadProgressValue = 0;
};

} // namespace Veltora::Views
