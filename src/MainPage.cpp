#include "MainPage.h"

#include "push/PushNotifications.h"

#include "App.h"
#include "Controls/ImageViewer/ImageViewer.h"
#include "data/AppGlobals.h"
#include "data/AppLogs.h"
#include "data/UserInfo.h"
#include "data/UserSettings.h"
#include "framework/Utils.h"
#include "platform/AppData.h"
#include "platform/CredentialStore.h"
#include "platform/Dispatcher.h"
#include "platform/FirstFrame.h"
#include "push/PushNotifications.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <stdexcept>

namespace Veltora::Views {

namespace {
std::function<QCoro::Task<bool>()> &authoriseOpener()
{
    // One opener shared by all pages and empty until setAuthoriseDialogOpener fills it; until then
    // OpenAuthoriseDialog does nothing.
    static std::function<QCoro::Task<bool>()> opener;
    return opener;
}

Data::PageConfig makeConfig(const QString &url, const QString &cacheKey)
{
    Data::PageConfig config;
    config.URL = url;
    config.CacheKey = cacheKey;
    config.Category = QString(QLatin1String(""));
    config.Reload = Data::DoReload::No;
    return config;
}
} // namespace

void MenuItem::setPageConfig(const Data::PageConfig &config)
{
    m_pageConfig = config;
    m_hasConfig = true;
    OnPropertyChanged(QStringLiteral("PageConfig"));
}

void MenuItem::setCounter(int v)
{
    if (m_counter == v)
        return;
    m_counter = v;
    OnPropertyChanged(QString());
    emit AllChanged();
}

Command::Command(std::function<void()> execute, std::function<bool()> canExecute, QObject *parent)
    : QObject(parent), m_execute(std::move(execute)), m_canExecute(std::move(canExecute))
{
    // A missing action is rejected at construction, not at the first use. A missing condition is
    // replaced by one that is always true, so CanExecute can call it without a check.
    if (!m_execute)
        throw std::invalid_argument("execute");
    if (!m_canExecute)
        m_canExecute = [] { return true; };
}

bool Command::CanExecute(const QVariant &parameter) const
{
    Q_UNUSED(parameter);
    return m_canExecute();
}

void Command::Execute(const QVariant &parameter)
{
    if (CanExecute(parameter))
        m_execute();
}

ShellViewModel::ShellViewModel(QObject *parent)
    : BindableBase(parent), m_menuItems(new Data::ObservableCollection<MenuItem>(this))
{
    m_toggle = new Command([this] { setIsSplitViewPaneOpen(!m_isSplitViewPaneOpen); }, {}, this);
}

void ShellViewModel::setSelectedMenuItem(MenuItem *item)
{
    // Choosing the current item again stops here, so it neither notifies nor closes the pane. Any
    // real change, including one to null, does both.
    if (m_selected == item)
        return;
    m_selected = item;
    OnPropertyChanged(QStringLiteral("SelectedMenuItem"));
    // The page type is derived from the selection and has no stored value of its own, so it has to
    // be announced whenever the selection changes.
    OnPropertyChanged(QStringLiteral("SelectedPageType"));
    setIsSplitViewPaneOpen(false);
}

QString ShellViewModel::SelectedPageType() const
{
    return m_selected ? m_selected->PageType() : QString();
}

MenuItem *firstMenuItemFor(Data::ObservableCollection<MenuItem> &items, const QString &pageType)
{
    for (const auto &item : items.items())
        if (item->PageType() == pageType)
            return item.data();
    return nullptr;
}

void ShellViewModel::setSelectedPageType(const QString &pageType)
{
    // A page type that no entry has yields null and so clears the selection.
    setSelectedMenuItem(firstMenuItemFor(*m_menuItems, pageType));
}

bool MainPage::isSignedIn(const std::optional<Data::CurrentUser> &user)
{
    // Both parts are needed: a user with an ID but an empty password gets the signed-out addresses
    // and, at construction, hidden favourites and replies entries.
    return user && !user->ID.isEmpty() && !user->Password.isEmpty();
}

MainPage::MenuUrls MainPage::menuUrls(const std::optional<Data::CurrentUser> &user)
{
    MenuUrls urls;
    urls.signedIn = isSignedIn(user);
    if (urls.signedIn) {
        urls.news = QStringLiteral("/client/main/get_all.php?isuwp=1&uid=") + user->ID;
        urls.favorites = QStringLiteral("/client/main/get_favorites.php?isuwp=1&uid=") + user->ID;
        // The password is percent-encoded so that characters such as "&" or "#" cannot end the
        // parameter early: ID "42" with password "a&b" gives "auth_code=42::a%26b".
        urls.replies = QStringLiteral("/client/main/get_replist.php?auth_code=") + user->ID + QStringLiteral("::")
                       + QString::fromUtf8(QUrl::toPercentEncoding(user->Password));
    } else {
        urls.news = QStringLiteral("/client/main/get_all.php?isuwp=1");
        urls.favorites = QStringLiteral("/client/main/get_favorites.php?isuwp=1&uid=");
        urls.replies = QStringLiteral("/client/main/get_replist.php?uid=");
    }
    urls.comments = QStringLiteral("/client/main/get_commentlist.php?isuwp=1");
    return urls;
}

QString MainPage::windowStateFor(double width)
{
    // Tested from the widest down, so each limit belongs to the larger state: 900 gives WideState,
    // 899 gives WideState0 and 599 gives SmallState.
    if (width >= 1400)
        return QStringLiteral("FullState");
    if (width >= 900)
        return QStringLiteral("WideState");
    if (width >= 600)
        return QStringLiteral("WideState0");
    return QStringLiteral("SmallState");
}

MainPage::MainPage(QObject *parent)
    : Page(QStringLiteral("MainPage"), QUrl(QStringLiteral("qrc:/MainPage.qml")), parent),
      m_viewModel(new ShellViewModel(this)), m_splitView(new Controls::SwipeableSplitView(this)),
      m_frame(new Platform::NavigationFrame(this))
{
    m_splitView->setOpenPaneLength(260);

    // Its interface part runs on the dispatcher, once the menu below exists.
    SetupCurrentUser(false, false);

    setDataContext(m_viewModel);

    const auto &user = Data::AppGlobals::Current().CurrentUser();
    const MenuUrls urls = menuUrls(user);
    auto make = [this](QChar glyph, const QString &title, const QString &pageType, const QString &url,
                       const QString &cacheKey, bool visible) {
        // The page is the parent and owns the item; the member pointers and the menu list only
        // borrow it.
        auto *item = new MenuItem(this);
        item->setIcon(QString(glyph));
        item->setTitle(title);
        item->setPageType(pageType);
        item->setPageConfig(makeConfig(url, cacheKey));
        item->setVisibility(Data::visibleIf(visible));
        return item;
    };
    newsitem = make(QChar(0xE80F), QStringLiteral("Лента"), QStringLiteral("NewsList"), urls.news, QStringLiteral("maincache"), true);
    commentsitem = make(QChar(0xE15F), QStringLiteral("Комментарии"), QStringLiteral("CommentsList"), urls.comments,
                        QStringLiteral("commentscache"), true);
    // This entry and the replies entry exist even when nobody is signed in. They are merely
    // collapsed, so SetupCurrentUser and LogOut can switch them without rebuilding the list.
    favoritesitem = make(QChar(0xE006), QStringLiteral("Избранное"), QStringLiteral("FavoritesList"), urls.favorites,
                         QStringLiteral("favoritescache"), urls.signedIn);
    repliesitem = make(QChar(0xE89B), QStringLiteral("Ответы"), QStringLiteral("RepliesList"), urls.replies,
                       QStringLiteral("repliescache"), urls.signedIn);
    // The deleter does nothing because the page already owns the items; an ordinary shared pointer
    // would delete them a second time.
    for (MenuItem *item : {newsitem, commentsitem, favoritesitem, repliesitem})
        m_viewModel->MenuItems().Add(QSharedPointer<MenuItem>(item, [](MenuItem *) {}));

    // This only selects the entry. The first navigation happens when ApplyInitialSelection passes
    // the selection on.
    m_viewModel->setSelectedMenuItem(newsitem);

    connect(m_splitView, &Controls::SwipeableSplitView::PaneClosed, this, &MainPage::SplitView_PaneClosed);
    connect(m_splitView, &Controls::SwipeableSplitView::Loaded, this, &MainPage::SplitView_Loaded);
    connect(m_splitView, &Controls::SwipeableSplitView::MenuSelectionRequested, this, &MainPage::MenuItemClicked);
    // The pane's open state and the view model's flag follow each other (a two-way binding).
    connect(m_viewModel, &ShellViewModel::IsSplitViewPaneOpenChanged, this,
            [this] { m_splitView->setIsSwipeablePaneOpen(m_viewModel->IsSplitViewPaneOpen()); });
    connect(m_splitView, &Controls::SwipeableSplitView::IsSwipeablePaneOpenChanged, this,
            [this] { m_viewModel->setIsSplitViewPaneOpen(m_splitView->IsSwipeablePaneOpen()); });
    connect(m_frame, &Platform::NavigationFrame::Navigated, this, &MainPage::Frame_Navigated);

    Platform::FirstFrame::whenShown(this, [this] { SetupCounters(); });
    // A reply toast while the application runs refreshes the replies counter.
    connect(&Push::PushNotifications::Current(), &Push::PushNotifications::ReplyToastReceived, this,
            [this] { SetupCounters(); });
}

MainPage::~MainPage()
{
    // The markup goes before the menu items it shows; the items are children of the page and
    // the list only refers to them.
    releaseItem();
    m_viewModel->MenuItems().clear();
}

void MainPage::setAuthoriseDialogOpener(std::function<QCoro::Task<bool>()> opener)
{
    authoriseOpener() = std::move(opener);
}

void MainPage::setIV(QObject *viewer)
{
    if (_iv == viewer)
        return;
    // Without this, a replaced viewer would go on triggering back button updates.
    if (_iv)
        disconnect(_iv, nullptr, this, nullptr);
    _iv = viewer;
    if (viewer) {
        // The viewer is known only as a QObject, so its signals are looked up by signature at run
        // time and one it lacks is skipped. ImageViewerShownOrHidden is found the same way and
        // must remain a slot without arguments under that name.
        const QMetaObject *mo = viewer->metaObject();
        for (const char *signal : {"ImageViewerLoaded()", "ImageViewerUnloaded()"}) {
            const int index = mo->indexOfSignal(signal);
            if (index >= 0)
                connect(viewer, mo->method(index), this,
                        metaObject()->method(metaObject()->indexOfSlot("ImageViewerShownOrHidden()")));
        }
    }
    emit IVChanged();
    UpdateBackButtonVisibility();
}

void MainPage::ImageViewerShownOrHidden()
{
    App::UpdateBackButtonVisibility();
}

void MainPage::UpdateBackButtonVisibility()
{
    App::UpdateBackButtonVisibility();
}

void MainPage::ApplyInitialSelection()
{
    // Later calls do nothing, so the start page is not navigated to a second time.
    if (m_initialSelectionDone)
        return;
    m_initialSelectionDone = true;
    ListBox_SelectionChanged(m_viewModel->SelectedMenuItem());
}

void MainPage::MenuItemClicked(int index)
{
    const auto item = m_viewModel->MenuItems().at(index);
    if (!item)
        return;
    m_viewModel->setSelectedMenuItem(item.data());
    ListBox_SelectionChanged(item.data());
}

void MainPage::closePaneIfOpen()
{
    if (_isSplitViewloaded && m_splitView->IsSwipeablePaneOpen())
        m_splitView->CompletelyCloseSwipeablePane();
}

void MainPage::ListBox_SelectionChanged(MenuItem *selected)
{
    // A selection that arrives while FromToast is set is swallowed once: the flag is reset and
    // nothing navigates, but the selection is still cleared below.
    if (App::FromToast) {
        App::FromToast = false;
        selected = nullptr;
    }
    if (selected) {
        closePaneIfOpen();
        if (Data::PageConfig *config = selected->PageConfig()) {
            // Written to the entry's own config before it is copied into the argument, so the No
            // set by makeConfig lasts only until the entry is first opened this way.
            config->Reload = Data::DoReload::Yes;
            m_frame->Navigate(selected->PageType(), QVariant::fromValue(*config));
        }
    }
    // Cleared, so that choosing the same entry again navigates again.
    m_viewModel->setSelectedMenuItem(nullptr);
}

void MainPage::Frame_Navigated(const Platform::NavigationEventArgs &args)
{
    SetMenuBorder(args.SourcePageType);
    App::UpdateBackButtonVisibility();
}

void MainPage::SetMenuBorder(const QString &pageType)
{
    const auto items = m_viewModel->MenuItems().items();
    // The account buttons' pages mark their button, and no menu entry stays marked under them.
    const bool accountPage = pageType == QLatin1String("Settings") || pageType == QLatin1String("UserProfile");
    const QString accountShown = accountPage ? pageType : QString();
    if (m_accountPageShown != accountShown) {
        m_accountPageShown = accountShown;
        emit AccountPageShownChanged();
    }
    if (accountPage) {
        for (const auto &item : items)
            item->setBorderOpacity(0.0);
        return;
    }
    auto hasType = [&](const QString &type) {
        return std::any_of(items.cbegin(), items.cend(), [&](const auto &i) { return i->PageType() == type; });
    };
    if (hasType(pageType)) {
        for (const auto &item : items)
            item->setBorderOpacity(0.0);
        for (const auto &item : items)
            if (item->PageType() == pageType)
                item->setBorderOpacity(1.0);
        return;
    }
    // A page outside the menu keeps the mark on the entry it was reached from. With NewsList and
    // then CommentsList on the stack, the search starts at the end and marks CommentsList. If
    // nothing on the stack belongs to the menu, the marks stay as they are.
    const auto &stack = m_frame->BackStack();
    for (auto it = stack.crbegin(); it != stack.crend(); ++it) {
        if (!hasType(it->SourcePageType))
            continue;
        for (const auto &item : items)
            item->setBorderOpacity(0.0);
        for (const auto &item : items)
            if (item->PageType() == it->SourcePageType) {
                item->setBorderOpacity(1.0);
                break;
            }
        return;
    }
}

QCoro::Task<> MainPage::SetupCurrentUser(bool registerChannel, bool gotoprofilePage)
{
    Q_UNUSED(registerChannel);
    const auto user = Data::AppGlobals::Current().CurrentUser();
    if (!user)
        co_return;
    Data::UserSettings::AddOrUpdateValue(QStringLiteral("UserID"), user->ID);
    QPointer<MainPage> self(this);
    if (!user->Password.isEmpty()) {
        const QString resource = Platform::CredentialStore::applicationResource();
        co_await Platform::CredentialStore::instance().Add(resource, user->ID, user->Password);
    }
    if (!self)
        co_return;
    // The interface work waits for the dispatcher, so that the menu exists when the constructor calls this.
    struct Post
    {
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) const { Platform::Dispatcher::post([h] { h.resume(); }); }
        void await_resume() const noexcept {}
    };
    Post toDispatcher;
    co_await toDispatcher;
    if (!self)
        co_return;
    const auto current = Data::AppGlobals::Current().CurrentUser();
    if (!current)
        co_return;
    favoritesitem->setVisibility(Data::Visibility::Visible);
    favoritesitem->PageConfig()->URL = QStringLiteral("/client/main/get_favorites.php?isuwp=1&uid=") + current->ID;
    repliesitem->setVisibility(Data::Visibility::Visible);
    repliesitem->PageConfig()->URL = QStringLiteral("/client/main/get_replist.php?isuwp=1&auth_code=") + current->ID
                                     + QStringLiteral("::") + QString::fromUtf8(QUrl::toPercentEncoding(current->Password));
    m_userAvatar = current->Avatar.isEmpty() ? QString::fromLatin1(DefaultAvatar) : current->Avatar;
    m_userName = current->Name;
    m_profileVisible = true;
    emit AccountChanged();
    if (registerChannel) {
        App::OpenPushChannel();
        // Signed in while running: the counter the start fetched was nobody's.
        SetupCounters();
    }
    if (gotoprofilePage) {
        // Named arguments: GCC 12 mis-destroys temporaries inside a co_await expression.
        const QString profile = QStringLiteral("UserProfile");
        const QVariant id(current->ID);
        co_await Controls::Utils::NavigateAsync(profile, id);
    }
}

