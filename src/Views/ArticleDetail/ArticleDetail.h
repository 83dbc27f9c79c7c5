#pragma once

#include "CommentServer.h"
#include "Views/PostViewModels.h"
#include "Controls/SimplePopup/SimplePopup.h"
#include "data/CommentsSchema.h"
#include "data/NewsSchema.h"
#include "data/PictureItem.h"
#include "data/ServerRecords.h"
#include "data/ObservableCollection.h"
#include "data/ViewTypes.h"
#include "platform/CommandBar.h"
#include "platform/Page.h"

#include <QByteArray>
#include <QHash>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QUrl>

#include <optional>

namespace Veltora::Views {

// The article page: the article in one post item and its comments in one list below or beside
// it. A new page per navigation (not cached). Under 600 pixels of window width the two sit in
// a two-item pivot, from 600 on in two columns; the same two items move between the layouts.
//
// Concerns, one source file each:
//   ArticleDetail.cpp       construction, loading, layout and navigation
//   ArticleDetailState.cpp  the saved reading position (a file per article in the cache folder)
//   ArticleDetailBars.cpp   the command bars and the article's actions
//   ArticleDetailLinks.cpp  pictures, links and comment-to-comment navigation
//   ArticleDetailForm.cpp   the comment form
//   ArticleDetailCommentActions.cpp  rating, deleting, sending comments
class ArticleDetail : public Platform::Page
{
    Q_OBJECT
    Q_PROPERTY(QObject *PostModels READ postModelsObject CONSTANT)
    Q_PROPERTY(bool IsPivot READ IsPivot NOTIFY LayoutChanged)
    Q_PROPERTY(bool NarrowLayout READ narrowShown NOTIFY LayoutChanged)
    Q_PROPERTY(int PivotIndex READ PivotIndex WRITE setPivotIndex NOTIFY PivotIndexChanged)
    Q_PROPERTY(bool ArticleFailed READ ArticleFailed NOTIFY LoadStateChanged)
    Q_PROPERTY(bool CommentsFailed READ CommentsFailed NOTIFY LoadStateChanged)
    Q_PROPERTY(QObject *cb READ cbObject CONSTANT)
    Q_PROPERTY(QObject *cb1 READ cb1Object CONSTANT)
    Q_PROPERTY(QObject *cb3 READ cb3Object CONSTANT)
    Q_PROPERTY(QObject *PopupMessage READ popupObject CONSTANT)
public:
    // The saved reading position of an article, written as compact JSON.
    struct ArticleData
    {
        QSharedPointer<Data::NewsSchema> Post;
        std::optional<Data::ItemList<Data::CommentsSchema>> Comments;
        double PostVerticalOffset = 0;
        double CommentsVerticalOffset = 0;
        int PivotIndex = 0;
        bool IsPivot = false;

        QByteArray toJson() const;
        // Nothing for text that is not such a record.
        static std::optional<ArticleData> fromJson(const QByteArray &text);
        // The article and every comment held are the article pid's.
        bool belongsTo(const QString &pid) const;
    };

    // Where the post item and the comment list go for a window width.
    struct Placement
    {
        bool narrow = false;
        Data::Thickness commentsMargin;
        QString commentsContainer;
        Data::Thickness postMargin;
        QString postContainer;
    };
    static Placement placementFor(double windowWidth);
    static constexpr double NarrowBelow = 600;

    explicit ArticleDetail(QObject *parent = nullptr);
    ~ArticleDetail() override;

    // The current page's model, for the comment text block's progress hook only: every page
    // owns its own model (Model()).
    static inline QPointer<PostViewModels> PostModels;
    PostViewModels *Model() const { return m_postModels; }

    void OnNavigatedTo(const Platform::NavigationEventArgs &args) override;
    void OnNavigatingFrom(Platform::NavigatingCancelEventArgs &args) override;
    // The navigation's work; awaitable for tests (the frame does not wait for it).
    QCoro::Task<> navigatedTo(Platform::NavigationEventArgs args);
    QCoro::Task<> navigatingFrom(Platform::NavigationMode mode);

    void SetPostURL();
    void SetCommentsURL();
    void ClearData();

