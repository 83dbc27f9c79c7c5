#pragma once

#include <QAbstractAnimation>
#include <QColor>
#include <QEasingCurve>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace Veltora::Controls {

// One animation of a batch.
struct AnimationInfo
{
    QObject *target = nullptr;
    QString propertyPath;
    double from = 0;
    double to = 0;
    int duration = 0;
    std::optional<QEasingCurve> easing;
};

// One-call animations of a property of a Qt Quick item (a "storyboard" is the returned group,
// already started; it deletes itself when it stops).
class AnimationUtil
{
public:
    static QAbstractAnimation *Animate(QObject *target, const QString &propertyPath, int durationMs, double from, double to,
                                       std::optional<int> beginTimeMs = std::nullopt,
                                       std::optional<QEasingCurve> easing = std::nullopt,
                                       std::function<void()> completed = {}, bool autoReverse = false);
    static QAbstractAnimation *AnimateSeveral(const QList<AnimationInfo> &animations, std::optional<int> beginTimeMs = std::nullopt,
                                              std::function<void()> completed = {});
    // Without a from colour the animation starts at the property's current colour.
    static QAbstractAnimation *AnimateColor(QObject *target, std::optional<QColor> from, const QColor &to,
                                            const QString &targetName, const QString &propertyPath, int durationMs,
                                            std::optional<int> beginTimeMs = std::nullopt,
                                            std::optional<QEasingCurve> easing = std::nullopt,
                                            std::function<void()> completed = {}, bool autoReverse = false);

    // The Qt property a property path names on a target ("Opacity" -> "opacity",
    // "(Panel.Background).(SolidColorBrush.Color)" -> "color").
    static QByteArray propertyName(const QObject *target, const QString &propertyPath);
};

} // namespace Veltora::Controls
