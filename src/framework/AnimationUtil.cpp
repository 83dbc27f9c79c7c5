/*
 * Builds Qt property animations from XAML-style property paths and starts them at once. Each
 * public method resolves the path to a Qt property name, makes one or more animations and passes
 * them to finish, which adds the delay, the way back and the callback. The returned animation is
 * already running and deletes itself when it stops, so callers must not keep a bare pointer to it.
 */
#include "AnimationUtil.h"

#include <QPauseAnimation>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>
#include <QParallelAnimationGroup>

namespace Veltora::Controls {

// "(Panel.Background).(SolidColorBrush.Color)" gives "Color", then "color" if the target has no
// property spelled "Color". A path without a leading bracket is taken whole.
QByteArray AnimationUtil::propertyName(const QObject *target, const QString &propertyPath)
{
    QString path = propertyPath;
    if (path.startsWith(QLatin1Char('('))) {
        // "(Owner.Property).(Owner.Property)": the last property names the value; a colour brush is "color".
        const QString last = path.section(QLatin1Char('.'), -1).remove(QLatin1Char(')'));
        path = last;
    }
    QByteArray name = path.toLatin1();
    // An exact match wins; only the first letter is ever lowered. With no target the name stays as
    // written.
    if (target && target->metaObject()->indexOfProperty(name) < 0 && !name.isEmpty())
        name[0] = char(QChar::toLower(uint(name[0])));
    return name;
}

namespace {
// An invalid from sets no start value, and Qt then starts from the property's current value. The
// animation has no parent until a group takes it over.
QPropertyAnimation *makeAnimation(QObject *target, const QByteArray &property, const QVariant &from, const QVariant &to,
                                  int durationMs, const std::optional<QEasingCurve> &easing)
{
    auto *animation = new QPropertyAnimation(target, property);
    if (from.isValid())
        animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(qMax(0, durationMs));
    if (easing)
        animation->setEasingCurve(*easing);
    return animation;
}

// Parented to owner, the storyboard dies with it, and completed is then not called. A 200 ms delay
// and a 300 ms animation take 500 ms, or 800 ms with autoReverse.
QAbstractAnimation *finish(QAbstractAnimation *inner, std::optional<int> beginTimeMs, std::function<void()> completed,
                           bool autoReverse, QObject *owner)
{
    auto *storyboard = new QSequentialAnimationGroup(owner);
    if (beginTimeMs && *beginTimeMs > 0)
        storyboard->addPause(*beginTimeMs);
    storyboard->addAnimation(inner);
    if (autoReverse) {
        // Forwards, then the same way back.
        if (auto *property = qobject_cast<QPropertyAnimation *>(inner)) {
            // Only a single property animation can be reversed; a group runs forwards only.
            auto *back = new QPropertyAnimation(property->targetObject(), property->propertyName());
            back->setStartValue(property->endValue());
            // Without a start value the current one is read now, before the run changes it: from
            // opacity 0.4 to 1, the way back ends at 0.4.
            back->setEndValue(property->startValue().isValid() ? property->startValue() : property->targetObject()->property(property->propertyName()));
            back->setDuration(property->duration());
            back->setEasingCurve(property->easingCurve());
            storyboard->addAnimation(back);
        }
    }
    // Connected before start, because a run of zero length can finish inside that call. Stopping
    // early does not emit finished.
    if (completed)
        QObject::connect(storyboard, &QAbstractAnimation::finished, storyboard, std::move(completed));
    storyboard->start(QAbstractAnimation::DeleteWhenStopped);
    return storyboard;
}
} // namespace

QAbstractAnimation *AnimationUtil::Animate(QObject *target, const QString &propertyPath, int durationMs, double from,
                                           double to, std::optional<int> beginTimeMs, std::optional<QEasingCurve> easing,
                                           std::function<void()> completed, bool autoReverse)
{
    auto *animation = makeAnimation(target, propertyName(target, propertyPath), from, to, durationMs, easing);
    return finish(animation, beginTimeMs, std::move(completed), autoReverse, target);
}

// The animations run side by side, so completed waits for the longest: with 200 and 500 ms it
// comes after 500. The first target that is not null owns the storyboard.
QAbstractAnimation *AnimationUtil::AnimateSeveral(const QList<AnimationInfo> &animations, std::optional<int> beginTimeMs,
                                                  std::function<void()> completed)
{
    auto *group = new QParallelAnimationGroup;
    QObject *owner = nullptr;
    for (const AnimationInfo &info : animations) {
        group->addAnimation(makeAnimation(info.target, propertyName(info.target, info.propertyPath), info.from, info.to,
                                          info.duration, info.easing));
        if (!owner)
            owner = info.target;
    }
    return finish(group, beginTimeMs, std::move(completed), false, owner);
}

// Animates the descendant called targetName if there is one, else target itself. Without from, the
// fade starts at the current colour.
QAbstractAnimation *AnimationUtil::AnimateColor(QObject *target, std::optional<QColor> from, const QColor &to,
                                                const QString &targetName, const QString &propertyPath, int durationMs,
                                                std::optional<int> beginTimeMs, std::optional<QEasingCurve> easing,
                                                std::function<void()> completed, bool autoReverse)
{
    QObject *object = target;
    if (target && !targetName.isEmpty() && target->objectName() != targetName)
        if (QObject *named = target->findChild<QObject *>(targetName))
            object = named;
    auto *animation = makeAnimation(object, propertyName(object, propertyPath), from ? QVariant(*from) : QVariant(),
                                    to, durationMs, easing);
    return finish(animation, beginTimeMs, std::move(completed), autoReverse, object);
}

} // namespace Veltora::Controls
