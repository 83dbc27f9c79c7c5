#pragma once

#include "Controls/SwipeableSplitView/SwipeableSplitView.h"
#include "data/BindableBase.h"
#include "data/CurrentUser.h"
#include "data/NavigationServices.h"
#include "data/ObservableCollection.h"
#include "data/ViewTypes.h"
#include "platform/NavigationFrame.h"
#include "platform/Page.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <functional>

namespace Veltora::Views {

// One entry of the main menu.
class MenuItem : public Data::BindableBase
{
    Q_OBJECT
    Q_PROPERTY(QString Icon READ Icon WRITE setIcon NOTIFY IconChanged)
    Q_PROPERTY(int Glyph READ Glyph NOTIFY IconChanged)
    Q_PROPERTY(QString Title READ Title WRITE setTitle NOTIFY TitleChanged)
    Q_PROPERTY(QString PageType READ PageType WRITE setPageType NOTIFY PageTypeChanged)
    Q_PROPERTY(Veltora::Data::Visibility Visibility READ Visibility WRITE setVisibility NOTIFY VisibilityChanged)
    Q_PROPERTY(Veltora::Data::Visibility CounterVisibility READ CounterVisibility WRITE setCounterVisibility NOTIFY CounterVisibilityChanged)
    Q_PROPERTY(QColor BorderColor READ BorderColor WRITE setBorderColor NOTIFY BorderColorChanged)
    Q_PROPERTY(int Counter READ Counter WRITE setCounter NOTIFY AllChanged)
    Q_PROPERTY(double BorderOpacity READ BorderOpacity WRITE setBorderOpacity NOTIFY BorderOpacityChanged)
public:
    using BindableBase::BindableBase;

    QString Icon() const { return m_icon; }
    void setIcon(const QString &v) { SetProperty(m_icon, v, "Icon"); }
    int Glyph() const { return m_icon.isEmpty() ? 0 : int(m_icon.at(0).unicode()); }
    QString Title() const { return m_title; }
    void setTitle(const QString &v) { SetProperty(m_title, v, "Title"); }
    QString PageType() const { return m_pageType; }
    void setPageType(const QString &v) { SetProperty(m_pageType, v, "PageType"); }
    // The menu hands the same record to every navigation; Reload turns Yes at the first one.
    Data::PageConfig *PageConfig() { return m_hasConfig ? &m_pageConfig : nullptr; }
    void setPageConfig(const Data::PageConfig &config);
    Data::Visibility Visibility() const { return m_visibility; }
    void setVisibility(Data::Visibility v) { SetProperty(m_visibility, v, "Visibility"); }
    Data::Visibility CounterVisibility() const { return m_counterVisibility; }
    void setCounterVisibility(Data::Visibility v) { SetProperty(m_counterVisibility, v, "CounterVisibility"); }
    QColor BorderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &v) { SetProperty(m_borderColor, v, "BorderColor"); }
    int Counter() const { return m_counter; }
    // Announced with an empty name: every binding of the item refreshes.
    void setCounter(int v);
    double BorderOpacity() const { return m_borderOpacity; }
    void setBorderOpacity(double v) { SetProperty(m_borderOpacity, v, "BorderOpacity"); }

signals:
    void IconChanged();
    void TitleChanged();
    void PageTypeChanged();
    void PageConfigChanged();
    void VisibilityChanged();
    void CounterVisibilityChanged();
    void BorderColorChanged();
    void BorderOpacityChanged();
    void AllChanged();

private:
    QString m_icon;
    QString m_title;
    QString m_pageType;
    Data::PageConfig m_pageConfig;
    bool m_hasConfig = false;
    Data::Visibility m_visibility = Data::Visibility::Visible;
    Data::Visibility m_counterVisibility = Data::Visibility::Collapsed;
    QColor m_borderColor = QColor(Qt::transparent);
    int m_counter = 0;
    double m_borderOpacity = 0.0;
};

// The first menu item that opens the page type, or null.
MenuItem *firstMenuItemFor(Data::ObservableCollection<MenuItem> &items, const QString &pageType);

// A command for a button: an action and a condition.
class Command : public QObject
{
    Q_OBJECT
public:
    // Throws std::invalid_argument naming "execute" without an action.
    explicit Command(std::function<void()> execute, std::function<bool()> canExecute = {}, QObject *parent = nullptr);
    Q_INVOKABLE bool CanExecute(const QVariant &parameter) const;
    Q_INVOKABLE void Execute(const QVariant &parameter);
    void RaiseCanExecuteChanged() { emit CanExecuteChanged(); }

signals:
    void CanExecuteChanged();

private:
    std::function<void()> m_execute;
    std::function<bool()> m_canExecute;
};

