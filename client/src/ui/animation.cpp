#include "animation.h"

namespace ui {
namespace {
bool animationsOn = true;
}

bool Animations::enabled() {
    return animationsOn;
}
void Animations::setEnabled(bool on) {
    animationsOn = on;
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
    if (qFuzzyCompare(target, target_) && (running() || qFuzzyCompare(value_, target)))
        return;
    target_ = target;
    anim_.stop();
    anim_.setStartValue(value_);
    anim_.setEndValue(target);
    anim_.start();
}

void AnimatedValue::jumpTo(qreal target) {
    const bool wasRunning = running();
    anim_.stop();
    target_ = target;
    set(target);
    if (wasRunning)
        emit finished();
}

void AnimatedValue::set(qreal v) {
    if (qFuzzyCompare(v + 1.0, value_ + 1.0))
        return;
    value_ = v;
    emit valueChanged(v);
}

} // namespace ui
