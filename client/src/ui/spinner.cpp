/*
 * Draws a ring with an arc moving over it, both derived from one animation that runs from 0 to 1
 * and repeats. Each new value asks for a repaint, and paintEvent() works out the arc's length and
 * angle from it; showing and hiding the widget start and stop the animation.
 */
#include "ui/spinner.h"

#include "ui/accessibility.h"
#include "ui/animation.h"

#include <QPainter>
#include <QtMath>

namespace ui {

Spinner::Spinner(QWidget* parent)
    : QWidget(parent)
    , style_(SpinnerStyle::defaults()) {
    installAccessibleFactory();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    turn_.setStartValue(0.0);
    turn_.setEndValue(1.0);
    turn_.setDuration(style_.periodMs);
    // Repeats until hideEvent() stops it, so a hidden spinner causes no repaints.
    turn_.setLoopCount(-1);
    connect(&turn_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void Spinner::setSpinnerStyle(const SpinnerStyle& style) {
    style_ = style;
    turn_.setDuration(style_.periodMs);
    updateGeometry();
    update();
}

QSize Spinner::sizeHint() const {
    return {style_.size, style_.size};
}

void Spinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (Animations::enabled())
        turn_.start();
}

void Spinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    turn_.stop();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the circle, so taking off one stroke width keeps the ring inside the
    // widget.
    const qreal side = qMin(width(), height()) - style_.stroke;
    const QRectF r(QPointF((width() - side) / 2.0, (height() - side) / 2.0), QSizeF(side, side));
    p.setPen(QPen(style_.track, style_.stroke));
    p.drawEllipse(r);
    // The arc turns and breathes with the same progress: full turn plus a length between 30° and 270°.
    const qreal t = turn_.currentValue().isValid() ? turn_.currentValue().toReal() : 0.0;
    // The cosine makes the length ease between its limits: 30 at t = 0, 270 at t = 0.5 and 30
    // again at t = 1.
    const qreal length = 30 + 240 * (0.5 - 0.5 * qCos(2 * M_PI * t));
    const qreal start = -360.0 * t * 1.5 - length / 2;
    p.setPen(QPen(style_.arc, style_.stroke, Qt::SolidLine, Qt::RoundCap));
    // drawArc() takes sixteenths of a degree, and falling start angles turn the arc clockwise.
    p.drawArc(r, qRound(start * 16), qRound(length * 16));
}

} // namespace ui