    // The size rule: the layout switches at once when the width crosses 600; only the bar
    // rebuild is queued.
    Q_INVOKABLE void Page_SizeCanged(double width, double height);
    Q_INVOKABLE void Comments_SelectionChanged();
    Q_INVOKABLE void MoreMenuTap(QObject *sender);
    Q_INVOKABLE void ErrorArticle_Click();
    Q_INVOKABLE void ErrorComments_Click();
    Q_INVOKABLE void PivotContainer_SelectionChanged(int index);

    // Saved state (ArticleDetailState.cpp).
    QCoro::Task<bool> RestoreState();
    QCoro::Task<> SaveState();
    QCoro::Task<> DeleteState();
    ArticleData currentState() const;
    // The state file of an article; empty for an id that is not a content id.
    static QString stateFilePath(const QString &pid);
    // The file work of saving and deleting, on a worker thread; they need no page.
    static QCoro::Task<> writeState(QString path, QByteArray text);
    static QCoro::Task<> removeState(QString path);
    // Start-up: removes saved states older than maxAge.
    static void removeStaleStates(qint64 maxAgeSeconds = 7 * 24 * 3600);
    static constexpr int CommentsOffsetDelayMs = 100;
    static constexpr int PostOffsetDelayMs = 200;

    // Command bars (ArticleDetailBars.cpp).
    void SetupAppBars();
    void SetupArticleAppBar(Platform::CommandBar *bar);
    void SetupCommentsAppBar(Platform::CommandBar *bar);
    QCoro::Task<> RefreshArticle();
    QCoro::Task<> RefreshComments();

    bool IsPivot() const { return _ispivot; }
    int PivotIndex() const { return m_pivotIndex; }
    void setPivotIndex(int index);
    bool ArticleFailed() const { return m_articleFailed; }
    bool CommentsFailed() const { return m_commentsFailed; }
    QString pid() const { return _pid; }
    QString cid() const { return _cid; }
    double windowWidth() const { return _windowWidth; }
    QQuickItem *commentsList() const { return _commentsList; }
    QQuickItem *postItem() const { return _postItem; }
    Platform::CommandBar *cb() const { return m_cb; }
    Platform::CommandBar *cb1() const { return m_cb1; }
    Platform::CommandBar *cb3() const { return m_cb3; }
    Controls::SimplePopup *PopupMessage() const { return m_popup; }
    // The navigation's work is over (NavigationDone was raised).
    bool navigationDone() const { return m_navigationDone; }
    // The layout shown: the narrow one (SmallSize visible).
    bool narrowShown() const { return m_narrowShown; }

signals:
    void LayoutChanged();
    void PivotIndexChanged();
    void LoadStateChanged();
    // Raised when the navigation's work is done (loaded, restored, or nothing to load).
    void NavigationDone();
    // The restored offsets were applied.
    void CommentsOffsetRestored();
    void PostOffsetRestored();

protected:
    void OnItemCreated(QQuickItem *item) override;

private slots:
    void postItem_PostLoaded();

private:
    QObject *postModelsObject() const { return m_postModels; }
    QObject *cbObject() const { return m_cb; }
    QObject *cb1Object() const { return m_cb1; }
    QObject *cb3Object() const { return m_cb3; }
    QObject *popupObject() const { return m_popup; }

    void applyPlacement(const Placement &placement);
    // Unset values keep their state.
    void setLoadState(std::optional<bool> articleFailed, std::optional<bool> commentsFailed);
    // Loads through the model and notes which part failed, for the retry buttons.
    QCoro::Task<> loadAndShow(int postloadtype, bool dorefresh);
    // The loaded article becomes the shown one; false when none came.
    bool selectFirstArticle();
    // Asks the server whether the shown article is a favourite and notes the answer in it.
    QCoro::Task<> checkFavoriteState();
    void finishNavigation();
    void keepCommentInView(int index);
    static constexpr int KeepInViewStepMs = 100;
    static constexpr int KeepInViewTicks = 30;
    void restoreCommentsOffset(double offset);
    void restorePostOffset(double offset);