QCoro::Task<> MainPage::LogOut()
{
    QPointer<MainPage> self(this);
    co_await App::ClosePushChannel();
    // Taken after the channel has closed, while the user is still set, and before the next line
    // clears it: removing the stored credential at the end needs this ID.
    const auto user = Data::AppGlobals::Current().CurrentUser();
    Data::AppGlobals::Current().setCurrentUser(std::nullopt);
    Data::UserSettings::RemoveValue(QStringLiteral("UserID"));
    Platform::AppData::roamingSettings().setValue(QStringLiteral("HighPriority"), QString(QLatin1String("")));
    Platform::AppData::SignalDataChanged();
    // The sign-out completes also when the page went while the channel closed.
    if (self) {
        favoritesitem->setVisibility(Data::Visibility::Collapsed);
        favoritesitem->PageConfig()->URL = QStringLiteral("/client/main/get_favorites.php?uid=");
        repliesitem->setVisibility(Data::Visibility::Collapsed);
        repliesitem->PageConfig()->URL = QStringLiteral("/client/main/get_replist.php?isuwp=1&auth_code=");
        m_profileVisible = false;
        // The shown name and avatar go back to the signed-out defaults.
        m_userName = QString::fromUtf8(DefaultUserName);
        m_userAvatar = QString::fromLatin1(DefaultAvatar);
        emit AccountChanged();
    }
    // Outside the page check on purpose of order: the credential is removed even when the page no
    // longer exists.
    if (user) {
        const QString resource = Platform::CredentialStore::applicationResource();
        co_await Platform::CredentialStore::instance().Remove(resource, user->ID);
    }
}

