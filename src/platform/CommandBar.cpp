/*
 * Holds the state of a command bar and its buttons and tells the view when it changes. A setter
 * returns early when it is given the value already held, so Changed marks a real difference and a
 * two-way QML binding settles. Adding a button hands it to the bar through its Qt parent; clearing
 * a list empties it, announces that, and then schedules the deletions.
 */
#include "CommandBar.h"

#include <utility>

namespace Veltora::Platform {

AppBarButton::AppBarButton(int glyph, QString label, QObject *parent)
    : QObject(parent), m_glyph(glyph), m_label(std::move(label))
{
}

void AppBarButton::setGlyph(int glyph)
{
    if (m_glyph == glyph)
        return;
    m_glyph = glyph;
    emit Changed();
}

void AppBarButton::setLabel(const QString &label)
{
    if (m_label == label)
        return;
    m_label = label;
    emit Changed();
}

void AppBarButton::setIsEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    emit Changed();
}

void AppBarButton::setVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    emit Changed();
}

void AppBarButton::setGlyphRotation(double degrees)
{
    // The comparison is relative: near 90 a rounding difference of 1e-12 is ignored, but from 0
    // even a tiny turn counts as a change.
    if (qFuzzyCompare(m_rotation, degrees))
        return;
    m_rotation = degrees;
    emit Changed();
}

CommandBar::CommandBar(QObject *parent) : QObject(parent) {}

void CommandBar::setOpacity(double opacity)
{
    if (qFuzzyCompare(m_opacity, opacity))
        return;
    m_opacity = opacity;
    emit Changed();
}

void CommandBar::setClosedDisplayMode(ClosedDisplayModeKind mode)
{
    if (m_closedDisplayMode == mode)
        return;
    m_closedDisplayMode = mode;
    emit Changed();
}

void CommandBar::setVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    emit Changed();
}

void CommandBar::setVerticalAlignment(VerticalAlignmentKind alignment)
{
    if (m_alignment == alignment)
        return;
    m_alignment = alignment;
    emit Changed();
}

void CommandBar::setIsOpen(bool open)
{
    if (m_open == open)
        return;
    m_open = open;
    emit Changed();
}

void CommandBar::addPrimaryCommand(AppBarButton *button)
{
    // The parent link makes the bar delete the button with itself, so button must not be null.
    // Keep a button in one list only: clearing that list deletes it, and the other would still
    // point to it.
    button->setParent(this);
    m_primary.append(button);
    emit CommandsChanged();
}

void CommandBar::addSecondaryCommand(AppBarButton *button)
{
    button->setParent(this);
    m_secondary.append(button);
    emit CommandsChanged();
}

void CommandBar::clearPrimaryCommands()
{
    // The bar's view lets go of the buttons first; a button deleted under it would leave its
    // delegate reading a null one.
    const QList<AppBarButton *> old = m_primary;
    // Emptied before the signal, so a slot that reads the list back during the emit already finds
    // no buttons.
    m_primary.clear();
    emit CommandsChanged();
    for (AppBarButton *button : old)
        button->deleteLater();
}

void CommandBar::clearSecondaryCommands()
{
    // The bar's view lets go of the buttons first; a button deleted under it would leave its
    // delegate reading a null one.
    const QList<AppBarButton *> old = m_secondary;
    m_secondary.clear();
    emit CommandsChanged();
    // Deletion waits for the event loop, so a button whose Click handler clears this list outlives
    // that handler.
    for (AppBarButton *button : old)
        button->deleteLater();
}

QList<QObject *> CommandBar::primaryObjects() const
{
    return {m_primary.cbegin(), m_primary.cend()};
}

QList<QObject *> CommandBar::secondaryObjects() const
{
    return {m_secondary.cbegin(), m_secondary.cend()};
}

} // namespace Veltora::Platform
