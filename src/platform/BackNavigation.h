#pragma once

#include <QObject>

class QWindow;

namespace Veltora::Platform {

struct BackRequestedEventArgs
{
    bool Handled = false;
};

// The system's back request: raised by the top bar's back button, Alt+Left and the mouse's back
// button; the application decides what it means and whether the back button shows.
class SystemNavigationManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool AppViewBackButtonVisible READ AppViewBackButtonVisible WRITE setAppViewBackButtonVisible NOTIFY AppViewBackButtonVisibleChanged)
public:
    static SystemNavigationManager &instance();

    bool AppViewBackButtonVisible() const { return m_visible; }
    void setAppViewBackButtonVisible(bool visible);

    // Raises BackRequested; returns whether a handler took it.
    Q_INVOKABLE bool RequestBack();

    // Watches a window for Alt+Left and the mouse's back button.
    void watch(QWindow *window);

signals:
    void BackRequested(Veltora::Platform::BackRequestedEventArgs &args);
    void AppViewBackButtonVisibleChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SystemNavigationManager() = default;
    bool m_visible = false;
};

} // namespace Veltora::Platform
