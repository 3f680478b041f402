/*
 * Moves numeric values over time along an easing curve and reports each step through valueChanged;
 * fadeIn drives a widget's opacity this way. One flag governs both: with it off, animateTo jumps
 * and fadeIn does nothing.
 */
#include "ui/animation.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QWidget>

namespace ui {
namespace {
bool animationsOn = true;
}

bool Animations::enabled() {
    return animationsOn;
}
void Animations::setEnabled(bool on) {
    animationsOn = on;
    // Qt's own effects (menus, drop-down lists, tooltips) follow the same switch.
    for (Qt::UIEffect effect : {Qt::UI_AnimateMenu, Qt::UI_FadeMenu, Qt::UI_AnimateCombo,
                                Qt::UI_AnimateTooltip, Qt::UI_FadeTooltip, Qt::UI_AnimateToolBox})
        QApplication::setEffectEnabled(effect, on);
}

void fadeIn(QWidget* widget, int durationMs) {
    if (!widget || !Animations::enabled())
        return;
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0.0);
    widget->setGraphicsEffect(effect); // replaces (and deletes) an unfinished fade
    // Owned by the effect, so replacing the effect also ends its animation.
    auto* opacity = new AnimatedValue(0.0, durationMs, effect);
    QObject::connect(opacity, &AnimatedValue::valueChanged, effect, &QGraphicsOpacityEffect::setOpacity);
    // Once opaque the effect only costs time: drop it.
    QObject::connect(opacity, &AnimatedValue::finished, widget, [widget, effect] {
        if (widget->graphicsEffect() == effect)
            widget->setGraphicsEffect(nullptr);
    });
    opacity->animateTo(1.0);
}

AnimatedValue::AnimatedValue(qreal initial, int durationMs, QObject* parent)
    : QObject(parent)
    , value_(initial)
    , target_(initial) {
    anim_.setDuration(durationMs);
    anim_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { set(v.toReal()); });
    connect(&anim_, &QVariantAnimation::finished, this, &AnimatedValue::finished);
}

void AnimatedValue::animateTo(qreal target) {
    if (!Animations::enabled()) {
        jumpTo(target);
        return;
    }
    // The same target again neither restarts a run under way nor starts one when the value is
    // already there.
    if (qFuzzyCompare(target, target_) && (running() || qFuzzyCompare(value_, target)))
        return;
    target_ = target;
    anim_.stop();
    // Starting from the current value avoids a leap: sent back to 0 while at 0.4, it runs from 0.4
    // to 0.
    anim_.setStartValue(value_);
    anim_.setEndValue(target);
    anim_.start();
}

void AnimatedValue::jumpTo(qreal target) {
    // Read before stop(), which ends the running state. A value at rest jumps without reporting
    // finished.
    const bool wasRunning = running();
    anim_.stop();
    target_ = target;
    set(target);
    if (wasRunning)
        emit finished();
}

void AnimatedValue::set(qreal v) {
    // qFuzzyCompare is relative and fails near 0; adding 1 makes 0 and 1e-13 count as equal.
    if (qFuzzyCompare(v + 1.0, value_ + 1.0))
        return;
    value_ = v;
    emit valueChanged(v);
}

} // namespace ui
