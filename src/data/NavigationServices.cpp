/*
 * Keeps one application-wide frame and turns requests to show a page or open a link into calls on
 * it or on the launcher. NavigateTo() asks an INavigable for its target and passes it to
 * NavigateToPage() or to the link overload. Page navigation ends in navigateFrame(), which emits
 * NavigatedToPage only when the frame reports success; GoBack() keeps the same rule. Initialize()
 * has to run before any page navigation has an effect.
 */
#include "NavigationServices.h"

#include "platform/Launcher.h"

#include <QQuickItem> // before the frame: Page.h needs QQuickItem complete

#include "platform/NavigationFrame.h"

#include <QMetaEnum>
#include <stdexcept>

namespace Veltora::Data {

namespace {
// Holds the frame in a QPointer, so once the frame is destroyed it reads as null and the service
// behaves as if it had not been initialized.
QPointer<Platform::NavigationFrame> &rootFrame()
{
    static QPointer<Platform::NavigationFrame> frame;
    return frame;
}

// The frame navigated; the event goes out only for a navigation that happened.
void navigateFrame(const QString &page, const QVariant &parameter)
{
    Platform::NavigationFrame *frame = rootFrame();
    if (!frame || page.isEmpty())
        return;
    if (frame->Navigate(page, parameter))
        emit NavigationServices::events()->NavigatedToPage(page, parameter);
}
} // namespace

bool Navigate::operator==(const Navigate &o) const
{
    // Frames are compared by identity. Two entries whose frames are both gone compare equal on
    // this part, as both pointers are null.
    return NavFrame.data() == o.NavFrame.data() && NavType == o.NavType && NavFrameType == o.NavFrameType;
}

NavigationInfo NavigationInfo::FromPage(const QString &pageFullType, bool includeState)
{
    NavigationInfo info;
    info.TargetPage = pageFullType;
    info.Type = NavigationType::Page;
    info.IncludeState = includeState;
    return info;
}

NavigationType NavigationInfo::SafeParse(const QString &text)
{
    const QMetaEnum e = QMetaEnum::fromType<NavigationType>();
    bool ok = false;
    const QByteArray key = text.toUtf8();
    // An empty text skips the lookup and leaves ok false, so it ends as Page like an unknown name.
    const int value = key.isEmpty() ? -1 : e.keyToValue(key.constData(), &ok);
    // keyToValue also reads "Page|DeepLink" and scoped names: only a bare key counts.
    if (!ok || e.valueToKey(value) != key)
        return NavigationType::Page;
    return NavigationType(value);
}

void NavigationServices::Initialize(Platform::NavigationFrame *frame)
{
    rootFrame() = frame;
}

bool NavigationServices::IsInitialized()
{
    return !rootFrame().isNull();
}

bool NavigationServices::CanGoBack()
{
    Platform::NavigationFrame *frame = rootFrame();
    return frame && frame->CanGoBack();
}

bool NavigationServices::CanGoForward()
{
    // The frame keeps no forward stack.
    return false;
}

void NavigationServices::GoBack()
{
    Platform::NavigationFrame *frame = rootFrame();
    if (!frame || !frame->CanGoBack())
        return;
    // Copied before GoBack(), which can change the stack; the event below needs the page that was
    // returned to.
    const Platform::PageStackEntry entry = frame->BackStack().last();
    if (frame->GoBack())
        emit events()->NavigatedToPage(entry.SourcePageType, entry.Parameter);
}

void NavigationServices::GoForward()
{
}

void NavigationServices::NavigateToPage(const QString &page, const QVariant &parameter)
{
    if (!IsInitialized())
        return;
    if (!Platform::NavigationFrame::isPageTypeRegistered(page))
        return;
    navigateFrame(page, parameter);
}

void NavigationServices::NavigateTo(INavigable *navigable)
{
    if (!navigable)
        return;
    const std::optional<NavigationInfo> info = navigable->getNavigationInfo();
    if (!info)
        return;
    switch (info->Type) {
    case NavigationType::Page:
        // The variant carries a bare pointer, not a copy, so the navigable must outlive the target
        // page's use of it.
        NavigateToPage(info->TargetPage, info->IncludeState ? QVariant::fromValue(navigable) : QVariant());
        return;
    case NavigationType::DeepLink:
        NavigateTo(info->TargetUri);
        return;
    }
    // Both named types return above, so only a value cast from outside the enum arrives here.
    throw std::invalid_argument("NavigationInfo.Type");
}

// The address is taken by value because the coroutine can outlive the caller's expression, and a
// reference could dangle after suspension.
QCoro::Task<> NavigationServices::NavigateTo(QUrl uri)
{
    if (uri.isEmpty())
        co_return;
    co_await Platform::Launcher::LaunchUriAsync(uri);
}

NavigationEvents *NavigationServices::events()
{
    // Created on first use and not deleted, so connections stay valid until the process ends.
    static NavigationEvents *instance = new NavigationEvents;
    return instance;
}

void NavigationServices::resetForTests()
{
    rootFrame() = nullptr;
}

} // namespace Veltora::Data
