#pragma once

#include <QObject>
#include <QVariantAnimation>

class QWidget;

namespace ui {

// The one switch for every transition of the kit. Tests turn it off: each transition then jumps to
// its end state synchronously, so nothing depends on timing.
class Animations {
public:
    static bool enabled();
    static void setEnabled(bool on);
};

// Fades `widget` in from transparent (a tab's screen when the tab changes); nothing with animations off.
void fadeIn(QWidget* widget, int durationMs);

// One animated visual property (a progress, a position, an opacity). Owners read value() while
// painting and call update() on valueChanged.
class AnimatedValue : public QObject {
    Q_OBJECT
public:
    AnimatedValue(qreal initial, int durationMs, QObject* parent);

    qreal value() const { return value_; }
    qreal target() const { return target_; }
    bool running() const { return anim_.state() == QAbstractAnimation::Running; }

    // Moves towards `target`; jumps there at once when animations are off.
    void animateTo(qreal target);
    // Sets the value at once; a running animation stops and reports finished.
    void jumpTo(qreal target);
    void setEasing(QEasingCurve::Type curve) { anim_.setEasingCurve(curve); }

signals:
    void valueChanged(qreal value);
    void finished();

private:
    void set(qreal v);

    QVariantAnimation anim_;
    qreal value_;
    qreal target_;
};

} // namespace ui