// Passes the menu list's selected object through unchanged.
class ObjectToMenuItemConverter
{
public:
    static QVariant Convert(const QVariant &value) { return value; }
    static QVariant ConvertBack(const QVariant &value) { return value; }
};

class ShellViewModel : public Data::BindableBase
{
    Q_OBJECT
    Q_PROPERTY(QObject *MenuItems READ menuItemsObject CONSTANT)
    Q_PROPERTY(QObject *SelectedMenuItem READ selectedMenuItemObject WRITE setSelectedMenuItemObject NOTIFY SelectedMenuItemChanged)
    Q_PROPERTY(QString SelectedPageType READ SelectedPageType WRITE setSelectedPageType NOTIFY SelectedPageTypeChanged)
    Q_PROPERTY(bool IsSplitViewPaneOpen READ IsSplitViewPaneOpen WRITE setIsSplitViewPaneOpen NOTIFY IsSplitViewPaneOpenChanged)
    Q_PROPERTY(QObject *ToggleSplitViewPaneCommand READ toggleCommandObject CONSTANT)
public:
    explicit ShellViewModel(QObject *parent = nullptr);

    Data::ObservableCollection<MenuItem> &MenuItems() { return *m_menuItems; }
    MenuItem *SelectedMenuItem() const { return m_selected; }
    void setSelectedMenuItem(MenuItem *item);
    QString SelectedPageType() const;
    void setSelectedPageType(const QString &pageType);
    bool IsSplitViewPaneOpen() const { return m_isSplitViewPaneOpen; }
    void setIsSplitViewPaneOpen(bool open) { SetProperty(m_isSplitViewPaneOpen, open, "IsSplitViewPaneOpen"); }
    Command *ToggleSplitViewPaneCommand() const { return m_toggle; }

signals:
    void SelectedMenuItemChanged();
    void SelectedPageTypeChanged();
    void IsSplitViewPaneOpenChanged();

private:
    QObject *menuItemsObject() const { return m_menuItems; }
    QObject *selectedMenuItemObject() const { return m_selected; }
    void setSelectedMenuItemObject(QObject *o) { setSelectedMenuItem(qobject_cast<MenuItem *>(o)); }
    QObject *toggleCommandObject() const { return m_toggle; }

    Data::ObservableCollection<MenuItem> *m_menuItems;
    QPointer<MenuItem> m_selected;
    bool m_isSplitViewPaneOpen = false;
    Command *m_toggle;
};

// The shell page: the split view with the menu and the account buttons, the content frame,
// the replies counter, and the shared picture viewer.
class MainPage : public Platform::Page
{
    Q_OBJECT
    Q_PROPERTY(QObject *ViewModel READ viewModelObject CONSTANT)
    Q_PROPERTY(QObject *SplitView READ splitViewObject CONSTANT)
    Q_PROPERTY(QObject *Frame READ frameObject CONSTANT)
    Q_PROPERTY(QObject *IV READ IV WRITE setIV NOTIFY IVChanged)
    Q_PROPERTY(bool IsSplitViewloaded READ IsSplitViewloaded NOTIFY LoadedStateChanged)
    Q_PROPERTY(bool ProfilePageButtonVisible READ ProfilePageButtonVisible NOTIFY AccountChanged)
    Q_PROPERTY(bool AuthorisePageButtonVisible READ AuthorisePageButtonVisible NOTIFY AccountChanged)
    Q_PROPERTY(QString CurrentUserName READ CurrentUserName NOTIFY AccountChanged)
    Q_PROPERTY(QString CurrentUserAvatar READ CurrentUserAvatar NOTIFY AccountChanged)
    Q_PROPERTY(QString WindowState READ WindowState NOTIFY WindowStateChanged)
    Q_PROPERTY(QString AccountPageShown READ AccountPageShown NOTIFY AccountPageShownChanged)
    Q_PROPERTY(int MinimumWindowWidth READ minimumWindowWidth CONSTANT)
    Q_PROPERTY(int MinimumWindowHeight READ minimumWindowHeight CONSTANT)
public:
    static constexpr const char *DefaultUserName = "Инкогнито";
    static constexpr const char *DefaultAvatar = "/Assets/DefaultAvatar.png";
    // The narrowest layout the pages have (a phone in portrait) and room for the whole menu.
    static constexpr int MinimumWidth = 360;
    static constexpr int MinimumHeight = 480;

