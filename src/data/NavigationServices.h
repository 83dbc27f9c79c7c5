#pragma once

// What pages hand to each other when they navigate, and the small service
// that opens a page by name or an outside link by address.

#include <QCoroTask>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <optional>

namespace Veltora::Platform {
class NavigationFrame;
}

namespace Veltora::Data {

namespace Enums {
Q_NAMESPACE
enum class DoReload : qint32 { No = 0, Yes = 1 };
Q_ENUM_NS(DoReload)
enum class PostLoadType : qint32 { All = 0, Post = 1, Comments = 2 };
Q_ENUM_NS(PostLoadType)
} // namespace Enums

namespace NavigationEnums {
Q_NAMESPACE
enum class PostNavigationType : qint32 { Unknown = 0, Article = 1, ToComment = 2, FromReply = 3 };
Q_ENUM_NS(PostNavigationType)
enum class FrameType : qint32 { Left = 0, Right = 1 };
Q_ENUM_NS(FrameType)
enum class NavigationType : qint32 { Page = 0, DeepLink = 1 };
Q_ENUM_NS(NavigationType)
} // namespace NavigationEnums

using Enums::DoReload;
using Enums::PostLoadType;
using NavigationEnums::FrameType;
using NavigationEnums::NavigationType;
using NavigationEnums::PostNavigationType;

// What a list page is given.
struct PageConfig
{
    Q_GADGET
    Q_PROPERTY(QString URL MEMBER URL)
    Q_PROPERTY(QString CacheKey MEMBER CacheKey)
    Q_PROPERTY(QString Category MEMBER Category)
    Q_PROPERTY(Veltora::Data::Enums::DoReload Reload MEMBER Reload)
public:
    QString URL;      // first page's address, without the paging suffixes
    QString CacheKey; // e.g. "maincache"
    QString Category; // appended as "&category=" when set
    DoReload Reload = DoReload::No;

    bool operator==(const PageConfig &) const = default;
};

// What the article page is given.
struct PostNavigation
{
    Q_GADGET
    Q_PROPERTY(QString PostID MEMBER PostID)
    Q_PROPERTY(QString CommentID MEMBER CommentID)
    Q_PROPERTY(Veltora::Data::NavigationEnums::PostNavigationType NavType MEMBER NavType)
public:
    QString PostID;
    QString CommentID;
    PostNavigationType NavType = PostNavigationType::Unknown;

    bool operator==(const PostNavigation &) const = default;
};

// One entry of a navigation history.
struct Navigate
{
    QPointer<Platform::NavigationFrame> NavFrame;
    QString NavType; // the page type shown in the frame
    FrameType NavFrameType = FrameType::Left;

    bool operator==(const Navigate &o) const;
};

// A navigation target: a page by class name, or an outside address.
struct NavigationInfo
{
    QString TargetPage;
    QUrl TargetUri;
    NavigationType Type = NavigationType::Page;
    bool IncludeState = false; // pass the source object as the page parameter

    static NavigationInfo FromPage(const QString &pageFullType, bool includeState);
    // The value named exactly (case-sensitive) by text, else Page.
    static NavigationType SafeParse(const QString &text);

    bool operator==(const NavigationInfo &) const = default;
};

class INavigable
{
public:
    virtual ~INavigable() = default;
    virtual std::optional<NavigationInfo> getNavigationInfo() const = 0;
    virtual void setNavigationInfo(const std::optional<NavigationInfo> &info) = 0;
};

// Carries NavigatedToPage; connecting to it is safe from any thread.
class NavigationEvents : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void NavigatedToPage(const QString &pageType, const QVariant &parameter);
};

// Navigation of one frame by page name. Until Initialize is called, every
// page-name navigation goes nowhere (no lookup, no navigation, no event).
class NavigationServices
{
public:
    static void Initialize(Platform::NavigationFrame *rootFrame);
    static bool IsInitialized();
    static bool CanGoBack();
    static bool CanGoForward();
    static void GoBack();
    static void GoForward();

    // Page types are names registered with the frame; only the exact
    // (case-sensitive) simple name matches.
    static void NavigateToPage(const QString &page, const QVariant &parameter = {});
    // Throws std::invalid_argument naming "NavigationInfo.Type" for a type
    // that is neither Page nor DeepLink.
    static void NavigateTo(INavigable *navigable);
    static QCoro::Task<> NavigateTo(QUrl uri);

    static NavigationEvents *events();

    // Forgets the frame (tests only: nothing resets the service otherwise).
    static void resetForTests();
};

} // namespace Veltora::Data

Q_DECLARE_METATYPE(Veltora::Data::INavigable *)
