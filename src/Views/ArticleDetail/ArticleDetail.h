#pragma once

#include "Views/PostViewModels.h"
#include "Controls/SimplePopup/SimplePopup.h"
#include "data/CommentsSchema.h"
#include "data/NewsSchema.h"
#include "data/ObservableCollection.h"
#include "data/ViewTypes.h"
#include "platform/CommandBar.h"
#include "platform/Page.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QQuickItem>
#include <QString>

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
};

} // namespace Veltora::Views