QCoro::Task<> MainPage::SetupCounters()
{
    QPointer<MainPage> self(this);
    const Data::UInfo info = co_await Data::UserInfo::GetBothAsync();
    if (!self)
        co_return;
    // Null and zero differ: a count of 0 is shown as 0, while null hides the counter and leaves
    // its old number in place.
    if (!info.repc.isNull()) {
        repliesitem->setCounter(info.repc.toInt());
        repliesitem->setCounterVisibility(Data::Visibility::Visible);
    } else {
        repliesitem->setCounterVisibility(Data::Visibility::Collapsed);
    }
}

void MainPage::SplitView_Loaded()
{
    // Only the first Loaded counts. Until it arrives, closePaneIfOpen and EscapePressed leave the
    // pane alone.
    if (_isSplitViewloaded)
        return;
    _isSplitViewloaded = true;
    // The picture viewer collapses the top bar and changes the menu's swipe area while it is open.
    Controls::ImageViewer::setShell(m_splitView, TitleBar());
    emit LoadedStateChanged();
}

void MainPage::SplitView_PaneClosed()
{
    m_viewModel->setIsSplitViewPaneOpen(false);
}

void MainPage::ProfilePageButton_Click()
{
    closePaneIfOpen();
    const auto user = Data::AppGlobals::Current().CurrentUser();
    if (user && !user->ID.isEmpty())
        Controls::Utils::NavigateAsync(QStringLiteral("UserProfile"), user->ID);
}

