/*
 * Describes a command bar as properties that QML binds to, with the buttons as objects of their
 * own. C++ code sets values and adds buttons; the view reads them, redraws on Changed or
 * CommandsChanged, and reports a press by calling click(), which reaches the C++ side as Click.
 * The bar's look and its button lists notify separately, so a new opacity does not make the view
 * read the lists again.
 */
#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace Veltora::Platform {

// One button of a command bar: an icon (a glyph code point of the Parts' symbol set, drawn by
// Icons), a label, and a Click signal.
class AppBarButton : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Glyph READ Glyph WRITE setGlyph NOTIFY Changed)
    Q_PROPERTY(QString Label READ Label WRITE setLabel NOTIFY Changed)
    Q_PROPERTY(bool IsEnabled READ IsEnabled WRITE setIsEnabled NOTIFY Changed)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible NOTIFY Changed)
    Q_PROPERTY(double GlyphRotation READ GlyphRotation WRITE setGlyphRotation NOTIFY Changed)
public:
    explicit AppBarButton(int glyph = 0, QString label = {}, QObject *parent = nullptr);

    int Glyph() const { return m_glyph; }
    void setGlyph(int glyph);
    QString Label() const { return m_label; }
    void setLabel(const QString &label);
    bool IsEnabled() const { return m_enabled; }
    void setIsEnabled(bool enabled);
    bool Visible() const { return m_visible; }
    void setVisible(bool visible);
    // Degrees the glyph is turned about its centre.
    double GlyphRotation() const { return m_rotation; }
    void setGlyphRotation(double degrees);

    // Emits whatever IsEnabled and Visible say; a caller that wants a disabled button to stay
    // silent has to test that before calling.
    Q_INVOKABLE void click() { emit Click(); }

signals:
    // Shared by all the properties above, so a change to one makes QML evaluate its bindings to
    // the others again as well.
    void Changed();
    void Click();

private:
    int m_glyph = 0;
    QString m_label;
    bool m_enabled = true;
    bool m_visible = true;
    double m_rotation = 0;
};

// A page's command bar as data; one QML command bar (qrc:/platform/CommandBar.qml) draws it.
class CommandBar : public QObject
{
    Q_OBJECT
public:
    enum class ClosedDisplayModeKind { Compact = 0, Minimal = 1, Hidden = 2 };
    // Registers the names with the meta-object system, which lets QML and QVariant handle the
    // values of the enum.
    Q_ENUM(ClosedDisplayModeKind)
    enum class VerticalAlignmentKind { Top = 0, Center = 1, Bottom = 2, Stretch = 3 };
    Q_ENUM(VerticalAlignmentKind)

private:
    // The first five properties share Changed. The two lists have no WRITE, so QML can read them
    // but changes go through the add and clear methods.
    Q_PROPERTY(double Opacity READ Opacity WRITE setOpacity NOTIFY Changed)
    Q_PROPERTY(ClosedDisplayModeKind ClosedDisplayMode READ ClosedDisplayMode WRITE setClosedDisplayMode NOTIFY Changed)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible NOTIFY Changed)
    Q_PROPERTY(VerticalAlignmentKind VerticalAlignment READ VerticalAlignment WRITE setVerticalAlignment NOTIFY Changed)
    Q_PROPERTY(bool IsOpen READ IsOpen WRITE setIsOpen NOTIFY Changed)
    Q_PROPERTY(QList<QObject *> PrimaryCommands READ primaryObjects NOTIFY CommandsChanged)
    Q_PROPERTY(QList<QObject *> SecondaryCommands READ secondaryObjects NOTIFY CommandsChanged)

public:
    explicit CommandBar(QObject *parent = nullptr);

    double Opacity() const { return m_opacity; }
    // The value is stored as given, without clamping it to 0..1.
    void setOpacity(double opacity);
    ClosedDisplayModeKind ClosedDisplayMode() const { return m_closedDisplayMode; }
    void setClosedDisplayMode(ClosedDisplayModeKind mode);
    bool Visible() const { return m_visible; }
    void setVisible(bool visible);
    VerticalAlignmentKind VerticalAlignment() const { return m_alignment; }
    void setVerticalAlignment(VerticalAlignmentKind alignment);
    bool IsOpen() const { return m_open; }
    void setIsOpen(bool open);

    // Gives a reference to the live list, not a snapshot: copy it before a loop whose body adds or
    // clears commands.
    const QList<AppBarButton *> &PrimaryCommands() const { return m_primary; }
    const QList<AppBarButton *> &SecondaryCommands() const { return m_secondary; }
    // The bar owns the buttons added to it.
    void addPrimaryCommand(AppBarButton *button);
    void addSecondaryCommand(AppBarButton *button);
    void clearPrimaryCommands();
    void clearSecondaryCommands();

signals:
    void Changed();
    void CommandsChanged();

private:
    // The readers behind the two list properties. They can be private because the code moc
    // generates calls them from inside the class. They give QObject pointers, which QML can use as
    // a model without knowing the button type.
    QList<QObject *> primaryObjects() const;
    QList<QObject *> secondaryObjects() const;

    // Setting a property to its initial value emits nothing: setOpacity(1.0) on a new bar is
    // silent.
    double m_opacity = 1.0;
    ClosedDisplayModeKind m_closedDisplayMode = ClosedDisplayModeKind::Compact;
    bool m_visible = true;
    VerticalAlignmentKind m_alignment = VerticalAlignmentKind::Bottom;
    bool m_open = false;
    // Plain pointers that leave the list only through the clear methods. Deleting a button
    // directly would leave a dangling entry here.
    QList<AppBarButton *> m_primary;
    QList<AppBarButton *> m_secondary;
};

} // namespace Veltora::Platform
