/*
 * Gathers back requests from keys, mouse and direct calls into one BackRequested signal, whose
 * handlers answer through its argument.
 */
#include "BackNavigation.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

namespace Veltora::Platform {

SystemNavigationManager &SystemNavigationManager::instance()
{
    // Never deleted, so no teardown runs after the application object is gone.
    static SystemNavigationManager *manager = new SystemNavigationManager;
    return *manager;
}

void SystemNavigationManager::setAppViewBackButtonVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    emit AppViewBackButtonVisibleChanged();
}

bool SystemNavigationManager::RequestBack()
{
    BackRequestedEventArgs args;
    // Handlers set Handled through the reference, so they must be connected directly; a queued one
    // would run too late.
    emit BackRequested(args);
    return args.Handled;
}

void SystemNavigationManager::watch(QWindow *window)
{
    if (window)
        window->installEventFilter(this);
}

bool SystemNavigationManager::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Alt must be the only modifier: Alt+Shift+Left does not match.
        if ((key->key() == Qt::Key_Left && key->modifiers() == Qt::AltModifier) || key->key() == Qt::Key_Back) {
            RequestBack();
            // The event is consumed even when no handler took the request.
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::BackButton) {
            RequestBack();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace Veltora::Platform