void MainPage::AccountPageButton_Click()
{
    closePaneIfOpen();
    OpenAuthoriseDialog();
}

QCoro::Task<> MainPage::OpenAuthoriseDialog()
{
    if (!authoriseOpener())
        co_return;
    QPointer<MainPage> self(this);
    const bool signedIn = co_await authoriseOpener()();
    // SetupCurrentUser takes the user from AppGlobals, so the dialog has to store it there before
    // reporting success; otherwise nothing is updated. A cancelled dialog changes nothing here.
    if (self && signedIn)
        co_await SetupCurrentUser(true, true);
}

void MainPage::SettingsPageButton_Click_1()
{
    closePaneIfOpen();
    Controls::Utils::NavigateAsync(QStringLiteral("Settings"), QVariant());
}

bool MainPage::EscapePressed()
{
    // One press undoes one layer, with the viewer ahead of the pane: a full-screen viewer needs
    // one press to leave full screen and another to hide. The property and methods are reached by
    // name, and a viewer without IsOpen counts as closed. The result tells the caller whether the
    // key was used.
    if (QObject *viewer = _iv; viewer && viewer->property("IsOpen").toBool()) {
        QQuickWindow *window = Item() ? Item()->window() : nullptr;
        if (window && window->visibility() == QWindow::FullScreen)
            QMetaObject::invokeMethod(viewer, "ExitFS");
        else
            QMetaObject::invokeMethod(viewer, "Hide");
        return true;
    }
    if (_isSplitViewloaded && m_splitView->IsSwipeablePaneOpen()) {
        m_splitView->CompletelyCloseSwipeablePane();
        return true;
    }
    return false;
}

void MainPage::MainPage_SizeChanged(double width)
{
    const QString state = windowStateFor(width);
    // Resizing within a state does nothing: going from 950 to 1300 stays in WideState and raises
    // no signal.
    if (state != m_windowState) {
        m_windowState = state;
        using Mode = Controls::SwipeableSplitView::SplitViewDisplayMode;
        // The 900 here matches the WideState limit in windowStateFor. Since the mode is set only
        // on a state change, moving one limit without the other would leave the pane in a stale
        // mode between them.
        m_splitView->setDisplayMode(width >= 900 ? Mode::CompactOverlay : Mode::Overlay);
        emit WindowStateChanged();
    }
    // The phone's status bar does not exist here.
}

} // namespace Veltora::Views
