#include "views/watch/WatchTransitions.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

void WatchTransitions::enter(QWidget* widget, int durationMs, QPoint offset)
{
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
    auto* group = new QParallelAnimationGroup(widget);
    auto* fade = new QPropertyAnimation(effect, "opacity", group);
    fade->setDuration(durationMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    if (!offset.isNull()) {
        auto* slide = new QPropertyAnimation(widget, "pos", group);
        slide->setDuration(durationMs);
        slide->setStartValue(widget->pos() + offset);
        slide->setEndValue(widget->pos());
        slide->setEasingCurve(QEasingCurve::OutCubic);
    }
    QPointer<QWidget> target(widget);
    QObject::connect(group, &QAbstractAnimation::finished, widget, [target] {
        // The effect renders through an offscreen copy; drop it once shown.
        if (target)
            target->setGraphicsEffect(nullptr);
    });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void WatchTransitions::leave(QWidget* widget, int durationMs)
{
    if (!widget->isVisible() || !widget->parentWidget())
        return;
    auto* ghost = new QLabel(widget->parentWidget());
    ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
    ghost->setAttribute(Qt::WA_TranslucentBackground);
    ghost->setPixmap(widget->grab());
    ghost->setGeometry(widget->geometry());
    auto* effect = new QGraphicsOpacityEffect(ghost);
    ghost->setGraphicsEffect(effect);
    ghost->show();
    ghost->raise();
    auto* fade = new QPropertyAnimation(effect, "opacity", ghost);
    fade->setDuration(durationMs);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    QObject::connect(fade, &QAbstractAnimation::finished, ghost, &QObject::deleteLater);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}
