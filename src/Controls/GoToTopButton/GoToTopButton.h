#pragma once

#include <QAbstractAnimation>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>

namespace Veltora::Controls {

// The go-to-top button's code part: follows the list it serves, fades in once the list is
// scrolled more than half a window height down, and scrolls it back to the top when tapped.
// Its markup (qrc:/Controls/GoToTopButton/GoToTopButton.qml) hands in LayoutRoot.
class GoToTopButton : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QQuickItem *UiElement READ UiElement WRITE setUiElement NOTIFY UiElementChanged)
    Q_PROPERTY(QQuickItem *LayoutRoot READ LayoutRoot WRITE setLayoutRoot NOTIFY LayoutRootChanged)
public:
    explicit GoToTopButton(QObject *parent = nullptr);
    ~GoToTopButton() override;

    QQuickItem *UiElement() const { return m_uiElement; }
    void setUiElement(QQuickItem *element);
    QQuickItem *LayoutRoot() const { return m_layoutRoot; }
    void setLayoutRoot(QQuickItem *root);

    // The opacity the button fades to for a scroll offset and window height.
    static double targetOpacity(double verticalOffset, double windowHeight);

    Q_INVOKABLE void GoToTop();
    Q_INVOKABLE void LayoutRoot_Unloaded();
    // One layout pass of the followed list (its scroll position changed).
    Q_INVOKABLE void _sv_LayoutUpdated();

    // Window height used by the rule (the window of the list; overridable in tests).
    static void setWindowHeightForTests(double height);

signals:
    void UiElementChanged();
    void LayoutRootChanged();

private:
    void OnUiElementPropertyChanged();
    void ProcessList(QQuickItem *element);
    void detach();
    void fadeTo(double target);

    QPointer<QQuickItem> m_uiElement;
    QPointer<QQuickItem> m_layoutRoot;
    QPointer<QQuickItem> _sv;
    QMetaObject::Connection m_layoutConnection;
    QMetaObject::Connection m_heightConnection;
    // The last fade (it deletes itself once stopped) and where it goes.
    QPointer<QAbstractAnimation> m_fade;
    double m_fadeTarget = 0;
};

} // namespace Veltora::Controls
