/*
 * Fades a layout root in once the followed list has scrolled past half the window height, and out
 * again nearer the top. Setting the element looks up its scrolling viewer and attaches a watcher,
 * whose slot recomputes the target opacity and passes it to the fade. A request to go to the top
 * is posted through the dispatcher, which starts the fade-out and then resets the list's offset.
 */
#include "GoToTopButton.h"

#include "framework/AnimationUtil.h"
#include "framework/ListViewExtensions.h"
#include "platform/Dispatcher.h"

#include <QQuickWindow>
#include <optional>

namespace Veltora::Controls {

namespace {
std::optional<double> &windowHeightOverride()
{
    static std::optional<double> height;
    return height;
}

class LayoutWatcher : public QObject
{
    Q_OBJECT
public:
    LayoutWatcher(QQuickItem *viewer, GoToTopButton *button) : QObject(button), m_button(button)
    {
        // The viewer is known only as a QQuickItem, so its signals are looked up by name at run
        // time; indexOfSignal gives -1 for one it lacks, and that one is skipped.
        const QMetaObject *mo = viewer->metaObject();
        const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("fire()"));
        for (const char *signal : {"contentYChanged()", "heightChanged()", "contentHeightChanged()"}) {
            const int index = mo->indexOfSignal(signal);
            if (index >= 0)
                connect(viewer, mo->method(index), this, slot);
        }
    }
public slots:
    void fire()
    {
        if (m_button)
            m_button->_sv_LayoutUpdated();
    }

private:
    QPointer<GoToTopButton> m_button;
};
} // namespace

GoToTopButton::GoToTopButton(QObject *parent) : QObject(parent) {}

GoToTopButton::~GoToTopButton() = default;

void GoToTopButton::setWindowHeightForTests(double height)
{
    // Zero or a negative height removes the override, which all buttons in the process share.
    windowHeightOverride() = height > 0 ? std::optional<double>(height) : std::nullopt;
}

void GoToTopButton::setUiElement(QQuickItem *element)
{
    if (m_uiElement == element)
        return;
    m_uiElement = element;
    OnUiElementPropertyChanged();
    emit UiElementChanged();
}

void GoToTopButton::setLayoutRoot(QQuickItem *root)
{
    if (m_layoutRoot == root)
        return;
    m_layoutRoot = root;
    emit LayoutRootChanged();
}

void GoToTopButton::OnUiElementPropertyChanged()
{
    ProcessList(m_uiElement);
}

void GoToTopButton::ProcessList(QQuickItem *element)
{
    // Something that is not a list leaves the button following what it followed before.
    QQuickItem *viewer = ListViewExtensions::scrollViewer(element);
    if (!viewer || viewer->metaObject()->indexOfProperty("count") < 0)
        return;
    detach();
    _sv = viewer;
    // The button owns the watcher as its parent; no pointer is kept, since detach finds it again
    // among the children.
    new LayoutWatcher(viewer, this);
}

void GoToTopButton::detach()
{
    for (auto *watcher : findChildren<LayoutWatcher *>(Qt::FindDirectChildrenOnly))
        delete watcher;
    _sv = nullptr;
}

double GoToTopButton::targetOpacity(double verticalOffset, double windowHeight)
{
    // The comparison is strict: with a window 800 high, offset 400 gives 0.0 and 401 gives 0.8.
    return verticalOffset > 0.5 * windowHeight ? 0.8 : 0.0;
}

void GoToTopButton::_sv_LayoutUpdated()
{
    if (!_sv || !m_layoutRoot)
        return;
    // Without an override or a window the height stays 0, so any positive offset counts as past
    // the threshold.
    double h = 0;
    if (windowHeightOverride())
        h = *windowHeightOverride();
    else if (QQuickWindow *window = _sv->window())
        h = window->height();
    const double target = targetOpacity(ListViewExtensions::GetVerticalOffset(_sv), h);
    fadeTo(target);
}

// Needs a layout root; both callers check for one first.
void GoToTopButton::fadeTo(double target)
{
    // A fade already on its way there goes on: restarting it at every scroll step would keep it
    // (and the window's frames) running for as long as the list moves.
    const bool fading = m_fade && m_fade->state() == QAbstractAnimation::Running;
    // qFuzzyCompare is relative and unreliable near 0, hence the 1.0 added to both sides.
    if (fading && qFuzzyCompare(m_fadeTarget + 1.0, target + 1.0))
        return;
    if (fading)
        m_fade->stop();
    if (qFuzzyCompare(m_layoutRoot->opacity() + 1.0, target + 1.0))
        return; // already there: nothing to animate
    m_fadeTarget = target;
    // Starting from the current opacity lets a fade reversed at 0.5 continue from 0.5 without a
    // jump.
    m_fade = AnimationUtil::Animate(m_layoutRoot, QStringLiteral("Opacity"), 350, m_layoutRoot->opacity(), target);
}

void GoToTopButton::GoToTop()
{
    QQuickItem *list = m_uiElement;
    if (!list || !ListViewExtensions::scrollViewer(list) || ListViewExtensions::itemCount(list) < 1)
        return;
    // The posted function runs later, when the button or list may already be destroyed; the
    // guarded pointers then read null.
    QPointer<GoToTopButton> self(this);
    QPointer<QQuickItem> target(list);
    Platform::Dispatcher::post([self, target] {
        if (!self || !target)
            return;
        if (self->m_layoutRoot)
            self->fadeTo(0.0);
        ListViewExtensions::SetVerticalOffsetAsync(target, 0.0, false);
    });
}

void GoToTopButton::LayoutRoot_Unloaded()
{
    detach();
}

} // namespace Veltora::Controls

#include "GoToTopButton.moc"