    explicit MainPage(QObject *parent = nullptr);
    ~MainPage() override;

    ShellViewModel *ViewModel() const { return m_viewModel; }
    Controls::SwipeableSplitView *SplitView() const { return m_splitView; }
    Controls::SwipeableSplitView *SplitViewMenu() const { return m_splitView; }
    Platform::NavigationFrame *LeftFrame() const { return m_frame; }
    QObject *IV() const { return _iv; }
    void setIV(QObject *viewer);
    bool IsSplitViewloaded() const { return _isSplitViewloaded; }
    QQuickItem *RootGrid() const { return findElement(QStringLiteral("MainGrid")); }
    QQuickItem *Humburger() const { return findElement(QStringLiteral("PanArea")); }
    QQuickItem *TitleBar() const { return findElement(QStringLiteral("TBar")); }

    MenuItem *newsitem = nullptr;
    MenuItem *commentsitem = nullptr;
    MenuItem *favoritesitem = nullptr;
    MenuItem *repliesitem = nullptr;

    bool ProfilePageButtonVisible() const { return m_profileVisible; }
    bool AuthorisePageButtonVisible() const { return !m_profileVisible; }
    QString CurrentUserName() const { return m_userName; }
    QString CurrentUserAvatar() const { return m_userAvatar; }
    QString WindowState() const { return m_windowState; }
    // The page of an account button (settings, profile) when it is the one shown, else empty:
    // that button is marked instead of a menu entry.
    QString AccountPageShown() const { return m_accountPageShown; }

    // The menu's addresses for a user (signed in when both id and password are non-empty).
    struct MenuUrls
    {
        QString news, comments, favorites, replies;
        bool signedIn = false;
    };
    static MenuUrls menuUrls(const std::optional<Data::CurrentUser> &user);
    static bool isSignedIn(const std::optional<Data::CurrentUser> &user);

    QCoro::Task<> SetupCurrentUser(bool registerChannel, bool gotoprofilePage);
    QCoro::Task<> LogOut();
    QCoro::Task<> SetupCounters();
    void SetMenuBorder(const QString &pageType);

    // The menu list's selection changed to the given item (null: cleared).
    void ListBox_SelectionChanged(MenuItem *selected);
    // A tap on a menu entry (QML), by index into MenuItems.
    Q_INVOKABLE void MenuItemClicked(int index);
    // The first selection reaches the menu once the page is shown.
    Q_INVOKABLE void ApplyInitialSelection();

    Q_INVOKABLE void ProfilePageButton_Click();
    Q_INVOKABLE void AccountPageButton_Click();
    Q_INVOKABLE void SettingsPageButton_Click_1();
    Q_INVOKABLE void SplitView_Loaded();
    Q_INVOKABLE void MainPage_SizeChanged(double width);
    // Esc closes what lies over the page, one layer a press: full screen, then the picture
    // viewer, then the open menu pane. Returns whether it closed something.
    Q_INVOKABLE bool EscapePressed();

    // Opens the login dialog; until the sign-in page exists, a hook the shell fills in.
    static void setAuthoriseDialogOpener(std::function<QCoro::Task<bool>()> opener);

    // Width thresholds of the window states.
    static QString windowStateFor(double width);

private slots:
    // The shared picture viewer opened or closed: the back button follows.
    void ImageViewerShownOrHidden();

signals:
    void IVChanged();
    void LoadedStateChanged();
    void AccountChanged();
    void WindowStateChanged();
    void AccountPageShownChanged();

private:
    QObject *viewModelObject() const { return m_viewModel; }
    QObject *splitViewObject() const { return m_splitView; }
    QObject *frameObject() const { return m_frame; }
    static int minimumWindowWidth() { return MinimumWidth; }
    static int minimumWindowHeight() { return MinimumHeight; }
    void Frame_Navigated(const Platform::NavigationEventArgs &args);
    void SplitView_PaneClosed();
    void closePaneIfOpen();
    void UpdateBackButtonVisibility();
    QCoro::Task<> OpenAuthoriseDialog();

    ShellViewModel *m_viewModel;
    Controls::SwipeableSplitView *m_splitView;
    Platform::NavigationFrame *m_frame;
    QPointer<QObject> _iv;
    bool _isSplitViewloaded = false;
    bool m_profileVisible = false;
    QString m_userName = QString::fromUtf8(DefaultUserName);
    QString m_userAvatar = QString::fromLatin1(DefaultAvatar);
    QString m_windowState;
    QString m_accountPageShown;
    bool m_initialSelectionDone = false;
};

} // namespace Veltora::Views