    // ---- loading, layout and navigation
    QString _curl;
    QString _purl;
    QString _pid;
    QString _cid;
    bool _ispivot = false;
    QPointer<QQuickItem> _commentsList;
    QPointer<QQuickItem> _postItem;
    double _windowWidth = 0;
    QPointer<PostViewModels> m_postModels;
    Platform::CommandBar *m_cb;
    Platform::CommandBar *m_cb1;
    Platform::CommandBar *m_cb3;
    Controls::SimplePopup *m_popup;
    bool m_narrowShown = false;
    int m_pivotIndex = 0;
    bool m_articleFailed = false;
    bool m_commentsFailed = false;
    bool m_navigationDone = false;
    // What a restore still has to scroll once its list or post item has laid out.
    std::optional<double> m_pendingCommentsOffset;
    std::optional<double> m_pendingPostOffset;

    // ---- the comment form (ArticleDetailForm.cpp)
    QString _replytoid;
    QString _editid;
    QString _commentText;
    bool _isButtonPressed = false;
    QDateTime tempstart;

    // ---- links and sharing (ArticleDetailLinks.cpp, ArticleDetailBars.cpp)
    bool link = false; // a link is being resolved: a second tap waits for it

    // ---- members of the bars, links, form and comment actions go below this line
    Q_PROPERTY(double SendButtonOpacity READ SendButtonOpacity NOTIFY FormChanged)
    Q_PROPERTY(int SendButtonShade READ SendButtonShade NOTIFY FormChanged)
    Q_PROPERTY(int AttachButtonShade READ AttachButtonShade NOTIFY FormChanged)

public:
    // Bars and article actions (ArticleDetailBars.cpp). Awaitable for tests; the buttons start them.
    QCoro::Task<> FavoriteArticle();
    void ShareArticle();
    void OpenArticleInBrowser();
    void CopyArticleLink();
    QCoro::Task<> ToFirstComment();
    QCoro::Task<> ToLastComment();
    // The notice "Подел." shows once the title and the link are on the clipboard.
    static QString SharedNoticeText();

    // Pictures, links and comment navigation (ArticleDetailLinks.cpp).
    Q_INVOKABLE void PostContent_ImageTapped(const QString &url);
    Q_INVOKABLE void CommentImageTapped(QObject *comment, const QString &url);
    Q_INVOKABLE void HTMLViewer_LinkClick(const QString &address);
    Q_INVOKABLE void GoToParentComment(QObject *sender) { goToParentComment(sender); }
    Q_INVOKABLE void GoToChildComment(QObject *sender) { goToChildComment(sender); }
    Q_INVOKABLE void CopyCommentLink(const QString &cid);
    QCoro::Task<> followLink(QString address);
    QCoro::Task<> goToParentComment(QObject *sender);
    QCoro::Task<> goToChildComment(QObject *sender);
    // The site's own host, compared ignoring case.
    static bool isSiteLink(const QUrl &url);

    // The comment form (ArticleDetailForm.cpp).
    enum class ButtonShade { Transparent = 0, Low = 1, Medium = 2 };
    double SendButtonOpacity() const { return m_sendButtonOpacity; }
    int SendButtonShade() const { return int(m_sendShade); }
    int AttachButtonShade() const { return int(m_attachShade); }
    QString replyToId() const { return _replytoid; }
    QString editId() const { return _editid; }
    bool isButtonPressed() const { return _isButtonPressed; }
    Q_INVOKABLE void txtNewComment_TextChanging(const QString &text);
    Q_INVOKABLE void txtNewComment_GotFocus();
    Q_INVOKABLE void txtNewComment_LostFocus();
    Q_INVOKABLE void SendButton_PointerEntered();
    Q_INVOKABLE void SendButton_PointerExited();
    Q_INVOKABLE void SendButton_PointerPressed();
    // inside: the release happened over the button (otherwise it is the window's release).
    Q_INVOKABLE void SendButton_PointerReleased(bool inside) { sendButtonReleased(inside); }
    Q_INVOKABLE void AttachButton_PointerEntered();
    Q_INVOKABLE void AttachButton_PointerExited();
    Q_INVOKABLE void AttachButton_PointerPressed();
    Q_INVOKABLE void AttachButton_PointerReleased(bool inside);
    Q_INVOKABLE void ArticleDetail_PointerReleased();
    Q_INVOKABLE void ReplyTo_Click(QObject *sender);
    Q_INVOKABLE void Edit_Click(QObject *sender);
    Q_INVOKABLE void ReplyTo_Cancel();
    Q_INVOKABLE void RemoveAttachedPicture_Tapped(QObject *sender);
    Q_INVOKABLE void cm_hold();
    QCoro::Task<> sendButtonReleased(bool inside);
    void UnfocusCommentForm();
    void SetupSendButton(const QString &text);
    bool CheckSendButtonOpacity() const;
    void EnablePivotGestures();
    void DisablePivotGestures();
    QCoro::Task<> ShowFilePicker();

