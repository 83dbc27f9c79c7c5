#pragma once

#include "SettingsViewModel.h"
#include "platform/BackNavigation.h"
#include "platform/NavigationFrame.h"
#include "platform/Page.h"

namespace Veltora::Views {

// The settings page: the menu of sub-pages and the frame that shows the chosen one, side by side
// on a wide window, one at a time on a narrow one.
class Settings : public Platform::Page
{
    Q_OBJECT
    Q_PROPERTY(QObject *ViewModel READ viewModelObject CONSTANT)
    Q_PROPERTY(QObject *RightFrame READ frameObject CONSTANT)
    Q_PROPERTY(bool CanClosePage READ CanClosePage NOTIFY LayoutChanged)
    Q_PROPERTY(double LeftColumn READ LeftColumn NOTIFY LayoutChanged)
public:
    static constexpr double WideWidth = 600;
    static constexpr double MenuWidth = 300;

    // The menu column and the back flag for a window width.
    struct Layout
    {
        double leftColumn = MenuWidth;
        bool canClosePage = true;
        bool operator==(const Layout &) const = default;
    };
    static Layout openingLayout(double width);
    static Layout sizeChangedLayout(double width, double leftColumn, bool frameHasPage, bool canClosePage);
    // Back on a narrow window showing only a sub-page goes to the menu; nullopt: not taken.
    static std::optional<Layout> backLayout(double width, double leftColumn);

    explicit Settings(QObject *parent = nullptr);
    ~Settings() override;

    SettingsViewModel *ViewModel() const { return m_viewModel; }
    Platform::NavigationFrame *RightFrame() const { return m_frame; }
    bool CanClosePage() const { return _canClosePage; }
    double LeftColumn() const { return m_leftColumn; }

    void OnNavigatedTo(const Platform::NavigationEventArgs &args) override;
    void OnNavigatingFrom(Platform::NavigatingCancelEventArgs &args) override;
    void OnNavigatedFrom(const Platform::NavigationEventArgs &args) override;

    Q_INVOKABLE void Page_SizeChanged();
    // A menu entry was chosen, by index into MenuItems.
    Q_INVOKABLE void ListBox_SelectionChanged(int index);
    void OnBackRequested(Platform::BackRequestedEventArgs &args);

signals:
    void LayoutChanged();

private:
    QObject *viewModelObject() const { return m_viewModel; }
    QObject *frameObject() const { return m_frame; }
    void Frame_Navigated(const Platform::NavigationEventArgs &args);
    void apply(const Layout &layout);
    static double windowWidth();

    SettingsViewModel *m_viewModel;
    Platform::NavigationFrame *m_frame;
    bool _canClosePage = true;
    double m_leftColumn = MenuWidth;
    QMetaObject::Connection m_back;
};

} // namespace Veltora::Views
