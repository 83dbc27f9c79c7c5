/*
 * Runs a settings page with a menu column and an inner frame, and decides from the window width
 * which of them is visible. Static functions compute a layout from plain values; apply() stores it
 * and announces real changes only. Choosing an entry navigates the frame and, on a narrow window,
 * shrinks the menu column to 0, which a back request undoes. Back requests are listened to from
 * OnNavigatedTo until OnNavigatedFrom.
 */
#include "Settings.h"

#include "data/AppLogs.h"
#include "data/ShellServices.h"

namespace Veltora::Views {

Settings::Layout Settings::openingLayout(double width)
{
    // A width of 600 gives a menu of 300 beside the frame; a width of 599 gives a menu of 599 that
    // fills the window.
    return width >= WideWidth ? Layout{MenuWidth, true} : Layout{width, true};
}

Settings::Layout Settings::sizeChangedLayout(double width, double leftColumn, bool frameHasPage, bool canClosePage)
{
    Q_UNUSED(canClosePage);
    // Only a column of 0, left behind by a sub-page shown alone, is reset to 300; any other width
    // is kept.
    if (width >= WideWidth)
        return Layout{leftColumn == 0 ? MenuWidth : leftColumn, true};
    // At a width of 500 a page in the frame gets the whole window, with column 0; with an empty
    // frame the menu gets all 500.
    if (frameHasPage)
        return Layout{0, false};
    return Layout{width, true};
}

std::optional<Settings::Layout> Settings::backLayout(double width, double leftColumn)
{
    // Taken only when the menu is hidden: at width 500 and column 0 the menu returns 500 wide.
    if (width >= WideWidth || leftColumn != 0)
        return std::nullopt;
    return Layout{width, true};
}

Settings::Settings(QObject *parent)
    : Page(QStringLiteral("Settings"), QUrl(QStringLiteral("qrc:/Views/Settings.qml")), parent),
      m_viewModel(new SettingsViewModel(this)), m_frame(new Platform::NavigationFrame(this))
{
    setDataContext(m_viewModel);
    const struct
    {
        int glyph;
        const char *title;
        const char *page;
    } entries[] = {
        {0xE771, "Персонализация", "PersonalizationPage"},
        {0xECA5, "Плитки", "TilesPage"},
        {0xED0D, "Уведомления", "NotificationsPage"},
        {0xE946, "О программе", "AboutPage"},
    };
    for (const auto &entry : entries) {
        auto item = QSharedPointer<MenuItem>::create();
        item->setIcon(QString(QChar(entry.glyph)));
        item->setTitle(QString::fromUtf8(entry.title));
        item->setPageType(QString::fromLatin1(entry.page));
        item->setBorderColor(QColor(Qt::transparent));
        item->setCounterVisibility(Data::Visibility::Collapsed);
        item->setVisibility(Data::Visibility::Visible);
        m_viewModel->MenuItems().Add(item);
    }
    connect(m_frame, &Platform::NavigationFrame::Navigated, this, &Settings::Frame_Navigated);
    connect(m_frame, &Platform::NavigationFrame::NavigationFailed, this, [](const QString &pageType) {
        Data::AppLogs::WriteError(QStringLiteral("Settings"), QStringLiteral("Failed to load page ") + pageType);
    });
}

Settings::~Settings()
{
    disconnect(m_back);
    // The markup shows the menu items and the frame's page: it goes first.
    releaseItem();
}

double Settings::windowWidth()
{
    return Data::ShellServices::WindowWidth();
}

void Settings::apply(const Layout &layout)
{
    if (layout.leftColumn == m_leftColumn && layout.canClosePage == _canClosePage)
        return;
    m_leftColumn = layout.leftColumn;
    _canClosePage = layout.canClosePage;
    emit LayoutChanged();
}

void Settings::OnNavigatedTo(const Platform::NavigationEventArgs &args)
{
    Q_UNUSED(args);
    if (Platform::NavigationFrame *outer = Frame())
        m_frame->setEngine(outer->engine());
    // Dropped first, so that arriving twice without leaving cannot connect the handler twice.
    disconnect(m_back);
    m_back = connect(&Platform::SystemNavigationManager::instance(), &Platform::SystemNavigationManager::BackRequested,
                     this, &Settings::OnBackRequested);
    const Layout opening = openingLayout(windowWidth());
    // Only the column comes from the opening layout; the back flag keeps its earlier value.
    apply(Layout{opening.leftColumn, _canClosePage});
}

void Settings::OnNavigatingFrom(Platform::NavigatingCancelEventArgs &args)
{
    // The shown sub-page is left with the settings page.
    if (Platform::Page *sub = m_frame->Content()) {
        // The sub-page gets its own argument object, and nothing is copied back from it into args.
        Platform::NavigatingCancelEventArgs leaving{args.NavigationMode, args.SourcePageType, args.Parameter, false};
        sub->OnNavigatingFrom(leaving);
    }
}

void Settings::OnNavigatedFrom(const Platform::NavigationEventArgs &args)
{
    Q_UNUSED(args);
    disconnect(m_back);
}

void Settings::Page_SizeChanged()
{
    apply(sizeChangedLayout(windowWidth(), m_leftColumn, m_frame->Content() != nullptr, _canClosePage));
}

void Settings::ListBox_SelectionChanged(int index)
{
    const auto item = m_viewModel->MenuItems().at(index);
    if (!item)
        return;
    m_frame->Navigate(item->PageType());
    if (windowWidth() < WideWidth)
        apply(Layout{0, false});
    // Nothing stays selected, so that the same entry can be chosen again.
    m_viewModel->setSelectedMenuItem(nullptr);
}

void Settings::Frame_Navigated(const Platform::NavigationEventArgs &args)
{
    // All marks are cleared first, so that the previous entry does not stay lit beside the new
    // one.
    m_viewModel->UnHighlightAllItems();
    m_viewModel->Highlight(args.SourcePageType);
}

void Settings::OnBackRequested(Platform::BackRequestedEventArgs &args)
{
    const auto back = backLayout(windowWidth(), m_leftColumn);
    if (!back)
        return;
    // The frame keeps its page; only the highlight and the layout change.
    m_viewModel->UnHighlightAllItems();
    apply(*back);
    args.Handled = true;
}

} // namespace Veltora::Views