    // Sending, editing, rating, deleting (ArticleDetailCommentActions.cpp).
    using Picture = QSharedPointer<Data::PictureItem>;
    // One send as the user pressed it: what the form held then. The form may change while it
    // runs; those changes belong to the next send.
    struct CommentSend
    {
        QString text;     // as typed
        QString replyto;  // the answered comment, or empty
        QString editid;   // the edited comment, or empty
        QList<Picture> pictures;
        enum class Outcome { Nothing, Sent, Failed } outcome = Outcome::Nothing;
    };
    QCoro::Task<> SendComment();
    // True when the server took the comment.
    QCoro::Task<bool> SendComment(QString pid, QString text, QString replyto);
    QCoro::Task<bool> EditComment(QString text, QString cid);
    // Each picture's address, in the order of the pictures; nothing when one has none.
    QCoro::Task<std::optional<QStringList>> UploadFile(QList<Picture> pictures);
    // A send is under way: the send button stays dimmed and ignores presses.
    bool isSending() const { return m_running.has_value(); }
    void commentSent(Data::CommentResponse response);
    void commentFailed(Data::CommentResponse response);
    Q_INVOKABLE void RateUp_Click(QObject *sender);
    Q_INVOKABLE void RateDown_Click(QObject *sender);
    QCoro::Task<> RateComment(QString cid, QString action);
    void rateSent(const Data::CommentResponse &response, const QString &action);
    Q_INVOKABLE void DeleteComment(QObject *sender);
    QCoro::Task<> DeleteComment(QString cid, int previndex);

signals:
    void FormChanged();
    // A send's reaction has finished (the reload after a success, the dialog after a failure).
    void CommentSendFinished(bool sent);

private:
    static QCoro::Task<> showNotice(QString content, QString title);
    static QCoro::Task<> showNotice(QString content) { return showNotice(std::move(content), QString()); }
    Platform::AppBarButton *favoriteButton() const;
    QCoro::Task<> scrollToComment(int index);
    int commentIndex(const QString &cid) const;
    Data::CommentsSchema *commentAt(int index) const;
    static void logMarkFailure(const QString &cid, const QString &failure);
    QQuickItem *currentBox() const;
    void focusCurrentBox(bool caretToEnd);
    void setSendButtonOpacity(double opacity);
    void setShade(ButtonShade &shade, ButtonShade value);
    // Reloads the comments after a change on the server; false when the page went meanwhile.
    QCoro::Task<bool> reloadComments();
    QCoro::Task<> afterCommentSent(Data::CommentResponse response);
    QCoro::Task<> afterCommentFailed(Data::CommentResponse response);
    QCoro::Task<> rateClicked(QObject *sender, QString action);
    QCoro::Task<> deleteClicked(QString cid);
    // The reply or edit target of a comment that takes one (null otherwise; the ids are emptied).
    const Data::CommentsSchema *takeFormTarget(QObject *sender, const QString &caption);
    // Posts with the article's progress bar shown; nothing when the page went meanwhile.
    QCoro::Task<std::optional<CommentServer::Answer>> postShowingProgress(QString path, Platform::FormFields fields,
                                                                          QString source);

    bool m_favoriteRunning = false;
    double m_sendButtonOpacity = 0.5;
    ButtonShade m_sendShade = ButtonShade::Transparent;
    ButtonShade m_attachShade = ButtonShade::Transparent;
    // What is being sent (empty between sends).
    std::optional<CommentSend> m_running;
    // Addresses of attached pictures already uploaded by a send that failed afterwards. The
    // entry holds its picture, so another picture can never take its place.
    QList<QPair<Picture, QString>> m_uploadedAddresses;
    // After a success: takes from the form what this send sent, and only that.
    void clearSent(const CommentSend &sent);
    // An answer lost on the way: the list shows whether the server has the change.
    QCoro::Task<> reloadAfterLostAnswer(const CommentServer::Answer &answer);
};

} // namespace Veltora::Views
